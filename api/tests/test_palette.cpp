/*
 * Checks how a palette turns values into colours and how it loads a colour table from a text file.
 * A new palette holds 128 built-in colours and no usable range, so ordinary numbers get colour 1
 * until set_range is called. set_range works out scale and offset from the number of entries at
 * that moment, so it must be called again after a table of another size is loaded. A file without
 * a usable count puts the palette back into its built-in state.
 */
#include "api/palette.h"
#include "api/rainbow.h"
#include "varnok_test/temp_folder.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

void expect_colour(const RGBA& c, double r, double g, double b) {
    EXPECT_EQ(c.red, r);
    EXPECT_EQ(c.green, g);
    EXPECT_EQ(c.blue, b);
    EXPECT_EQ(c.alpha, 1.0);
}

void expect_builtin(const palette& p) {
    // The size is asserted first because the checks below index up to entry 127.
    ASSERT_EQ(p.entries.size(), 128u);
    EXPECT_EQ(p.name, "rainbow.lut");
    EXPECT_EQ(p.minimum, 0);
    EXPECT_EQ(p.maximum, 1);
    // With scale 0 and offset 1, a finite value gives value * 0 + 1, which is colour 1.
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
        // Reads three doubles from red onwards, which relies on red, green and blue lying side by
        // side in that order. A byte of 31 gives 31 / 255 = 0.121569.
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
    // Both copies are taken before the reset, so a table shared with the original would show.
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

// The index of the first entry with the colour a value gives.
int colour_index(const palette& p, double value) {
    RGBA c;
    p.color_at(value, c);
    // Compares whole entries byte by byte and takes the first match, so the higher of two equal
    // entries is not reported. The result is -1 if no entry matches.
    for (size_t i = 0; i < p.entries.size(); ++i)
        if (std::memcmp(&p.entries[i], &c, sizeof c) == 0)
            return int(i);
    return -1;
}

TEST(Api_Palette, values_map_to_colours_over_the_range) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    palette p;
    RGBA c;
    for (double v : {-1e9, 0.0, 0.5, 1.0, 77.0}) {
        p.color_at(v, c);
        expect_colour(c, 0.996078, 0.121569, 1); // colour 1 until a range is set
    }

    p.set_range(0, 1);
    EXPECT_EQ(p.minimum, 0);
    EXPECT_EQ(p.maximum, 1);
    // The scale is 128 entries over a width of 1. An index is value * scale + offset, cut to a
    // whole number and held within 0 to 127: 0.5 gives 64, and 1 gives 128, which becomes 127.
    EXPECT_EQ(p.scale, 128);
    EXPECT_EQ(p.offset, 0);
    p.color_at(0.5, c);
    expect_colour(c, 0.121569, 1, 0.121569);
    p.color_at(1, c);
    expect_colour(c, 1, 0.121569, 0.121569);
    const std::pair<double, int> cases[] = {{0, 0},     {0.5, 64},      {1, 127},        {2, 127},
                                            {-3, 0},    {1.0 / 128, 1}, {0.99, 126},     {nan, 0},
                                            {inf, 127}, {-inf, 0},      {63.9 / 128, 63}};
    // Colours 0 and 1 are alike: tell them apart by value in a grey ramp.
    palette ramp;
    for (size_t i = 0; i < ramp.entries.size(); ++i)
        ramp.entries[i] = RGBA{i / 255.0, 0, 0, 1};
    EXPECT_EQ(colour_index(ramp, 0.3), 1); // no range yet
    EXPECT_EQ(colour_index(ramp, nan), 0); // NaN: the first colour
    EXPECT_EQ(colour_index(ramp, inf), 0); // no number either without a range
    ramp.set_range(0, 1);
    for (const auto& [value, index] : cases)
        EXPECT_EQ(colour_index(ramp, value), index) << value;

    ramp.set_range(-2, 6); // 16 values per colour
    // The scale is 128 / 8 = 16 and the offset 2 * 16 = 32, so 2 gives 64, and 6 gives 128, held
    // to 127.
    EXPECT_EQ(colour_index(ramp, -2), 0);
    EXPECT_EQ(colour_index(ramp, 2), 64);
    EXPECT_EQ(colour_index(ramp, 6), 127);

    p.set_range(5, 5); // narrower than 1e-5: taken as 1e-5 wide
    // 128 / 0.00001 is 12800000, and the offset is -5 times that, so the minimum still falls on
    // colour 0.
    EXPECT_DOUBLE_EQ(p.scale, 12800000);
    EXPECT_DOUBLE_EQ(p.offset, -64000000);
    ramp.set_range(5, 5);
    EXPECT_EQ(colour_index(ramp, 4.99), 0);
    EXPECT_EQ(colour_index(ramp, 5), 0);
    EXPECT_EQ(colour_index(ramp, 5.00001), 127);
}

