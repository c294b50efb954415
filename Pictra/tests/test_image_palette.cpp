// The display palette: built-in colours, pale copies, ".lut" files and the
// "Palette" settings.
#include "pictra/image_palette.h"

#include "api/string_utils.h"
#include "daxo/settings.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using varnok_test::temp_folder;
using varnok_test::write_file;

// Channels are int, not byte, so a failed comparison prints numbers and expected values such as 12
// + 2 * 81 need no narrowing.
struct rgb {
    int r, g, b;
    bool operator==(const rgb&) const = default;
};

std::ostream& operator<<(std::ostream& o, const rgb& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Reads the channels by name, because brace initialisers of a palette entry run blue, green, red:
// {3, 2, 1, 0} has red 1.
rgb at(const image_palette& p, int i) {
    const ui::rgb_quad& q = p.colors[size_t(i)];
    return {q.red, q.green, q.blue};
}

const std::string data = VARNOK_TEST_DATA;

TEST(Pictra_ImagePalette, built_in_rainbow_background_and_pale_copies) {
    const image_palette p;
    EXPECT_EQ(p.name, "rainbow.lut");
    EXPECT_EQ(int(p.paint_lo), 10);
    EXPECT_EQ(int(p.paint_hi), 137);
    EXPECT_EQ(int(p.roi_bkgr), 138);
    EXPECT_EQ(int(p.pale_lo), 139);
    EXPECT_EQ(int(p.pale_hi), 202);
    EXPECT_EQ(int(p.pale_bkgr), 203);
    // A pale channel is c + 2 * ((255 - c) / 3) in whole numbers: 31 gives 31 + 2 * 74 = 179, 254
    // stays 254 because 1 / 3 is 0. The 128 paint colours share 64 pale entries, 139 to 202; entry
    // 203 is the pale background.
    const struct {
        int index;
        rgb colour;
    } cases[] = {
        {10, {254, 31, 255}},  {73, {31, 255, 31}},   {137, {255, 31, 31}},
        {138, {255, 255, 255}}, {139, {254, 179, 255}}, {202, {255, 179, 179}},
        {203, {255, 255, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(p, c.index), c.colour) << "entry " << c.index;
    for (int i = 10; i <= 203; ++i)
        EXPECT_EQ(p.colors[size_t(i)].reserved, 0) << i;
}

TEST(Pictra_ImagePalette, make_pale_needs_128_paint_colours) {
    image_palette p;
    p.paint_hi = 136;
    // Black in entry 10 would turn entry 139 into grey 170 if the copies were made, so the
    // unchanged array below proves that the refusal came first. 10 to 136 is only 127 colours.
    p.colors[10] = {0, 0, 0, 0};
    const image_palette before = p;
    EXPECT_FALSE(p.make_pale());
    EXPECT_EQ(p.colors, before.colors);
    EXPECT_EQ(int(p.pale_lo), 139);
    p.paint_hi = 137;
    EXPECT_TRUE(p.make_pale());
    // 0 + 2 * (255 / 3) = 170.
    EXPECT_EQ(at(p, 139), (rgb{170, 170, 170}));
}

TEST(Pictra_ImagePalette, a_lut_file_replaces_the_colours_it_gives) {
    image_palette p;
    const image_palette before;
    const std::string path = data + "/grey2.lut";
    ASSERT_TRUE(p.load_lut(path));
    EXPECT_EQ(p.name, path);
    EXPECT_EQ(at(p, 10), (rgb{0, 0, 0}));
    EXPECT_EQ(at(p, 11), (rgb{255, 255, 255}));
    // The file gives two colours, so the other paint colours and the background must keep their
    // built-in values.
    for (int i = 12; i <= 138; ++i)
        EXPECT_EQ(at(p, i), at(before, i)) << i;
    EXPECT_EQ(at(p, 139), (rgb{170, 170, 170})) << "the pale copies follow";

    temp_folder dir;
    // Scaled by 255: 127.5 becomes 127, 254.745 becomes 254, and -127.5 becomes -127, whose low 8
    // bits are 129.
    write_file(dir / "half.lut", "half 1\n0.5 0.999 -0.5\n");
    ASSERT_TRUE(p.load_lut(dir / "half.lut"));
    EXPECT_EQ(at(p, 10), (rgb{127, 254, 129})) << "truncated, low 8 bits";
}

TEST(Pictra_ImagePalette, a_full_lut_fills_paint_colours_and_the_background) {
    // 256 colours: the first 128 paint, the 129th the ROI background, the rest
    // read and left.
    temp_folder dir;
    std::string text = "full 256\n";
    // Red is (i + 0.5) / 255, so scaling gives about i + 0.5 and truncation gives i. The half
    // absorbs the rounding of to_string, which writes six decimals and could otherwise drop a
    // value to i - 1.
    for (int i = 0; i < 256; ++i)
        text += std::to_string((i + 0.5) / 255.0) + " 0 1\n";
    write_file(dir / "full.lut", text);
    image_palette p;
    const image_palette before;
    ASSERT_TRUE(p.load_lut(dir / "full.lut"));
    // 129 steps reach entry 138, so the last one checks the background.
    for (int i = 0; i < 129; ++i)
        EXPECT_EQ(at(p, 10 + i), (rgb{i, 0, 255})) << i;
    EXPECT_EQ(at(p, 203), (rgb{128 + 2 * ((255 - 128) / 3), 170, 255}));
    // Entry 204 is the first after the pale background and must not take any of the 127 surplus
    // colours.
    EXPECT_EQ(at(p, 204), at(before, 204));
}

TEST(Pictra_ImagePalette, a_bad_lut_file_is_refused_and_changes_nothing) {
    temp_folder dir;
    const struct {
        const char* name;
        const char* text; // null: no file
        // The number the error carries tells the stage that failed: 124 for a file that is not
        // there, 128 for a count that is absent or not positive, 134 for a colour value that is
        // absent, no number or out of range.
        int line;
    } cases[] = {
        {"missing.lut", nullptr, 124},
        {"empty.lut", "", 128},
        {"nocount.lut", "title\n", 128},
        {"zero.lut", "title 0\n", 128},
        {"negative.lut", "title -3\n0 0 0\n", 128},
        {"short.lut", "title 3\n0 0 0\n1 1 1\n0.5 0.5\n", 134},
        {"word.lut", "title 1\n0 x 0\n", 134},
        {"nan.lut", "title 1\nnan 0 0\n", 134},
        {"huge.lut", "title 1\n0 1e30 0\n", 134},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        if (c.text)
            write_file(path, c.text);
        image_palette p;
        // A colour unlike the built-in one shows that a failed load neither resets the palette nor
        // stores the rows read before the bad one, as in short.lut with two good rows.
        p.colors[10] = {1, 2, 3, 0};
        const image_palette before = p;
        varnok_test::log_capture log;
        EXPECT_TRUE(varnok_test::throws<qor::FileError>([&] { p.load_lut(path); }, "palette",
                                                       c.line, "File error!", 4));
        EXPECT_EQ(p.colors, before.colors);
        EXPECT_EQ(p.name, "rainbow.lut");
        // Comparing the whole vector also refuses a second message.
        EXPECT_EQ(log.texts(2),
                  std::vector<std::string>{"File error! in:palette:" + std::to_string(c.line)});
    }
}

// home must stay declared before env: members are built in that order and env needs the folder's
// path. They are destroyed in reverse, so the variable is given up before its folder.
struct settings : testing::Test {
    temp_folder home;
    varnok_test::env_guard env{"VARNOK_HOME", home.path().c_str()};
};

TEST_F(settings, background_bytes_are_read_and_a_text_that_is_no_number_keeps_the_byte) {
    // Leading digits count and the low byte is kept: "12,7" gives 12 and 257 gives 1. Texts
    // without a number leave the built-in 255.
    const struct {
        const char *red, *green, *blue; // null: not stored
        rgb background, pale;
    } cases[] = {
        {"0", "0", "0", {0, 0, 0}, {170, 170, 170}},
        {"12,7", "", "x", {12, 255, 255}, {12 + 2 * 81, 255, 255}},
        {"257", nullptr, "no key", {1, 255, 255}, {1 + 2 * 84, 255, 255}},
    };
    for (const auto& c : cases) {
        const std::pair<const char*, const char*> keys[] = {
            {"BkgrRed", c.red}, {"BkgrGreen", c.green}, {"BkgrBlue", c.blue}};
        // The cases share one settings home, so a null value is written as the text "no key";
        // otherwise the previous case's number would still be read.
        for (const auto& [key, value] : keys)
            qor::reg_set_string("Palette", key, value ? value : "no key");
        image_palette p;
        p.load_settings();
        EXPECT_EQ(at(p, 138), c.background);
        EXPECT_EQ(at(p, 203), c.pale);
        EXPECT_EQ(p.name, "rainbow.lut");
    }
}

TEST_F(settings, stored_lut_names) {
    image_palette builtin;
    qor::reg_set_string("Palette", "Lut", "rainbow.lut");
    {
        varnok_test::log_capture log;
        image_palette p;
        p.load_settings();
        EXPECT_EQ(p.colors, builtin.colors);
        EXPECT_FALSE(log.contains("File error!")) << "no file is read";
    }
    const std::string gone = home / "gone.lut";
    qor::reg_set_string("Palette", "Lut", gone);
    {
        image_palette p;
        // Unlike load_lut, load_settings does not throw for a file that is gone: the colours stay
        // built-in, yet the stored name is kept.
        p.load_settings();
        EXPECT_EQ(p.colors, builtin.colors);
        EXPECT_EQ(p.name, gone);
    }
    const std::string grey = data + "/grey2.lut";
    qor::reg_set_string("Palette", "Lut", grey);
    image_palette p;
    p.load_settings();
    EXPECT_EQ(p.name, grey);
    EXPECT_EQ(at(p, 11), (rgb{255, 255, 255}));
}

TEST_F(settings, saved_settings_read_back) {
    image_palette p;
    p.load_lut(data + "/grey2.lut");
    p.colors[138] = {3, 2, 1, 0};
    // The background was written straight into the array, so its pale copy in entry 203 is stale
    // until make_pale runs; without it the final comparison with the reloaded palette would fail.
    p.make_pale();
    p.save_settings();
    EXPECT_EQ(qor::reg_get_string("Palette", "Lut", ""), data + "/grey2.lut");
    EXPECT_EQ(qor::reg_get_string("Palette", "BkgrRed", ""), byte_to_string(1));
    image_palette q;
    q.load_settings();
    EXPECT_EQ(q.colors, p.colors);
}

} // namespace
