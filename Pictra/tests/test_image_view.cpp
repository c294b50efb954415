// The image view in the running program (headless): drawing order, status line,
// printing, zoom, pan, the tool state, keys and the context menu.
#include "view_fixture.h"

#include "pictra/resources.h"

#include "ui/client_dc.h"
#include "ui/command.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"
#include "ui/events.h"
#include "ui/menu.h"
#include "varnok_test/menu_lines.h"

#include <cairo.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using pictra_test::make_image;
using pictra_test::view_fixture;
using strings = std::vector<std::string>;
using ui::mouse_kind;

// Notes every drawing step with "+font" while the display font is selected.
struct recording_view : PictraView {
    // Steps in the order they ran; tests clear it just before the drawing they examine.
    strings calls;
    ui::font image_font;
    view_geometry drawn; // as the image was drawn

    // The suffix records the font selected at the moment of the call, so a step that runs after
    // the font was put back, such as the markers, is noted without it.
    void note(ui::dc& dc, const char* what) {
        calls.push_back(std::string(what) + (dc.current_font() == display_font() ? "+font" : ""));
    }
    // Font and geometry are copied here, during the drawing, because printing works with a page
    // geometry and has the screen's back in place when on_draw returns. The base is called last,
    // so its own changes to the dc cannot reach the notes.
    void DrawImage(ui::dc& dc, const ui::rect& d, const ui::rect& s) override {
        image_font = dc.current_font();
        drawn = geometry;
        note(dc, "image");
        PictraView::DrawImage(dc, d, s);
    }
    // The overlay steps only leave a note and do not call the base, so the tests see their order
    // and not their output.
    void DrawAxes(ui::dc& dc) override { note(dc, "axes"); }
    void DrawBar(ui::dc& dc) override { note(dc, "bar"); }
    void DrawTitle(ui::dc& dc) override { note(dc, "title"); }
    void DrawLattice(ui::dc& dc) override { note(dc, "lattice"); }
    void DrawPolygonInProgress(ui::dc& dc) override { note(dc, "polygon"); }
    void DrawMarkers(ui::dc& dc, bool numbers) override {
        note(dc, numbers ? "markers" : "markers without numbers");
    }
    // Passed on to the base as well, so the status text is still made.
    void UpdateStatus() override {
        calls.push_back("status");
        PictraView::UpdateStatus();
    }
};

// A printer page of 2550 x 3300 pixels at 300 per inch, drawn into a recording.
class recording_printer : public ui::dc {
public:
    // kind::printer is what tells the view that it draws a page. A recording surface with null
    // extents is unbounded, so the page size comes only from the numbers given to attach.
    recording_printer() : ui::dc(kind::printer) {
        surface_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, nullptr);
        cairo_t* cr = cairo_create(surface_);
        attach(cr, 2550, 3300, 300, nullptr);
        cairo_destroy(cr);
    }
    ~recording_printer() override {
        // The dc lets go of its drawing context before the class drops its own reference to the
        // surface underneath.
        detach();
        cairo_surface_destroy(surface_);
    }

private:
    cairo_surface_t* surface_;
};

// Counts the calls and hides nothing, so a test can tell that ending a tool closed the chart
// exactly once.
struct counting_chart : chart_window {
    int hidden = 0;
    void Hide() override { ++hidden; }
};

using View = view_fixture;

TEST_F(View, the_status_pane_shows_the_pixel_under_the_mouse) {
    ASSERT_NE(view, nullptr);
    auto im = make_image(100, 50, "Pressure");
    im->data()(12, 34) = 0.5f;
    im->bkgr()(60, 10) = true;
    show(std::move(im));
    size_view(400, 400);
    draw();
    // The layout is 400 less a margin of 7 on each side, 386 square. A 100 x 50 image fills the
    // width and takes 386 / 2 = 193 rows, centred with 97 above and 96 below, hence 104 to 297.
    ASSERT_EQ(view->geometry.destination, (ui::rect{7, 104, 393, 297}));

    // Taken from the geometry of the last drawing, so draw() has to run before it.
    const ui::point over_12_34 = view->geometry.window_point(12, 34);
    mouse(mouse_kind::move, over_12_34);
    const std::string shown = "Field Pressure;  M=0,Alpha=0,Beta=0;    X=12,Y=34,Pressure=0.5";
    EXPECT_EQ(frame->message_text(), shown);
    EXPECT_TRUE(view->inside);

    // A background pixel shows the word Bkgr in place of its value.
    mouse(mouse_kind::move, view->geometry.window_point(60, 10));
    EXPECT_EQ(frame->message_text(),
              "Field Pressure;  M=0,Alpha=0,Beta=0;    X=60,Y=10,Pressure=Bkgr");

    // Off the image: clamped to the destination's top edge, the row above the image.
    mouse(mouse_kind::move, {2, 2});
    EXPECT_FALSE(view->inside);
    EXPECT_EQ(view->tools.current, (ui::point{7, 104}));
    EXPECT_EQ(frame->message_text(),
              "Field Pressure;  M=0,Alpha=0,Beta=0;    X=60,Y=10,Pressure=Bkgr");

    // Zoomed in, a pixel of the image that is not shown leaves the text too: the
    // point's pixel (39, 20) lies left of and above columns 40..59, rows 0..19.
    mouse(mouse_kind::move, over_12_34);
    doc->zoom_rect = {40, 0, 60, 20};
    // The point is set directly, without a mouse event, so only the status update inside draw()
    // can react to it.
    view->tools.current = {0, 0};
    draw();
    EXPECT_EQ(frame->message_text(), shown);
    EXPECT_EQ(view->status_text, " X=39,Y=20"); // still made for the point
}

