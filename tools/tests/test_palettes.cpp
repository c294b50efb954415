// The palettes the build writes into the program folder: the image program's
// palette dialog lists them there, and each reads back through the program's
// own reader as the colours it was made from.
#include "pictra/image_palette.h"

#include "ui/file_chooser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string bin = VARNOK_BIN_DIR;

TEST(Tools_Palettes, the_program_folder_offers_its_palettes_with_the_built_in_colours) {
    // What "&Palette..." shows: the program folder listed by "*.lut".
    const ui::file_chooser dialog(true, false, {{"Palette Files (*.lut)", {"*.lut"}}}, 1, bin,
                                  "*.lut");
    std::vector<std::string> listed;
    for (const auto &e : dialog.entries())
        if (!e.folder)
            listed.push_back(e.name);
    EXPECT_EQ(listed,
              (std::vector<std::string>{"grey.lut", "rainbow.lut", "rainbow_reversed.lut"}));

    const image_palette builtin;
    const int lo = builtin.paint_lo, hi = builtin.paint_hi;
    auto same = [](const ui::rgb_quad &a, const ui::rgb_quad &b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    image_palette rainbow, reversed, grey;
    ASSERT_TRUE(rainbow.load_lut(bin + "/rainbow.lut"));
    ASSERT_TRUE(reversed.load_lut(bin + "/rainbow_reversed.lut"));
    ASSERT_TRUE(grey.load_lut(bin + "/grey.lut"));
    for (int i = lo; i <= hi; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(rainbow.colors[size_t(i)], builtin.colors[size_t(i)]));
        EXPECT_TRUE(same(reversed.colors[size_t(i)], builtin.colors[size_t(hi + lo - i)]));
        const ui::rgb_quad &g = grey.colors[size_t(i)];
        EXPECT_TRUE(g.red == g.green && g.green == g.blue);
        if (i > lo) {
            EXPECT_GT(g.red, grey.colors[size_t(i - 1)].red);
        }
    }
    EXPECT_EQ(grey.colors[size_t(lo)].red, 0);
    EXPECT_EQ(grey.colors[size_t(hi)].red, 255);
    // 128 colours each: the ROI background stays the program's white.
    EXPECT_TRUE(same(grey.colors[builtin.roi_bkgr], builtin.colors[builtin.roi_bkgr]));
}

} // namespace
