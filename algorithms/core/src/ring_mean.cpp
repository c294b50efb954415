/*
 * Subtracts from each unmasked pixel the mean of the ring of pixels around it, in place, with
 * negative differences set to 0. The ring is a list of offsets, and those landing outside the
 * image drop out of both the sum and the count. New values gather in a separate buffer and are
 * copied back at the end, because later rows still read the original ones.
 */
#include "algorithms/core/ring_mean.h"

#include "algorithms/core/circle_offsets.h"
#include "algorithms/core/quiet_mode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

void subtract_ring_mean(qor::arrayStore<int, 2> &store, const bool_store &mask, int r) {
    if (!store.data)
        return;
    const int w = store.size[0], h = store.size[1];
    if (!mask.data || mask.size[0] != w || mask.size[1] != h) {
        algo::report("subtract_ring_mean: Error in Dimensions");
        return;
    }
    // Beyond twice the longer side no ring pixel can lie inside: mean 0, as for r = 0.
    if (std::int64_t(r) > 2 * std::int64_t(std::max(w, h)))
        r = 0;
    std::vector<int> dx, dy;
    circle_outline_offsets(r, dx, dy);
    const std::size_t n = dx.size();

    // Per row: the ring sums of all pixels, offset by offset over the columns
    // where the offset lands inside, and how many offsets landed there.
    const std::size_t columns = std::size_t(w);
    std::vector<std::int64_t> sum(columns);
    std::vector<int> count(columns), inner_count(columns, 0);
    auto add_counts = [&](std::vector<int> &c, int y) {
        std::fill(c.begin(), c.end(), 0);
        for (std::size_t k = 0; k < n; ++k) {
            if (y + dy[k] < 0 || y + dy[k] >= h)
                continue;
            // Columns x for which x + dx lies inside: with w = 10, dx = 3 gives 0 to 6 and dx = -3
            // gives 3 to 9.
            const int lo = std::max(0, -dx[k]), hi = std::min(w, w - dx[k]);
            for (int x = lo; x < hi; ++x)
                ++c[std::size_t(x)];
        }
    };
    // Rows whose whole ring column range lies inside share one count row.
    const bool has_inner = h > 2 * r;
    if (has_inner)
        add_counts(inner_count, r);

    std::vector<int> result(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const bool inner = has_inner && y >= r && y < h - r;
        if (!inner)
            add_counts(count, y);
        const std::vector<int> &cnt = inner ? inner_count : count;
        std::fill(sum.begin(), sum.end(), 0);
        for (std::size_t k = 0; k < n; ++k) {
            const int yy = y + dy[k];
            if (yy < 0 || yy >= h)
                continue;
            const int lo = std::max(0, -dx[k]), hi = std::min(w, w - dx[k]);
            const int *src = store.row(yy);
            const int d = dx[k];
            std::int64_t *s = sum.data();
            for (int x = lo; x < hi; ++x)
                s[x] += src[x + d];
        }
        const int *v = store.row(y);
        const bool *m = mask.row(y);
        int *out = result.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            // The mask only zeroes the output here; a masked pixel's value still enters its
            // neighbours' ring sums.
            if (m[x]) {
                out[x] = 0;
                continue;
            }
            const int c = cnt[std::size_t(x)];
            // Integer division drops the fraction, so a sum of 17 over 8 pixels gives 2.
            const std::int64_t mean = c ? sum[std::size_t(x)] / c : 0;
            const std::int64_t d = std::int64_t(v[x]) - mean;
            // A negative mean can push the difference past the int range, hence the 64-bit value
            // and the cap.
            out[x] = d <= 0 ? 0 : int(std::min<std::int64_t>(d, INT_MAX));
        }
    }
    for (int y = 0; y < h; ++y)
        std::copy_n(result.data() + std::size_t(y) * std::size_t(w), w, store.row(y));
}
