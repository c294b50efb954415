#include "algorithms/core/power_spectrum.h"

#include "algorithms/core/row_workers.h"
#include "algorithms/core/spectral_packing.h"
#include "algorithms/core/spectral_products.h"
#include "algorithms/core/spectral_square.h"
#include "spectral_elements.h"
#include "square_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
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
    float_store *one[1] = {&image};
    power_spectra_2d_rows(one, 1, compensate_average, window, finish);
}

void power_spectra_2d_rows(float_store *const *images, int count, bool compensate_average,
                           bool window, const std::function<void(float *, int)> &finish) {
    if (count <= 0)
        return;
    const int nx = images[0]->size[0], ny = images[0]->size[1];
    for (int k = 1; k < count; ++k)
        if (images[k]->size[0] != nx || images[k]->size[1] != ny) {
            for (int j = 0; j < count; ++j)
                power_spectra_2d_rows(images + j, 1, compensate_average, window, finish);
            return;
        }
    if (nx <= 0 || ny <= 0)
        return;
    using namespace algo::detail;
    // The passes of fill_square, amplitude_spectrum and the cut, each row on the
    // row workers: every value is computed as those passes compute it. The rows
    // of all the images make one pass, and their transforms run side by side.
    const algo::square_frame f(nx, ny);
    const int n = f.n;
    const auto images_rows = [ny](int r) { return std::pair{r / ny, r % ny}; };
    std::vector<float> average(static_cast<std::size_t>(count), 0.0f);
    if (compensate_average)
        for_rows(
            count, std::int64_t(nx) * ny * 4,
            [&](int, int k) { average[std::size_t(k)] = algo::image_average(*images[k]); },
            [](int) {});
    std::vector<std::unique_ptr<square_grid>> grids;
    for (int k = 0; k < count; ++k) {
        grids.push_back(std::make_unique<square_grid>(n));
        fill_complex_square(*grids.back(), f, *images[k], average[std::size_t(k)], window);
    }
    for_rows(
        count, transform_work(n), [&](int, int k) { grids[std::size_t(k)]->transform(+1); },
        [](int) {});

    // Magnitudes over n·n, quadrants exchanged, cut to the image, negatives 0.
    const float grid_scale = 1.0f / float(std::int64_t(n) * n);
    std::vector<float> row_peak(static_cast<std::size_t>(count) * std::size_t(ny));
    for_rows(
        count * ny, row_work(nx),
        [&](int, int r) {
            const auto [k, y] = images_rows(r);
            const float *s = grids[std::size_t(k)]->row(exchanged(y + f.top, n));
            float *d = images[k]->row(y);
            // The exchanged columns in two runs, each contiguous in the grid.
            const int first = exchanged(f.left, n);
            const int run = std::min(nx, n - first);
            scaled_magnitudes(s + 2 * first, d, run, grid_scale);
            scaled_magnitudes(s, d + run, nx - run, grid_scale);
            row_peak[std::size_t(r)] = row_largest(d, nx);
        },
        [](int) {});
    grids.clear();
    // Each image's first largest in row order, as one pass over its rows finds it.
    // A zero spectrum (a constant image less its average) has no peak to scale to.
    std::vector<float> scale(static_cast<std::size_t>(count));
    std::vector<char> scalable(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        float peak = -1e30f;
        for (int y = 0; y < ny; ++y)
            if (row_peak[std::size_t(k) * std::size_t(ny) + std::size_t(y)] > peak)
                peak = row_peak[std::size_t(k) * std::size_t(ny) + std::size_t(y)];
        scalable[std::size_t(k)] = peak > 0.0f && !std::isinf(peak);
        scale[std::size_t(k)] = scalable[std::size_t(k)] ? 1.0f / peak : 0.0f;
    }
    for_rows(
        count * ny, row_work(nx) * 4,
        [&](int, int r) {
            const auto [k, y] = images_rows(r);
            float *d = images[k]->row(y);
            const bool on = scalable[std::size_t(k)];
            const float by = scale[std::size_t(k)];
            for (int x = 0; x < nx; ++x)
                d[x] = on ? d[x] * by : 0.0f;
            finish(d, nx);
        },
        [](int) {});
}
