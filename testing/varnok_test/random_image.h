#pragma once

// Images of random values and random masks, the same for a seed: the inputs
// on which fast loops are compared with their plain forms.
#include "api/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>

namespace varnok_test {

struct random_image_spec {
    int nx;
    int ny;
    std::uint32_t seed;
    double background = 0.2;   // share of background pixels
    double roi = 0.7;          // share of pixels inside the ROI
    bool special_values = true; // also NaN, infinities and zeros of both signs
};

// Values mostly in [-100, 100); with special values, a few NaN, infinities,
// +0 and -0 among them.
inline float random_value(std::mt19937& gen, bool special_values) {
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    if (special_values) {
        switch (std::uniform_int_distribution<int>(0, 99)(gen)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return std::numeric_limits<float>::infinity();
        case 2:
            return -std::numeric_limits<float>::infinity();
        case 3:
            return 0.0f;
        case 4:
            return -0.0f;
        default:
            break;
        }
    }
    return value(gen);
}

inline std::unique_ptr<qor::image> random_image(const random_image_spec& s) {
    auto im = std::make_unique<qor::image>();
    im->create({s.nx, s.ny}, true, true, true, 5);
    std::mt19937 gen(s.seed);
    std::bernoulli_distribution background(s.background), inside(s.roi);
    qor::arrayStore<float, 2>& d = im->data();
    qor::arrayStore<bool, 2>& b = im->bkgr();
    qor::arrayStore<bool, 2>& r = im->roi();
    for (std::uint64_t k = 0; k < d.count; ++k) {
        d.data[k] = random_value(gen, s.special_values);
        b.data[k] = background(gen);
        r.data[k] = inside(gen);
    }
    return im;
}

// A reader's image: the range it kept equals the one a scan of the image finds.
inline void expect_kept_range_as_scanned(const qor::image& im) {
    ASSERT_TRUE(im.has_known_range());
    double kept_min, kept_max, min, max;
    im.min_max(kept_min, kept_max);
    qor::image scanned(im);
    scanned.data(); // may change: the range is found anew
    scanned.min_max(min, max);
    EXPECT_EQ(scanned.range_scans, 1u);
    EXPECT_EQ(std::pair(kept_min, kept_max), std::pair(min, max));
}

} // namespace varnok_test
