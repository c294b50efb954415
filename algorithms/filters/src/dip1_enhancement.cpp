#include "algorithms/filters/dip1_enhancement.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/filters/laplace_wavelet.h"
#include "api/wide_loops.h"
#include "count_check.h"
#include "row_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A mask row read through its bytes (0 or 1), so that the loops widen them.
using flags = const unsigned char *__restrict;

inline const unsigned char *bytes(const bool *m) {
    return reinterpret_cast<const unsigned char *>(m);
}

// The Laplacian of kinds 1 to 3 at column x of an inner row.
template <int Kind>
[[gnu::always_inline]] inline float laplacian(const float *up, const float *mid, const float *dn,
                                              int x) {
    const float TL = up[x - 1], T = up[x], TR = up[x + 1];
    const float L = mid[x - 1], c = mid[x], R = mid[x + 1];
    const float BL = dn[x - 1], B = dn[x], BR = dn[x + 1];
    if constexpr (Kind == 1)
        return 8.0f * c - TL - T - TR - R - BR - B - BL - L;
    else if constexpr (Kind == 2)
        return 4.0f * c - TL - TR - BR - BL;
    else
        return 4.0f * c - T - R - B - L;
}

inline bool used(flags b, flags r, int x) {
    return (r[x] & (b[x] ^ 1)) != 0;
}

// The gradient weights of an inner row: |Sobel| / scale at the processed
// pixels off the frame, 0 elsewhere. Branch-free over the row, so that it runs
// in vector lanes; returns whether a processed pixel has a gradient above 0.
QOR_WIDE_LOOPS bool weight_row(const float *__restrict up, const float *__restrict mid,
                               const float *__restrict dn, flags b, flags r, int nx, float inv,
                               float *__restrict s) {
    int positive = 0;
    for (int x = 1; x < nx - 1; ++x) {
        const bool use = used(b, r, x);
        const float TL = up[x - 1], T = up[x], TR = up[x + 1];
        const float L = mid[x - 1], R = mid[x + 1];
        const float BL = dn[x - 1], B = dn[x], BR = dn[x + 1];
        const float gx = (R + TR + R + BR) - (L + TL + L + BL);
        const float gy = (T + TL + T + TR) - (BL + B + B + BR);
        const float g = std::sqrt(gy * gy + gx * gx);
        s[x] = use ? g * inv : 0.0f;
        positive |= int(use & (g > 0.0f));
    }
    s[0] = s[nx - 1] = 0.0f;
    return positive != 0;
}

// The wavelet's input: the row's processed values, 0 elsewhere.
QOR_WIDE_LOOPS void processed_values(const float *__restrict o, flags b, flags r, int nx,
                                     float *__restrict e) {
    for (int x = 0; x < nx; ++x)
        e[x] = used(b, r, x) ? o[x] : 0.0f;
}

// d + fade (e s) at the processed pixels of a row, where e is the Laplacian
// of kind 1 to 3 off the frame (frame: inner false or the end columns) and 0
// on it; the other pixels keep d.
template <int Kind>
[[gnu::always_inline]] inline void
enhance_kind(const float *__restrict up, const float *__restrict d, const float *__restrict dn,
             bool inner, const float *__restrict s, flags b, flags r, int nx, float fade,
             float *__restrict out) {
    const auto at = [&](int x, float e) {
        const float v = fade * (e * s[x]) + d[x];
        out[x] = used(b, r, x) ? v : d[x];
    };
    if (inner)
        for (int x = 1; x < nx - 1; ++x)
            at(x, used(b, r, x) ? laplacian<Kind>(up, d, dn, x) : 0.0f);
    else
        for (int x = 1; x < nx - 1; ++x)
            at(x, 0.0f);
    at(0, 0.0f);
    at(nx - 1, 0.0f);
}

QOR_WIDE_LOOPS void enhance_laplacian_row(int kind, const float *up, const float *d,
                                          const float *dn, bool inner, const float *s, flags b,
                                          flags r, int nx, float fade, float *out) {
    switch (kind) {
    case 1:
        return enhance_kind<1>(up, d, dn, inner, s, b, r, nx, fade, out);
    case 2:
        return enhance_kind<2>(up, d, dn, inner, s, b, r, nx, fade, out);
    default:
        return enhance_kind<3>(up, d, dn, inner, s, b, r, nx, fade, out);
    }
}

// d + fade (e s) at the processed pixels of a row (the wavelet's e).
QOR_WIDE_LOOPS void enhance_row(const float *__restrict e, const float *__restrict s, flags b,
                                flags r, int nx, float fade, float *__restrict d) {
    for (int x = 0; x < nx; ++x) {
        const float v = fade * (e[x] * s[x]) + d[x];
        d[x] = used(b, r, x) ? v : d[x];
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
    // serves as the copy O: the weights first, then the rows rewritten with
    // their Laplacian. Every pixel of S (and of the wavelet's E) is written.
    const float_store &O = data;
    const bool wavelet = kind == 4;
    float_store S(nx, ny), E(wavelet ? nx : 0, wavelet ? ny : 0);
    const float inv = 1.0f / scale;
    std::vector<unsigned char> positive(std::size_t(ny), 0);
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 30,
        [&](int, int y) {
            const flags b = bytes(bkgr.row(y)), r = bytes(roi.row(y));
            if (y == 0 || y == ny - 1)
                std::fill_n(S.row(y), nx, 0.0f);
            else
                positive[std::size_t(y)] =
                    weight_row(O.row(y - 1), O.row(y), O.row(y + 1), b, r, nx, inv, S.row(y));
            if (wavelet)
                processed_values(O.row(y), b, r, nx, E.row(y));
        },
        [](int) {});
    if (std::find(positive.begin(), positive.end(), 1) == positive.end()) {
        algo::report_always(no_gradient);
        return;
    }
    if (wavelet)
        ConvLaplace(E, bkgr, roi, nll);
    gauss_filter(S, bkgr, roi, 1, float(nlg));
    if (wavelet) {
        algo::detail::for_rows(
            ny, std::int64_t(nx) * 4,
            [&](int, int y) {
                enhance_row(E.row(y), S.row(y), bytes(bkgr.row(y)), bytes(roi.row(y)), nx, fade,
                            data.row(y));
            },
            [](int) {});
        return;
    }
    // A row's Laplacian reads the rows beside it as they were: bands of rows
    // rewritten through rings, their end rows kept until every band is done.
    const int workers = algo::detail::row_workers();
    algo::detail::banded_rows bands(nx, ny, 1, workers > 1 ? 4 * workers : 1);
    std::vector<std::vector<float>> rings(static_cast<std::size_t>(workers));
    algo::detail::for_rows(
        bands.bands(), std::int64_t(nx) * (ny / bands.bands() + 1) * 20,
        [&](int worker, int band) {
            bands.rewrite_band(data, band, rings[std::size_t(worker)], [&](int y, float *out) {
                const bool inner = y > 0 && y < ny - 1;
                const float *d = data.row(y);
                enhance_laplacian_row(kind, inner ? data.row(y - 1) : d, d,
                                      inner ? data.row(y + 1) : d, inner, S.row(y),
                                      bytes(bkgr.row(y)), bytes(roi.row(y)), nx, fade, out);
            });
        },
        [](int) {});
    bands.commit(data);
}
