#include "algorithms/dip1_enhancement.h"

#include "algorithms/gauss_filter.h"
#include "algorithms/laplace_wavelet.h"
#include "algorithms/quiet_mode.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>

namespace {

// Processed (background false, ROI true) flags of one row.
inline bool processed(const bool *b, const bool *r, int x) { return r[x] && !b[x]; }

// The Laplacian of kinds 1 to 3 into E and the gradient weight into S at the
// processed pixels off the frame; returns the largest gradient (-1e30 if none).
template <int Kind>
float responses(const float_store &O, const bool_store &bkgr, const bool_store &roi, float scale,
                float_store &E, float_store &S) {
    const int nx = O.size[0], ny = O.size[1];
    const float inv = 1.0f / scale;
    float gmax = -1e30f;
    for (int y = 1; y < ny - 1; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        const float *up = O.row(y - 1), *mid = O.row(y), *dn = O.row(y + 1);
        float *e = E.row(y), *s = S.row(y);
        // Branch-free over the row (the lanes of skipped pixels are dropped),
        // so the compiler can run it in vector lanes.
        for (int x = 1; x < nx - 1; ++x) {
            const bool use = processed(b, r, x);
            const float TL = up[x - 1], T = up[x], TR = up[x + 1];
            const float L = mid[x - 1], c = mid[x], R = mid[x + 1];
            const float BL = dn[x - 1], B = dn[x], BR = dn[x + 1];
            float lap = 0.0f;
            if constexpr (Kind == 1)
                lap = 8.0f * c - TL - T - TR - R - BR - B - BL - L;
            else if constexpr (Kind == 2)
                lap = 4.0f * c - TL - TR - BR - BL;
            else if constexpr (Kind == 3)
                lap = 4.0f * c - T - R - B - L;
            const float gx = (R + TR + R + BR) - (L + TL + L + BL);
            const float gy = (T + TL + T + TR) - (BL + B + B + BR);
            const float g = std::sqrt(gy * gy + gx * gx);
            if constexpr (Kind != 4)
                e[x] = use ? lap : 0.0f;
            s[x] = use ? g * inv : 0.0f;
            const float counted = use ? g : -1e30f;
            gmax = counted > gmax ? counted : gmax;
        }
    }
    return gmax;
}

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
    // Every neighbourhood is read before the first write, so the input itself
    // serves as the copy O.
    const float_store &O = data;
    float_store E(nx, ny), S(nx, ny);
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
    float gmax = -1e30f;
    switch (kind) {
    case 1:
        gmax = responses<1>(O, bkgr, roi, scale, E, S);
        break;
    case 2:
        gmax = responses<2>(O, bkgr, roi, scale, E, S);
        break;
    case 3:
        gmax = responses<3>(O, bkgr, roi, scale, E, S);
        break;
    default:
        gmax = responses<4>(O, bkgr, roi, scale, E, S);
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
        const float *e = E.row(y), *s = S.row(y);
        float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (processed(b, r, x))
                d[x] = fade * (e[x] * s[x]) + d[x];
    }
}
