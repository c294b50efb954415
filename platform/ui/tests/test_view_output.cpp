// One on_draw of a view to every output: BMP, PNG, SVG, PDF, print preview.
#include "sample_app.h"
#include "ui/client_dc.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include "api/xml_reader.h"

#include <cairo.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Reads four bytes, lowest first, by starting at the highest: 36 00 00 00 in hex gives 54. The
// cast keeps bytes above 127 from being sign-extended. The caller must make sure that at + 4 lies
// within the string.
std::uint32_t le32(const std::string &s, size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + size_t(i)]);
    return v;
}

// Copies the print info and the device's figures while the page is being printed, then lets the
// base class print as usual.
class recording_view : public sample::picture_view {
  public:
    ui::print_info seen;
    int caps_dpi = 0, caps_width = 0;
    void on_print(ui::dc &dc, ui::print_info &info) override {
        seen = info;
        caps_dpi = dc.get_device_caps(ui::LOGPIXELSX);
        caps_width = dc.get_device_caps(ui::HORZRES);
        view::on_print(dc, info);
    }
};

// Members end in reverse order, so the view goes before the frame it was created in, and the
// temporary folder goes last.
struct outputs : testing::Test {
    varnok_test::temp_folder t;
    varnok_test::ui_script script;
    ui::frame_window frame{100};
    recording_view v;
    void SetUp() override {
        ASSERT_TRUE(frame.load_frame());
        frame.move_window({0, 0, 240, 160});
        ASSERT_TRUE(v.create(frame, nullptr));
        // The pixel positions in the tests rely on this exact size, so a different layout stops
        // them here.
        ASSERT_EQ(v.client_size(), (ui::size{240, 160}));
    }
};

