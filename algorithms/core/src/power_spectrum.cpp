#include "algorithms/core/power_spectrum.h"

#include "algorithms/core/spectral_packing.h"
#include "algorithms/core/spectral_products.h"
#include "algorithms/core/spectral_square.h"

#include <algorithm>
#include <cmath>
#include <vector>

void amplitude_spectrum(float_store &P, int n) {
    if (n <= 0 || !P.data)
        return;
    algo::complex_grid work(n);
    algo::forward_spectrum(P, work, n);
    complex_magnitude_to_image(work.store, P, n);
    quaterc(P, n);
}

void power_spectrum_2d(float_store &image, bool compensate_average, bool window, bool decibels) {
    const int nx = image.size[0], ny = image.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    const algo::square_frame f(nx, ny);
    const float average = compensate_average ? algo::image_average(image) : 0.0f;
    std::vector<float> w(window ? nx : 0);
    float_store P(f.n, f.n);
    algo::fill_square(P, f, [&](int r, float *d) {
        const float *s = image.row(r);
        for (int x = 0; x < nx; ++x)
            d[x] = s[x] - average;
        if (window) {
            algo::blackman_row(nx, ny, r, w.data());
            for (int x = 0; x < nx; ++x)
                d[x] *= w[x];
        }
    });
    amplitude_spectrum(P, f.n);

    float peak = -1e30f;
    for (int y = 0; y < ny; ++y) {
        const float *s = P.row(y + f.top) + f.left;
        float *d = image.row(y);
        for (int x = 0; x < nx; ++x) {
            d[x] = s[x] < 0.0f ? 0.0f : s[x];
            if (d[x] > peak)
                peak = d[x];
        }
    }
    // A zero spectrum (a constant image less its average) has no peak to scale to.
    const bool scalable = peak > 0.0f && !std::isinf(peak);
    const float scale = scalable ? 1.0f / peak : 0.0f;
    for (int y = 0; y < ny; ++y) {
        float *d = image.row(y);
        for (int x = 0; x < nx; ++x) {
            float v = scalable ? d[x] * scale : 0.0f;
            if (decibels)
                v = 20.0f * std::log10(std::max(v, 1e-5f));
            d[x] = v;
        }
    }
}