// Values that no binary float holds exactly still show four significant digits.
TEST_F(View, the_status_pane_shows_short_values) {
    ASSERT_NE(view, nullptr);
    struct value_case {
        float value;
        const char* shown;
    };
    // Four significant digits, but not plain "%.4g", which would show 123456 as 1.235e+05: that
    // value keeps its plain form, while 1.7e-05 and 2.5e+07 use an exponent.
    const value_case cases[] = {
        {-78.18f, "-78.18"},  {0.1f, "0.1"},        {0.3f, "0.3"},
        {1234.567f, "1235"},  {3.14159f, "3.142"},  {-0.0123456f, "-0.01235"},
        {123456.f, "123500"}, {1.7e-5f, "1.7e-05"}, {2.5e7f, "2.5e+07"}};
    // One row with a value in each column, so column i under the mouse must show case i.
    auto im = make_image(10, 1, "P_Pstat");
    for (int i = 0; i < int(std::size(cases)); ++i)
        im->data()(i, 0) = cases[i].value;
    show(std::move(im));
    size_view(400, 400);
    draw();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        mouse(mouse_kind::move, view->geometry.window_point(i, 0));
        const std::string text = frame->message_text();
        const std::string tail = std::string(",P_Pstat=") + cases[i].shown;
        // Compares only the end of the text. The minimum keeps the start at 0 when the text is
        // shorter than the tail; without it the unsigned difference would wrap round and substr
        // would throw.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail)
            << cases[i].value;
    }
}

TEST_F(View, on_draw_overlays_in_order_and_skips_what_is_off) {
    recording_view v;
    // A second view on the same frame and document, so what the fixture shows is drawn by the
    // recording view too.
    ASSERT_TRUE(v.create(*frame, doc));
    size_view(400, 400, &v);
    show(make_image(100, 50, "Pressure"));
    struct order_case {
        const char* what;
        decors_options decors;
        int tool;
        bool hidden;
        // Runs after the options are set and before drawing. The cases that drop the bitmap and
        // the image come last because nothing puts these back.
        std::function<void()> before;
        strings calls;
    };
    // Every decoration on. A case with {} has them all off, which leaves the image, the status
    // and, unless hidden, the markers.
    const decors_options all{1, 1, 1, 1, 1};
    const order_case cases[] = {
        {"everything",
         all,
         tool_roi_polygon,
         false,
         {},
         {"image+font", "axes+font", "bar+font", "title+font", "lattice+font", "polygon", "status",
          "markers"}},
        {"title by the flow values alone",
         {0, 0, 0, 0, 1},
         tool_none,
         false,
         {},
         {"image+font", "title+font", "status", "markers"}},
        {"markers hidden", {}, tool_none, true, {}, {"image+font", "status"}},
        {"markers hidden but marking",
         {},
         tool_mark,
         true,
         {},
         {"image+font", "status", "markers"}},
        {"no bitmap",
         all,
         tool_roi_polygon,
         false,
         [&] { doc->display_bitmap.reset(); },
         {"status", "markers"}},
        {"no image", all, tool_roi_polygon, false, [&] { list.clear(); }, {"status", "markers"}},
    };
    for (const auto& c : cases) {
        view_decorations() = c.decors;
        v.tools.state = c.tool;
        v.tools.markers_hidden = c.hidden;
        if (c.before)
            c.before();
        // Cleared after the case's own action, so a call it may cause is not counted as part of
        // the drawing.
        v.calls.clear();
        draw(&v);
        EXPECT_EQ(v.calls, c.calls) << c.what;
    }
    // v is a local object, so its window has to go before it leaves scope.
    v.destroy_window();
}

