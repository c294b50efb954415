// The view's small image helpers and the error message of the core's errors.
#include "pictra/image_utils.h"
#include "pictra/show_message.h"

#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(Pictra_ImageUtils, rectangles_around_pixels_and_of_the_image) {
    qor::image im;
    im.recreate(7, 3);
    EXPECT_EQ(image_rect(im), (ui::rect{0, 0, 7, 3}));
    // Right and bottom are exclusive, so radius 2 around column 5 runs from 3 to 8 and covers five
    // columns, 3 to 7.
    EXPECT_EQ(square_around({5, 6}, 2), (ui::rect{3, 4, 8, 9}));
    EXPECT_EQ(square_around({0, 0}, 0), (ui::rect{0, 0, 1, 1}));
}

TEST(Pictra_ImageUtils, values_in_a_rectangle_are_taken_from_its_part_on_the_image) {
    // 4 x 3, value x + 10 y, pixel (1, 1) background.
    qor::image im;
    im.recreate(4, 3);
    // The value names its pixel: 23 can only come from column 3, row 2.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            im.data()(x, y) = float(x + 10 * y);
    im.bkgr()(1, 1) = true;
    struct rect_case {
        const char* what;
        // Half-open, as {1, 0, 3, 2} shows: columns 1 and 2 of rows 0 and 1, with the flag of
        // pixel (1, 1) third.
        ui::rect r;
        bool found;
        std::vector<float> values;
        std::vector<bool> flags;
    };
    const rect_case cases[] = {
        {"inside, row by row", {1, 0, 3, 2}, true, {1, 2, 11, 12}, {false, false, true, false}},
        {"partly off the top left", {-2, -2, 1, 1}, true, {0}, {false}},
        {"one pixel", {3, 2, 4, 3}, true, {23}, {false}},
        {"larger than the image",
         {-5, -5, 50, 50},
         true,
         {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23},
         {false, false, false, false, false, true, false, false, false, false, false, false}},
        {"off the right", {4, 0, 6, 3}, false, {}, {}},
        {"off the bottom", {0, 3, 4, 5}, false, {}, {}},
        {"empty", {2, 2, 2, 3}, false, {}, {}},
    };
    for (const auto& c : cases) {
        // Twelve places hold the whole 4 x 3 image. Results are packed from index 0 and clipped to
        // the image, so even the 55 x 55 rectangle needs no more.
        float values[12];
        bool flags[12];
        EXPECT_EQ(image_values_in_rect(im, values, flags, c.r), c.found) << c.what;
        // Refused rectangles list no values, so the loop never reads the buffers, which are
        // uninitialised at that point.
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(values[i], c.values[i]) << c.what << " " << i;
            EXPECT_EQ(flags[i], c.flags[i]) << c.what << " " << i;
        }
    }
}

TEST(Pictra_ShowMessage, an_error_shows_its_text_source_and_line) {
    varnok_test::ui_script script;
    // The answer is queued first because the message box opens and closes inside show_message.
    script->answer(ui::IDOK, "Algorithm error! in image.h, line 351");
    show_message(qor::AlgoError("image.h", 351));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ui::shown_kind::message);
    // An error, never a notice: a script step fails on it.
    EXPECT_EQ(script.shown()[0].type & ui::MB_ICONMASK, ui::MB_ICONERROR);
}

} // namespace
