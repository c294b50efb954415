/*
 * Sharpens processed pixels in two ways and blends the result with the input by fade. One
 * subtracts a Gaussian-smoothed copy and uses a smoothed difference image to pick where the
 * sharpened value applies; the other adds weighted differences to the eight direct neighbours.
 * Both build the whole result in a separate store and find its range first, because the optional
 * rescaling needs both ends before data is written. On an early return data keeps its values.
 */
#include "algorithms/filters/unsharp_mask.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr const char *flat_result = "Resulting RMin=RMax ? ...";

// The rescaled value of r for the AutoMinMax mode: 0 keeps r, 1 maps
// lo .. onto 0 .., 2 onto base ...
float rescaled(float r, int mode, float lo, float g, float base) {
    // With an input range of 10 .. 110 and a result range of -10 .. 190, g is 0.5: r = 90 becomes
    // 50 in mode 1 and 60 in mode 2.
    if (mode == 1)
        return (r - lo) * g;
    if (mode == 2)
        return (r - lo) * g + base;
    return r;
}

// The gain onto the input span; an empty result span keeps the scale.
float span_gain(float in_min, float in_max, float out_min, float out_max) {
    const float span = out_max - out_min;
    return span != 0.0f ? (in_max - in_min) / span : 1.0f;
}

// Smallest and largest value over every pixel, from 1e30 and -1e30.
void whole_range(const float_store &s, float &lo, float &hi) {
    lo = 1e30f;
    hi = -1e30f;
    for (std::uint64_t k = 0; k < s.count; ++k) {
        if (s.data[k] < lo)
            lo = s.data[k];
        if (s.data[k] > hi)
            hi = s.data[k];
    }
}

} // namespace

void unsharp_mask(float_store &data, const bool_store &bkgr, const bool_store &roi, int diameter,
                  float a, float b, bool force_b, int auto_min_max, float threshold, float fade) {
    algo::detail::require_masks(data, bkgr, roi);
    // With b = a - 1 the sharpened value equals in + b * (in - smooth), so flat areas keep their
    // level.
    if (force_b)
        b = a - 1.0f;
    if (!(b < a)) {
        algo::report_always("A must be greater than B !");
        return;
    }
    if (auto_min_max < 0 || auto_min_max > 2) {
        algo::report_always("AutoMinMax must be 0, 1, 2 only!");
        return;
    }
    // An even diameter moves up to the next odd one: 4 gives 5, and 5 stays 5.
    const float d = float((diameter / 2) * 2 + 1);
    const int nx = data.size[0], ny = data.size[1];
    float_store S, F, R;
    S = data;
    F = data;
    R = data;
    float vmin, vmax; // used only when some pixel is processed
    masked_min_max(data, bkgr, roi, vmin, vmax);
    gauss_filter(S, bkgr, roi, 1, d);
    float smin = 1e30f, smax = -1e30f;
    for (int y = 0; y < ny; ++y) {
        const float *in = data.row(y);
        const bool *bk = bkgr.row(y), *ro = roi.row(y);
        float *s = S.row(y), *f = F.row(y);
        for (int x = 0; x < nx; ++x) {
            if (!algo::processed(bk[x], ro[x]))
                continue;
            // F must be taken before the next line overwrites the smoothed value in s. For in =
            // 10, smooth = 8, a = 2, b = 1 it holds 2 and s becomes 12.
            f[x] = in[x] - s[x];
            s[x] = a * in[x] - b * s[x];
            if (s[x] < smin)
                smin = s[x];
            if (s[x] > smax)
                smax = s[x];
        }
    }
    gauss_filter(F, bkgr, roi, 1, d);
    const float lo = auto_min_max == 2 ? 0.0f : smin;
    // Without a processed pixel smax is still -1e30, so this returns before vmin and vmax are
    // used. Mode 2 asks for a positive maximum instead of a non-empty span.
    if (!(smax - lo > 0.0f)) {
        algo::report_always(flat_result);
        return;
    }
    float rmin = 1e30f, rmax = -1e30f;
    for (int y = 0; y < ny; ++y) {
        const bool *bk = bkgr.row(y), *ro = roi.row(y);
        const float *s = S.row(y), *f = F.row(y);
        float *r = R.row(y);
        for (int x = 0; x < nx; ++x) {
            if (!algo::processed(bk[x], ro[x]))
                continue;
            // R began as a copy of data, so pixels with a small smoothed difference keep their
            // original value, yet they still count for the range.
            if (std::fabs(f[x]) > threshold)
                r[x] = s[x];
            if (r[x] < rmin)
                rmin = r[x];
            if (r[x] > rmax)
                rmax = r[x];
        }
    }
    const float g = span_gain(vmin, vmax, rmin, rmax);
    for (int y = 0; y < ny; ++y) {
        const bool *bk = bkgr.row(y), *ro = roi.row(y);
        const float *r = R.row(y);
        float *out = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (algo::processed(bk[x], ro[x]))
                out[x] =
                    (1.0f - fade) * out[x] + fade * rescaled(r[x], auto_min_max, rmin, g, vmin);
    }
}

void unsharp_mask_neighbours(float_store &data, const bool_store &bkgr, const bool_store &roi,
                             float strength, float threshold, int auto_min_max, float fade) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    float_store O, W(nx, ny);
    O = data;
    W.fill(0.0f);
    float tmin, tmax;
    whole_range(O, tmin, tmax);
    struct neighbour {
        int dy, dx;
        float weight;
    };
    static constexpr neighbour table[] = {{0, -1, 2}, {-1, -1, 1}, {-1, 0, 2}, {-1, 1, 1},
                                          {0, 1, 2},  {1, 1, 1},   {1, 0, 2},  {1, -1, 1}};
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (!algo::processed(bkgr(x, y), roi(x, y)))
                continue;
            const float c = O(x, y);
            float sum = 0.0f;
            int counted = 0;
            for (const neighbour &n : table) {
                const int X = x + n.dx, Y = y + n.dy;
                if (X < 0 || X >= nx || Y < 0 || Y >= ny || !algo::processed(bkgr(X, Y), roi(X, Y)))
                    continue;
                // The difference is signed, so with a positive threshold only neighbours lower
                // than c count. For c = 10, a left neighbour of 7 gives 6 and a diagonal one of 8
                // gives 2; with threshold 3 and strength 0.5 the first alone counts and adds 6 *
                // 0.5 / 1 = 3.
                const float v = (c - O(X, Y)) * n.weight;
                if (!(threshold > v)) {
                    sum += v;
                    ++counted;
                }
            }
            if (counted > 0)
                W(x, y) = (sum * strength) / float(counted);
            W(x, y) = W(x, y) + c;
        }
    float wmin, wmax;
    whole_range(W, wmin, wmax);
    if (!(wmax - wmin > 0.0f)) {
        algo::report_always(flat_result);
        return;
    }
    // The test above rules out a zero divisor, so the fallback of span_gain is not needed.
    const float g = (tmax - tmin) / (wmax - wmin);
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
        v = (1.0f - fade) * v + fade * rescaled(W(x, y), auto_min_max, wmin, g, tmin);
    });
}
