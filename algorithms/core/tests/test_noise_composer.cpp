/*
 * Checks the four noise passes and noise_composer, which applies them to the pixels inside the
 * region and outside the background, against plain versions built on the same random generator.
 * The composer turns a seed into a generator state, steps it a number of times that depends on the
 * image size, and collects the processed pixels. It then runs the flat, normal, chi-square and
 * Poisson passes over them and writes back a random share. One state runs through all these
 * stages, so an extra or missing draw shifts everything after it. The tests therefore compare
 * final states as well as values, and images by their bits.
 */
#include "algorithms/core/noise_composer.h"

#include "algorithms/core/gauss_filter.h"

#include "message_recorder.h"
#include "plain_noise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// For each kind of noise, _a is the additive and _m the multiplicative coefficient; k is the
// number of degrees of freedom for chi-square, and ratio the share of processed pixels that get
// their noisy value.
struct noise_args {
    float flat_a, flat_m, normal_a, normal_m;
    int k;
    float chi_a, chi_m, poisson_a, poisson_m, ratio;
};

// The composer written out plainly, without the smoothing pass.
void plain_composer(float_store &d, const bool_store &b, const bool_store &r, const noise_args &a,
                    std::uint32_t t) {
    // The product stays below 2^47, so the double holds it exactly and fmod gives the exact
    // remainder.
    double s = std::fmod(double(t) * 16807.0, 2147483647.0);
    if (s == 0)
        s = 1;
    const int w = d.size[0], h = d.size[1];
    // The number of warm-up steps is the root of the pixel count times a factor from 1 to 2 taken
    // from the state. For 7 x 3 pixels and t = 1 the state is 16807, the factor barely above 1,
    // and 4.58 + 0.5 rounds down to 5 steps. The narrowing to float is part of the result.
    const long long m = (long long)std::floor(
        std::sqrt(double(w * h)) * double(float(1 + s * 4.656612873077393e-10)) + 0.5);
    for (long long i = 0; i < m; ++i)
        plain::step(s);
    // Collected row by row as double; the write-back loop below must visit the pixels in the same
    // order and under the same condition for j to match.
    std::vector<double> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!b(x, y) && r(x, y))
                v.push_back(d(x, y));
    // Each pass works on the output of the one before and continues its state, so the order of the
    // four calls is fixed.
    plain::flat(v, a.flat_a, a.flat_m, s);
    plain::normal(v, a.normal_a, a.normal_m, s);
    plain::chi_square(v, a.k, a.chi_a, a.chi_m, s);
    plain::poisson(v, a.poisson_a, a.poisson_m, s);
    std::size_t j = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!b(x, y) && r(x, y)) {
                // One draw is made per processed pixel whether or not it is rewritten, and j
                // advances either way. A pixel that is passed over keeps its original value,
                // without noise.
                if (a.ratio >= plain::step(s))
                    d(x, y) = float(v[j]);
                ++j;
            }
}

// Passes a smoothing diameter of 0, which leaves the smoothing out and makes the result comparable
// with plain_composer.
void compose(float_store &d, const bool_store &b, const bool_store &r, const noise_args &a,
             std::uint32_t t) {
    noise_composer(d, b, r, a.flat_a, a.flat_m, a.normal_a, a.normal_m, a.k, a.chi_a, a.chi_m,
                   a.poisson_a, a.poisson_m, a.ratio, 0.0f, t);
}

// Comparing bit patterns tells 0 from -0 and lets a NaN equal itself, which comparing floats would
// not.
std::vector<std::uint32_t> bits(const float_store &s) {
    std::vector<std::uint32_t> out;
    for (std::uint64_t i = 0; i < s.count; ++i)
        out.push_back(std::bit_cast<std::uint32_t>(s.data[i]));
    return out;
}

// Random test image with values from 1 to 125.875 in steps of 1/8. About a quarter of the pixels
// are background and four fifths lie in the region, so both kinds of excluded pixel occur.
struct image {
    float_store data;
    bool_store bkgr, roi;
    image(int w, int h, std::mt19937 &rng) : data(w, h), bkgr(w, h), roi(w, h) {
        for (std::uint64_t i = 0; i < data.count; ++i) {
            data.data[i] = float(int(rng() % 1000)) / 8.0f + 1.0f;
            bkgr.data[i] = rng() % 4 == 0;
            roi.data[i] = rng() % 5 != 0;
        }
    }
};

