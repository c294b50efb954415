/*
 * Resamples an image in place onto a half turn of angles across the columns and logarithmically
 * spaced radii down the rows, around the image centre. Points are first read bilinearly into a
 * separate grid, because the image is still the source until the last one is read. The mask
 * records which points fell outside, and those pixels then take the grid's smallest value.
 */
#include "algorithms/core/polar_log.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Rows are stride floats apart. Returns the outside flag.
inline bool sample(const float* data, std::ptrdiff_t stride, int width, int height, float x,
                   float y, float& value) {
    // Truncation toward zero puts (-1, width) on columns 0 .. width - 1; testing the
    // float first also keeps NaN and huge values away from the integer conversion.
    if (!(x > -1.0f && x < float(width)) || !(y > -1.0f && y < float(height))) {
        value = 0.0f;
        return true;
    }
    const int i = int(x), j = int(y);
    if (i > width - 1 || j > height - 1) {
        value = 0.0f;
        return true;
    }
    // For x between -1 and 0 the column is 0 and fx is negative, which extrapolates: x = -0.5
    // gives 1.5 * p[0] - 0.5 * p[1] along the row.
    const float fx = x - float(i), fy = y - float(j);
    const float* p = data + std::ptrdiff_t(j) * stride + i;
    // The last column and row have no further neighbour to read, so the interpolation in that
    // direction is dropped.
    const bool last_col = i == width - 1, last_row = j == height - 1;
    if (!last_col && !last_row)
        value = ((1 - fy) * p[0] + fy * p[stride]) * (1 - fx) +
                ((1 - fy) * p[1] + fy * p[stride + 1]) * fx;
    else if (!last_col)
        value = (1 - fx) * p[0] + fx * p[1];
    else if (!last_row)
        value = (1 - fy) * p[0] + fy * p[stride];
    else
        value = p[0];
    return false;
}

} // namespace

void sample_bilinear(const float_store& image, int width, int height, float x, float y,
                     float& value, bool& outside) {
    width = std::min(width, image.size[0]);
    height = std::min(height, image.size[1]);
    if (!image.data || width <= 0 || height <= 0) {
        value = 0.0f;
        outside = true;
        return;
    }
    outside = sample(image.data, image.stride[1], width, height, x, y, value);
}

void polar_log_resample(float_store& image, bool_store& mask) {
    const int w = image.size[0], h = image.size[1];
    // Below 4 pixels c < 1 and its logarithm is undefined.
    if (!image.data || std::min(w, h) < 4)
        return;
    if (!mask.data || mask.size[0] != w || mask.size[1] != h)
        return;

    const int c = std::min(w, h) / 2 - 1;
    const double L = std::log(double(c));
    const float cx = float(w / 2), cy = float(h / 2);
    const float pi = float(3.14159265358979323846);
    std::vector<float> cosines(w), sines(w);
    for (int x = 0; x < w; ++x) {
        const float a = float(x) * pi / float(w);
        cosines[x] = std::cos(a);
        sines[x] = std::sin(a);
    }

    std::vector<float> grid(std::size_t(w) * h, 0.0f);
    for (int y = 0; y < h; ++y) {
        bool* m = mask.row(y);
        // The radius runs from exp(-1), about 0.37, in row 0 to c in the last row; an 8 by 8 image
        // has c = 3 and centre 4, so no coordinate passes 7.
        const float r = float(std::exp(double(y) / (h - 1) * (L + 1) - 1));
        if (r > float(c)) {
            std::fill_n(m, w, true);
            continue;
        }
        float* g = grid.data() + std::size_t(w) * y;
        for (int x = 0; x < w; ++x)
            m[x] = sample(image.data, image.stride[1], w, h, cosines[x] * r + cx, sines[x] * r + cy,
                          g[x]);
    }

    // Outside points hold 0 in the grid and take part in this minimum.
    const float smallest = *std::min_element(grid.begin(), grid.end());
    for (int y = 0; y < h; ++y) {
        const float* g = grid.data() + std::size_t(w) * y;
        const bool* m = mask.row(y);
        float* d = image.row(y);
        for (int x = 0; x < w; ++x)
            d[x] = m[x] ? smallest : g[x];
    }
}