TEST_F(View, nothing_is_drawn_without_an_image_or_a_bitmap) {
    size_view(60, 40);
    // Fills a picture with a colour the view is not expected to use, lets the view draw on it and
    // looks for a changed pixel. The mask drops the top byte of each 32-bit pixel, which holds no
    // colour; rgb(1, 2, 3) is then 0x010203.
    auto untouched = [&] {
        ui::image_dc dc(60, 40, ui::dc::kind::screen);
        dc.fill_solid_rect({0, 0, 60, 40}, ui::rgb(1, 2, 3));
        view->on_draw(dc);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if ((dc.row(y)[x] & 0xFFFFFF) != 0x010203)
                    return false;
        return true;
    };
    EXPECT_TRUE(untouched());
    show(make_image(10, 10, "Pressure"));
    EXPECT_FALSE(untouched());
    doc->display_bitmap.reset();
    EXPECT_TRUE(untouched());
}

TEST_F(View, printing_keeps_the_screen_aspect_and_scales_bar_and_font) {
    recording_view v;
    ASSERT_TRUE(v.create(*frame, doc));
    show(make_image(100, 50, "Pressure"));
    // Thousandths of an inch: 1000 is one inch, or 300 pixels on this page, which leaves {300,
    // 300, 2250, 3000}.
    page_margins() = {1000, 1000, 1000, 1000};
    {
        // Before any screen drawing there is no aspect to keep: the page less m.
        recording_printer printer;
        // Must come before the first draw(&v), which stores the screen extent that later prints
        // use for their aspect.
        v.on_draw(printer);
        EXPECT_EQ(v.drawn.layout, (ui::rect{314, 314, 2236, 2986}));
    }
    size_view(400, 400, &v);
    draw(&v);
    const ui::size chars = v.char_extent;
    // With a zero extent the axis sizes expected below would shrink to the margin of 14 and prove
    // nothing about scaling.
    ASSERT_GT(chars.cx, 0);
    ASSERT_GT(chars.cy, 0);

    recording_printer printer;
    v.calls.clear();
    v.on_draw(printer);
    // {300, 300, 2250, 3000} less m = 14, cut to the square of the screen layout.
    EXPECT_EQ(v.drawn.margin, 14);
    // Less the margin the page is 1922 x 2672. The square keeps the width, and the spare 750 rows
    // are halved: 314 + 375 = 689 and 689 + 1922 = 2611.
    EXPECT_EQ(v.drawn.layout, (ui::rect{314, 689, 2236, 2611}));
    EXPECT_EQ(v.drawn.bar_width, 60);
    // The factor 3 is the same one that scales the font height: room for eight enlarged characters
    // beside the image, and for one line of them in the axis height.
    EXPECT_EQ(v.drawn.axis_width, 14 + 8 * 3 * chars.cx);
    EXPECT_EQ(v.drawn.axis_height, 3 * chars.cy + 14);
    EXPECT_EQ(v.image_font.lf.height, 3 * display_font().lf.height);
    EXPECT_EQ(v.image_font.lf.face, display_font().lf.face);
    // The screen's extent is kept for the next print, and its mapping for the mouse.
    EXPECT_EQ(v.char_extent, chars);
    EXPECT_EQ(v.geometry.layout, (ui::rect{7, 7, 393, 393}));
    EXPECT_EQ(v.geometry.destination, (ui::rect{7, 104, 393, 297}));

    varnok_test::temp_folder out;
    EXPECT_TRUE(v.print_to(out / "page.pdf"));
    v.on_file_print_preview();
    ASSERT_NE(v.preview(), nullptr);
    EXPECT_EQ(v.preview()->page_count(), 1);
    v.destroy_window();
}

TEST_F(View, zoom_page_setup_and_print_commands_need_an_image) {
    const int ids[] = {pictra::ID_ZOOM_IN,     pictra::ID_ZOOM_PREVIOUS, pictra::ID_ZOOM_OUT,
                       ui::ID_FILE_PAGE_SETUP, ui::ID_FILE_PRINT,        ui::ID_FILE_PRINT_PREVIEW};
    // The state is asked of the frame, so the query also has to find its way from there to the
    // handler that knows about the image.
    for (int id : ids)
        EXPECT_FALSE(ui::query_command_state(*frame, id).enabled()) << id;
    show(make_image(4, 4, "Pressure"));
    for (int id : ids)
        EXPECT_TRUE(ui::query_command_state(*frame, id).enabled()) << id;
}

