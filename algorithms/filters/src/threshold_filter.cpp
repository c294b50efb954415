/*
 * Smooths processed pixels with a disc window whose samples are dropped below lower and capped at
 * upper. The kind selects a plain mean (1), a Gaussian-weighted mean (2), a median (3) or a mean
 * weighted by closeness in value (4). Each pass reads W, collects its results in R and writes them
 * back to data for the next pass; a last step clamps the whole image. A refused setting returns
 * before that clamp.
 */
#include "algorithms/filters/threshold_filter.h"

#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "padded_plane.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void Filter4(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
             float diameter, float thr, int kind, float lower, float upper) {
    algo::detail::require_masks(data, bkgr, roi);
    const std::int64_t h = algo::detail::rounded_size(diameter) / 2;
    if (h < 1)
        return;
    const int nx = data.size[0], ny = data.size[1];
    // Without a processed pixel the range is 0, which is refused below.
    float vmin, vmax;
    masked_min_max(data, bkgr, roi, vmin, vmax);
    // u is the value unit of kind 4: a range of 100 with thr = 0.1 gives 10. For the other kinds
    // it just has to pass the test below, whose negated form refuses NaN too.
    const float u = (vmax - vmin) * thr;
    if (!(double(u) > 1e-10)) {
        algo::report_always("Filter4: Incorrect THR, Procedure is canceled");
        return;
    }
    if (kind < 1 || kind > 4)
        return;
    const int rx = algo::detail::reach(h, nx), ry = algo::detail::reach(h, ny);
    algo::detail::padded_plane W(bkgr, roi, rx, ry);
    const float half = diameter * 0.5f, r2 = half * half;
    // Positions outside the disc weigh 0 and take no sample, so they are left out.
    const auto disc = algo::detail::make_window_steps(
        rx, ry, W, [&](int dx, int dy) { return r2 >= float(dx * dx + dy * dy); });
    std::vector<float> K(std::size_t(disc.count()), 1.0f);
    if (kind == 2 || kind == 4)
        for (std::size_t i = 0; i < K.size(); ++i) {
            const float a = float(disc.dy[i]) / float(h), b = float(disc.dx[i]) / float(h);
            K[i] = algo::detail::exp_float(-(a * a) - (b * b));
        }
    const float to_units = kind == 4 ? u : 1.0f;
    // Kind 4 works on values divided by u, so the limits are divided alike; its results are
    // multiplied by u again before they reach R.
    const float lo = lower / to_units, hi = upper / to_units;
    std::vector<float> samples(K.size());
    float_store R(nx, ny);
    for (int it = 0; it < iterations; ++it) {
        W.take_processed(data);
        if (kind == 4)
            for (int y = 0; y < ny; ++y) {
                float *w = W.row(y);
                for (int x = 0; x < nx; ++x)
                    w[x] = w[x] / u;
            }
        for (int y = 0; y < ny; ++y) {
            const std::int8_t *used = W.used_row(y);
            const float *row = W.row(y);
            float *r = R.row(y);
            for (int x = 0; x < nx; ++x) {
                if (!used[x])
                    continue;
                const float *c = row + x;
                const std::int8_t *cu = used + x;
                const float F = *c;
                float s = 0.0f, sw = 0.0f;
                int n = 0;
                for (std::size_t i = 0; i < disc.step.size(); ++i) {
                    if (!cu[disc.step[i]])
                        continue;
                    float v = c[disc.step[i]];
                    if (v < lo)
                        continue;
                    if (v > hi)
                        v = hi;
                    if (kind == 3) {
                        samples[std::size_t(n++)] = v;
                    } else if (kind == 4) {
                        // In units of u, a sample one u away from the centre gets the factor 1 /
                        // 2, and one two u away gets 1 / 5.
                        const float w = K[i] / ((v - F) * (v - F) + 1.0f);
                        s += w * v;
                        sw += w;
                    } else {
                        s += K[i] * v;
                        sw += K[i];
                    }
                }
                if (kind == 3) {
                    // With fewer than two samples the unclipped centre value stays. For an even n
                    // the upper of the two middle values is taken: n = 4 picks index 2.
                    if (n < 2) {
                        r[x] = F;
                    } else {
                        std::nth_element(samples.begin(), samples.begin() + n / 2,
                                         samples.begin() + n);
                        r[x] = samples[std::size_t(n / 2)];
                    }
                } else if (kind == 4) {
                    r[x] = double(sw) > 1e-10 ? (s / sw) * u : F * u;
                } else {
                    r[x] = double(sw) > 1e-10 ? s / sw : F;
                }
            }
        }
        algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) { v = R(x, y); });
    }
    // This covers unprocessed pixels as well and runs even with no iterations.
    for (std::uint64_t k = 0; k < data.count; ++k) {
        float &v = data.data[k];
        if (v < lower)
            v = lower;
        if (v > upper)
            v = upper;
    }
}
