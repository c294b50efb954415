// The exponential of the weight lanes against the scalar one, at every width.
#include "../../core/src/float_math.h"
#include "../src/weight_lanes.h"
#include "lane_width_limit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Runs the lane version over one long array at widths 4, 8 and 16 and counts the values that
// differ from the scalar function, so a failure gives one number per width.
TEST(Algorithms_WeightLanes, exponential_gives_the_scalar_bits) {
    // Every 97th float from -105 to +100 (the weights' whole range and past
    // the overflow), and the odd values.
    std::vector<float> x;
    // Counting up through the bit patterns from that of -0 moves away from zero, down to -105
    // (0xC2D20000). Equal steps in bits sample each power of two equally often, subnormals
    // included.
    for (std::uint32_t bits = 0x80000000u; bits <= 0xC2D20000u; bits += 97) {
        float v;
        std::memcpy(&v, &bits, 4);
        x.push_back(v);
    }
    for (std::uint32_t bits = 0; bits <= 0x42C80000u; bits += 97) {
        float v;
        std::memcpy(&v, &bits, 4);
        x.push_back(v);
    }
    const float odd[] = {0.0f,
                         -0.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         -87.33655f,
                         -103.97208f,
                         -104.0f,
                         88.72284f,
                         1e30f,
                         -1e30f,
                         std::numeric_limits<float>::denorm_min()};
    x.insert(x.end(), std::begin(odd), std::end(odd));
    // The limit has to exist before the lanes are asked for, and it lasts for one round of the
    // loop.
    for (int width : {4, 8, 16}) {
        const lane_width_limit limit(width);
        std::vector<float> y(x.size());
        algo::detail::weight_lanes_for_this_processor().exp(x.data(), y.data(), int(x.size()));
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const float want = algo::detail::exp_float(x[i]);
            // Bits must agree, so 0 and -0 count as different; two NaNs pass whatever their
            // payload.
            if (std::memcmp(&want, &y[i], 4) && !(want != want && y[i] != y[i]))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "lanes " << width;
    }
}

} // namespace
