#include "algorithms/core/power_spectrum.h"

#include "algorithms/core/row_workers.h"
#include "algorithms/core/spectral_packing.h"
#include "algorithms/core/spectral_products.h"
#include "algorithms/core/spectral_square.h"
#include "square_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
    if (!decibels) {
        power_spectrum_2d_rows(image, compensate_average, window, [](float *, int) {});
        return;
    }
    // max(v, 1e-5) is 1e-5 itself below it: the floor's logarithm once.
    const float floor = 20.0f * std::log10(1e-5f);
    power_spectrum_2d_rows(image, compensate_average, window, [floor](float *d, int nx) {
        for (int x = 0; x < nx; ++x)
            d[x] = d[x] < 1e-5f ? floor : 20.0f * std::log10(std::max(d[x], 1e-5f));
    });
}

void power_spectrum_2d_rows(float_store &image, bool compensate_average, bool window,
                            const std::function<void(float *, int)> &finish) {
    const int nx = image.size[0], ny = image.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    // The passes of fill_square, amplitude_spectrum and the cut, each row on the
    // row workers: every value is computed as those passes compute it.
    const algo::square_frame f(nx, ny);
    const int n = f.n;
    const float average = compensate_average ? algo::image_average(image) : 0.0f;
    algo::detail::square_grid grid(n);
    algo::detail::fill_complex_square(grid, f, image, average, window);
    grid.transform(+1);

    // Magnitudes over n·n, quadrants exchanged, cut to the image, negatives 0.
    const float grid_scale = 1.0f / float(std::int64_t(n) * n);
    std::vector<float> row_peak(static_cast<std::size_t>(ny));
    algo::detail::for_rows(
        ny, algo::detail::row_work(nx),
        [&](int, int y) {
            const float *s = grid.row(algo::detail::exchanged(y + f.top, n));
            float *d = image.row(y);
            // The exchanged columns in two runs, each contiguous in the grid.
            const int first = algo::detail::exchanged(f.left, n);
            const int run = std::min(nx, n - first);
            auto magnitudes = [grid_scale](const float *g, float *o, int count) {
                for (int x = 0; x < count; ++x) {
                    const float re = g[2 * x], im = g[2 * x + 1];
                    const float v = std::sqrt(re * re + im * im) * grid_scale;
                    o[x] = v < 0.0f ? 0.0f : v;
                }
            };
            magnitudes(s + 2 * first, d, run);
            magnitudes(s, d + run, nx - run);
            float peak = -1e30f;
            for (int x = 0; x < nx; ++x)
                if (d[x] > peak)
                    peak = d[x];
            row_peak[std::size_t(y)] = peak;
        },
        [](int) {});
    // The first largest in row order, as one pass over the rows finds it.
    float peak = -1e30f;
    for (float p : row_peak)
        if (p > peak)
            peak = p;
    // A zero spectrum (a constant image less its average) has no peak to scale to.
    const bool scalable = peak > 0.0f && !std::isinf(peak);
    const float scale = scalable ? 1.0f / peak : 0.0f;
    algo::detail::for_rows(
        ny, algo::detail::row_work(nx) * 4,
        [&](int, int y) {
            float *d = image.row(y);
            for (int x = 0; x < nx; ++x)
                d[x] = scalable ? d[x] * scale : 0.0f;
            finish(d, nx);
        },
        [](int) {});
}
