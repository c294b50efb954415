// The device context on a picture: raster operations, text, DIBs, blits.
#include "ui/dc.h"
#include "varnok_test/temp_folder.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using ui::rgb;

// Collects the colours row by row from the top. The mask drops the high byte of each pixel, so two
// pictures compare equal when their colours agree.
std::vector<std::uint32_t> pixels(const ui::image_dc &d) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            out.push_back(d.row(y)[x] & 0xFFFFFF);
    return out;
}

// A picture with every pixel different enough to see a change.
void fill_pattern(ui::image_dc &d) {
    // The factors suit a picture of up to 64 by 48: the largest components are 63 * 4 = 252, 47 *
    // 5 = 235 and 110 * 2 = 220, all within a byte.
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            d.set_pixel(x, y, rgb(x * 4, y * 5, (x + y) * 2));
}

TEST(Ui_Dc, not_twice_restores_every_pixel) {
    ui::image_dc d(64, 48);
    fill_pattern(d);
    const auto before = pixels(d);
    // This mode inverts what is already there, so the colours of the pen and brush have no effect
    // on the result.
    d.set_rop2(ui::R2_NOT);
    d.select_object(ui::brush::solid(rgb(1, 2, 3)));
    // The rectangle and the ellipse overlap, so some pixels are inverted more than once per call.
    // Two identical calls still invert each pixel an even number of times, which restores it.
    auto draw = [&] {
        d.rectangle(5, 6, 40, 30);
        d.move_to(0, 47);
        d.line_to(63, 10);
        d.ellipse(30, 20, 60, 45);
    };
    draw();
    // Without this check, drawing nothing at all would also pass the final comparison.
    EXPECT_NE(pixels(d), before);
    // The pattern at (5, 6) is rgb(20, 30, 22) and at (10, 10) rgb(40, 50, 40); both are expected
    // inverted, so the fill follows the raster mode as well as the outline.
    EXPECT_EQ(d.get_pixel(5, 6), rgb(255 - 20, 255 - 30, 255 - 22));   // the outline
    EXPECT_EQ(d.get_pixel(10, 10), rgb(255 - 40, 255 - 50, 255 - 40)); // the inside
    draw();
    EXPECT_EQ(pixels(d), before);
}

TEST(Ui_Dc, raster_operations_of_a_pen) {
    struct row {
        int rop;
        ui::colorref expected;
    };
    // The inverted pen is 255 minus 10, 20 and 30, giving 245, 235, 225. R2_NOT works on the
    // ground instead and gives 155, 105, 55.
    const ui::colorref pen_colour = rgb(10, 20, 30), ground = rgb(100, 150, 200);
    const row cases[] = {{ui::R2_COPYPEN, pen_colour},
                         {ui::R2_NOTCOPYPEN, rgb(245, 235, 225)},
                         {ui::R2_NOT, rgb(155, 105, 55)},
                         {ui::R2_WHITE, rgb(255, 255, 255)},
                         {ui::R2_BLACK, rgb(0, 0, 0)}};
    for (const row &c : cases) {
        // A new picture for each case gives an untouched ground and the default mode, which
        // set_rop2 is expected to return as the previous one.
        ui::image_dc d(16, 8);
        d.fill_solid_rect({0, 0, 16, 8}, ground);
        d.select_object(ui::pen{ui::PS_SOLID, 1, pen_colour});
        EXPECT_EQ(d.set_rop2(c.rop), ui::R2_COPYPEN);
        d.move_to(2, 3);
        d.line_to(9, 3);
        EXPECT_EQ(d.get_pixel(2, 3), c.expected) << c.rop;
        EXPECT_EQ(d.get_pixel(8, 3), c.expected) << c.rop;
        EXPECT_EQ(d.get_pixel(9, 3), ground) << c.rop; // the end point is not drawn
        EXPECT_EQ(d.get_pixel(5, 2), ground) << c.rop;
    }
}

