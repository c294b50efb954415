#include "algorithms/markers/flat_field_correction.h"

#include "algorithms/core/quiet_mode.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

void run(float_store &v, const float_store &flat) {
    bool_store bg = filled(v.size[0], v.size[1], false);
    const bool_store flat_bg = filled(flat.size[0], flat.size[1], false);
    flat_field_correction(v, bg, flat, flat_bg);
}

TEST(Algorithms_FlatFieldCorrection, a_constant_flat_leaves_the_image) {
    std::mt19937 rng(1);
    const float_store start = samples::random_image(13, 9, rng, 1, 1000);
    float_store v = copy_of(start);
    message_recorder messages;
    run(v, filled(13, 9, 3.7f));
    EXPECT_TRUE(messages.texts.empty());
    for (std::uint64_t k = 0; k < v.count; ++k)
        ASSERT_NEAR(v.data[k], start.data[k], 1e-5 * start.data[k]) << k; // the mean is a float sum
}

// A plane image and a flat of 1 but at one pixel: the others are divided by
// their gain n / (n - 1 + flat value); the odd pixel takes the plane's value
// from its neighbours, whatever it was divided by. Mended: the fill runs over
// the odd pixels and a ring of good ones, since over the odd pixels alone an
// isolated one has no ray and would keep its value.
TEST(Algorithms_FlatFieldCorrection, mended_unusable_gains_are_filled_from_the_neighbours) {
    struct Case {
        const char *name;
        float odd;
        int x, y;
    } const cases[] = {
        {"dead pixel", 0, 6, 4},
        {"gain 0.4", 0.4f, 6, 4},
        {"gain 1.7", 1.7f, 6, 4},
        {"dead pixel by the edge", 0, 1, 4},
        {"two dead pixels apart", 0, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const float_store start = samples::plane(15, 11, 20, 0.5f, 0.25f);
        float_store flat = filled(15, 11, 1.0f);
        flat(c.x, c.y) = c.odd;
        if (std::string(c.name) == "two dead pixels apart")
            flat(11, 7) = 0;
        float sum = 0;
        for (std::uint64_t k = 0; k < flat.count; ++k)
            sum += flat.data[k];
        const float mean = sum / float(flat.count);
        float_store v = copy_of(start);
        run(v, flat);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 15; ++x) {
                const float gain = flat(x, y) / mean;
                if (gain >= 0.5f && gain <= 1.5f)
                    ASSERT_EQ(v(x, y), start(x, y) / gain) << x << ", " << y;
                else
                    EXPECT_NEAR(v(x, y), start(x, y) / (1.0f / mean), 1e-4) << x << ", " << y;
            }
    }
}

TEST(Algorithms_FlatFieldCorrection, refusals_change_nothing) {
    struct Case {
        const char *name;
        int nx, ny;
        float flat_value;
        bool quiet;
        std::vector<std::string> texts;
    } const cases[] = {
        {"another width",
         8,
         6,
         1,
         false,
         {"Images have different dimensions. Procedure is terminated"}},
        {"another height",
         7,
         5,
         1,
         false,
         {"Images have different dimensions. Procedure is terminated"}},
        {"another size, quiet", 8, 6, 1, true, {}},
        // mended: a mean of 0 or below would divide by zero or invert every gain
        {"mean 0", 7, 6, 0, false, {"Flat field mean is not positive. Procedure is terminated"}},
        {"mean below 0",
         7,
         6,
         -2,
         false,
         {"Flat field mean is not positive. Procedure is terminated"}},
        {"mean NaN",
         7,
         6,
         NAN,
         false,
         {"Flat field mean is not positive. Procedure is terminated"}},
        {"mean 0, quiet", 7, 6, 0, true, {}},
    };
    std::mt19937 rng(3);
    const float_store start = samples::random_image(7, 6, rng);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        float_store v = copy_of(start);
        message_recorder messages;
        algo::quiet_guard quiet(c.quiet ? 1 : 0);
        run(v, filled(c.nx, c.ny, c.flat_value));
        EXPECT_EQ(messages.texts, c.texts);
        EXPECT_TRUE(same_bits(v, start));
    }
    // Positive and negative values summing to 0.
    float_store flat = filled(7, 6, 1.0f);
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 3; ++y)
            flat(x, y) = -1;
    float_store v = copy_of(start);
    message_recorder messages;
    run(v, flat);
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(same_bits(v, start));
}

TEST(Algorithms_FlatFieldCorrection, small_and_odd_shapes_stay_inside) {
    std::mt19937 rng(5);
    for (const samples::shape s : samples::shapes_with_long_rows()) {
        SCOPED_TRACE(testing::Message() << s.nx << " x " << s.ny);
        float_store v = samples::random_image(s.nx, s.ny, rng, 1, 100);
        // Gains from 0 to 2: dead, divided and repaired pixels anywhere.
        const float_store flat = samples::random_image(s.nx, s.ny, rng, 0, 2);
        message_recorder messages;
        run(v, flat);
        for (std::uint64_t k = 0; k < v.count; ++k)
            ASSERT_TRUE(std::isfinite(v.data[k])) << k;
    }
}

} // namespace
