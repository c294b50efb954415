/*
 * Gathers window counts and sums for a whole row of pixels at a time. The offsets form the outer
 * loop and the pixels the inner one, so the inner loop runs over consecutive memory.
 * window_row_below needs its limits finished beforehand, such as means made from the results of
 * window_row_sums.
 */
#include "window_rows.h"

#include "api/wide_loops.h"

#include <algorithm>
#include <cstdint>

namespace algo::detail {

QOR_WIDE_LOOPS
void window_row_sums(const padded_plane &P, std::span<const std::ptrdiff_t> steps, int y,
                     int *count, float *sum) {
    const int nx = P.nx();
    const float *v = P.row(y);
    const std::int8_t *u = P.used_row(y);
    for (int x = 0; x < nx; ++x) {
        count[x] = 0;
        sum[x] = 0.0f;
    }
    for (std::ptrdiff_t st : steps) {
        const float *vs = v + st;
        const std::int8_t *us = u + st;
        for (int x = 0; x < nx; ++x) {
            const float a = vs[x];
            count[x] -= us[x]; // -1 where processed
            sum[x] += us[x] ? a : 0.0f;
        }
    }
}

QOR_WIDE_LOOPS
void window_row_below(const padded_plane &P, std::span<const std::ptrdiff_t> steps, int y,
                      const float *limit, int *below) {
    const int nx = P.nx();
    const float *v = P.row(y);
    const std::int8_t *u = P.used_row(y);
    for (int x = 0; x < nx; ++x)
        below[x] = 0;
    for (std::ptrdiff_t st : steps) {
        const float *vs = v + st;
        const std::int8_t *us = u + st;
        // The single & keeps the loop free of branches; a sample equal to the limit is not
        // counted.
        for (int x = 0; x < nx; ++x)
            below[x] += (us[x] != 0) & (vs[x] < limit[x]);
    }
}

} // namespace algo::detail
