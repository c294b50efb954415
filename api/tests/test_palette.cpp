#include "api/palette.h"
#include "api/rainbow.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

void expect_colour(const RGBA& c, double r, double g, double b) {
    EXPECT_EQ(c.red, r);
    EXPECT_EQ(c.green, g);
    EXPECT_EQ(c.blue, b);
    EXPECT_EQ(c.alpha, 1.0);
}

void expect_builtin(const palette& p) {
    ASSERT_EQ(p.entries.size(), 128u);
    EXPECT_EQ(p.name, "rainbow.lut");
    EXPECT_EQ(p.minimum, 0);
    EXPECT_EQ(p.maximum, 1);
    EXPECT_EQ(p.offset, 1);
    EXPECT_EQ(p.scale, 0);
    expect_colour(p.entries[0], 0.996078, 0.121569, 1);
    expect_colour(p.entries[1], 0.996078, 0.121569, 1);
    expect_colour(p.entries[64], 0.121569, 1, 0.121569);
    expect_colour(p.entries[127], 1, 0.121569, 0.121569);
}

TEST(Api_Palette, a_new_palette_holds_the_builtin_rainbow) {
    palette p;
    expect_builtin(p);
    // Every colour is its byte over 255 at six decimals.
    for (int i = 0; i < qor::rainbow_size; ++i) {
        const unsigned char* k = qor::rainbow_colors[i];
        const double* c = &p.entries[size_t(i)].red;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(c[j], std::round(k[j] / 255.0 * 1e6) / 1e6) << i;
    }
    expect_colour(RGBA{}, 1, 1, 1);
}

TEST(Api_Palette, the_rainbow_runs_from_violet_over_green_to_red) {
    const unsigned char(*k)[3] = qor::rainbow_colors;
    EXPECT_EQ(k[0][0], 254);
    EXPECT_EQ(k[0][1], 31);
    EXPECT_EQ(k[0][2], 255);
    EXPECT_EQ(k[42][2], 255); // blue holds for 43 colours
    EXPECT_EQ(k[43][2], 254);
    EXPECT_EQ(k[64][0], 31);
    EXPECT_EQ(k[65][0], 49);
    EXPECT_EQ(k[84][1], 255); // green holds 255 up to 84
    EXPECT_EQ(k[85][1], 254);
    EXPECT_EQ(k[126][1], 31);
    EXPECT_EQ(k[127][0], 255);
    EXPECT_EQ(k[127][1], 31);
    EXPECT_EQ(k[127][2], 31);
}

TEST(Api_Palette, reset_restores_and_copies_are_independent) {
    palette p;
    p.entries.resize(130);
    p.entries[0].red = 0;
    p.name = "grey.lut";
    p.minimum = -2;
    p.maximum = 7;
    p.offset = 3;
    p.scale = 4;
    palette copy(p);
    palette assigned;
    assigned = p;
    p.reset();
    expect_builtin(p);
    EXPECT_EQ(copy.entries.size(), 130u);
    EXPECT_EQ(copy.entries[0].red, 0);
    EXPECT_EQ(copy.name, "grey.lut");
    EXPECT_EQ(copy.minimum, -2);
    EXPECT_EQ(copy.maximum, 7);
    EXPECT_EQ(copy.offset, 3);
    EXPECT_EQ(copy.scale, 4);
    EXPECT_EQ(assigned.entries.size(), 130u);
    expect_colour(copy.entries[129], 1, 1, 1); // grown entries are white
}

} // namespace
