/*
 * Brings images into a square frame, transforms them there and reads an image-sized part back out.
 * One path yields an amplitude spectrum scaled to its peak, in decibels if asked; the other yields
 * a correlation surface scaled to its largest magnitude, with the shift of its highest point. Both
 * prepare their input through prepared_square and give a flat result when the peak is zero or
 * infinite.
 */
#pragma once
// The decibel spectrum and the correlation surface written out plainly, one
// pass after another over whole stores, as references for the fused forms
// (tests only).

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/power_spectrum.h"
#include "algorithms/core/spectral_products.h"
#include "algorithms/core/spectral_square.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plain {

// The image less its average, windowed when asked, in its square.
inline float_store prepared_square(const float_store &image, const algo::square_frame &f,
                                   bool compensate_average, bool window) {
    const float average = compensate_average ? algo::image_average(image) : 0.0f;
    std::vector<float> w(f.nx);
    float_store P(f.n, f.n);
    algo::fill_square(P, f, [&](int r, float *d) {
        const float *s = image.row(r);
        for (int x = 0; x < f.nx; ++x)
            d[x] = s[x] - average;
        // The window comes after the average is taken off; the other way round, the average would
        // leave a constant offset under the tapered image.
        if (window) {
            algo::blackman_row(f.nx, f.ny, r, w.data());
            for (int x = 0; x < f.nx; ++x)
                d[x] *= w[x];
        }
    });
    return P;
}

inline void power_spectrum_2d(float_store &image, bool compensate_average, bool window,
                              bool decibels) {
    const int nx = image.size[0], ny = image.size[1];
    const algo::square_frame f(nx, ny);
    float_store P = prepared_square(image, f, compensate_average, window);
    amplitude_spectrum(P, f.n);
    float peak = -1e30f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const float v = P(x + f.left, y + f.top);
            image(x, y) = v < 0.0f ? 0.0f : v;
            peak = image(x, y) > peak ? image(x, y) : peak;
        }
    // Without a positive finite peak the reciprocal would be useless, so each pixel becomes 0, or
    // -100 in decibels.
    const bool scalable = peak > 0.0f && !std::isinf(peak);
    const float scale = scalable ? 1.0f / peak : 0.0f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            float v = scalable ? image(x, y) * scale : 0.0f;
            // The floor keeps the logarithm finite and ends the scale at -100 dB; the peak is 0 dB
            // and a tenth of it -20 dB.
            if (decibels)
                v = 20.0f * std::log10(std::max(v, 1e-5f));
            image(x, y) = v;
        }
}

// The shift has a meaning only when ok is true; otherwise both parts stay 0.
struct correlation {
    bool ok = false;
    int sx = 0, sy = 0;
};

// Same-sized, non-empty stores.
inline correlation cross_correlation(const float_store &first, const float_store &second,
                                     float_store &surface, bool phase_only, bool compensate_average,
                                     bool window, bool smooth) {
    const int nx = first.size[0], ny = first.size[1];
    const algo::square_frame f(nx, ny);
    float_store PA = prepared_square(first, f, compensate_average, window);
    const float_store PB = prepared_square(second, f, compensate_average, window);
    if (phase_only)
        phase_only_correlation(PA, PB, f.n);
    else
        fft_cross_correlation(PA, PB, f.n);
    // The correlation is left in PA and is read mirrored on both axes, so a peak's place on the
    // surface runs against its place in PA.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            surface(x, y) = PA(nx - 1 - x + f.left, ny - 1 - y + f.top);
    // Smoothing comes before the peak search, so it can move the shift. The two masks let every
    // pixel take part.
    if (smooth) {
        bool_store none(nx, ny), all(nx, ny);
        none.fill(false);
        all.fill(true);
        gauss_filter(surface, none, all, 1, 5.001f);
    }
    // Scaling goes by magnitude but the peak below by signed value, so if the strongest point is
    // negative the best value stays under 1.
    float largest = -1e30f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            largest = std::fabs(surface(x, y)) > largest ? std::fabs(surface(x, y)) : largest;
    correlation c;
    if (!(largest > 0.0f) || std::isinf(largest)) {
        surface.fill(0.0f);
        return c;
    }
    const float scale = 1.0f / largest;
    float best = -1e30f;
    int bx = 0, by = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            surface(x, y) *= scale;
            // The strict comparison leaves a tie to the first pixel in row order.
            if (surface(x, y) > best)
                best = surface(x, y), bx = x, by = y;
        }
    c.ok = true;
    // No shift lies at index nx / 2 - 1: for nx = 8, bx = 3 gives 0 and bx = 5 gives 2. A width of
    // 1 would give 1, hence its own case.
    c.sx = nx > 1 ? bx - nx / 2 + 1 : 0;
    c.sy = ny > 1 ? by - ny / 2 + 1 : 0;
    return c;
}

} // namespace plain
