// Runs under Xvfb: the program's real window with the image formats and the test
// operations of an assembled program folder. "ROI All" and a ROI box dragged
// with mouse events synthesised on the window, then operations chosen from the
// real menu bar: one that negates the ROI, one that throws.
#include "display_fixture.h"
#include "program_run.h"

#include "pictra/image_app.h"
#include "pictra/image_view.h"
#include "pictra/resources.h"

#include "api/image.h"
#include "daxo/image_io.h"
#include "daxo/images.h"
#include "daxo/plugins.h"
#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/types.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

using pictra_test::picture;
using pictra_test::shots;

// One test runs the whole program in a real window: it writes a small image file, opens it, drags
// a ROI box over it, picks two operations from the menu bar, and checks saved pictures of the
// window pixel by pixel. In these pictures violet stands for the value 0 and red for 100, and the
// pale shades mark pixels outside the ROI. Image pixels are converted into window points through
// the view's geometry plus the view's place in the window, and the same points serve for the mouse
// events and for reading the pictures. The error message blocks the program while it is open, so
// it is caught from a timeout started beforehand.
const ui::colorref violet = ui::rgb(254, 31, 255), red = ui::rgb(255, 31, 31),
                   pale_violet = ui::rgb(254, 179, 255), pale_red = ui::rgb(255, 179, 179);

// Looks only at the direct children of the window; a null window or one without a menu bar gives
// nullptr.
Fl_Menu_Bar* menu_bar_of(Fl_Window* w) {
    for (int i = 0; w && i < w->children(); ++i)
        if (auto* m = dynamic_cast<Fl_Menu_Bar*>(w->child(i)))
            return m;
    return nullptr;
}

// A left-button event at a window point of the FLTK window, as the server sends it.
void send(Fl_Window* win, int event, ui::point p, bool down) {
    // FLTK handlers read the event from these static fields and not from arguments, so they must
    // all be set before Fl::handle is called.
    Fl::e_x = p.x;
    Fl::e_y = p.y;
    Fl::e_x_root = win->x() + p.x;
    Fl::e_y_root = win->y() + p.y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    // The button counts as held during press and drag and as up on release, so callers pass down =
    // false only with FL_RELEASE.
    Fl::e_state = down ? FL_BUTTON1 : 0;
    Fl::e_clicks = 0;
    Fl::e_is_click = 0;
    Fl::handle(event, win);
}

// The message box that comes up while a menu item runs: saved, read, answered.
// Polled from a timeout of the box's own event loop; after about ten seconds
// without a box the top window is closed, so a missing box fails the test
// instead of hanging it.
struct message_catch {
    // Where the picture of the box goes; to be set before the timeout is started.
    std::string png;
    std::string text;
    bool saved = false;
    int tries = 0;

    // Walks through the open windows and returns the first that is both modal and shown, or
    // nullptr as long as there is none.
    static Fl_Window* modal_box() {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            if (w->modal() && w->shown())
                return w;
        return nullptr;
    }
    static void look(void* data) {
        auto* self = static_cast<message_catch*>(data);
        Fl_Window* box = modal_box();
        if (!box) {
            if (++self->tries < 100)
                Fl::repeat_timeout(0.1, look, data);
            else if (Fl_Window* top = Fl::first_window())
                top->hide();
            return;
        }
        // The picture is taken before the button is pressed, as the box is gone afterwards.
        self->saved = ui::fltk::save_png(*box, self->png);
        Fl_Button* ok = nullptr;
        for (int i = 0; i < box->children(); ++i) {
            Fl_Widget* w = box->child(i);
            // The first button found is the one pressed later. The text comes from a box whose
            // label is longer than one character, which passes over the single character drawn as
            // the icon.
            if (auto* b = dynamic_cast<Fl_Button*>(w); b && !ok)
                ok = b;
            else if (dynamic_cast<Fl_Box*>(w) && w->label() && std::string(w->label()).size() > 1)
                self->text = w->label();
        }
        // Closing the box ends its event loop, and only then does the menu command that opened it
        // return to the test.
        if (ok)
            ok->do_callback();
        else
            box->hide();
    }
};