TEST(Ui_Dc, rectangles_fill_inside_the_outline_and_select_gives_the_previous) {
    ui::image_dc d(20, 20);
    // Selecting returns what was selected before; a new picture starts with the black pen and the
    // white brush.
    ui::pen old_pen = d.select_object(ui::pen{ui::PS_SOLID, 1, rgb(255, 0, 0)});
    EXPECT_EQ(old_pen, ui::pen::stock(ui::BLACK_PEN));
    // A stock object may be of several kinds, so the result carries a tag that says which member
    // to read.
    ui::gdi_object old_brush = d.select_stock_object(ui::DKGRAY_BRUSH);
    EXPECT_EQ(old_brush.what, ui::gdi_object::kind::brush);
    EXPECT_EQ(old_brush.b, ui::brush::stock(ui::WHITE_BRUSH));
    // The right and bottom edges are exclusive: the outline ends at (9, 7), and (10, 8) keeps the
    // white ground.
    d.rectangle(2, 2, 10, 8);
    EXPECT_EQ(d.get_pixel(2, 2), rgb(255, 0, 0));
    EXPECT_EQ(d.get_pixel(9, 7), rgb(255, 0, 0));
    EXPECT_EQ(d.get_pixel(5, 5), rgb(64, 64, 64));
    EXPECT_EQ(d.get_pixel(10, 8), rgb(255, 255, 255));
    ui::gdi_object back = d.select_object(old_brush);
    EXPECT_EQ(back.b, ui::brush::stock(ui::DKGRAY_BRUSH));
    ui::font f{{"Arial", -20, 700, true}};
    // The first select hands back the default font; putting that back returns a font equal to f.
    ui::font system = d.select_object(f);
    EXPECT_EQ(d.select_object(system), f);
    EXPECT_EQ(ui::map_font_face("Arial"), "Sans");
    EXPECT_EQ(ui::map_font_face("Courier New"), "Monospace");
    EXPECT_EQ(ui::get_sys_color(ui::COLOR_WINDOW), rgb(255, 255, 255));
    // Palettes are accepted and change nothing.
    ui::palette_object pal;
    EXPECT_EQ(d.select_palette(&pal, true), nullptr);
    EXPECT_EQ(d.realize_palette(), 0);
}

TEST(Ui_Dc, text_aligned_bottom_centre_has_its_box_there) {
    ui::image_dc d(300, 200);
    d.select_object(ui::font{{"Arial", -16, 400, false}});
    // The opaque background fills the whole text box with blue, so the extent of the box can be
    // measured and not just the strokes of the letters.
    d.set_bk_mode(ui::OPAQUE);
    d.set_bk_color(rgb(0, 0, 255));
    d.set_text_align(ui::TA_BOTTOM | ui::TA_CENTER);
    d.text_out(150, 100, "Field Pressure");
    // The bounds start reversed, so the first coloured pixel sets all four. If nothing were drawn,
    // bottom would stay -1 and the checks would fail.
    int left = 300, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (d.get_pixel(x, y) != rgb(255, 255, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const ui::size extent = d.get_text_extent("Field Pressure");
    // The reference point is the bottom edge, which is exclusive: text placed at y = 100 has its
    // last row at 99.
    EXPECT_EQ(bottom, 99);
    // left and right are both inclusive, hence the + 1. The tolerance of one pixel allows for a
    // box of odd width, which cannot be centred exactly.
    EXPECT_NEAR((left + right + 1) / 2.0, 150.0, 1.0);
    EXPECT_EQ(right - left + 1, extent.cx);
    EXPECT_EQ(bottom - top + 1, extent.cy);
    EXPECT_EQ(extent.cy, d.get_text_metrics().height);
    EXPECT_GT(d.get_text_extent("MM").cx, d.get_text_extent("M").cx);
    // Transparent text leaves the background.
    ui::image_dc t(100, 40);
    // The background colour is set but must not be painted in this mode, so the scan looks for
    // pure blue.
    t.set_bk_mode(ui::TRANSPARENT);
    t.set_bk_color(rgb(0, 0, 255));
    t.text_out(2, 2, "ab");
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_NE(t.get_pixel(x, y), rgb(0, 0, 255));
}

TEST(Ui_Dib, rows_are_padded_to_four_bytes_and_row_zero_is_the_bottom) {
    // 1037 bytes round up to 1040, and 1040 stays as it is. Five pixels of 24 bits take 15 bytes
    // and round up to 16.
    EXPECT_EQ(ui::dib_stride(1037, 8), 1040);
    EXPECT_EQ(ui::dib_stride(1040, 8), 1040);
    EXPECT_EQ(ui::dib_stride(5, 24), 16);
    ui::dib b(1037, 3, 8);
    EXPECT_EQ(b.bits.size(), 1040u * 3);
    EXPECT_EQ(b.info.colors.size(), 256u);
    // The members of a colour entry run blue, green, red, so the third value is the red one.
    b.info.colors[1] = {0, 0, 255, 0}; // red
    b.row(0)[1036] = 1;
    EXPECT_EQ(b.bits[1036], 1); // the first row stored is the bottom line
    ui::image_dc d(1037, 3);
    EXPECT_EQ(d.set_dib_bits_to_device(0, 0, b), 3);
    // Row 0 of the bitmap lands on y = 2, the lowest of the three lines. The other pixels have
    // index 0, whose entry is black.
    EXPECT_EQ(d.get_pixel(1036, 2), rgb(255, 0, 0));
    EXPECT_EQ(d.get_pixel(1036, 0), rgb(0, 0, 0));
    EXPECT_EQ(d.get_pixel(1035, 2), rgb(0, 0, 0));
}

// The PNG holds the bitmap's colours with its top line first, for 8-bit pixels
// through the colour table; a failed write keeps the file that was there.
TEST(Ui_Dib, write_png_keeps_every_pixel_and_fails_without_harm) {
    varnok_test::temp_folder t;
    // The fixed seed gives the same colours on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        ui::dib b(7, 5, bits); // odd width: padded rows
        std::vector<std::uint32_t> expected(35);
        // The colour table is filled for 8-bit pixels alone; with 24 bits the loop ends at once.
        for (int i = 0; bits == 8 && i < 256; ++i)
            b.info.colors[size_t(i)] = {std::uint8_t(random()), std::uint8_t(random()),
                                        std::uint8_t(random()), 0};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 7; ++c) {
                const int top = 4 - r;
                std::uint8_t *px = b.row(r) + (bits == 8 ? c : 3 * c);
                // An 8-bit pixel gets one random byte, its table index, and a 24-bit pixel gets
                // three, in the order blue, green, red.
                for (int k = 0; k < bits / 8; ++k)
                    px[k] = std::uint8_t(random());
                const ui::rgb_quad q =
                    bits == 8 ? b.info.colors[px[0]] : ui::rgb_quad{px[0], px[1], px[2], 0};
                // Packed with red highest, which is how cairo lays out the lower 24 bits of its
                // 32-bit pixels.
                expected[size_t(top * 7 + c)] =
                    std::uint32_t(q.red) << 16 | std::uint32_t(q.green) << 8 | q.blue;
            }
        const std::string path = t / "b.png";
        ASSERT_TRUE(ui::write_png(path, b));
        cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(s), 7);
        ASSERT_EQ(cairo_image_surface_get_height(s), 5);
        // Lines are stepped by cairo's own stride, which is in bytes, so the cast to 32-bit pixels
        // comes after the offset. The mask removes the top byte, which holds no colour.
        std::vector<std::uint32_t> got;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                got.push_back(reinterpret_cast<const std::uint32_t *>(
                                  cairo_image_surface_get_data(s) +
                                  y * cairo_image_surface_get_stride(s))[x] &
                              0xFFFFFFu);
        cairo_surface_destroy(s);
        EXPECT_EQ(got, expected);
    }
    const std::string before = varnok_test::read_file(t / "b.png");
    ui::dib bad(7, 5, 24);
    // Rows of 7 pixels take 21 bytes and are padded to 24, so five rows need 120 bytes. With just
    // 3 the write has to be refused, and the file from the last pass must stay as it was.
    bad.bits.resize(3);
    EXPECT_FALSE(ui::write_png(t / "b.png", bad));
    EXPECT_EQ(varnok_test::read_file(t / "b.png"), before);
    EXPECT_FALSE(ui::write_png(t / "no folder/b.png", ui::dib(2, 2, 24)));
}