TEST_F(View, rubber_bands_are_inverted_and_erased_by_drawing_them_again) {
    show(make_image(100, 100, "Pressure"));
    // 414 less two margins of 7 makes 400 x 400 for 100 x 100 pixels, so the image covers every
    // point examined below.
    size_view(414, 414);
    // Paints into the window itself, since the bands are drawn there and client_dc reads the
    // pixels back from it.
    view->paint();
    auto pixel = [&](int x, int y) {
        ui::client_dc dc(*view);
        return dc.get_pixel(x, y);
    };
    // One value: the lowest paint colour.
    const ui::colorref violet = ui::rgb(254, 31, 255), inverted = ui::rgb(1, 224, 0);
    ASSERT_EQ(pixel(100, 100), violet);

    view->XorLine({50, 100}, {150, 100});
    EXPECT_EQ(pixel(100, 100), inverted);
    view->XorLine({50, 100}, {150, 100});
    EXPECT_EQ(pixel(100, 100), violet);

    // The zoom box's outline follows the mouse; the old one is erased.
    command(pictra::ID_ZOOM_IN);
    mouse(mouse_kind::left_down, {50, 50}, ui::MK_LBUTTON);
    mouse(mouse_kind::move, {150, 150}, ui::MK_LBUTTON);
    EXPECT_EQ(pixel(100, 50), inverted);
    // The box ends at x = 150 exclusively, so its right edge is drawn in column 149; after the
    // next move to 120 it is in column 119.
    EXPECT_EQ(pixel(149, 100), inverted);
    EXPECT_EQ(pixel(100, 100), violet);
    mouse(mouse_kind::move, {120, 200}, ui::MK_LBUTTON);
    EXPECT_EQ(pixel(149, 100), violet);
    EXPECT_EQ(pixel(119, 100), inverted);
    // The tool is ended without a button-up, so the box does not zoom; the button flag therefore
    // has to be cleared by hand.
    view->EndTool(true);
    view->tools.button_down = false;

    // The chart line from the down point, and the polygon's edge with a square
    // around its last vertex.
    view->paint();
    struct band_case {
        const char* what;
        int tool, polygon_state;
        bool button_down;
        // A negative x means no mark is expected: for on_band the test then requires (100, 60) to
        // be unchanged, for square it checks nothing.
        ui::point on_band, square;
    };
    const band_case cases[] = {
        {"chart line", tool_chart, 0, true, {100, 60}, {-1, -1}},
        {"polygon edge", tool_roi_polygon, 1, false, {100, 60}, {60, 62}},
        {"no band without the button", tool_chart, 0, false, {-1, -1}, {-1, -1}},
    };
    for (const auto& c : cases) {
        view->tools.state = c.tool;
        view->tools.polygon_state = c.polygon_state;
        view->tools.button_down = c.button_down;
        // With the previous point on the down point the old band has no length, so erasing it
        // before the new one is drawn leaves no stray line.
        view->tools.down = view->tools.previous_point = {60, 60};
        mouse(mouse_kind::move, {140, 60});
        if (c.on_band.x >= 0) {
            EXPECT_EQ(pixel(c.on_band.x, c.on_band.y), inverted) << c.what;
        } else {
            EXPECT_EQ(pixel(100, 60), violet) << c.what;
        }
        if (c.square.x >= 0) {
            // The vertex square is expected in plain black, not inverted like the edge.
            EXPECT_EQ(pixel(c.square.x, c.square.y), ui::rgb(0, 0, 0)) << c.what;
        }
        // Repaints the image over the band, so that each case starts from a clean surface.
        view->paint();
    }
    view->tools = {};
}

TEST_F(View, page_setup_starts_from_zero_margins_and_keeps_the_choice) {
    show(make_image(10, 10, "Pressure"));
    // Non-zero margins on purpose: the dialog must still open with zeros, and the fields left
    // alone come back as 0, not as 6 and 7.
    page_margins() = {5, 6, 7, 8};
    // The steps are queued before the command because the dialog is opened and closed inside it.
    script->dialog("Page Setup")
        .then([](ui::window& w) {
            auto& d = static_cast<ui::dialog&>(w);
            for (int id : {ui::page_setup_dialog::id_left, ui::page_setup_dialog::id_top,
                           ui::page_setup_dialog::id_right, ui::page_setup_dialog::id_bottom})
                EXPECT_EQ(d.get_item_text(id), "0");
        })
        .set(ui::page_setup_dialog::id_left, "1000")
        .set(ui::page_setup_dialog::id_bottom, "500")
        .ok();
    command(ui::ID_FILE_PAGE_SETUP);
    EXPECT_EQ(page_margins(), (ui::rect{1000, 0, 0, 500}));
}

// 100 x 100 in 414 x 414: a 400 x 400 destination from (7, 7), 4 window pixels a pixel.
struct Zoom : view_fixture {
    // Drawing comes last: it brings the geometry in line with the image and the window size, and
    // the tests' mouse points rely on it.
    Zoom() {
        show(make_image(100, 100, "Pressure"));
        size_view(414, 414);
        draw();
    }
    // Puts the view into a known state between cases. EndTool(true) leaves tool_none whatever ran
    // before, and the drawing afterwards makes the geometry match the new zoom rectangle.
    void restart(const ui::rect& zoom, const ui::rect& previous) {
        doc->zoom_rect = zoom;
        doc->prev_zoom_rect = previous;
        view->EndTool(true);
        draw();
    }
};

