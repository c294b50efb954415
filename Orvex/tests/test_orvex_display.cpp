// Runs under Xvfb: the field viewer's main window as it comes up with the test
// operations, the About box, the chart drawn by the fltk backend, and the
// exported picture against the window's pixels on the server.
#include "orvex_fixture.h"

#include "orvex/dlg_about.h"
#include "orvex/dlg_field_chart.h"
#include "orvex/dlg_options_appearance.h"
#include "orvex/resources.h"
#include "orvex/view_interaction.h"

#include "ui/dc.h"
#include "ui/events.h"
#include "ui/fltk_backend.h"
#include "ui/framework.h"
#include "varnok_test/png_picture.h"
#include "varnok_test/program_run.h"

#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// These tests draw the viewer's windows on a display and check single pixels or pixel counts in
// the saved pictures. Some run the assembled program with --snapshot, which leaves a PNG and a
// text dump under the same base name; others build the window in this process on the fltk backend.
// The dump's "view:" line, read by view_rect, places the probes within the picture. Tests that
// change the shared view or appearance settings put them back after the run, before their first
// assertion on the result.
const std::string shots = std::string(VARNOK_BUILD_DIR) + "/screenshots";

using picture = varnok_test::png_picture;

// Splits at newlines. A closing newline adds no empty last entry, a blank line in between is kept
// as an empty string, and empty text gives an empty list.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Orvex_Display, the_program_shows_its_menus_and_bars_with_the_operations) {
    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    program.add_module(std::string(VARNOK_BUILD_DIR) + "/tests/orvex-modules/orvex_ops.3zari");
    std::filesystem::create_directories(shots);
    const std::string png = shots + "/orvex_main.png";
    // Removes the picture of an earlier run, so that a program that writes nothing can't pass with
    // the old one.
    std::remove(png.c_str());
    const varnok_test::run_result r = varnok_test::run(program, {"--snapshot", png}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    const picture p(png);
    ASSERT_TRUE(p.ok());

    const std::vector<std::string> dump =
        lines_of(varnok_test::read_file(shots + "/orvex_main.txt"));
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump[0], "title: Untitled - Orvex");
    std::vector<std::string> top;
    std::string toolbar;
    for (const std::string &line : dump) {
        // Exactly two leading spaces mark a top-level menu: "  &File" gives "&File", while deeper
        // entries have a third space and are skipped. The size test keeps line[2] within the text.
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ')
            top.push_back(line.substr(2));
        if (line.rfind("toolbar:", 0) == 0)
            toolbar = line;
    }
    // "KEL Processing" is the title that the start without plug-ins does not have; the position
    // between Tools and Help counts as well.
    EXPECT_EQ(top, (std::vector<std::string>{"&File", "&Edit", "&View", "&Options", "Tools",
                                             "KEL Processing", "&Help"}));
    EXPECT_EQ(toolbar, "toolbar: 57601 57603 | 33081 57635 57634 57637 33007 | 57607 | 57664 | "
                       "32802 32803 32804 32805 32806 32807 | 32808 32809 32810 32811 | 32821 "
                       "33016 | 33015 33039 33043");
}

