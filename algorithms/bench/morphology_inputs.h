#pragma once
// Inputs for the morphology and gradient benchmarks: a random square image and
// its masks, every pixel processed or about 30 % in the background.

#include "algorithms/mask_arithmetic.h"

#include <random>

namespace bench {

struct masked_image {
    float_store data;
    bool_store background, roi;
};

inline masked_image random_masked_image(int n, bool masked, unsigned seed = 1) {
    masked_image m{float_store(n, n), bool_store(n, n), bool_store(n, n)};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(0.0f, 1000.0f);
    std::bernoulli_distribution background(masked ? 0.3 : 0.0);
    for (std::uint64_t k = 0; k < m.data.count; ++k) {
        m.data.data[k] = value(rng);
        m.background.data[k] = background(rng);
    }
    m.roi.fill(true);
    return m;
}

} // namespace bench
