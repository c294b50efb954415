/*
 * Sharpens an image by adding back its fine detail, weighted by how strong the gradient is at each
 * pixel. D keeps the difference between an unsharp-masked copy and the image. M first holds that
 * copy, then is reloaded and becomes the gradient mask, which is optionally refined, scaled to 0
 * .. 1, thresholded and raised to gamma. The image is written only in the last step, so each
 * cancelled run leaves it as it was.
 */
#include "algorithms/filters/adaptive_unsharp.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/filters/unsharp_mask.h"
#include "algorithms/morphology/gradient_3x3.h"
#include "algorithms/morphology/morph_filter_set.h"
#include "count_check.h"

#include <cmath>

void AdaptiveUnSharp(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl2,
                     float scale, int gradient_type, int median_radius, int dilation_radius,
                     int gauss_radius, float reject, float gamma, float fade) {
    algo::detail::require_masks(data, bkgr, roi);
    const char *text = nullptr;
    // The limits on nl2 keep the window 2 * nl2 + 1 between 3 and 99. As a double, 0.1f lies
    // slightly above 0.1, so a gamma of 0.1f is accepted.
    if (nl2 < 1)
        text = "AdaptiveUnSharp: NL2 < 1 , Procedure is canceled";
    else if (nl2 > 49)
        text = "AdaptiveUnSharp: NL2 > 49 , Procedure is canceled";
    else if (double(gamma) < 0.1)
        text = "AdaptiveUnSharp: GAMMA < 0.1 , Procedure is canceled";
    else if (gamma > 10.0f)
        text = "AdaptiveUnSharp: GAMMA > 10.0 , Procedure is canceled";
    if (text) {
        algo::report_always(text);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    // The detail: the sharpened image minus the image.
    float_store M, D(nx, ny);
    M = data;
    unsharp_mask(M, bkgr, roi, 2 * nl2 + 1, scale + 1.0f, 0.0f, true, 0, 0.0f, 1.0f);
    D.fill(0.0f);
    // The detail has to be taken here, before M is reloaded for the gradient.
    algo::for_processed(data, bkgr, roi, [&](float v, int x, int y) { D(x, y) = M(x, y) - v; });

    M = data;
    if (gradient_type == 1)
        gradient_3x3(M, bkgr, roi, 3);
    else if (gradient_type == 2)
        gradient_3x3(M, bkgr, roi, 8);
    else if (gradient_type == 3)
        morph_filter_set(M, bkgr, roi, 3.0f, 7);
    else {
        algo::report_always("Invalid Gradient Type, Procedure is canceled");
        return;
    }
    // A radius of 0 skips its step; otherwise radius r becomes a width of 2r + 1, so 2 gives 5.
    if (median_radius != 0)
        median_filter_whole(M, bkgr, roi, 1, 2 * median_radius + 1);
    if (dilation_radius != 0)
        morph_filter_set(M, bkgr, roi, float(2 * dilation_radius + 1), 1);
    if (gauss_radius != 0)
        gauss_filter(M, bkgr, roi, 1, float(2 * gauss_radius + 1));

    // Starting at 0 means a mask without positive values is reported instead of being used as a
    // divisor.
    float mx = 0.0f;
    algo::for_processed(M, bkgr, roi, [&](float v, int, int) { mx = v > mx ? v : mx; });
    if (!(mx > 0.0f)) {
        algo::report_always("Gradient is Absent, Procedure is canceled");
        return;
    }
    float sum = 0.0f;
    int count = 0;
    algo::for_processed(M, bkgr, roi, [&](float &v, int, int) {
        v = v / mx;
        if (v < 0.0f)
            v = 0.0f;
        sum += v;
        ++count;
    });
    // The threshold is relative to the mean of the scaled mask: a mean of 0.2 with reject 1.5
    // clears values below 0.3 and keeps 0.3 itself. The count is at least 1 here, because mx > 0
    // needs a processed pixel.
    const float t = (sum / float(count)) * reject;
    float kept = 0.0f;
    algo::for_processed(M, bkgr, roi, [&](float &v, int, int) {
        if (t > v)
            v = 0.0f;
        kept += v;
    });
    if (double(kept) < 1e-6) {
        algo::report_always("Gradient Mask is Totally Rejected, Procedure is canceled");
        return;
    }
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
        // A mask value of 0.5 with gamma 2 lets a quarter of the detail through. Only brightening
        // detail is multiplied by fade: with fade 0.5, +4 becomes +2 while -4 stays.
        float d = std::pow(M(x, y), gamma) * D(x, y);
        if (d > 0.0f)
            d = fade * d;
        v = v + d;
    });
}
