#include "algorithms/dip1_enhancement.h"

#include "algorithms/gauss_filter.h"
#include "algorithms/laplace_wavelet.h"
#include "algorithms/quiet_mode.h"
#include "algorithms/row_workers.h"
#include "api/wide_loops.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A mask row read through its bytes (0 or 1), so that the loops widen them.
using flags = const unsigned char *__restrict;

inline const unsigned char *bytes(const bool *m) { return reinterpret_cast<const unsigned char *>(m); }

// Row y's responses for an inner row (the frame's columns get none): the
// Laplacian of kinds 1 to 3 into e (kind 4: the input itself) and the
// gradient weight into s at the processed pixels, 0 elsewhere. Branch-free
// over the row, so that it runs in vector lanes; returns whether a processed
// pixel has a gradient above 0.
template <int Kind>
[[gnu::always_inline]] inline bool kind_row(const float *__restrict up,
                                            const float *__restrict mid,
                                            const float *__restrict dn, const flags b,
                                            const flags r, int nx, float inv,
                                            float *__restrict e, float *__restrict s) {
    int positive = 0;
    const auto flag = [&](int x) { return (r[x] & (b[x] ^ 1)) != 0; };
    for (int x = 1; x < nx - 1; ++x) {
        const bool use = flag(x);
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
        else
            lap = c;
        const float gx = (R + TR + R + BR) - (L + TL + L + BL);
        const float gy = (T + TL + T + TR) - (BL + B + B + BR);
        const float g = std::sqrt(gy * gy + gx * gx);
        e[x] = use ? lap : 0.0f;
        s[x] = use ? g * inv : 0.0f;
        positive |= int(use & (g > 0.0f));
    }
    for (const int x : {0, nx - 1}) {
        e[x] = Kind == 4 && flag(x) ? mid[x] : 0.0f;
        s[x] = 0.0f;
    }
    return positive != 0;
}

QOR_WIDE_LOOPS bool response_row(int kind, const float *up, const float *mid, const float *dn,
                                 flags b, flags r, int nx, float inv, float *e, float *s) {
    switch (kind) {
    case 1:
        return kind_row<1>(up, mid, dn, b, r, nx, inv, e, s);
    case 2:
        return kind_row<2>(up, mid, dn, b, r, nx, inv, e, s);
    case 3:
        return kind_row<3>(up, mid, dn, b, r, nx, inv, e, s);
    default:
        return kind_row<4>(up, mid, dn, b, r, nx, inv, e, s);
    }
}

// The frame's first or last row: no response; kind 4 keeps the input in e.
QOR_WIDE_LOOPS void frame_row(bool wavelet, const float *__restrict o, flags b, flags r, int nx,
                              float *__restrict e, float *__restrict s) {
    for (int x = 0; x < nx; ++x) {
        e[x] = wavelet && (r[x] & (b[x] ^ 1)) ? o[x] : 0.0f;
        s[x] = 0.0f;
    }
}

// d + fade (e s) at the processed pixels of a row.
QOR_WIDE_LOOPS void enhance_row(const float *__restrict e, const float *__restrict s, flags b,
                                flags r, int nx, float fade, float *__restrict d) {
    for (int x = 0; x < nx; ++x) {
        const float v = fade * (e[x] * s[x]) + d[x];
        d[x] = (r[x] & (b[x] ^ 1)) ? v : d[x];
    }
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
    // serves as the copy O. Every pixel of E and S is written by rows.
    const float_store &O = data;
    float_store E(nx, ny), S(nx, ny);
    const float inv = 1.0f / scale;
    std::vector<unsigned char> positive(std::size_t(ny), 0);
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 40,
        [&](int, int y) {
            const flags b = bytes(bkgr.row(y)), r = bytes(roi.row(y));
            if (y == 0 || y == ny - 1)
                frame_row(kind == 4, O.row(y), b, r, nx, E.row(y), S.row(y));
            else
                positive[std::size_t(y)] = response_row(kind, O.row(y - 1), O.row(y),
                                                        O.row(y + 1), b, r, nx, inv, E.row(y),
                                                        S.row(y));
        },
        [](int) {});
    if (std::find(positive.begin(), positive.end(), 1) == positive.end()) {
        algo::report_always(no_gradient);
        return;
    }
    if (kind == 4)
        ConvLaplace(E, bkgr, roi, nll);
    gauss_filter(S, bkgr, roi, 1, float(nlg));
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 4,
        [&](int, int y) {
            enhance_row(E.row(y), S.row(y), bytes(bkgr.row(y)), bytes(roi.row(y)), nx, fade,
                        data.row(y));
        },
        [](int) {});
}
