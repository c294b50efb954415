// Runs under Xvfb: the image view in the program's real window, a mouse move
// synthesised on the X server, and a zoom box.
#include "display_fixture.h"

#include "pictra/image_app.h"
#include "pictra/image_view.h"
#include "pictra/resources.h"

#include "api/image.h"
#include "daxo/image_io.h"
#include "daxo/images.h"
#include "daxo/plugins.h"
#include "ui/cursor.h"
#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/types.h"
#include "varnok_test/app_run.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using pictra_test::line_of;
using pictra_test::picture;
using pictra_test::shots;

const ui::colorref white = ui::rgb(255, 255, 255), red = ui::rgb(255, 31, 31),
                   green = ui::rgb(31, 255, 31), violet = ui::rgb(254, 31, 255);

// 100 x 50 "Pressure": left half 0, right half 100, row 0 50, pixel (12, 34) 0.5.
void write_fixture(const std::string& path) {
    qor::image im;
    im.recreate(100, 50);
    im.data().name = "Pressure";
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            im.data()(x, y) = y == 0 ? 50.0f : x < 50 ? 0.0f : 100.0f;
    im.data()(12, 34) = 0.5f;
    write_image(im, path, "", true);
}

// The part of the view that is not white (the view's background).
ui::rect drawn_part(const picture& p, const ui::rect& view) {
    ui::rect r{view.right, view.bottom, view.left, view.top};
    for (int y = view.top; y < view.bottom; ++y)
        for (int x = view.left; x < view.right; ++x)
            if (p.at(x, y) != white) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

// Turns of the event loop until the status bar's first pane shows the text.
bool status_shows(ui::frame_window& frame, const std::string& text) {
    const std::string pane = " 0 '" + text + "'";
    for (int i = 0; i < 100; ++i) {
        if (line_of(ui::fltk::describe(frame), "status:").find(pane) != std::string::npos)
            return true;
        Fl::wait(0.05);
    }
    return false;
}

TEST(Pictra_ViewDisplay, an_image_is_shown_with_square_pixels_its_status_and_a_zoom_box) {
    const varnok_test::current_folder_guard back; // opening enters the image's folder
    varnok_test::temp_folder files;
    qor::register_plugins("*.2dio", nullptr);
    write_fixture(files / "p.imp");

    ui::start(ui::backend_kind::fltk);
    {
        ImageApp app;
        app.services.register_plugins = [](const char*, const char*) {};
        app.services.set_interactive = [](bool) {};
        app.services.program_folder = files.path() + "/";
        ASSERT_TRUE(app.init_instance());
        auto* frame = dynamic_cast<ui::frame_window*>(ui::main_window());
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(app.open_document_file(files / "p.imp"), nullptr);
        auto* view = dynamic_cast<ImageView*>(frame->get_active_view());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(ui::fltk::wait_shown(*frame));
        // A square view: 400 x 400 pixels inside the margins, as the layout table has it.
        pictra_test::size_view(*frame, *view, 414, 414);
        ui::fltk::wait_shown(*frame);
        ASSERT_EQ(view->client_size(), (ui::size{414, 414}));

        const ui::rect in_png = pictra_test::view_place(*frame);
        const int vx = in_png.left, vy = in_png.top;
        ASSERT_GT(in_png.width(), 100);
        ASSERT_GT(in_png.height(), 100);

        const std::string first = shots + "/pictra_view.png";
        ASSERT_TRUE(ui::fltk::save_png(*frame, first));
        {
            picture p(first);
            ASSERT_TRUE(p.ok());
            const ui::rect image = drawn_part(p, in_png);
            ASSERT_FALSE(image.empty());
            EXPECT_NEAR(image.width(), 2 * image.height(), 1);
            // Centred vertically in the layout, which leaves m on both sides.
            EXPECT_NEAR(image.top - in_png.top, in_png.bottom - image.bottom, 1);
            for (int x : {image.left, image.left + image.width() / 2, image.right - 1})
                EXPECT_EQ(p.at(x, image.bottom - 1), green) << "row 0 at x " << x;
            const int above_row_0 = image.bottom - 1 - image.height() / 25;
            EXPECT_EQ(p.at(image.left + 1, above_row_0), violet);
            EXPECT_EQ(p.at(image.right - 2, above_row_0), red);
        }

        // A pointer move on the X server over pixel (12, 34).
        Fl_Window* win = ui::fltk::native_window(*frame);
        ASSERT_NE(win, nullptr);
        // The view's screen place is the widget's: the cursor clamps rely on it.
        EXPECT_EQ(view->client_to_screen({0, 0}), (ui::point{win->x() + vx, win->y() + vy}));
        const ui::point at = view->geometry.window_point(12, 34);
        ui::set_cursor_pos({win->x() + vx + at.x, win->y() + vy + at.y});
        EXPECT_TRUE(
            status_shows(*frame, "Field Pressure;  M=0,Alpha=0,Beta=0;    X=12,Y=34,Pressure=0.5"))
            << line_of(ui::fltk::describe(*frame), "status:");

        // "Zoom &In" and a box from pixel (70, 20) to (90, 30).
        frame->user_command(pictra::ID_ZOOM_IN);
        const ui::point from = view->geometry.window_point(70, 20),
                        to = view->geometry.window_point(90, 30);
        view->user_mouse({ui::mouse_kind::left_down, ui::MK_LBUTTON, from, 0});
        view->user_mouse({ui::mouse_kind::move, ui::MK_LBUTTON, to, 0});
        view->user_mouse({ui::mouse_kind::left_up, 0, to, 0});
        frame->repaint_now();
        ui::fltk::wait_shown(*frame);
        const std::string second = shots + "/pictra_view_zoomed.png";
        ASSERT_TRUE(ui::fltk::save_png(*frame, second));
        {
            picture p(second);
            ASSERT_TRUE(p.ok());
            const ui::rect image = drawn_part(p, in_png);
            ASSERT_FALSE(image.empty());
            const ui::point probes[] = {
                {(image.left + image.right) / 2, (image.top + image.bottom) / 2},
                {image.left, image.top},
                {image.right - 1, image.top},
                {image.left, image.bottom - 1},
                {image.right - 1, image.bottom - 1}};
            for (const auto& q : probes)
                EXPECT_EQ(p.at(q.x, q.y), red) << q.x << "," << q.y;
        }

        // Tab reaches the view from the window's keyboard focus, not the focus
        // navigation: with a second image it becomes current.
        qor::imagesList& list = qor::get_images();
        list.add(new qor::image(*list.current()), false);
        ASSERT_EQ(list.current_index(), 0);
        Fl::focus(win);
        Fl::e_keysym = FL_Tab;
        Fl::e_state = 0;
        Fl::e_text = const_cast<char*>("\t");
        Fl::e_length = 1;
        EXPECT_TRUE(Fl::handle(FL_KEYBOARD, win));
        EXPECT_EQ(list.current_index(), 1);
        EXPECT_EQ(Fl::focus(), win);
        frame->destroy_window();
    }
    qor::get_images().clear();
    ui::stop();
}

// What the user meets when the file named on the command line cannot be
// opened: the message naming it, then the program open with no image.
struct missing_file_run {
    std::string message;
    std::string title;
    int turns = 0;
};

void watch_missing_file_run(void* data) {
    auto* r = static_cast<missing_file_run*>(data);
    if (++r->turns > 400) { // 8 seconds: give up, end the program
        if (ui::window* main = ui::main_window())
            main->destroy_window();
        return;
    }
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->modal() && w->shown()) {
            for (int i = 0; i < w->children(); ++i) {
                const char* label = w->child(i)->label();
                if (label && std::string(label).find("Cannot open") != std::string::npos)
                    r->message = label;
                if (label && std::string(label) == "OK")
                    w->child(i)->do_callback();
            }
            Fl::repeat_timeout(0.02, watch_missing_file_run, data);
            return;
        }
    ui::window* main = ui::main_window();
    if (!r->message.empty() && main && main->visible()) {
        r->title = main->window_text();
        main->destroy_window();
        return;
    }
    Fl::repeat_timeout(0.02, watch_missing_file_run, data);
}

TEST(Pictra_ViewDisplay, a_file_that_cannot_be_opened_is_named_and_the_program_stays_open) {
    varnok_test::temp_folder files;
    const varnok_test::current_folder_guard back;
    std::filesystem::current_path(files.path()); // the folder the user starts in
    int status = -1;
    missing_file_run r;
    {
        ImageApp app;
        app.services.register_plugins = [](const char*, const char*) {};
        app.services.set_interactive = [](bool) {};
        app.services.program_folder = files.path() + "/";
        Fl::add_timeout(0.02, watch_missing_file_run, &r);
        status = varnok_test::run_app(app, "Pictra", {"absent/run7.spe"});
        Fl::remove_timeout(watch_missing_file_run, &r);
    }
    EXPECT_EQ(r.message,
              "Cannot open " + files.path() + "/absent/run7.spe\nThe file does not exist.");
    EXPECT_EQ(r.title, "Untitled - Pictra");
    EXPECT_EQ(status, 0);
    qor::get_images().clear();
    ui::stop();
}

} // namespace
