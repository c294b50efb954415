#include "close_pairs.h"

#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace algo::detail {

void close_pair_counts_plain(std::span<const double> v, int count, const double (&limits)[6],
                             long (&counts)[6]) {
    require_size(v.size(), count);
    std::fill(std::begin(counts), std::end(counts), 0L);
    const auto scale_of = [&limits](double d) {
        for (int k = 1; k < 6; ++k)
            if (limits[k - 1] < d && d <= limits[k])
                return k;
        return 0;
    };
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            ++counts[scale_of(std::fabs(v[i] - v[j]))];
}

// Sorted, the differences v[j] - v[i] (i < j) are |v[i] - v[j]| and grow with
// j and fall with i (rounding is monotonic), so the pairs within a limit are
// counted by two indices walking up once. The limits do not fall, so a scale
// holds the pairs within its limit less those within the one before.
void close_pair_counts(std::span<const double> v, int count, const double (&limits)[6],
                       long (&counts)[6]) {
    require_size(v.size(), count);
    const auto finite = [](double a) { return std::isfinite(a); };
    bool walkable =
        count >= 2 && limits[0] >= 0 && std::all_of(v.begin(), v.begin() + count, finite);
    for (int k = 1; k < 6; ++k)
        walkable = walkable && limits[k - 1] <= limits[k];
    if (!walkable) {
        close_pair_counts_plain(v, count, limits, counts);
        return;
    }
    std::vector<double> s(v.begin(), v.begin() + count);
    std::sort(s.begin(), s.end());
    long within[6];
    for (int k = 0; k < 6; ++k) {
        const double t = limits[k];
        long n = 0;
        int low = 0;
        for (int j = 1; j < count; ++j) {
            while (s[std::size_t(j)] - s[std::size_t(low)] > t)
                ++low;
            n += j - low;
        }
        within[k] = n;
    }
    const long pairs = long(count) * (count - 1) / 2;
    counts[0] = pairs - (within[5] - within[0]);
    for (int k = 1; k < 6; ++k)
        counts[k] = within[k] - within[k - 1];
}

} // namespace algo::detail