class Api_PaletteLut : public ::testing::Test {
protected:
    // Writes the text into the test's temporary folder and returns the path; using a name again
    // replaces that file.
    std::string lut(const std::string& name, const std::string& text) {
        std::string path = dir / name;
        varnok_test::write_file(path, text);
        return path;
    }
    varnok_test::temp_folder dir;
};

TEST_F(Api_PaletteLut, a_file_replaces_the_colours_and_keeps_the_name) {
    palette p;
    p.set_range(0, 1);
    // The text is a title, a count and then three numbers for a colour. The carriage return counts
    // as a blank.
    p.load_lut(lut("grey.lut", "grey 2\n0 0 0\r\n1 1 1\n"));
    ASSERT_EQ(p.entries.size(), 2u);
    expect_colour(p.entries[0], 0, 0, 0);
    expect_colour(p.entries[1], 1, 1, 1);
    EXPECT_EQ(p.name, "rainbow.lut");
    EXPECT_EQ(p.scale, 128); // the map stays until set again
    RGBA c;
    // With two entries the scale becomes 2, so 0.49 gives 0.98, cut to colour 0, and 0.5 gives
    // colour 1.
    p.set_range(0, 1);
    p.color_at(0.49, c);
    expect_colour(c, 0, 0, 0);
    p.color_at(0.5, c);
    expect_colour(c, 1, 1, 1);

    // Line breaks carry no meaning; values stay as written.
    p.load_lut(lut("odd.lut", "odd\n3 0.25\n0.5 2 -1 0 0 0 0 0.125"));
    ASSERT_EQ(p.entries.size(), 3u);
    expect_colour(p.entries[0], 0.25, 0.5, 2);
    expect_colour(p.entries[1], -1, 0, 0);
    expect_colour(p.entries[2], 0, 0, 0.125);
}

TEST_F(Api_PaletteLut, colours_a_short_file_lacks_keep_theirs) {
    palette p;
    // The count asks for three colours but the numbers cover two, so the table shrinks to three
    // and the last keeps its former colour.
    p.load_lut(lut("short.lut", "short 3 0 0 0 1 1 1"));
    ASSERT_EQ(p.entries.size(), 3u);
    expect_colour(p.entries[0], 0, 0, 0);
    expect_colour(p.entries[1], 1, 1, 1);
    expect_colour(p.entries[2], 0.992157, 0.121569, 1); // built-in colour 2

    p.load_lut(lut("grow.lut", "grow 5 0.5 0.5 0.5 x 1 1 1"));
    ASSERT_EQ(p.entries.size(), 5u);
    expect_colour(p.entries[0], 0.5, 0.5, 0.5);
    // This white is left from the load before and does not come from the numbers after the x.
    expect_colour(p.entries[1], 1, 1, 1); // the damage stops the reading
    expect_colour(p.entries[2], 0.992157, 0.121569, 1);
    expect_colour(p.entries[3], 1, 1, 1); // new entries are white
    expect_colour(p.entries[4], 1, 1, 1);

    p.load_lut(lut("part.lut", "part 1 0.5 0.25")); // blue missing
    ASSERT_EQ(p.entries.size(), 1u);
    // Components are stored as they are read: red and green are new, and blue is still the 0.5 of
    // the earlier load.
    expect_colour(p.entries[0], 0.5, 0.25, 0.5);
}

TEST_F(Api_PaletteLut, an_unreadable_file_or_count_gives_the_rainbow) {
    // The largest accepted count is 65536, as the load after this loop shows, so 65537 is just
    // over it.
    const std::string bad[] = {
        dir / "missing.lut",
        lut("empty.lut", ""),
        lut("title.lut", "grey"),
        lut("nocount.lut", "grey many 0 0 0"),
        lut("zero.lut", "grey 0"),
        lut("negative.lut", "grey -4 0 0 0"),
        lut("huge.lut", "grey 4000000000 0 0 0"),
        lut("over.lut", "grey 65537 0 0 0"),
        dir.path(), // a folder
    };
    for (const auto& path : bad) {
        palette p;
        // A good table, another name and a range come first, because a palette that was still in
        // its built-in state would pass even if the bad load did nothing.
        p.load_lut(lut("grey.lut", "grey 2 0 0 0 1 1 1"));
        p.name = "grey.lut";
        p.set_range(2, 3);
        p.load_lut(path);
        expect_builtin(p);
    }
    palette p;
    p.load_lut(lut("max.lut", "max 65536 0.5 0.5 0.5"));
    ASSERT_EQ(p.entries.size(), 65536u);
    expect_colour(p.entries[0], 0.5, 0.5, 0.5);
    expect_colour(p.entries[65535], 1, 1, 1);

    p.load_lut(""); // an empty path: nothing
    EXPECT_EQ(p.entries.size(), 65536u);
}

} // namespace
