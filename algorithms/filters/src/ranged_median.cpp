/*
 * Replaces each processed pixel by the weighted median of its square window, with integer weights
 * that fall with the distance from the centre. The weights are worked out once, and the call is
 * refused before the image is touched if they add up to too much. Each pass loads W into the
 * padded plane V, reads its windows from V and writes to W, so it sees only the results of the
 * pass before; data is written at the very end.
 */
#include "algorithms/filters/ranged_median.h"

#include "algorithms/core/progress.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "float_math.h"
#include "padded_plane.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void RangedMedian(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                  int iterations, float scale) {
    algo::detail::require_masks(data, bkgr, roi);
    if (nl > 33) {
        algo::report_always("RangedMedian: NL > 33 , Too Big Value, Procedure is Canceled");
        return;
    }
    algo::library_progress bar(algo::filter_bar_box);
    const int h = std::max(nl / 2, 0);
    // r runs from 0.01 far out to 1.01 at the centre.
    std::vector<float> r;
    float rmin = 1.0e30f;
    for (int i = -h; i <= h; ++i)
        for (int j = -h; j <= h; ++j) {
            const float a0 = float(j) * 0.5f * scale, b0 = float(i) * 0.5f * scale;
            const float v = algo::detail::exp_float(-(a0 * a0) - (b0 * b0));
            r.push_back(((v + 1.0f) * (v + 1.0f) - 1.0f) * 0.33333334f + 0.01f);
            rmin = std::min(rmin, r.back());
        }
    if (rmin <= 0.0f) {
        algo::report_always("RangedMedian: Rmin <= 0.0 , Procedure is canceled");
        return;
    }
    const float inv = 1.0f / rmin;
    std::vector<int> weight(r.size());
    std::int64_t total = 0;
    for (std::size_t k = 0; k < r.size(); ++k) {
        // Dividing by the smallest r gives the weakest cell weight 1. NL 3 with scale 2 gives 1 in
        // the corners and 3 at the edges, from 0.300 / 0.106 = 2.82; scale 0 makes all weights 1,
        // a plain median.
        weight[k] = int(r[k] * inv + 0.5f);
        total += weight[k];
    }
    // Since each cell weighs at least 1, a window of 33 by 33, with 1089 cells, is too large even
    // at equal weights.
    if (total > 1000) {
        algo::report_always(
            "RangedMedian: FilterPixels > 1000 , Change Input Parameters, Procedure is canceled");
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    if (nx == 0 || ny == 0)
        return;
    const int rx = algo::detail::reach(h, nx), ry = algo::detail::reach(h, ny);
    algo::detail::padded_plane V(bkgr, roi, rx, ry);
    // The window's offsets that can land inside the image, with their weights.
    std::vector<std::ptrdiff_t> step;
    std::vector<int> wt;
    // k also counts the offsets that are left out, which keeps it in step with weight.
    for (int i = -h, k = 0; i <= h; ++i)
        for (int j = -h; j <= h; ++j, ++k)
            if (std::abs(i) <= ry && std::abs(j) <= rx) {
                step.push_back(V.step(j, i));
                wt.push_back(weight[std::size_t(k)]);
            }
    // The median of the weighted samples: the value at index count / 2 of
    // their ascending order, found by walking the sorted distinct samples.
    struct sample {
        float v;
        int w;
    };
    std::vector<sample> s(step.size());
    float_store W;
    W = data;
    const std::int64_t rows = std::int64_t(iterations) * ny;
    for (int p = 0; p < iterations; ++p) {
        V.take_processed(W);
        for (int y = 0; y < ny; ++y) {
            bar.set_done(std::int64_t(p) * ny + y, rows);
            const std::int8_t *u = V.used_row(y);
            const float *row = V.row(y);
            float *w = W.row(y);
            for (int x = 0; x < nx; ++x) {
                if (!u[x])
                    continue;
                const float *c = row + x;
                const std::int8_t *cu = u + x;
                int n = 0, count = 0;
                for (std::size_t k = 0; k < step.size(); ++k)
                    if (cu[step[k]]) {
                        s[std::size_t(n++)] = {c[step[k]], wt[k]};
                        count += wt[k];
                    }
                // The pixel itself is among the samples, so a count of 1 means it has no used
                // neighbour.
                if (count < 2) {
                    w[x] = *c;
                    continue;
                }
                std::sort(s.begin(), s.begin() + n,
                          [](const sample &a, const sample &b) { return a.v < b.v; });
                // Samples 10, 20, 30 with weights 1, 3, 1 make count 5 and at 2: the walk passes
                // 10, leaving seen at 1, and stops at 20. The weights add up to count, which is
                // more than at, so i stays below n.
                const int at = count / 2;
                int seen = 0, i = 0;
                while (seen + s[std::size_t(i)].w <= at)
                    seen += s[std::size_t(i++)].w;
                w[x] = s[std::size_t(i)].v;
            }
        }
    }
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) { v = W(x, y); });
}