TEST_F(Zoom, commands_drags_and_boxes_change_the_zoom_rectangle) {
    ASSERT_EQ(view->geometry.destination, (ui::rect{7, 7, 407, 407}));
    const ui::rect whole{0, 0, 100, 100};
    struct zoom_case {
        const char* what;
        ui::rect zoom, previous;
        std::function<void()> act;
        ui::rect zoom_after, previous_after;
    };
    // Two rectangles unlike each other and the whole image, so a result shows which one was moved
    // where. Zoom Out saves the current zoom as the previous one and p is lost; Previous swaps the
    // two, so using it twice changes nothing.
    const ui::rect z{10, 10, 60, 60}, p{20, 20, 30, 30};
    const zoom_case cases[] = {
        {"Zoom Out", z, p, [&] { command(pictra::ID_ZOOM_OUT); }, whole, z},
        {"Zoom Out, Previous: the last zoom", z, p,
         [&] {
             command(pictra::ID_ZOOM_OUT);
             command(pictra::ID_ZOOM_PREVIOUS);
         },
         z, whole},
        {"Previous twice: the start", z, p,
         [&] {
             command(pictra::ID_ZOOM_PREVIOUS);
             command(pictra::ID_ZOOM_PREVIOUS);
         },
         z, p},
        {"Ctrl drag 100 down: in by 1.5",
         whole,
         whole,
         [&] {
             // Zooming by 1.5 about the centre 50 shows 100 / 1.5 = 66.7 pixels, 16.67 to 83.33,
             // cut to 16 and 83. The opposite drag shows 150 pixels, from -25 to 125. The previous
             // zoom is not touched.
             drag({207, 107}, {207, 207}, ui::MK_CONTROL);
         },
         {16, 16, 83, 83},
         whole},
        {"Ctrl drag 100 up: out by 1.5",
         whole,
         whole,
         [&] {
             drag({207, 207}, {207, 107}, ui::MK_CONTROL);
         },
         {-25, -25, 125, 125},
         whole},
        {"Ctrl drag of 10 does nothing", z, p,
         [&] {
             // Only the vertical way counts: 93 pixels to the right are ignored, and 10 up is not
             // enough to act.
             drag({207, 207}, {300, 197}, ui::MK_CONTROL);
         },
         z, p},
        // Columns 60..70 and rows 30..40 become the zoom rectangle, centred.
        {"Zoom In box",
         whole,
         p,
         [&] {
             command(pictra::ID_ZOOM_IN);
             // Window y runs down and image rows run up. Columns are (247 - 7) / 4 = 60 to (287 -
             // 7) / 4 = 70; rows are (407 - 287) / 4 = 30 to (407 - 247) / 4 = 40.
             drag({247, 247}, {287, 287});
         },
         {60, 30, 70, 40},
         whole},
        // 3 x 2 window pixels zoom by 400 / 10 about the box's centre (73.5, 26).
        {"Zoom In box under 10 x 10",
         whole,
         p,
         [&] {
             command(pictra::ID_ZOOM_IN);
             drag({300, 300}, {303, 302});
         },
         {72, 25, 74, 27},
         whole},
        {"the box's end is held in the destination",
         whole,
         p,
         [&] {
             command(pictra::ID_ZOOM_IN);
             // x = 600 is held at the destination's right edge, which leaves a box about 24
             // columns wide but only 11 rows high. The longer side sets the zoom, so the result is
             // 24 x 24 around the box's middle row.
             drag({309, 287}, {600, 331});
         },
         {75, 12, 99, 36},
         whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart(c.zoom, c.previous);
        c.act();
        EXPECT_EQ(doc->zoom_rect, c.zoom_after);
        EXPECT_EQ(doc->prev_zoom_rect, c.previous_after);
        EXPECT_EQ(view->tools.state, tool_none);
    }

    // After the box, the box's centre lies in the middle of the layout.
    restart(whole, whole);
    command(pictra::ID_ZOOM_IN);
    drag({247, 247}, {287, 287});
    // The geometry still describes the old zoom until the view is drawn again.
    draw();
    EXPECT_EQ(view->geometry.pixel_of({207, 207}), (ui::point{65, 35}));
}

TEST_F(Zoom, repeated_ctrl_drags_upwards_stop_once_the_image_is_small) {
    int changes = 0;
    for (int i = 0; i < 40; ++i) {
        // Read anew in each round, since every accepted drag makes the destination smaller.
        const ui::rect d = view->geometry.destination;
        const ui::rect before = doc->zoom_rect;
        // From the destination's bottom row 11 pixels up: out by more than 1.5.
        drag({(d.left + d.right) / 2, d.bottom - 1}, {(d.left + d.right) / 2, d.bottom - 12},
             ui::MK_CONTROL);
        // Brings the geometry up to date, so that the next round starts from the shrunken
        // destination.
        draw();
        // A drag that changes nothing was refused. The loop's limit of 40 only keeps a missing
        // refusal from running for ever.
        if (doc->zoom_rect == before)
            break;
        ++changes;
    }
    EXPECT_GT(changes, 2);
    // Fewer than 40 changes means that the loop ended by a refusal and not by its limit.
    EXPECT_LT(changes, 40);
    const ui::rect d = view->geometry.destination;
    // The last accepted zoom still leaves at least 10 window pixels in height, and one more step
    // out would have been too small.
    EXPECT_GE(d.height(), 10);
    EXPECT_LT(d.height(), 40);
}

TEST_F(Zoom, a_shift_drag_pans_when_longer_than_10_pixels) {
    const ui::rect whole{0, 0, 100, 100};
    struct pan_case {
        ui::point to; // from (207, 207)
        ui::rect zoom;
    };
    // The offset is the drag divided by 4: 11 to the right gives -2.75 and 97.25, cut to -2 and
    // 97. Going up lowers the rows, because image rows run upwards. {217, 217} is 14 pixels away
    // along the diagonal but only 10 on each axis, so the axes are tested separately.
    const pan_case cases[] = {
        {{217, 207}, whole},
        {{207, 197}, whole},
        {{217, 217}, whole},
        {{197, 197}, whole},
        {{218, 207}, {-2, 0, 97, 100}},
        {{207, 196}, {0, -2, 100, 97}},
        {{247, 187}, {-10, -5, 90, 95}},
    };
    for (const auto& c : cases) {
        restart(whole, whole);
        drag({207, 207}, c.to, ui::MK_SHIFT);
        EXPECT_EQ(doc->zoom_rect, c.zoom) << c.to.x << "," << c.to.y;
        EXPECT_EQ(view->tools.state, tool_none);
    }
}

TEST_F(Zoom, tool_state_transitions) {
    counting_chart chart;
    // The view holds only a pointer to this local chart, so no_chart() is put back at the end of
    // the test.
    view->chart = &chart;
    // The button went down at `from` in the case's state.
    auto up_from = [&](ui::point from, ui::point to) {
        view->tools.button_down = true;
        view->tools.down = from;
        mouse(mouse_kind::left_up, to);
    };
    // state is the tool at work and previous the one it interrupted. Shift or Ctrl pressed on the
    // image stores the running tool in previous; ending the drag, even one of 5 pixels that moves
    // nothing, copies previous back into state and leaves previous as it was.
    struct transition {
        const char* what;
        int state, previous;
        std::function<void()> event;
        int state_after, previous_after;
    };
    const ui::point in{207, 207};
    const transition cases[] = {
        {"Zoom In from any", tool_roi_box, tool_zoom, [&] { command(pictra::ID_ZOOM_IN); },
         tool_zoom_box, tool_none},
        {"Shift down", tool_zoom_box, tool_none,
         [&] { mouse(mouse_kind::left_down, in, ui::MK_LBUTTON | ui::MK_SHIFT); }, tool_pan,
         tool_zoom_box},
        {"Ctrl down", tool_chart, tool_none,
         [&] { mouse(mouse_kind::left_down, in, ui::MK_LBUTTON | ui::MK_CONTROL); }, tool_zoom,
         tool_chart},
        {"Shift with another button is no pan", tool_none, tool_none,
         [&] { mouse(mouse_kind::left_down, in, ui::MK_LBUTTON | ui::MK_SHIFT | ui::MK_RBUTTON); },
         tool_none, tool_none},
        {"up in 1", tool_pan, tool_mark,
         [&] {
             up_from(in, {in.x + 5, in.y});
         },
         tool_mark, tool_mark},
        {"up in 2", tool_zoom, tool_chart,
         [&] {
             up_from(in, {in.x, in.y + 5});
         },
         tool_chart, tool_chart},
        {"up in 3, zooming", tool_zoom_box, tool_roi_box,
         [&] {
             up_from(in, {in.x + 40, in.y + 40});
         },
         tool_roi_box, tool_roi_box},
        {"Previous", tool_chart, tool_zoom, [&] { command(pictra::ID_ZOOM_PREVIOUS); }, tool_none,
         tool_zoom},
        {"Zoom Out", tool_roi_polygon, tool_zoom, [&] { command(pictra::ID_ZOOM_OUT); }, tool_none,
         tool_zoom},
        {"EndTool with reset", tool_mark, tool_zoom, [&] { view->EndTool(true); }, tool_none,
         tool_zoom},
        {"EndTool without reset", tool_mark, tool_chart, [&] { view->EndTool(false); }, tool_chart,
         tool_chart},
        {"an acting ZoomBy", tool_zoom_box, tool_roi_box, [&] { view->ZoomBy(2, 0, 0); },
         tool_roi_box, tool_roi_box},
        {"a refused ZoomBy", tool_zoom_box, tool_roi_box, [&] { view->ZoomBy(0.01, 0, 0); },
         tool_zoom_box, tool_roi_box},
        {"a click outside the destination", tool_zoom_box, tool_none,
         [&] {
             mouse(mouse_kind::left_down, {2, 2}, ui::MK_LBUTTON);
             mouse(mouse_kind::left_up, {2, 2});
         },
         tool_zoom_box, tool_none},
    };
    const ui::rect whole{0, 0, 100, 100};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart(whole, whole);
        // Set after restart, whose EndTool(true) would otherwise wipe the state of the case.
        view->tools.state = c.state;
        view->tools.previous = c.previous;
        c.event();
        EXPECT_EQ(view->tools.state, c.state_after);
        EXPECT_EQ(view->tools.previous, c.previous_after);
        // Made a std::string so that the texts are compared and not their addresses.
        if (c.what == std::string("a click outside the destination")) {
            // A press outside the destination is ignored altogether, so the release that follows
            // has no box to act on.
            EXPECT_FALSE(view->tools.button_down);
            EXPECT_EQ(doc->zoom_rect, whole);
        }
        mouse(mouse_kind::left_up, in); // a button left down by the case
    }

    // Ending a tool closes an open chart.
    view->tools.state = tool_chart;
    view->tools.chart_open = true;
    view->tools.menu_index = 1;
    // Without the reset the state comes from tools.previous, which is still tool_none from the
    // last case.
    view->EndTool(false);
    EXPECT_FALSE(view->tools.chart_open);
    EXPECT_EQ(view->tools.menu_index, 0);
    EXPECT_EQ(chart.hidden, 1);
    EXPECT_EQ(view->tools.state, tool_none);
    // The local chart is about to go out of scope, so the view must stop pointing at it.
    view->chart = &no_chart();
}