const noise_args all_four = {2.0f, 0.1f, 3.0f, 0.2f, 3, 0.5f, 0.05f, 1.5f, 0.3f, 0.6f};

TEST(Algorithms_Noises, three_values_by_hand) {
    // Poisson from state 1, multiplicative 0.5, additive 0: the first three
    // steps give the factors float(0.25 (-2 ln u) + 1), the coefficient squared.
    std::vector<double> v = {1, 2, 3};
    double s = 1;
    add_poisson_noise(v, 0.0f, 0.5f, s);
    EXPECT_EQ(v, (std::vector<double>{6.8790059089660645, 4.02846097946167, 3.4203540086746216}));
    // The additive pass draws its three numbers even though its coefficient is 0, so a coefficient
    // of 0 must not be used as a reason to skip the draws.
    EXPECT_EQ(s, 470211272); // six steps: three per pass
}

TEST(Algorithms_Noises, equal_the_plain_passes) {
    // Three values from known states, then arrays long enough to be split
    // into blocks and across threads; whole and non-whole states.
    struct Case {
        std::size_t n;
        double state;
        int k;
    } const cases[] = {{3, 1, 2}, {3, 0.5, 2}, {5000, 99, 3}, {600001, 12345, 0}, {40000, 7, 7}};
    std::mt19937 rng(1);
    for (const Case &c : cases) {
        std::vector<double> v0(c.n);
        for (double &x : v0)
            x = double(rng() % 1000) / 16.0 - 20.0;
        for (int kind = 0; kind < 4; ++kind) {
            // The 40000-value case is there for chi-square with k = 7; the other kinds ignore k
            // and are covered by the remaining sizes.
            if (kind != 2 && c.n == 40000)
                continue;
            std::vector<double> v = v0, p = v0;
            double s = c.state, ps = c.state;
            switch (kind) {
            case 0:
                add_flat_noise(v, 1.5f, 0.25f, s);
                plain::flat(p, 1.5f, 0.25f, ps);
                break;
            case 1:
                add_normal_noise(v, 1.5f, 0.25f, s);
                plain::normal(p, 1.5f, 0.25f, ps);
                break;
            case 2:
                add_chi_square_noise(v, c.k, 1.5f, 0.25f, s);
                plain::chi_square(p, c.k, 1.5f, 0.25f, ps);
                break;
            default:
                add_poisson_noise(v, 1.5f, 0.25f, s);
                plain::poisson(p, 1.5f, 0.25f, ps);
            }
            ASSERT_EQ(v, p) << "n " << c.n << " kind " << kind;
            // The state must agree too, since the next pass in the composer starts from it.
            ASSERT_EQ(s, ps) << "n " << c.n << " kind " << kind;
        }
    }
}

TEST(Algorithms_Noises, chi_square_without_degrees_of_freedom_changes_nothing) {
    std::vector<double> v = {1.5, -2, 1e6};
    double s = 77;
    // With k = 0 no numbers are drawn, so the state stays at 77 despite coefficients of 5.
    add_chi_square_noise(v, 0, 5.0f, 5.0f, s);
    EXPECT_EQ(v, (std::vector<double>{1.5, -2, 1e6}));
    EXPECT_EQ(s, 77);
}

TEST(Algorithms_NoiseComposer, equals_the_plain_composer) {
    std::mt19937 rng(9);
    const int sizes[][2] = {{1, 1}, {7, 3}, {33, 17}, {64, 65}};
    for (auto [w, h] : sizes)
        for (std::uint32_t t : {0u, 1u, 2147483647u, 1700000000u}) {
            image a(w, h, rng);
            image b(w, h, rng);
            // The second image is drawn at random just to get its size, then made a copy of the
            // first, so both composers start from equal data and masks.
            b.data = a.data, b.bkgr = a.bkgr, b.roi = a.roi;
            compose(a.data, a.bkgr, a.roi, all_four, t);
            plain_composer(b.data, b.bkgr, b.roi, all_four, t);
            ASSERT_EQ(bits(a.data), bits(b.data)) << w << "x" << h << " t " << t;
        }
}

