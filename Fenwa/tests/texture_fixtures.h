#pragma once

// Band-limited random textures that can be evaluated at any real position, and
// pairs of bitmaps related by a known smooth motion.
#include "api/image.h"
#include "api/masked_map.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace fenwa_test {

// A random field of correlation length sigma pixels: plane waves whose wave
// vectors are drawn from a Gaussian, so the autocorrelation is a positive
// Gaussian peak, as of a speckled paint. Range about [0, 200].
struct texture {
    struct wave {
        double kx, ky, phase, amplitude;
    };
    std::vector<wave> waves;
    texture() = default;
    explicit texture(unsigned seed, double sigma = 2.5, int count = 80) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::normal_distribution<double> k(0.0, 1.0 / sigma);
        for (int i = 0; i < count; ++i)
            waves.push_back({k(rng), k(rng), 2 * M_PI * u(rng), 0.5 + u(rng)});
    }
    // Strictly band-limited: wave vectors uniform in the disc |k| <= kmax
    // (radians per pixel), so nothing aliases for kmax below pi.
    static texture band_limited(unsigned seed, double kmax, int count = 150) {
        texture t;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < count; ++i) {
            const double r = kmax * std::sqrt(u(rng)), a = 2 * M_PI * u(rng);
            t.waves.push_back({r * std::cos(a), r * std::sin(a), 2 * M_PI * u(rng), 0.5 + u(rng)});
        }
        return t;
    }
    double operator()(double x, double y) const {
        double s = 0;
        for (const wave &w : waves)
            s += w.amplitude * std::cos(w.kx * x + w.ky * y + w.phase);
        return 100.0 + 100.0 * s / std::sqrt(2.0 * double(waves.size()));
    }
};

// A smooth motion: dx, dy at a real position.
using motion = std::function<void(double x, double y, double &dx, double &dy)>;

inline masked_map<float> blank_bitmap(int nx, int ny) {
    masked_map<float> b;
    b.values.resize(nx, ny);
    b.background.resize(nx, ny);
    b.values.fill(0.0f);
    b.background.fill(false);
    return b;
}

inline masked_map<float> sample_bitmap(int nx, int ny,
                                       const std::function<double(double, double)> &f,
                                       double noise = 0.0, unsigned seed = 1) {
    masked_map<float> b = blank_bitmap(nx, ny);
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            b.values(x, y) = float(f(x, y) + noise * n(rng));
    return b;
}

// An image holding the bitmap's values and background, every pixel in the ROI.
inline std::unique_ptr<qor::image> image_of(const masked_map<float> &b) {
    auto im = std::make_unique<qor::image>(b.nx(), b.ny());
    im->recreate(b.nx(), b.ny());
    im->data() = b.values;
    im->bkgr() = b.background;
    return im;
}

// The distorted image shows at p + d(p) what the reference shows at p:
// D(q) = T(q - u(q)), and d(p) solves d = u(p + d).
inline void true_displacement(const motion &u, double x, double y, double &dx, double &dy) {
    dx = dy = 0;
    for (int k = 0; k < 20; ++k)
        u(x + dx, y + dy, dx, dy);
}

inline masked_map<float> distorted_bitmap(int nx, int ny, const texture &t, const motion &u,
                                          double noise, unsigned seed) {
    return sample_bitmap(
        nx, ny,
        [&](double x, double y) {
            double dx, dy;
            u(x, y, dx, dy);
            return t(x - dx, y - dy);
        },
        noise, seed);
}

// Sinusoidal motion of amplitude a (pixels) and wavelength len.
inline motion wavy(double a, double len, double ox = 0.3, double oy = -0.2) {
    return [=](double x, double y, double &dx, double &dy) {
        dx = ox + a * std::sin(2 * M_PI * y / len) * std::cos(2 * M_PI * x / (1.3 * len));
        dy = oy + a * std::cos(2 * M_PI * x / len + 0.5) * std::sin(2 * M_PI * y / (1.7 * len));
    };
}

inline motion constant_shift(double sx, double sy) {
    return [=](double, double, double &dx, double &dy) {
        dx = sx;
        dy = sy;
    };
}

struct field_errors {
    int valid = 0, compared = 0;
    double rms = 0, worst = 0;
};

// Valid nodes at least margin pixels away from the border against the true motion.
inline field_errors compare(const masked_vector_map &f, int step, int margin, int nx, int ny,
                            const motion &u) {
    field_errors e;
    double s = 0;
    for (int v = 0; v < f.ny(); ++v)
        for (int k = 0; k < f.nx(); ++k) {
            if (f.background(k, v))
                continue;
            ++e.valid;
            const int x = k * step, y = v * step;
            if (x < margin || y < margin || x >= nx - margin || y >= ny - margin)
                continue;
            double dx, dy;
            true_displacement(u, x, y, dx, dy);
            const double ex = f.values(k, v)[0] - dx, ey = f.values(k, v)[1] - dy;
            s += ex * ex + ey * ey;
            e.worst = std::max(e.worst, std::hypot(ex, ey));
            ++e.compared;
        }
    e.rms = e.compared ? std::sqrt(s / e.compared) : 0;
    return e;
}

} // namespace fenwa_test