TEST_F(outputs, one_drawing_gives_bmp_png_svg_and_pdf) {
    ASSERT_TRUE(v.export_to(t / "view.bmp"));
    ASSERT_TRUE(v.export_to(t / "view.png"));
    ASSERT_TRUE(v.export_to(t / "view.svg"));
    ASSERT_TRUE(v.export_to(t / "view.pdf"));
    // The three picture formats go through on_draw, while the PDF is made as a printed page and
    // arrives through on_print.
    EXPECT_EQ(v.events, (std::vector<std::string>{"draw", "draw", "draw", "print"}));

    // The BMP: file header, 40-byte header, 24-bit rows bottom-up, read back pixel for pixel.
    const std::string bmp = varnok_test::read_file(t / "view.bmp");
    // Rows are padded to a multiple of 4 bytes. Here 240 * 3 = 720 needs no padding, so the file
    // has 54 + 720 * 160 = 115254 bytes.
    const int w = 240, h = 160, stride = ui::dib_stride(w, 24);
    ASSERT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 2), std::uint32_t(54 + stride * h));
    EXPECT_EQ(bmp.size(), size_t(54 + stride * h));
    EXPECT_EQ(le32(bmp, 10), 54u);
    EXPECT_EQ(le32(bmp, 14), 40u);
    EXPECT_EQ(le32(bmp, 18), std::uint32_t(w));
    // A positive height marks the rows as stored bottom-up, which the row arithmetic below depends
    // on.
    EXPECT_EQ(le32(bmp, 22), std::uint32_t(h));
    EXPECT_EQ(bmp[28], 24);
    ui::image_dc reference(w, h);
    v.on_draw(reference);
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Row y of the picture is stored as row h - 1 - y, so the top row begins at 54 + 159 *
            // 720. Each pixel is blue, green, red, hence p[2] first.
            const unsigned char *p = reinterpret_cast<const unsigned char *>(bmp.data()) + 54 +
                                     (h - 1 - y) * stride + 3 * x;
            mismatches += reference.get_pixel(x, y) != ui::rgb(p[2], p[1], p[0]);
        }
    EXPECT_EQ(mismatches, 0);
    // The comparison above would also pass if both drawings were wrong in the same way, so one
    // pixel at 20,20 is checked against a fixed colour.
    const unsigned char *red =
        reinterpret_cast<const unsigned char *>(bmp.data()) + 54 + (h - 1 - 20) * stride + 3 * 20;
    EXPECT_EQ(ui::rgb(red[2], red[1], red[0]), ui::rgb(255, 0, 0));

    cairo_surface_t *png = cairo_image_surface_create_from_png((t / "view.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), w);
    // cairo's stride counts bytes, so it is added before the cast to 32-bit pixels. The mask below
    // drops the top byte, which isn't colour.
    const auto *row = reinterpret_cast<const std::uint32_t *>(
        cairo_image_surface_get_data(png) + 20 * cairo_image_surface_get_stride(png));
    EXPECT_EQ(row[20] & 0xFFFFFF, 0xFF0000u);
    cairo_surface_destroy(png);

    xml_reader reader;
    // Loading it through the XML reader shows that the file is well formed and has the expected
    // root.
    xercesc::DOMElement *root = reader.load(t / "view.svg", "svg");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(varnok_test::read_file(t / "view.svg").find("rgb(100%,0%,0%)"), std::string::npos);

    EXPECT_EQ(varnok_test::read_file(t / "view.pdf").substr(0, 5), "%PDF-");
    // No partly written file may be left beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(t / "view.pdf.part"));
}

TEST_F(outputs, print_pages_are_300_dpi_with_the_page_setup_margins) {
    ui::application a("Sample");
    a.page_margins = {1000, 500, 1000, 500}; // thousandths of an inch
    script->file({t / "printed.pdf"});
    v.on_file_print();
    EXPECT_EQ(varnok_test::read_file(t / "printed.pdf").substr(0, 4), "%PDF");
    EXPECT_EQ(script.shown().back().name, "Print");
    EXPECT_EQ(v.caps_dpi, 300);
    EXPECT_EQ(v.caps_width, 2480);
    // At 300 dpi 1000 thousandths are 300 pixels and 500 are 150. The drawing area's right edge is
    // therefore 2480 - 300 = 2180, and its bottom lies 150 above the page's end.
    EXPECT_EQ(v.seen.margins, (ui::rect{300, 150, 300, 150}));
    EXPECT_EQ(v.seen.draw_rect, (ui::rect{300, 150, 2180, 3358}));
    EXPECT_EQ(v.default_print_path(), "Untitled.pdf");

    // Cancel prints nothing.
    script->file_cancel();
    // Emptied so that any drawing after the cancel would show.
    v.events.clear();
    v.on_file_print();
    EXPECT_TRUE(v.events.empty());

    // The preview draws the page at a quarter of the resolution.
    v.on_file_print_preview();
    ASSERT_NE(v.preview(), nullptr);
    ASSERT_EQ(v.preview()->page_count(), 1);
    const ui::dib &page = v.preview()->page(0);
    EXPECT_EQ(page.width(), 620);
    // Rows count from the bottom, so the fifth from the top is height - 1 - 4. At a quarter of the
    // size the block covers about 2.5 to 7.5, and pixel 4 lies inside it both ways. Byte 2 of a
    // pixel is red, byte 1 green.
    const std::uint8_t *top_row = page.row(page.height() - 1 - 4); // red block at 10..30 / 4
    EXPECT_EQ(top_row[3 * 4 + 2], 255);
    EXPECT_EQ(top_row[3 * 4 + 1], 0);
}

TEST_F(outputs, a_window_dc_draws_over_the_last_paint) {
    // The window needs a finished paint first, as the lines below are drawn over what it left.
    v.invalidate();
    ui::do_events();
    EXPECT_EQ(v.events.back(), "draw");
    // Each call takes a new dc and inverts the same line, so the second call undoes the first.
    // That works only if the pixels outlive the dc.
    auto rubber_band = [&] {
        ui::client_dc dc(v);
        dc.set_rop2(ui::R2_NOT);
        dc.move_to(60, 100);
        dc.line_to(200, 100);
        return dc.get_pixel(80, 100);
    };
    EXPECT_EQ(rubber_band(), ui::rgb(0, 0, 0)); // white inverted
    EXPECT_EQ(rubber_band(), ui::rgb(255, 255, 255));
    EXPECT_EQ(v.events.size(), 1u); // no paint in between
}

// Paints its own corner in green and its owner-drawn button in blue with an icon, so that each
// part can be told apart by colour.
class painted_dialog : public ui::dialog {
  public:
    ui::rect button_rect;
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t = [] {
            ui::control_template icon = ui::button(1006, "", 0, ui::style::owner_draw);
            icon.width = icon.height = 72;
            return ui::dialog_template{200, "About", "MS Sans Serif", 8, {icon, ui::ok_button()}};
        }();
        return t;
    }
    painted_dialog() : dialog(tmpl()) {
        set_window_styles(ui::window_style::own_paint);
        // The handler draws in the button's own coordinates, which start at 0,0 whatever the
        // button's place in the dialog; the test checks the rectangle it is given.
        on_draw_item(1006, [this](ui::dc &dc, const ui::rect &r) {
            button_rect = r;
            dc.fill_solid_rect(r, ui::rgb(0, 0, 255));
            dc.draw_icon(4, 4, ui::load_icon(0));
        });
    }
    void on_paint(ui::dc &dc) override { dc.fill_solid_rect({0, 0, 10, 10}, ui::rgb(0, 255, 0)); }
};

TEST_F(outputs, dialogs_paint_their_background_and_owner_drawn_buttons) {
    painted_dialog d;
    ASSERT_TRUE(d.create());
    d.paint();
    const ui::rect f = d.item(1006)->frame();
    EXPECT_EQ(d.button_rect, (ui::rect{0, 0, f.width(), f.height()}));
    // Reads back in the dialog's coordinates, so the button's pixels are found by adding its
    // frame.
    ui::client_dc dc(d);
    EXPECT_EQ(dc.get_pixel(5, 5), ui::rgb(0, 255, 0));
    // Close to the far corner, clear of the icon drawn at 4,4.
    EXPECT_EQ(dc.get_pixel(f.right - 2, f.bottom - 2), ui::rgb(0, 0, 255));
    EXPECT_NE(dc.get_pixel(f.left + 20, f.top + 12), ui::rgb(0, 0, 255)); // the icon
    // Two pixels beyond the button only the dialog's background can show, so the blue must not
    // have spilled over.
    EXPECT_EQ(dc.get_pixel(f.right + 2, f.top), ui::get_sys_color(ui::COLOR_BTNFACE));
    d.destroy_window();
}

} // namespace
