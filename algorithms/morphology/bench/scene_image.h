#pragma once
// A measured-looking image for the smoothing and impulse benchmarks: a gentle
// slope with a bright disc (a strong border), noise of +-5 and, when asked,
// a share of pixels set to 0 (pepper) or 1000 (salt).

#include "algorithms/core/mask_arithmetic.h"

#include <random>

namespace bench {

inline float_store scene_image(int n, double impulses = 0.0, unsigned seed = 5) {
    float_store s(n, n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-5.0f, 5.0f);
    std::bernoulli_distribution hit(impulses), salt(0.5);
    const double c = n / 2.0, r = n / 4.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool inside = (x - c) * (x - c) + (y - c) * (y - c) < r * r;
            float v = 100.0f + 0.05f * float(x) + (inside ? 200.0f : 0.0f) + noise(rng);
            if (impulses > 0 && hit(rng))
                v = salt(rng) ? 1000.0f : 0.0f;
            s(x, y) = v;
        }
    return s;
}

} // namespace bench
