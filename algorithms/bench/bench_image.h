#pragma once
// Inputs for the image library's benchmarks: a random float image and masks.

#include "algorithms/core/mask_arithmetic.h"

#include <benchmark/benchmark.h>

#include <random>

namespace bench {

inline float_store random_image(int n, unsigned seed = 1) {
    float_store s(n, n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> v(0.0f, 1000.0f);
    for (std::uint64_t k = 0; k < s.count; ++k)
        s.data[k] = v(rng);
    return s;
}

inline bool_store random_mask(int n, double p_true, unsigned seed) {
    bool_store s(n, n);
    std::mt19937 rng(seed);
    std::bernoulli_distribution set(p_true);
    for (std::uint64_t k = 0; k < s.count; ++k)
        s.data[k] = set(rng);
    return s;
}

// A disc of radius n / 3 in the middle, each pixel flipped with the noise
// probability: a background mask with ragged edges, holes and specks.
inline bool_store noisy_disc(int n, double noise, unsigned seed = 3) {
    bool_store s(n, n);
    std::mt19937 rng(seed);
    std::bernoulli_distribution flip(noise);
    const double c = n / 2.0, r = n / 3.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool outside = (x - c) * (x - c) + (y - c) * (y - c) > r * r;
            s(x, y) = outside != flip(rng);
        }
    return s;
}

// Times f(data, bkgr, roi) on fresh copies of an n x n random image with no
// background and a full ROI, the copies made outside the timing (the
// large-window filters rewrite all three).
template <class F>
void on_fresh_copies(benchmark::State &state, int n, F f) {
    const float_store image = random_image(n);
    const bool_store bkgr = random_mask(n, 0.0, 2), roi = random_mask(n, 1.0, 3);
    float_store d(n, n);
    bool_store b(n, n), r(n, n);
    for (auto _ : state) {
        state.PauseTiming();
        d = image;
        b = bkgr;
        r = roi;
        state.ResumeTiming();
        f(d, b, r);
    }
}

} // namespace bench