TEST(Ui_Dib, a_strip_stretched_by_nearest_neighbour_matches_the_table) {
    ui::dib strip(4, 128, 8);
    for (int i = 0; i < 256; ++i)
        strip.info.colors[size_t(i)] = {std::uint8_t(i), 0, 0, 0}; // blue = index
    // Columns 0 to 2 carry their row number as colour, so a pixel tells which source row it came
    // from. Column 3 is 255 throughout and marks the horizontal mapping.
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 4; ++c)
            strip.row(r)[c] = std::uint8_t(c == 3 ? 255 : r);
    ui::image_dc d(20, 215);
    d.fill_solid_rect({0, 0, 20, 215}, rgb(9, 9, 9));
    EXPECT_EQ(d.stretch_dib_bits(2, 1, 16, 211, 0, 0, 4, 128, strip.bits.data(), strip.info,
                                 ui::DIB_RGB_COLORS, ui::SRCCOPY),
              211);
    // Destination row (from the top of the rectangle) -> source row (from the bottom).
    const std::pair<int, int> rows[] = {{0, 127},  {1, 127}, {2, 126}, {104, 64}, {105, 64},
                                        {106, 63}, {208, 1}, {209, 0}, {210, 0}};
    // The table agrees with sampling at row centres counted from the bottom: for j = 210 - dest,
    // the source is the whole part of (j + 0.5) * 128 / 211. Row 105 gives exactly 64.0 and so 64;
    // row 106 gives 63.4 and so 63. Counting from the top would turn the tie at row 105 into 63.
    for (auto [dest, source] : rows)
        EXPECT_EQ(d.get_pixel(2, 1 + dest), rgb(0, 0, source)) << dest;
    // Sixteen columns from four make each source column four wide, and the rectangle starts at x =
    // 2, so column 3 covers x = 14 to 17. At this height the other columns show blue 97, which
    // cannot be mistaken for 255.
    for (int x = 2; x < 18; ++x) // source column 3 takes destination columns 12..15
        EXPECT_EQ(d.get_pixel(x, 50) == rgb(0, 0, 255), x >= 14) << x;
    // The rectangle covers x from 2 to 17 and y from 1 to 211; the pixels just outside each edge
    // must keep the ground colour.
    EXPECT_EQ(d.get_pixel(1, 50), rgb(9, 9, 9));
    EXPECT_EQ(d.get_pixel(18, 50), rgb(9, 9, 9));
    EXPECT_EQ(d.get_pixel(5, 0), rgb(9, 9, 9));
    EXPECT_EQ(d.get_pixel(5, 212), rgb(9, 9, 9));
    // A rectangle partly off the picture is clipped; a bad header draws nothing.
    EXPECT_EQ(d.stretch_dib_bits(-8, -8, 16, 211, 0, 0, 4, 128, strip.bits.data(), strip.info,
                                 ui::DIB_RGB_COLORS, ui::SRCCOPY),
              211);
    // The clipped call above still reports all 211 rows, so the result does not count visible
    // lines. A depth of 4 bits gives 0 instead.
    ui::bitmap_info bad = strip.info;
    bad.header.bit_count = 4;
    EXPECT_EQ(d.stretch_dib_bits(0, 0, 16, 211, 0, 0, 4, 128, strip.bits.data(), bad,
                                 ui::DIB_RGB_COLORS, ui::SRCCOPY),
              0);
}

