/*
 * Smooths an image strongly where it is calm and weakly where it varies, and separately measures
 * the value range of a smoothed copy. The filter works in two stages, each blending pixels towards
 * blurred versions with a weight taken from the blurred absolute deviation. The second stage
 * starts from the first one's result, so their order matters.
 */
#include "algorithms/filters/adaptive_wiener_filter.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/median_filter.h"
#include "count_check.h"

#include <cmath>

namespace {

// 1 where the deviation is at most the scale, falling as (scale / d)^2 above.
inline float weight(float d, float scale) {
    // The floor on d avoids a division by zero. With scale 2, a deviation of 4 gives 0.25, while 1
    // gives 4 and is capped at 1.
    const float m = double(d) > 0.0001 ? d : 0.0001f;
    const float r = scale / m;
    const float w = r * r;
    return w < 1.0f ? w : 1.0f;
}

float_store copy_of(const float_store &s) {
    float_store c;
    c = s;
    return c;
}

} // namespace

void adaptive_wiener_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                            float diameter, float scale) {
    algo::detail::require_masks(data, bkgr, roi);
    // The negated comparison also rejects NaN; the image is then left unchanged.
    if (!(diameter >= 2.5f) || !std::isfinite(diameter) || data.count == 0)
        return;
    float_store C = copy_of(data);
    median_filter(C, bkgr, roi, 1, 3);
    // B is blurred from the median result, not the raw image, so isolated outliers weigh less in
    // the deviation.
    float_store B = copy_of(C);
    gauss_filter(B, bkgr, roi, 1, diameter);
    float_store Dv(data.size[0], data.size[1]);
    for (std::uint64_t k = 0; k < data.count; ++k)
        Dv.data[k] = float(std::fabs(double(C.data[k] - B.data[k])));
    gauss_filter(Dv, bkgr, roi, 1, diameter);
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
        const float w = weight(Dv(x, y), scale);
        // The second blend starts from the first one's result. With w = 0.5, v = 8, C = 4 and B =
        // 2, v goes to 6 and then to 4; with w = 1 it ends at B.
        v = v + w * (C(x, y) - v);
        v = v + w * (B(x, y) - v);
    });

    // The second diameter is larger and whole: 2.5 gives 3 and 5 gives 6.
    const float second = std::trunc(diameter * 0.5f * 2.0f + 1.0f);
    float_store E = copy_of(data);
    gauss_filter(E, bkgr, roi, 1, second);
    float_store F(data.size[0], data.size[1]);
    for (std::uint64_t k = 0; k < data.count; ++k)
        F.data[k] = std::fabs(data.data[k] - E.data[k]);
    gauss_filter(F, bkgr, roi, 1, second);
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
        v = v + weight(F(x, y), scale) * (E(x, y) - v);
    });
}

void smoothed_min_max(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                      float diameter, float &minimum, float &maximum) {
    algo::detail::require_masks(data, bkgr, roi);
    float_store W = copy_of(data);
    // The small addition lets a diameter just under a whole number, such as 6.99995, count as 7.
    // Up to 3 the raw values are measured, from 4 to 6 the median size is 3, and from 7 on it is
    // 5.
    const double K = std::trunc(double(diameter) + 0.0001);
    if (K > 3) {
        median_filter(W, bkgr, roi, 1, K >= 7 ? 5 : 3);
        gauss_filter(W, bkgr, roi, 1, diameter);
    }
    float lo = 1.0e30f, hi = -1.0e30f;
    long long count = 0;
    algo::for_processed(W, bkgr, roi, [&](float v, int, int) {
        if (lo > v)
            lo = v;
        if (hi < v)
            hi = v;
        ++count;
    });
    // Without a processed pixel both results are 0 instead of the start values.
    if (count == 0) {
        lo = 0;
        hi = 0;
    }
    minimum = lo;
    maximum = hi;
}
