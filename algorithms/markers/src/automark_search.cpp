/*
 * Rewrites an image in place as a map of how strongly each place answers to a Gaussian spot. The
 * image is negated when pos_neg is -1, stretched to 0 .. 100 and centred on a square power-of-two
 * canvas, with a kernel of the same size beside it. The correlation leaves its result in the
 * canvas, and the window the image came from is then cut out of it, with negative answers set to
 * 0.
 */
#include "algorithms/markers/automark_search.h"

#include "algorithms/core/spectral_products.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Smallest and largest value in row order (NaN takes no part).
void min_max(const float_store &data, float &lo, float &hi) {
    lo = std::numeric_limits<float>::infinity();
    hi = -lo;
    for (std::uint64_t i = 0; i < data.count; ++i) {
        const float v = data.data[i];
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
}

// v := (v - min) * scale / (max - min), at most scale (the largest value's
// product and quotient may round one step above it); a flat image (no
// positive range) becomes 0, where the division would give 0/0. Returns the
// new largest value.
float stretch(float_store &data, float scale) {
    float lo, hi;
    min_max(data, lo, hi);
    const float range = hi - lo;
    // An empty or all-NaN store leaves lo at +inf and hi at -inf, so range is -inf and is caught
    // here too.
    if (!(range > 0)) {
        std::fill(data.data, data.data + data.count, 0.0f);
        return 0;
    }
    float top = -std::numeric_limits<float>::infinity();
    for (std::uint64_t i = 0; i < data.count; ++i) {
        const float v = std::min((data.data[i] - lo) * scale / range, scale);
        data.data[i] = v;
        top = v > top ? v : top;
    }
    return top;
}

} // namespace

namespace algo::detail {

// Doubles up to the first power of two not below n: 600 gives 1024, 512 stays 512. The bound stops
// N at 2^30, before a further doubling would overflow int.
int power_of_two_canvas(int n) {
    int N = 1;
    while (N < n && N < (1 << 30))
        N *= 2;
    return N;
}

void automark_canvas(float_store &data, float width, int pos_neg, float_store &canvas,
                     float_store &kernel) {
    const int nx = data.size[0], ny = data.size[1];
    const int N = power_of_two_canvas(std::max(nx, ny));
    if (pos_neg == -1)
        for (std::uint64_t i = 0; i < data.count; ++i)
            data.data[i] = -data.data[i];
    const float M = stretch(data, 100.0f);

    kernel.resize(N, N);
    const float c = 2.0f / width;
    for (int i = 0; i < N; ++i) {
        float *k = kernel.row(i);
        const float ty = c * float(i - N / 2);
        for (int j = 0; j < N; ++j) {
            // At half of width from the centre tx is 1, where the spot has fallen to exp(-1),
            // about 0.37, of its peak M / 2.
            const float tx = c * float(j - N / 2);
            k[j] = std::exp(-(tx * tx + ty * ty)) * M / 2;
        }
    }

    canvas.resize(N, N);
    const int ox = (N - nx) / 2, oy = (N - ny) / 2;
    for (int i = 0; i < N; ++i) {
        // Clamping repeats the border pixels outwards, so the padding adds no step at the image's
        // edge: with nx = 600 and N = 1024, ox is 212 and columns 0 .. 211 copy column 0.
        const float *s = data.row(std::clamp(i - oy, 0, ny - 1));
        float *d = canvas.row(i);
        for (int j = 0; j < N; ++j)
            d[j] = s[std::clamp(j - ox, 0, nx - 1)];
    }
}

void automark_map(float_store &data, const float_store &canvas) {
    const int nx = data.size[0], ny = data.size[1];
    const int N = canvas.size[0];
    // These offsets have to equal those in automark_canvas, or the map would be shifted against
    // the image.
    const int ox = (N - nx) / 2, oy = (N - ny) / 2;
    for (int y = 0; y < ny; ++y) {
        const float *s = canvas.row(y + oy) + ox;
        float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            d[x] = s[x] < 0 ? 0.0f : s[x];
    }
    stretch(data, 255.999f);
}

} // namespace algo::detail

void automark_search(float_store &data, float width, int pos_neg) {
    if (data.size[0] <= 0 || data.size[1] <= 0 || !data.data)
        return;
    float_store canvas, kernel;
    algo::detail::automark_canvas(data, width, pos_neg, canvas, kernel);
    phase_only_correlation(canvas, kernel, canvas.size[0]);
    algo::detail::automark_map(data, canvas);
}