TEST(Orvex_Display, the_about_box_draws_the_framed_icon_with_its_shadow) {
    ui::start(ui::backend_kind::fltk);
    // Loaded before the dialog is constructed, since the dialog is given a resource ID.
    orvex::load_resources();
    dlgAbout d(orvex::IDR_MAINFRAME);
    ASSERT_TRUE(d.create());
    ASSERT_TRUE(ui::fltk::wait_shown(d));
    std::filesystem::create_directories(shots);
    const std::string png = shots + "/orvex_about.png";
    ASSERT_TRUE(ui::fltk::save_png(d, png));
    Fl_Widget *button = ui::fltk::widget(d, dlgAbout::IDC_ICON);
    ASSERT_NE(button, nullptr);
    // Copied while the dialog exists, because the button goes with it in destroy_window(). FLTK
    // gives a child's position relative to its window, so it serves directly as an offset in the
    // saved picture.
    const int x0 = button->x(), y0 = button->y(), w = button->w(), h = button->h();
    d.destroy_window();
    ui::stop();

    EXPECT_EQ(w, 72);
    const picture p(png);
    ASSERT_TRUE(p.ok());
    auto pixel = [&](int x, int y) { return p.at(x0 + x, y0 + y); };
    const ui::colorref black = 0, shadow = ui::brush::stock(ui::DKGRAY_BRUSH).color;
    // With a width of 72 the frame's right edge is at x = 67 and the shadow covers x = 68 to 71,
    // starting at y = 4. The probes take the frame, both shadow strips and the corner where they
    // meet.
    const struct {
        int x, y;
        ui::colorref colour;
        const char *what;
    } cases[] = {
        {0, 0, black, "frame, top left"},           {w - 5, h / 2, black, "frame, right"},
        {w / 2, h - 5, black, "frame, bottom"},     {w - 4, 4, shadow, "shadow, right, top"},
        {w - 1, h / 2, shadow, "shadow, right"},    {w / 2, h - 1, shadow, "shadow, bottom"},
        {4, h - 4, shadow, "shadow, bottom, left"}, {w - 1, h - 1, shadow, "shadow, corner"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pixel(c.x, c.y), c.colour) << c.what;
    EXPECT_NE(pixel(w - 4, 3), shadow) << "the shadow starts 4 pixels down";
    EXPECT_NE(pixel(3, h - 1), shadow) << "the shadow starts 4 pixels in";
}

// The view's rectangle in the snapshot, from its dump ("view: x y w h").
ui::rect view_rect(const std::vector<std::string>& dump) {
    for (const std::string& line : dump)
        if (line.rfind("view: ", 0) == 0) {
            // Skips the six characters of "view: " and leaves the four numbers.
            std::istringstream in(line.substr(6));
            int x = 0, y = 0, w = 0, h = 0;
            in >> x >> y >> w >> h;
            // Turns width and height into right and bottom edges: "view: 10 60 800 500" becomes
            // left 10, top 60, right 810, bottom 560. Right and bottom are therefore one past the
            // last pixel.
            return {x, y, x + w, y + h};
        }
    // An empty rectangle means the dump had no view line; the callers' check for a width above 200
    // then fails before any pixel is probed.
    return {};
}

TEST(Orvex_Display, a_grid_on_the_command_line_shows_its_surface_on_screen) {
    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    // Registered in this process too, because the grid file is written here and not by the program
    // that is started below.
    qor::register_plugins("*.3dio", nullptr);
    qor::field_data<double> data;
    orvex_test::add_block(data.master, 8, 5, 0, 0);
    const std::string grid = program.root / "wing.dat";
    write_field(data, grid);
    std::filesystem::create_directories(shots);
    const std::string png = shots + "/orvex_field.png";
    std::remove(png.c_str());
    const varnok_test::run_result r = varnok_test::run(program, {"--snapshot", png, grid}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    const picture p(png);
    ASSERT_TRUE(p.ok());
    const ui::rect v = view_rect(lines_of(varnok_test::read_file(shots + "/orvex_field.txt")));
    ASSERT_GT(v.width(), 200);
    ASSERT_GT(v.height(), 200);
    // The model colour (0.95, 0.85, 0.45) lit from the eye in the middle, the
    // background (0, 0.2, 0.45) in the corner, the tripod's red X bottom left.
    const ui::colorref middle = p.at((v.left + v.right) / 2, (v.top + v.bottom) / 2);
    // Lighting scales the model colour, which is about (242, 217, 115) at full strength, so the
    // middle is checked against bounds and not an exact value. The background has no red at all,
    // so the first bound already tells the two apart.
    EXPECT_GT(ui::get_r(middle), 150);
    EXPECT_GT(ui::get_g(middle), 120);
    EXPECT_LT(ui::get_b(middle), 120);
    EXPECT_EQ(p.at(v.left + 5, v.top + 5), ui::rgb(0, 51, 115));
    bool red = false;
    // Looks at five rows, 38 to 42 pixels above the view's last row, so that the axis may lie up
    // to two rows off. The extra 1 is there because v.bottom is one past the last row.
    for (int dy = -2; dy <= 2; ++dy)
        red = red || p.at(v.left + 62, v.bottom - 1 - 40 + dy) == ui::rgb(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST(Orvex_Display, the_chart_draws_its_red_curve_inside_the_plot) {
    ui::start(ui::backend_kind::fltk);
    dlgFieldChart &chart = field_chart();
    qor::Polyline g;
    std::vector<double> values;
    // Nine points from x = 0 to 2 with sine values, which stay inside the range of -1 to 1 set
    // below, so the whole curve fits the plot.
    for (int i = 0; i < 9; ++i) {
        g.push_back({0.25 * i, 0, 0}, i);
        values.push_back(std::sin(0.7 * i));
    }
    chart.SetValueRange(-1, 1);
    chart.SetData({qor::FieldPolyline(g, {"Cp"}, {values})}, 0, "Cp");
    ASSERT_TRUE(chart.Show(nullptr));
    ASSERT_TRUE(ui::fltk::wait_shown(chart));
    std::filesystem::create_directories(shots);
    const std::string png = shots + "/orvex_chart.png";
    ASSERT_TRUE(ui::fltk::save_png(chart, png));
    // field_chart() hands out a reference to a chart this test does not own, so it is hidden, not
    // destroyed, before the user interface stops.
    chart.Hide();
    ui::stop();

    const picture p(png);
    ASSERT_TRUE(p.ok());
    int red = 0, white = 0;
    // Starts one pixel inside the left and top edges and stops before the right and bottom ones,
    // so the plot's border lines are not counted.
    for (int y = dlgFieldChart::plot.top + 1; y < dlgFieldChart::plot.bottom; ++y)
        for (int x = dlgFieldChart::plot.left + 1; x < dlgFieldChart::plot.right; ++x) {
            red += p.at(x, y) == ui::rgb(255, 0, 0);
            white += p.at(x, y) == ui::rgb(255, 255, 255);
        }
    std::printf("chart under the display: %d red and %d white pixels in the plot\n", red, white);
    EXPECT_GT(red, 200);
    EXPECT_GT(white, 40000);
}

// The program in this process on the display, the bar switched on for "Cp"
// once its start-up opened the grid, before the snapshot's paint.
struct bar_app : OrvexApp {
    // The base start-up has to come first: it opens the grid from the command line, and only then
    // is there a field to colour. A failed start is passed on unchanged.
    bool init_instance() override {
        if (!OrvexApp::init_instance())
            return false;
        if (auto *doc = dynamic_cast<OrvexDoc *>(get_doc_template()->get_document())) {
            doc->field_draw.active_function = "Cp";
            // Comes after the function name is set, so that the rebuilt drawing uses "Cp".
            doc->field_draw.rebuild();
        }
        view_interaction().spectrum_bar_on = true;
        return true;
    }
};

TEST(Orvex_Display, the_spectrum_bar_shows_its_bands_and_labels_on_screen) {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    // The app's own registration is replaced by a no-op below, so the grid format has to be
    // registered here, before the file is written and opened.
    qor::register_plugins("*.3dio", nullptr);
    const std::string grid = home / "wing.xyz";
    orvex_test::write_grid(grid, {0, 10}); // Cp 0 .. 15
    std::filesystem::create_directories(shots);
    const std::string png = shots + "/orvex_spectrum_bar.png";
    std::remove(png.c_str());

    bar_app app;
    app.services.register_plugins = [](const char *, const char *) {};
    app.services.set_owner_window = [](ui::window *) {};
    app.services.program_folder = home.path() + "/";
    app.snapshot_path = png;
    varnok_test::run_app(app, "Orvex", {grid});
    // The bar was switched on in state shared by the whole process; resetting it here, ahead of
    // the assertions that may leave the test early, keeps it from later tests.
    view_interaction() = ViewInteraction();

    const picture p(png);
    ASSERT_TRUE(p.ok());
    const ui::rect v =
        view_rect(lines_of(varnok_test::read_file(shots + "/orvex_spectrum_bar.txt")));
    ASSERT_GT(v.width(), 200);
    ASSERT_GT(v.height(), 200);
    // The big bar: the strip 18 pixels wide from 73 to 55 left of the view's
    // right edge, from 10 above its bottom to 30 below its top; the rainbow's
    // first colour low, its last high.
    const palette rainbow;
    // Column v.right - 58 lies inside the strip, which runs from v.right - 73 to v.right - 55.
    const int x = v.right - 70 + 12, h = v.height();
    // The strip's height is the view's less the 10 pixels below and 30 above, shared by 128 bands.
    // A view 680 high gives bands of 5 pixels.
    const double band = (h - 40) / 128.0;
    // One band near each end of the strip. Adding 0.5 aims at the middle of a band: with bands of
    // 5 pixels, k = 2 is probed 22 rows above the last row and k = 125 is probed 637 above it.
    for (int k : {2, 125}) {
        const RGBA &c = rainbow.entries[size_t(k)];
        const ui::colorref got = p.at(x, v.bottom - 1 - int(10 + (k + 0.5) * band));
        EXPECT_NEAR(ui::get_r(got), 255 * c.red, 4) << k;
        EXPECT_NEAR(ui::get_g(got), 255 * c.green, 4) << k;
        EXPECT_NEAR(ui::get_b(got), 255 * c.blue, 4) << k;
    }
    // Labels right of the strip in (1, 0.4, 0.275) over the background (0, 0.2, 0.45).
    int text = 0;
    // Starts at v.right - 43, clear of the strip, so its own reds and oranges can't be taken for
    // text.
    for (int y = v.top + 20; y < v.bottom - 5; ++y)
        for (int px = v.right - 70 + 27; px < v.right; ++px) {
            const ui::colorref c = p.at(px, y);
            // The label colour is about (255, 102, 70). Edge pixels blended with the background,
            // which has no red, fall below the limit of 230 and are not counted.
            text += ui::get_r(c) > 230 && std::abs(ui::get_g(c) - 102) < 20 &&
                    std::abs(ui::get_b(c) - 70) < 20;
        }
    std::printf("spectrum bar on the display: %d label pixels\n", text);
    EXPECT_GT(text, 100);
}

} // namespace

namespace {

// The program in this process on the display, "Cp" shown once the start-up
// opened the grid; after the first full paint the view's pixels are read from
// the server and the view exports its picture at the client size.
struct picture_app : OrvexApp {
    // Where the view exports its picture; the test sets it before the run.
    std::string png;
    // Stays empty, like the pixel list, when the screen could not be read, which the test notices
    // by the width.
    ui::rect view;
    std::vector<std::uint32_t> screen; // the view's pixels, 0xRRGGBB, rows from the top
    // Prepares the field after the base start-up and leaves the comparison's two pictures to work
    // posted to the main window. Start-up fails if there is no document or view, since the posted
    // work takes the first view without checking again.
    bool init_instance() override {
        if (!OrvexApp::init_instance())
            return false;
        auto *doc = dynamic_cast<OrvexDoc *>(get_doc_template()->get_document());
        if (!doc || doc->views().empty())
            return false;
        doc->field_draw.active_function = "Cp";
        // Matches the values of the 8 by 5 block, 40 points numbered 0 to 39, and has to be set
        // before the rebuild. This changes the shared appearance options, which the test saves and
        // restores.
        appearance_options().palette.set_range(0, 39);
        doc->field_draw.rebuild();
        ui::window *main = ui::main_window();
        // Posted and not called directly, so that it runs from the event loop after init_instance
        // has returned. It captures this, so the app must still exist then.
        ui::post_work(main, [this, main, doc] {
            auto &frame = static_cast<ui::frame_window &>(*main);
            auto *v = dynamic_cast<OrvexView *>(doc->views().front());
            if (v && ui::fltk::wait_shown(frame)) {
                // Forces a full paint and waits again, so the pixels are read after drawing. The
                // export follows the reading without any change to the view in between.
                frame.repaint_now();
                ui::fltk::wait_shown(frame);
                read_screen(frame, *v);
                v->export_picture(png);
            }
            // Outside the condition, so the window closes and the run ends even if it was never
            // shown.
            main->destroy_window();
        });
        return true;
    }
    // Fills view and screen together or leaves both empty, so a failed reading can't pass for a
    // partial one.
    void read_screen(ui::frame_window &frame, const OrvexView &v) {
        // The view's place in the frame's X window, as the snapshot's dump gives it.
        Fl_Window *win = ui::fltk::native_window(frame);
        const ui::rect r = view_rect(lines_of(ui::fltk::describe(frame)));
        const ui::size c = v.client_size();
        // The rectangle from the dump and the view's own client size must agree; otherwise the
        // wrong part of the window would be read.
        if (!win || r.width() != c.cx || r.height() != c.cy)
            return;
        // Waits until the server has handled the requests sent so far, drawing included. False
        // keeps the queued events instead of discarding them.
        XSync(fl_display, False);
        XImage *image = XGetImage(fl_display, fl_xid(win), r.left, r.top, unsigned(c.cx),
                                  unsigned(c.cy), AllPlanes, ZPixmap);
        if (!image)
            return;
        view = r;
        // Row by row from the top, so pixel (x, y) ends up at index y * width + x, as the test
        // reads it. The mask keeps the 24 colour bits and drops whatever a deeper visual has above
        // them.
        for (int py = 0; py < c.cy; ++py)
            for (int px = 0; px < c.cx; ++px)
                screen.push_back(std::uint32_t(XGetPixel(image, px, py)) & 0xFFFFFF);
        // XGetImage allocates the image for the caller, who has to release it.
        XDestroyImage(image);
    }
};

TEST(Orvex_Display, the_exported_picture_is_what_the_window_shows) {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    qor::register_plugins("*.3dio", nullptr);
    // One block: two coincident ones would leave their depth fight to the
    // depth buffer's precision.
    qor::field_data<double> data;
    orvex_test::add_block(data.master, 8, 5, 0, 0); // Cp 0 .. 39
    const std::string grid = home / "wing.dat";
    write_field(data, grid);
    picture_app app;
    app.services.register_plugins = [](const char *, const char *) {};
    app.services.set_owner_window = [](ui::window *) {};
    app.services.program_folder = home.path() + "/";
    app.png = home / "view.png";
    // A copy, not a reference, because the start-up code changes the palette range in the shared
    // options.
    const dlgOptionsAppearance saved = appearance_options();
    varnok_test::run_app(app, "Orvex", {grid});
    // Restored before the first assertion, because a failing ASSERT returns from the test at once.
    appearance_options() = saved;
    view_interaction() = ViewInteraction();

    const int w = app.view.width(), h = app.view.height();
    ASSERT_GT(w, 200);
    // Guards the indexing below: one entry for each pixel of the view. The size checks on the
    // picture do the same for p.at().
    ASSERT_EQ(app.screen.size(), size_t(w) * size_t(h));
    const picture p(app.png);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.width(), w);
    ASSERT_EQ(p.height(), h);
    // Every pixel of the view is a probe.
    int probes = 0, differ = 0, field = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t s = app.screen[size_t(y) * size_t(w) + size_t(x)];
            const ui::colorref e = p.at(x, y);
            ++probes;
            // Unpacks 0xRRGGBB before comparing: 0x003373 gives red 0, green 51, blue 115, the
            // background colour. The comparison adds 1 for a pixel that differs and 0 otherwise.
            differ += ui::rgb(int(s >> 16), int((s >> 8) & 0xFF), int(s & 0xFF)) != e;
            field += e != ui::rgb(0, 51, 115);
        }
    std::printf("exported picture against the window: %d of %d pixels differ, %d on the field\n",
                differ, probes, field);
    // Two pictures of bare background would also agree, so more than a tenth of the pixels must
    // show something else.
    EXPECT_GT(field, probes / 10) << "the field shows";
    EXPECT_EQ(differ, 0);
}

} // namespace
