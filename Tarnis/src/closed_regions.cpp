#include "tarnis/single_paint_references.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int most_regions = 11;
constexpr int most_passes = 8192;

} // namespace

// A region grows in passes over the pixels in scan order; a pixel added ahead
// of the pass is expanded in the same pass, one added behind in the next. Each
// pass only visits the span between the first and last pixel waiting to be
// expanded, which gives the same passes as a visit of the whole interior.
int count_closed_regions(const float_store &data, const bool_store &bkgr, const bool_store &roi) {
    const int nx = data.size[0], ny = data.size[1];
    if (bkgr.size[0] != nx || bkgr.size[1] != ny || roi.size[0] != nx || roi.size[1] != ny ||
        nx < 3 || ny < 3)
        return 0;
    // 0: not a candidate or done, 1: candidate, 2: in the region, waiting, 3: expanded.
    std::vector<std::uint8_t> state(std::size_t(nx) * std::size_t(ny), 0);
    for (int y = 1; y < ny - 1; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        std::uint8_t *s = state.data() + std::size_t(y) * std::size_t(nx);
        for (int x = 1; x < nx - 1; ++x)
            s[x] = (!b[x] && r[x]) ? 1 : 0;
    }
    const std::ptrdiff_t step[4] = {-1, 1, -std::ptrdiff_t(nx), std::ptrdiff_t(nx)};
    int count = 0;
    std::size_t seed = 0;
    while (count < most_regions) {
        while (seed < state.size() && state[seed] != 1)
            ++seed;
        if (seed == state.size())
            break;
        ++count;
        state[seed] = 2;
        std::size_t lo = seed, hi = seed;
        for (int pass = 1;; ++pass) {
            bool added = false;
            std::size_t next_lo = state.size(), next_hi = 0;
            for (std::size_t p = lo; p <= hi; ++p) {
                if (state[p] != 2)
                    continue;
                state[p] = 3;
                for (std::ptrdiff_t d : step) {
                    const std::size_t q = std::size_t(std::ptrdiff_t(p) + d);
                    if (state[q] != 1)
                        continue;
                    state[q] = 2;
                    added = true;
                    if (q > p) {
                        hi = std::max(hi, q);
                    } else {
                        next_lo = std::min(next_lo, q);
                        next_hi = std::max(next_hi, q);
                    }
                }
            }
            if (!added)
                break;
            if (pass == most_passes)
                return count;
            if (next_lo > next_hi)
                break; // nothing waits behind: the pass expanded all it added
            lo = next_lo;
            hi = next_hi;
        }
    }
    return count;
}
