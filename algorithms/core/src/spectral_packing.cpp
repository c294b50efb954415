#include "algorithms/core/spectral_packing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Elements whose two floats both lie in the store, and of those the n·n of the grid.
std::int64_t whole_elements(const complex_store& data, int n) {
    if (n <= 0 || !data.data)
        return 0;
    return std::min<std::int64_t>(std::int64_t(data.count / 2), std::int64_t(n) * n);
}

// Columns of grid row y that lie in the image and whose element index is below limit.
int row_columns(int width, int n, int y, std::int64_t limit) {
    const std::int64_t left = limit - std::int64_t(n) * y;
    return int(std::clamp<std::int64_t>(left, 0, std::min(width, n)));
}

// 1/(n·n) in single precision.
float grid_scale(int n) {
    return 1.0f / float(std::int64_t(n) * n);
}

// Calls row(grid row, image row, columns) for the rows of the n × n grid that meet
// the image, each cut to the image, the grid and the first limit elements.
template <class Grid, class Image, class Row>
void overlap_rows(Grid* grid, Image& image, int n, std::int64_t limit, Row row) {
    const int rows = std::min(image.size[1], n);
    for (int y = 0; y < rows; ++y) {
        const int cols = row_columns(image.size[0], n, y, limit);
        if (cols == 0)
            break;
        row(grid + 2 * std::int64_t(n) * y, image.row(y), cols);
    }
}

} // namespace

void pack_real_to_complex(const float_store& image, complex_store& data, int n) {
    const std::int64_t limit = whole_elements(data, n);
    if (limit == 0 || !image.data)
        return;
    overlap_rows(data.data, image, n, limit, [](float* d, const float* s, int cols) {
        for (int x = 0; x < cols; ++x) {
            d[2 * x] = s[x];
            d[2 * x + 1] = 0.0f;
        }
    });
}

void unpack_real_scaled(const complex_store& data, float_store& image, int n) {
    if (n <= 0 || !data.data || !image.data)
        return;
    // A real part needs only its own float inside the store.
    const std::int64_t limit =
        std::min<std::int64_t>(std::int64_t((data.count + 1) / 2), std::int64_t(n) * n);
    const float scale = grid_scale(n);
    overlap_rows(data.data, image, n, limit, [scale](const float* s, float* d, int cols) {
        for (int x = 0; x < cols; ++x)
            d[x] = s[2 * x] * scale;
    });
}

void complex_magnitude_to_image(const complex_store& data, float_store& image, int n) {
    const std::int64_t limit = whole_elements(data, n);
    if (limit == 0 || !image.data)
        return;
    const float scale = grid_scale(n);
    overlap_rows(data.data, image, n, limit, [scale](const float* s, float* d, int cols) {
        for (int x = 0; x < cols; ++x) {
            const float re = s[2 * x], im = s[2 * x + 1];
            d[x] = std::sqrt(re * re + im * im) * scale;
        }
    });
}

void conjugate_complex(complex_store& data, int n) {
    const std::int64_t count = whole_elements(data, n);
    float* v = data.data;
    for (std::int64_t e = 0; e < count; ++e)
        v[2 * e + 1] = -v[2 * e + 1];
}

void normalize_complex_max(complex_store& data, int n) {
    const std::int64_t count = whole_elements(data, n);
    if (count == 0)
        return;
    float* v = data.data;
    float largest = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    for (std::int64_t e = 1; e < count; ++e) {
        const float m = std::sqrt(v[2 * e] * v[2 * e] + v[2 * e + 1] * v[2 * e + 1]);
        if (m > largest)
            largest = m;
    }
    // An all-zero spectrum has nothing to normalise (1/0 would fill it with NaN).
    if (!(largest > 0.0f))
        return;
    const float factor = 1.0f / largest;
    for (std::int64_t k = 0; k < 2 * count; ++k)
        v[k] *= factor;
}

void whiten_complex(complex_store& data, int n, float p) {
    const std::int64_t count = whole_elements(data, n);
    float* v = data.data;
    for (std::int64_t e = 0; e < count; ++e) {
        const float re = v[2 * e], im = v[2 * e + 1];
        float f = std::pow(std::sqrt(re * re + im * im), p);
        if (f < 1e-30f)
            f = 1e-30f;
        v[2 * e] = re / f;
        v[2 * e + 1] = im / f;
    }
}

void whiten_image(float_store& image, int n, float p) {
    algo::change_spectrum(image, n, [n, p](complex_store& s) { whiten_complex(s, n, p); });
}

namespace algo {

void forward_spectrum(const float_store& image, complex_grid& grid, int n) {
    const int dims[2] = {n, n};
    pack_real_to_complex(image, grid.store, n);
    fft_nd(grid.store, dims, 2, +1);
}

} // namespace algo