TEST(Algorithms_NoiseComposer, repeatable_and_touches_processed_pixels_only) {
    std::mt19937 rng(2);
    image a(40, 30, rng);
    const std::vector<std::uint32_t> before = bits(a.data);
    float_store again(40, 30);
    again = a.data;
    noise_args every = all_four;
    // With ratio 1 no processed pixel is passed over by the final draw, so the mask alone decides
    // which pixels may change.
    every.ratio = 1;
    compose(a.data, a.bkgr, a.roi, every, 4711);
    compose(again, a.bkgr, a.roi, every, 4711);
    EXPECT_EQ(bits(a.data), bits(again));
    int changed = 0;
    for (std::uint64_t i = 0; i < a.data.count; ++i) {
        const bool processed = !a.bkgr.data[i] && a.roi.data[i];
        if (!processed)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.data.data[i]), before[i]) << i;
        else
            changed += a.data.data[i] != std::bit_cast<float>(before[i]);
    }
    // Asks for some change rather than a change in each processed pixel, as a noisy value may
    // round back to the old float.
    EXPECT_GT(changed, 0);
    // The seeds 0 and 2147483647 both give the state 0, which becomes 1.
    image b(9, 9, rng), c(9, 9, rng);
    c.data = b.data, c.bkgr = b.bkgr, c.roi = b.roi;
    compose(b.data, b.bkgr, b.roi, all_four, 0);
    compose(c.data, c.bkgr, c.roi, all_four, 2147483647u);
    EXPECT_EQ(bits(b.data), bits(c.data));
}

TEST(Algorithms_NoiseComposer, cases_that_change_nothing) {
    // With all coefficients 0 the passes leave the values alone, and going from float to double
    // and back is exact, so rewriting each pixel keeps its bits.
    const noise_args none = {0, 0, 0, 0, 5, 0, 0, 0, 0, 1.0f};
    noise_args no_share = all_four;
    // A pixel is rewritten when ratio is at least the draw; the draws are above 0, so a ratio of 0
    // rewrites none.
    no_share.ratio = 0;
    struct Case {
        const char *what;
        noise_args args;
        bool all_background;
    } const cases[] = {
        {"no noise, every pixel rewritten", none, false},
        {"ratio 0", no_share, false},
        {"no processed pixel", all_four, true},
    };
    std::mt19937 rng(4);
    for (const Case &c : cases) {
        image a(23, 11, rng);
        if (c.all_background)
            a.bkgr.fill(true);
        const std::vector<std::uint32_t> before = bits(a.data);
        compose(a.data, a.bkgr, a.roi, c.args, 12);
        EXPECT_EQ(bits(a.data), before) << c.what;
    }
}

TEST(Algorithms_NoiseComposer, smooths_once_above_diameter_2_999) {
    // No noise and ratio 1 rewrite every processed pixel with its own value,
    // so what remains is the smoothing.
    std::mt19937 rng(6);
    struct Case {
        float diameter;
        bool smooths;
    } const cases[] = {{2.999f, false}, {0.0f, false}, {3.0f, true}, {5.001f, true}};
    // The diameter 2.999f itself must not smooth, so the limit is exclusive. The expected image
    // comes from one direct gauss_filter call with the same masks.
    for (const Case &c : cases) {
        image a(21, 13, rng);
        float_store smoothed(21, 13);
        smoothed = a.data;
        if (c.smooths)
            gauss_filter(smoothed, a.bkgr, a.roi, 1, c.diameter);
        noise_composer(a.data, a.bkgr, a.roi, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, c.diameter, 5u);
        EXPECT_EQ(bits(a.data), bits(smoothed)) << c.diameter;
    }
}

TEST(Algorithms_NoiseComposer, refuses_masks_of_another_size) {
    message_recorder rec;
    std::mt19937 rng(4);
    image a(6, 5, rng);
    // One column narrower than the 6 x 5 image. This mask as background and an empty mask as
    // region each give one message and leave the image unchanged.
    bool_store small(5, 5);
    small.fill(false);
    const std::vector<std::uint32_t> before = bits(a.data);
    compose(a.data, small, a.roi, all_four, 3);
    compose(a.data, a.bkgr, bool_store(), all_four, 3);
    EXPECT_EQ(bits(a.data), before);
    EXPECT_EQ(rec.texts, std::vector<std::string>(2, "noise_composer: Error in Dimensions"));
    float_store empty;
    compose(empty, small, small, all_four, 3); // no image: nothing to do
}

} // namespace
