/*
 * Centres an image in a power-of-two square, copies processed pixels back out, and supplies a mean
 * and a radial window. Filling and taking back must use the same frame, since its offsets locate
 * the image.
 */
#include "algorithms/core/spectral_square.h"

#include <cmath>

namespace algo {

namespace {
// 100 gives 128, 64 stays 64, and anything below 2 gives 1.
int power_of_two_at_least(int n) {
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace

// A 100 × 60 image gets n = 128, left = 14 and top = 34. The offsets read n, so n must be declared
// before them.
square_frame::square_frame(int nx_, int ny_)
    : nx(nx_), ny(ny_), n(power_of_two_at_least(std::max(nx_, ny_))), left((n - nx_) / 2),
      top((n - ny_) / 2) {}

void fill_square(float_store &P, const square_frame &f, const float_store &image) {
    fill_square(P, f, [&](int r, float *d) { std::copy_n(image.row(r), f.nx, d); });
}

void take_processed_from_square(float_store &image, const bool_store &bkgr, const bool_store &roi,
                                const float_store &P, const square_frame &f) {
    for (int y = 0; y < f.ny; ++y) {
        float *d = image.row(y);
        const float *s = P.row(y + f.top) + f.left;
        const bool *b = bkgr.row(y);
        const bool *r = roi.row(y);
        for (int x = 0; x < f.nx; ++x)
            if (processed(b[x], r[x]))
                d[x] = s[x];
    }
}

float image_average(const float_store &image) {
    const int nx = image.size[0], ny = image.size[1];
    float sum = 0;
    for (int y = 0; y < ny; ++y) {
        const float *s = image.row(y);
        for (int x = 0; x < nx; ++x)
            sum += s[x];
    }
    // The pixel count is formed in 64 bits, so large images do not overflow int.
    return sum / float(std::int64_t(nx) * ny);
}

void blackman_row(int nx, int ny, int r, float *w) {
    const int K = std::min(nx, ny) - 1;
    const float R = float(K / 2 - 1);
    const float step = 6.2831855f / float(K);
    const float dy = float(r - ny / 2);
    for (int c = 0; c < nx; ++c) {
        const float dx = float(c - nx / 2);
        const float rho = std::sqrt(dx * dx + dy * dy);
        // The cosine sum would rise again past K/2, so weights beyond R are 0. For 65 × 65, K = 64
        // and R = 31; rho = 16 gives 0.42 - 0.08 = 0.34.
        if (rho > R) {
            w[c] = 0.0f;
            continue;
        }
        const float t = step * rho;
        const float v = float(0.42 + 0.5 * double(std::cos(t)) + 0.08 * double(std::cos(2.0f * t)));
        w[c] = v < 0.0f ? 0.0f : v;
    }
}

} // namespace algo
