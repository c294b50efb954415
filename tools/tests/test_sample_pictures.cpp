// The pictures of the converted cards show an image as the image program's
// view does: the corners of sample_results' picture take the colours of the
// view's corners over the same image (row 0 at the bottom).
#include "view_fixture.h"

#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "ui/dc.h"
#include "varnok_test/png_picture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using Picture = pictra_test::view_fixture;

// Quadrants of a 40 x 20 image: row 0 holds 0 and 100, the top rows 30 and 70.
std::unique_ptr<qor::image> quadrants() {
    auto im = pictra_test::make_image(40, 20, "Pressure");
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            im->data()(x, y) = y < 10 ? (x < 20 ? 0.0f : 100.0f) : (x < 20 ? 30.0f : 70.0f);
    return im;
}

TEST_F(Picture, corners_take_the_colours_of_the_view) {
    ASSERT_NE(view, nullptr);
    qor::register_plugins("*.2dio", nullptr);
    write_image(*quadrants(), home / "run_Pressure.imp", "", true);
    const std::string command =
        std::string(VARNOK_BIN_DIR) + "/sample_results " + home.path() + "/run.kel >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    show(quadrants());
    size_view(400, 400);
    const ui::size s = view->client_size();
    ui::image_dc dc(s.cx, s.cy, ui::dc::kind::screen);
    view->on_draw(dc);
    const ui::rect d = view->geometry.destination;
    ASSERT_GT(d.width(), 40);

    const varnok_test::png_picture png(home / "run_Pressure.png");
    ASSERT_TRUE(png.ok());
    const struct {
        int view_x, view_y, picture_x, picture_y;
        const char *corner;
    } corners[] = {
        {d.left, d.top, 0, 0, "top left"},
        {d.right - 1, d.top, 39, 0, "top right"},
        {d.left, d.bottom - 1, 0, 19, "bottom left"},
        {d.right - 1, d.bottom - 1, 39, 19, "bottom right"},
    };
    for (const auto &c : corners)
        EXPECT_EQ(png.at(c.picture_x, c.picture_y), dc.get_pixel(c.view_x, c.view_y)) << c.corner;
    // Row 0 is the bottom row: 0 at its left, the lowest colour of the rainbow.
    EXPECT_EQ(png.at(0, 19), ui::rgb(254, 31, 255));
}

} // namespace
