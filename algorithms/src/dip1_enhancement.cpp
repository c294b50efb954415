#include "algorithms/dip1_enhancement.h"

#include "algorithms/gauss_filter.h"
#include "algorithms/laplace_wavelet.h"
#include "algorithms/quiet_mode.h"
#include "count_check.h"

#include <cmath>

namespace {

// Processed (background false, ROI true) flags of one row.
inline bool processed(const bool *b, const bool *r, int x) { return r[x] && !b[x]; }

} // namespace

void DIP1Enhancement(float_store &data, const bool_store &bkgr, const bool_store &roi, int kind,
                     int nll, int nlg, float scale, float fade) {
    algo::detail::require_masks(data, bkgr, roi);
    const char *refusal = nullptr;
    if (nll < 5)
        refusal = "DIP1Enhancement: NLL < 5 , Procedure is Canceled";
    else if (kind < 1 || kind > 4)
        refusal = "DIP1Enhancement: Enhancement Module Incorrect Kind, Procedure is Canceled";
    else if (scale < 1e-6f)
        refusal = "DIP1Enhancement: Too Small Scale ( < 0.000001 ), Procedure is Canceled";
    else if (scale > 1000000.0f)
        refusal = "DIP1Enhancement: Too Big Scale ( > 1.000.000 ), Procedure is Canceled";
    if (refusal) {
        algo::report_always(refusal);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    const char *no_gradient = "DIP1Enhancement: Sobel Gradient <= 0.0 , Procedure is Canceled";
    if (ny < 3 || nx < 3) {
        algo::report_always(no_gradient);
        return;
    }
    float_store O, E(nx, ny), S(nx, ny);
    O = data;
    E.fill(0.0f);
    S.fill(0.0f);

    if (kind == 4) {
        for (int y = 0; y < ny; ++y) {
            const bool *b = bkgr.row(y), *r = roi.row(y);
            const float *o = O.row(y);
            float *e = E.row(y);
            for (int x = 0; x < nx; ++x)
                if (processed(b, r, x))
                    e[x] = o[x];
        }
    }
    const float inv = 1.0f / scale;
    float gmax = -1e30f;
    for (int y = 1; y < ny - 1; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        const float *up = O.row(y - 1), *mid = O.row(y), *dn = O.row(y + 1);
        float *e = E.row(y), *s = S.row(y);
        for (int x = 1; x < nx - 1; ++x) {
            if (!processed(b, r, x))
                continue;
            const float TL = up[x - 1], T = up[x], TR = up[x + 1];
            const float L = mid[x - 1], c = mid[x], R = mid[x + 1];
            const float BL = dn[x - 1], B = dn[x], BR = dn[x + 1];
            if (kind == 1)
                e[x] = 8.0f * c - TL - T - TR - R - BR - B - BL - L;
            else if (kind == 2)
                e[x] = 4.0f * c - TL - TR - BR - BL;
            else if (kind == 3)
                e[x] = 4.0f * c - T - R - B - L;
            const float gx = (R + TR + R + BR) - (L + TL + L + BL);
            const float gy = (T + TL + T + TR) - (BL + B + B + BR);
            const float g = std::sqrt(gy * gy + gx * gx);
            s[x] = g * inv;
            if (g > gmax)
                gmax = g;
        }
    }
    if (!(gmax > 0.0f)) {
        algo::report_always(no_gradient);
        return;
    }
    if (kind == 4)
        ConvLaplace(E, bkgr, roi, nll);
    gauss_filter(S, bkgr, roi, 1, float(nlg));
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        const float *o = O.row(y), *e = E.row(y), *s = S.row(y);
        float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (processed(b, r, x))
                d[x] = fade * (e[x] * s[x]) + o[x];
    }
}