TEST_F(Zoom, the_zoom_box_confines_hides_and_gives_back_the_cursor) {
    command(pictra::ID_ZOOM_IN);
    EXPECT_EQ(ui::get_cursor(), view->box_cursor);
    EXPECT_TRUE(view->box_cursor.valid());
    ui::rect clip;
    ASSERT_TRUE(ui::get_clip_cursor(clip));
    EXPECT_EQ(clip, view->geometry.destination); // the view sits at the screen's origin
    ui::set_cursor_pos({500, 2});
    // The position is held inside the half-open clip rectangle {7, 7, 407, 407}: x = 500 becomes
    // 406, the last column, and y = 2 becomes 7.
    EXPECT_EQ(ui::get_cursor_pos(), (ui::point{406, 7}));

    // The cursor is the view's once the mouse was seen inside.
    mouse(mouse_kind::move, {2, 2});
    mouse(mouse_kind::move, {2, 2});
    EXPECT_EQ(ui::get_cursor(), view->arrow_cursor);
    mouse(mouse_kind::move, {247, 247});
    mouse(mouse_kind::move, {247, 247});
    EXPECT_EQ(ui::get_cursor(), view->box_cursor);
    mouse(mouse_kind::left_down, {247, 247}, ui::MK_LBUTTON);
    // The count drops by one while the box is dragged, which hides the cursor, and must return to
    // 0 on release, or the cursor would stay hidden.
    EXPECT_EQ(view->cursor_count, -1);
    mouse(mouse_kind::move, {287, 287}, ui::MK_LBUTTON);
    mouse(mouse_kind::left_up, {287, 287});
    EXPECT_EQ(view->cursor_count, 0);
    // False means that no clipping is in force any more, so the mouse can leave the image again.
    EXPECT_FALSE(ui::get_clip_cursor(clip));
    EXPECT_EQ(view->current_cursor, view->arrow_cursor);
    EXPECT_EQ(ui::get_cursor(), view->arrow_cursor);

    // A Shift drag swaps the pan cursor in and out.
    mouse(mouse_kind::left_down, {207, 207}, ui::MK_LBUTTON | ui::MK_SHIFT);
    // A press without any movement already changes the cursor, and the release restores the one
    // that was there.
    EXPECT_EQ(ui::get_cursor(), view->pan_cursor);
    mouse(mouse_kind::left_up, {207, 207});
    EXPECT_EQ(ui::get_cursor(), view->arrow_cursor);
}