TEST(Pictra_RoiDisplay, a_roi_box_and_operations_from_the_menu_show_in_the_window) {
    pictra_test::assembled_program program;
    const std::string image_file = program.cwd + "/half.imp";
    {
        // The formats are needed here already, before the program starts, because the test writes
        // the image file itself.
        qor::register_plugins("*.2dio", program.bin.c_str());
        qor::image im;
        im.recreate(128, 128);
        im.data().name = "Pressure";
        // The left half, columns 0 to 63, is 0 and the right half is 100, so a box from 32 to 95
        // holds both values.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                im.data()(x, y) = x < 64 ? 0.0f : 100.0f;
        write_image(im, image_file, "", true);
    }

    ui::start(ui::backend_kind::fltk);
    {
        ImageApp app;
        const std::string bin = program.bin;
        // The folder the program asks for is ignored and the assembled one used in its place,
        // since the running executable is the test and not the installed program.
        app.services.register_plugins = [bin](const char* pattern, const char*) {
            qor::register_plugins(pattern, bin.c_str());
        };
        app.services.set_interactive = [](bool) {};
        app.services.program_folder = program.bin + "/";
        ASSERT_TRUE(app.init_instance());
        auto* frame = dynamic_cast<ui::frame_window*>(ui::main_window());
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(app.open_document_file(image_file), nullptr);
        auto* view = dynamic_cast<ImageView*>(frame->get_active_view());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(ui::fltk::wait_shown(*frame));
        // The window is sized after it is shown, and the size is asserted below once the server
        // has answered, because the clicks and probes need a settled geometry.
        pictra_test::size_view(*frame, *view, 414, 414);
        ui::fltk::wait_shown(*frame);
        ASSERT_EQ(view->client_size(), (ui::size{414, 414}));
        const ui::rect place = pictra_test::view_place(*frame);
        const int vx = place.left, vy = place.top;
        Fl_Window* win = ui::fltk::native_window(*frame);
        ASSERT_NE(win, nullptr);
        // Where pixel (x, y) of the image lies in the window and its pictures.
        auto shown_at = [&](int x, int y) {
            // window_point counts from the view's corner; adding the view's place gives points of
            // the whole window, as events and saved pictures need them.
            const ui::point p = view->geometry.window_point(x, y);
            return ui::point{vx + p.x, vy + p.y};
        };

        frame->user_command(pictra::ID_ROI_ALL);
        frame->user_command(pictra::ID_ROI_BOXES);
        ASSERT_EQ(view->tools.state, tool_roi_box);
        // Press at (32, 32), two moves and the release at (96, 96). The box takes in pixels 32 to
        // 95: the probes expect (32, 32) inside and (96, 60) outside.
        send(win, FL_PUSH, shown_at(32, 32), true);
        send(win, FL_DRAG, shown_at(64, 64), true);
        send(win, FL_DRAG, shown_at(96, 96), true);
        send(win, FL_RELEASE, shown_at(96, 96), false);
        EXPECT_EQ(view->tools.state, tool_none);

        struct probe {
            const char* what;
            int x, y;
            ui::colorref before, negated;
        };
        // Negating swaps 0 and 100 inside the box, so violet and red change places there, while
        // the three probes outside keep their pale colours in both pictures.
        const probe probes[] = {
            {"inside the box, left", 40, 60, violet, red},
            {"inside the box, right", 90, 40, red, violet},
            {"inside the box, its first pixel", 32, 32, violet, red},
            {"left of the box", 20, 60, pale_violet, pale_violet},
            {"above the box, right", 100, 110, pale_red, pale_red},
            {"right of the box's far column", 96, 60, pale_red, pale_red},
        };
        // Repaints and waits before saving, so that the picture shows the present state. An
        // assertion that fails in here leaves only the lambda, and the test itself goes on.
        auto check = [&](const std::string& png, bool negated) {
            frame->repaint_now();
            ui::fltk::wait_shown(*frame);
            ASSERT_TRUE(ui::fltk::save_png(*frame, png));
            picture p(png);
            ASSERT_TRUE(p.ok());
            for (const auto& q : probes)
                EXPECT_EQ(p.at(shown_at(q.x, q.y)), negated ? q.negated : q.before) << q.what;
        };
        check(shots + "/pictra_roi_box.png", false);

        Fl_Menu_Bar* bar = menu_bar_of(win);
        ASSERT_NE(bar, nullptr);
        const Fl_Menu_Item* negate = bar->find_item("&Tools/# Negate ROI");
        ASSERT_NE(negate, nullptr);
        // Runs the item's callback as if the user had chosen it, and returns when the operation is
        // done.
        bar->picked(negate);
        check(shots + "/pictra_roi_negated.png", true);

        message_catch caught;
        caught.png = shots + "/pictra_plugin_error.png";
        // A picture left by an earlier run would otherwise pass the check that the file can be
        // read.
        std::remove(caught.png.c_str());
        const Fl_Menu_Item* thrower = bar->find_item("&Tools/# Throw Error");
        ASSERT_NE(thrower, nullptr);
        // Must be started before the item is picked: picked() does not return while the message
        // box is open, and the timeout fires inside the box's own loop.
        Fl::add_timeout(0.1, message_catch::look, &caught);
        bar->picked(thrower);
        // Takes away a timeout that may still be waiting, as it holds a pointer to the local
        // caught.
        Fl::remove_timeout(message_catch::look, &caught);
        EXPECT_TRUE(caught.saved);
        EXPECT_TRUE(std::regex_search(caught.text, std::regex(", line [0-9]+$"))) << caught.text;
        EXPECT_EQ(caught.text, "Wrong resect type in pictra_ops, line 41");
        picture error_box(caught.png);
        EXPECT_TRUE(error_box.ok());
        frame->destroy_window();
    }
    // The image list belongs to the process and not to the app, so it is emptied by hand once the
    // app is gone and before the user interface stops.
    qor::get_images().clear();
    ui::stop();
}

} // namespace
