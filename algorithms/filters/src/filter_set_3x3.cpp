/*
 * Applies one of 19 fixed 3 by 3 kernels to the processed pixels, as many times as asked. A table
 * row gives the weights, their divisor and whether the mid-range is added. Each pass reads the
 * snapshot S and writes R, and data is only rewritten after the last pass.
 */
#include "algorithms/filters/filter_set_3x3.h"

#include "algorithms/core/quiet_mode.h"
#include "count_check.h"

#include <algorithm>

namespace {

struct kernel_row {
    float k[9]; // rows y - 1, y, y + 1, each columns x - 1, x, x + 1
    float divisor;
    bool mid; // lifted by the mid-range
};

// The weights of the lifted rows add up to 0, so a flat area would give 0 and is moved to the
// middle of the range; those of the other rows add up to the divisor, so a flat area keeps its
// level.
constexpr kernel_row kinds[19] = {
    {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, false},
    {{-1, -2, -1, 0, 0, 0, 1, 2, 1}, 4, true},
    {{-2, -1, 0, -1, 0, 1, 0, 1, 2}, 4, true},
    {{-1, 0, 1, -2, 0, 2, -1, 0, 1}, 4, true},
    {{0, 1, 2, -1, 0, 1, -2, -1, 0}, 4, true},
    {{1, 2, 1, 0, 0, 0, -1, -2, -1}, 4, true},
    {{2, 1, 0, 1, 0, -1, 0, -1, -2}, 4, true},
    {{1, 0, -1, 2, 0, -2, 1, 0, -1}, 4, true},
    {{0, -1, -2, 1, 0, -1, 2, 1, 0}, 4, true},
    {{-1, 0, -1, 0, 4, 0, -1, 0, -1}, 1, true},
    {{-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, true},
    {{-1, -1, -1, -1, 16, -1, -1, -1, -1}, 8, false},
    {{-1, -1, -1, -1, 12, -1, -1, -1, -1}, 4, false},
    {{-1, -1, -1, -1, 10, -1, -1, -1, -1}, 2, false},
    {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1, false},
    {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, false},
    {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1, false},
    {{-1, -2, -1, -2, 13, -2, -1, -2, -1}, 1, false},
    {{1, -2, 1, -2, 4, -2, 1, -2, 1}, 1, true},
};

} // namespace

void S3X3ITER(float_store &data, const bool_store &bkgr, const bool_store &roi, int kind,
              int iterations) {
    algo::detail::require_masks(data, bkgr, roi);
    if (kind < 1 || kind > 19) {
        algo::report_always("S3X3ITER: NonRealized Filter Set");
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    float vmin, vmax;
    // Taken once from the input: every pass clamps to this range and uses the same offset.
    masked_min_max(data, bkgr, roi, vmin, vmax);
    const kernel_row &row = kinds[kind - 1];
    float K[9];
    for (int i = 0; i < 9; ++i)
        K[i] = row.k[i] / row.divisor;
    const float offset = row.mid ? (vmin + vmax) * 0.5f : 0.0f;
    float_store R, S;
    R = data;
    for (int it = 0; it < iterations; ++it) {
        S = R;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!algo::processed(bkgr(x, y), roi(x, y)))
                    continue;
                float s = 0.0f;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int X = x + dx, Y = y + dy;
                        // A skipped neighbour adds nothing and the other weights are not rescaled:
                        // kind 1 without its top row sums to 12 / 16 of a flat level before the
                        // clamp.
                        if (X < 0 || X >= nx || Y < 0 || Y >= ny ||
                            !algo::processed(bkgr(X, Y), roi(X, Y)))
                            continue;
                        s += K[(dy + 1) * 3 + dx + 1] * S(X, Y);
                    }
                float v = s + offset;
                if (v < vmin)
                    v = vmin;
                if (v > vmax)
                    v = vmax;
                R(x, y) = v;
            }
    }
    // Processed pixels of the one-pixel frame end at 0; the others that are
    // not processed keep their values rather than being wiped.
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
        // Frame pixels are still filtered and read as neighbours during the passes; they become 0
        // only here, even with no iterations.
        const bool interior = x >= 1 && x <= nx - 2 && y >= 1 && y <= ny - 2;
        v = interior ? R(x, y) : 0.0f;
    });
}