TEST_F(View, tab_and_space_switch_images_and_show_the_new_one) {
    // Each image gets its own name and file name, because the title checked below is built from
    // both.
    for (const char* name : {"A", "B", "C"})
        show(make_image(4, 4, name))->info.name = std::string(name) + ".imp";
    struct key_case {
        int from, key;
        unsigned modifiers;
        int to;
    };
    // Space moves like Tab, and Shift reverses both. Stepping wraps at either end, 2 to 0 and 0 to
    // 2; other keys leave the selection alone.
    const key_case cases[] = {
        {2, ui::VK_TAB, 0, 0},
        {0, ui::VK_TAB, 0, 1},
        {0, ui::VK_TAB, ui::FSHIFT, 2},
        {1, ui::VK_SPACE, ui::FSHIFT, 0},
        {1, ui::VK_SPACE, 0, 2},
        {1, 'A', 0, 1},
        {1, ui::VK_RETURN, ui::FSHIFT, 1},
    };
    const char* titles[] = {"A (A.imp)", "B (B.imp)", "C (C.imp)"};
    for (const auto& c : cases) {
        list.select(c.from);
        // Selecting changes only the list, so the document is brought to the same image before the
        // key is tried. The title check then shows that the key moved both.
        doc->activate_image();
        ui::msg m;
        m.key = c.key;
        m.modifiers = c.modifiers;
        view->user_key(m);
        EXPECT_EQ(list.current_index(), c.to) << c.key << " from " << c.from;
        EXPECT_EQ(doc->get_title(), titles[c.to]);
    }
}

