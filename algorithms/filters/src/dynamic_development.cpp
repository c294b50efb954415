/*
 * Divides processed pixels by their blurred surroundings plus an offset, then scales the quotient
 * back towards the input's range. W carries the sharp working values and later the unclipped
 * results, while F is a copy of W that may be blurred for the denominator. Optional steps run in a
 * fixed order: normalise the input, apply a power curve, solve for a fixed point, blur, divide,
 * normalise the output. The refusals up to the fixed point check come before the first write to
 * data.
 */
#include "algorithms/filters/dynamic_development.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

void refuse(const char *text) {
    algo::report_always(std::string("DDProcess: ") + text);
}

// The first parameter refusal, or null. Bounds compare in single precision,
// so the dialog's own limits (0.01, 0.1) pass.
const char *parameter_refusal(int imodeq, int nl, float c, float a, float b, float s, float d,
                              int ifixmax, int opol) {
    if (nl < 3)
        return "NL < 3 , Procedure is Canceled";
    if (nl > 99)
        return "NL > 99 , Procedure is Canceled";
    if (opol != 1 && opol != 2)
        return "Wrong OPOL, Procedure is Canceled";
    if (imodeq != 0 && imodeq != 1)
        return "Wrong IMODEQ, Procedure is Canceled";
    if (c < 0.01f)
        return "C < 0.01 , Procedure is Canceled";
    if (c > 100.0f)
        return "C > 100.0 , Procedure is Canceled";
    if (s < 0.1f)
        return "S < 0.1 , Procedure is Canceled";
    if (s > 10.0f)
        return "S > 10.0 , Procedure is Canceled";
    if (d < 0.0f)
        return "D < 0.0 , Procedure is Canceled";
    if (d > 0.5f)
        return "D > 0.5 , Procedure is Canceled";
    if (a < 0.0f)
        return "A < 0.0 , Procedure is Canceled";
    if (b < 0.0f)
        return "B < 0.0 , Procedure is Canceled";
    if (ifixmax != 1 && ifixmax != 2)
        return "Wrong IFIXMAX, Procedure is Canceled";
    return nullptr;
}

} // namespace

void DDProcess(float_store &data, const bool_store &bkgr, const bool_store &roi, int imodeq,
               bool input_normalisation, bool filtering, int nl, bool contrasting, float c, float a,
               float b, float s, float d, bool fix, int ifixmax, bool output_normalisation,
               int opol) {
    algo::detail::require_masks(data, bkgr, roi);
    if (const char *text = parameter_refusal(imodeq, nl, c, a, b, s, d, ifixmax, opol)) {
        refuse(text);
        return;
    }
    // Without a processed pixel the range is 0, which is refused below.
    float imin, imax;
    masked_min_max(data, bkgr, roi, imin, imax);
    if (imin < 0.0f) {
        refuse("Signal Has Negative Values, Procedure is Canceled");
        return;
    }
    // This also guards the later divisions: imin is not negative here, so imax is above 0, and
    // with d at most 0.5 w is above 0 too.
    if (double(imax - imin) < 1e-6) {
        refuse("Signal Range < 1.0e-6 , Procedure is Canceled");
        return;
    }
    const float w = (1.0f - d) * imax;
    // Fixing by A in the original equation divides by w - B: refused before
    // anything changes when that is 0.
    if (fix && imodeq == 0 && ifixmax == 1 && std::fabs(double(w - b)) <= 1e-10) {
        refuse("Fix by A Impossible, Procedure is Canceled");
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    float_store W(nx, ny), F;
    W.fill(0.0f);
    algo::for_processed(data, bkgr, roi, [&](float v, int x, int y) { W(x, y) = v; });
    if (input_normalisation) {
        // The minimum goes to 0 and the maximum stays at imax, so w, computed earlier, still fits
        // the stretched values.
        const float g = imax / (imax - imin);
        algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
            v = (v - imin) * g;
            W(x, y) = v;
        });
        imin = 0.0f;
    }
    if (contrasting) {
        // The power acts on a 0 to 1 fraction, so both ends of the range stay put: with range 0 to
        // 100 and c = 2, 50 becomes 25.
        const float span = imax - imin, inv = 1.0f / span;
        algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
            v = std::pow((v - imin) * inv, c) * span + imin;
            W(x, y) = v;
        });
    }
    F = W;
    if (fix) {
        // Solves for a or sp so that a pixel with W = F = w comes out as w. With w = 80, b = 30
        // and s = 1 in the first case, sp = 80 and a = 80 * 80 / 50 - 80 = 48, and the result is
        // 80 / 128 * 80 + 30 = 80.
        float sp = imax * s * (1.0f - d);
        if (imodeq == 0 && ifixmax == 1)
            a = w * sp / (w - b) - w;
        else if (imodeq == 0)
            sp = (w + a) * (w - b) / w;
        else if (ifixmax == 1)
            a = (w + b) * sp / w - w;
        else
            sp = (w + a) * w / (w + b);
        // V below is w * s, so this makes it equal to sp.
        s = sp / w;
    }
    // The window is made odd: nl 4 and 5 both give 5.
    if (filtering)
        gauss_filter(F, bkgr, roi, 1, float(nl / 2 * 2 + 1));
    const float V = imax * s * (1.0f - d);
    float rmin = 1.0e30f, rmax = -1.0e30f;
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
        const float q = F(x, y) + a;
        float r = 0.0f;
        if (!(double(std::fabs(q)) < 1e-10))
            r = imodeq == 0 ? W(x, y) / q * V + b : (W(x, y) + b) / q * V;
        // W keeps the unclipped result for the output normalisation; data gets the clipped one,
        // which stands if that step is off or refused.
        W(x, y) = r;
        v = std::min(std::max(r, 0.0f), imax);
        rmin = std::min(rmin, r);
        rmax = std::max(rmax, r);
    });
    if (!output_normalisation)
        return;
    // With opol 2 zero stays at zero and the values are only scaled; otherwise the smallest result
    // is moved to 0.
    if (opol == 2)
        rmin = 0.0f;
    if (double(rmax - rmin) < 1e-6) {
        refuse("Output Signal Range < 1.0e-6 , Normalization is Canceled");
        return;
    }
    const float g = imax / (rmax - rmin);
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) { v = (W(x, y) - rmin) * g; });
}
