// Runs under Xvfb: the program's real window with markers read from a file, the
// axes, colour bar and title, a chart line dragged over the image and the log
// window; the three windows are saved as pictures and checked.
#include "display_fixture.h"

#include "pictra/dlg_chart.h"
#include "pictra/image_app.h"
#include "pictra/image_view.h"
#include "pictra/log_window.h"
#include "pictra/resources.h"
#include "pictra/view_settings.h"

#include "api/image.h"
#include "api/log.h"
#include "api/marker_files.h"
#include "daxo/image_io.h"
#include "daxo/images.h"
#include "daxo/plugins.h"
#include "ui/control.h"
#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <string>

namespace {

using pictra_test::picture;
using pictra_test::shots;

const ui::colorref black = 0, white = ui::rgb(255, 255, 255), red = ui::rgb(255, 31, 31),
                   violet = ui::rgb(254, 31, 255);

// The width of the black outline around (x, y) on its row: from the first black
// pixel left of it to the first right of it.
int square_width(const picture &p, int x, int y) {
    // Both black pixels are counted. The search stops 20 pixels away on either side, so a row
    // without black there gives 41, which no expected width can match.
    int left = x, right = x;
    while (left > x - 20 && p.at(left, y) != black)
        --left;
    while (right < x + 20 && p.at(right, y) != black)
        ++right;
    return right - left + 1;
}

// Prepares the files first, then runs the program on them. The windows are checked in turn: the
// decorated view, the chart, the log.
TEST(Pictra_DecorDisplay, markers_decorations_chart_and_log_in_the_real_windows) {
    varnok_test::temp_folder files;
    // Needed before write_image, which saves the test image through a registered format.
    qor::register_plugins("*.2dio", nullptr);
    {
        qor::image im;
        im.recreate(128, 128);
        im.data().name = "Pressure";
        // A ramp from left to right, equal in all rows, gives the horizontal chart line a steady
        // rise.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                im.data()(x, y) = float(x);
        write_image(im, files / "m.imp", "", true);
        qor::markersArray markers;
        markers.add_xy(30, 40, true, 1);
        // Two markers share the point (90, 80), so that their outline can be compared with that of
        // the lone one.
        markers.add_xy(90, 80, true, 2);
        markers.add_xy(90, 80, true, 3);
        write_markers_file(files / "m.mrk", markers);
    }

    ui::start(ui::backend_kind::fltk);
    {
        // The inner block destroys the application before ui::stop ends the backend it works with.
        ImageApp app;
        // The formats are registered above already, so the application's own registration is
        // replaced by one that does nothing.
        app.services.register_plugins = [](const char *, const char *) {};
        app.services.set_interactive = [](bool) {};
        app.services.program_folder = files.path() + "/";
        ASSERT_TRUE(app.init_instance());
        auto *frame = dynamic_cast<ui::frame_window *>(ui::main_window());
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(app.open_document_file(files / "m.imp"), nullptr);
        auto *view = dynamic_cast<ImageView *>(frame->get_active_view());
        ASSERT_NE(view, nullptr);
        qor::image *im = qor::get_images().current();
        ASSERT_NE(im, nullptr);
        // The markers are read into the open image, and the view is drawn with them when it is
        // resized below.
        read_markers_file(files / "m.mrk", im->markers, im->ny);
        ASSERT_EQ(im->markers.size(), 3);
        view_decorations() = {1, 1, 0, 1, 1};
        ASSERT_TRUE(ui::fltk::wait_shown(*frame));
        pictra_test::size_view(*frame, *view, 500, 460);
        ASSERT_TRUE(ui::fltk::wait_shown(*frame));

        // The picture covers the frame, while the geometry counts from the view's corner; vx and
        // vy turn one into the other.
        const ui::rect place = pictra_test::view_place(*frame);
        const int vx = place.left, vy = place.top;
        ASSERT_GT(place.width(), 100);
        const std::string main_png = shots + "/pictra_decorations.png";
        ASSERT_TRUE(ui::fltk::save_png(*frame, main_png));
        {
            picture p(main_png);
            ASSERT_TRUE(p.ok());
            const view_geometry &g = view->geometry;
            const ui::point lone = g.window_point(30, 40), pair = g.window_point(90, 80);
            const int lone_width = square_width(p, vx + lone.x, vy + lone.y);
            EXPECT_EQ(lone_width, 4);
            // The shared point has an outline twice as wide, 8 pixels against 4.
            EXPECT_EQ(square_width(p, vx + pair.x, vy + pair.y), 2 * lone_width);
            // The bar: the palette's highest paint colour on top, its lowest below.
            const ui::rect &l = g.layout;
            const int bar_x = vx + l.right + g.margin + g.bar_width / 2;
            // The checked bottom is that of a bar whose height is a multiple of 4: a layout 403
            // high gives 400.
            const int top = vy + l.top, bottom = top + l.height() - l.height() % 4;
            for (int y : {top, top + 1})
                EXPECT_EQ(p.at(bar_x, y), red) << y;
            for (int y : {bottom - 2, bottom - 1})
                EXPECT_EQ(p.at(bar_x, y), violet) << y;
        }

        // The chart tool and a line dragged over row 64.
        frame->user_command(pictra::ID_CHART);
        ASSERT_TRUE(view->chart_dialog->created());
        const ui::point from = view->geometry.window_point(10, 64),
                        to = view->geometry.window_point(120, 64);
        // Press, move and release go straight to the view; the release carries no button flag
        // because the button is up by then.
        view->user_mouse({ui::mouse_kind::left_down, ui::MK_LBUTTON, from, 0});
        view->user_mouse({ui::mouse_kind::move, ui::MK_LBUTTON, to, 0});
        view->user_mouse({ui::mouse_kind::left_up, 0, to, 0});
        // Columns 10 to 120 with both ends included are 111 samples.
        ASSERT_EQ(view->chart_dialog->point_count, 111);
        view->chart_dialog->invalidate(false);
        ASSERT_TRUE(ui::fltk::wait_shown(*view->chart_dialog));
        const std::string chart_png = shots + "/pictra_chart.png";
        ASSERT_TRUE(ui::fltk::save_png(*view->chart_dialog, chart_png));
        {
            picture p(chart_png);
            ASSERT_TRUE(p.ok());
            // Row 230 is the bottom edge of the chart's plot, where the x axis is drawn.
            for (int x : {60, 100, 200, 270})
                EXPECT_EQ(p.at(x, 230), black) << x;
            // These points lie inside the plot near three corners that the rising line does not
            // touch.
            for (ui::point q : {ui::point{52, 22}, ui::point{270, 22}, ui::point{52, 225}})
                EXPECT_EQ(p.at(q.x, q.y), white) << q.x << "," << q.y;
        }

        // The log window with the test's entries.
        for (int i = 0; i < 3; ++i)
            get_log().set_level(1).write("display entry ").write(std::to_string(i).c_str());
        frame->user_command(pictra::ID_LOG);
        log_window &log = *view->log_collector;
        ASSERT_TRUE(log.window);
        ASSERT_TRUE(ui::fltk::wait_shown(*log.window));
        const ui::control *list = log.window->item(qor::dlgLogView::IDC_LIST);
        ASSERT_NE(list, nullptr);
        // The log may already hold entries from the start of the program, so the comparison counts
        // back from the end of the list.
        ASSERT_GE(list->count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->item_text(list->count() - 3 + i), "display entry " + std::to_string(i));
        EXPECT_TRUE(ui::fltk::save_png(*log.window, shots + "/pictra_log.png"));

        frame->user_command(pictra::ID_CHART_EXIT);
        EXPECT_FALSE(view->chart_dialog->created());
        // The frame goes while the application still exists; the frame and view pointers must not
        // be used after this.
        frame->destroy_window();
    }
    // The decorations and the image list are shared by the whole process, so they are put back for
    // tests that run later.
    view_decorations() = {};
    qor::get_images().clear();
    ui::stop();
}

} // namespace