TEST_F(View, the_context_menu_offers_popup_0_and_runs_the_choice) {
    const auto menu = pictra::load_view_menu();
    // Submenu 0 is the popup of the image and submenu 1 that of an open chart; tools.menu_index
    // picks between them.
    EXPECT_EQ(varnok_test::lines_of(menu->get_sub_menu(0)),
              (strings{"32001 Zoom &In", "32002 &Previous", "32003 Zoom &Out", "-",
                       "32013 ROI by Boxes", "32014 ROI by Polygon", "-", "32031 &Chart"}));
    EXPECT_EQ(varnok_test::lines_of(menu->get_sub_menu(1)),
              (strings{"32051 &Save Chart As...", "32052 E&xit Chart"}));

    show(make_image(100, 100, "Pressure"));
    size_view(414, 414);
    draw();
    // Counts the popups since the start of the test, so each check below compares with the running
    // total.
    auto popups = [&] {
        int n = 0;
        for (const auto& r : script.shown())
            n += r.kind == ui::shown_kind::popup;
        return n;
    };
    auto right_click = [&](ui::point pt) {
        mouse(mouse_kind::right_down, pt, ui::MK_RBUTTON);
        mouse(mouse_kind::right_up, pt);
    };

    // The choice is queued before the click, as the popup is shown and answered while the click is
    // handled.
    script->popup(pictra::ID_ZOOM_IN);
    right_click({100, 100});
    // The chosen command is looked for only after the waiting events have run.
    ui::do_events();
    EXPECT_EQ(popups(), 1);
    EXPECT_EQ(view->tools.state, tool_zoom_box);
    view->EndTool(true);

    // With the left button down nothing shows.
    mouse(mouse_kind::left_down, {100, 100}, ui::MK_LBUTTON);
    right_click({100, 100});
    EXPECT_EQ(popups(), 1);
    mouse(mouse_kind::left_up, {100, 100});

    // Marking: the Mark command runs instead.
    int marks = 0;
    // A counting handler stands in for the Mark command, so no marker is added to the image.
    view->on_command(pictra::ID_MARK, [&] { ++marks; });
    view->tools.state = tool_mark;
    right_click({100, 100});
    // Checked with no do_events() in between: while marking, the command runs within the click
    // itself.
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(popups(), 1);

    // The chart's popup shows the arrow and gives the tool's cursor back.
    view->tools.state = tool_chart;
    view->tools.menu_index = 1;
    view->current_cursor = view->line_cursor;
    // set_cursor returns the cursor it replaces, which is kept as the one to give back when the
    // tool ends.
    view->saved_cursor = ui::set_cursor(view->line_cursor);
    // 0 stands for closing the popup without a choice, so no command can change the cursor or the
    // tool.
    script->popup(0);
    right_click({100, 100});
    EXPECT_EQ(popups(), 2);
    EXPECT_EQ(view->current_cursor, view->line_cursor);
    EXPECT_EQ(ui::get_cursor(), view->line_cursor);
    // Showing the arrow for the popup must be balanced afterwards, so the count is back at 0.
    EXPECT_EQ(view->cursor_count, 0);
    view->tools.menu_index = 0;
    view->EndTool(true);
}

} // namespace