TEST(Ui_Dc, memory_bitmaps_blits_and_icons) {
    ui::image_dc screen(40, 30);
    // Declared before the memory context that selects it, so the bitmap outlives that context.
    ui::bitmap bm;
    ASSERT_TRUE(bm.create_compatible_bitmap(&screen, 8, 6));
    ui::memory_dc mem(&screen);
    // No bitmap was selected before, so there is no previous one to return.
    EXPECT_EQ(mem.select_bitmap(&bm), nullptr);
    EXPECT_EQ(mem.get_pixel(0, 0), rgb(0, 0, 0)); // a new bitmap is black
    // Green on the left half and black on the right lets the checks below find the boundary at
    // column 4.
    mem.fill_solid_rect({0, 0, 4, 6}, rgb(0, 200, 0));
    screen.bit_blt(10, 10, 8, 6, &mem, 0, 0, ui::SRCCOPY);
    EXPECT_EQ(screen.get_pixel(10, 10), rgb(0, 200, 0));
    EXPECT_EQ(screen.get_pixel(14, 10), rgb(0, 0, 0));
    // At double size source column 3 covers x = 26 and 27 and column 4 begins at 28, so the checks
    // sit on both sides of the boundary.
    screen.stretch_blt(20, 0, 16, 12, &mem, 0, 0, 8, 6, ui::SRCCOPY);
    EXPECT_EQ(screen.get_pixel(27, 11), rgb(0, 200, 0));
    EXPECT_EQ(screen.get_pixel(28, 0), rgb(0, 0, 0));
    // This operation inverts the target and reads no source, so a null source is accepted; white
    // becomes black.
    screen.bit_blt(0, 0, 4, 4, nullptr, 0, 0, ui::DSTINVERT);
    EXPECT_EQ(screen.get_pixel(0, 0), rgb(0, 0, 0));
    ui::dib copy = bm.get_dib();
    EXPECT_EQ(copy.width(), 8);
    // Rows count from the bottom, so the top line of six is row 5. Byte 1 is the green part of its
    // first pixel.
    EXPECT_EQ(copy.row(5)[1], 200); // top-left pixel, green byte

    // An unknown id gives an icon that reports itself invalid, while id 0 yields one that can be
    // drawn.
    EXPECT_FALSE(ui::load_icon(4711).valid());
    ui::image_dc icon_dc(32, 32);
    EXPECT_TRUE(icon_dc.draw_icon(0, 0, ui::load_icon(0)));
    EXPECT_NE(icon_dc.get_pixel(16, 8), rgb(255, 255, 255));
    EXPECT_EQ(ui::get_system_metrics(ui::SM_CXICON), 32);

    EXPECT_EQ(screen.get_device_caps(ui::LOGPIXELSX), 96);
    // The horizontal resolution is the width of this picture, 40, not that of a monitor.
    EXPECT_EQ(screen.get_device_caps(ui::HORZRES), 40);
    EXPECT_FALSE(screen.is_printing());
}

} // namespace
