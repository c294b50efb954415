// Runs under Xvfb: the two-image window shown by its operation over the shown
// main window, and left with the Enter key.
#include "fenwa/actions.h"

#include "fenwa_fixtures.h"

#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "varnok_test/png_picture.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::string shots = std::string(VARNOK_BUILD_DIR) + "/screenshots/";

struct shown_state {
    ui::frame_window *main = nullptr;
    Fl_Window *window = nullptr;
    bool modal = false;
    bool main_enabled = true;
    bool saved = false;
    int tries = 0;
};

Fl_Window *shown_fenwa_window() {
    for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->label() && std::string(w->label()) == "Fenwa" && w->shown())
            return w;
    return nullptr;
}

// Enter did not press "Ok": the window is closed, and the test fails.
void give_up(void *data) {
    if (auto *w = static_cast<shown_state *>(data)->window; w && w->shown())
        w->hide();
}

// The user, once the window is up: looks, takes pictures, presses Enter.
void user(void *data) {
    auto *s = static_cast<shown_state *>(data);
    Fl_Window *w = shown_fenwa_window();
    if (!w && ++s->tries < 100) {
        Fl::repeat_timeout(0.05, user, data);
        return;
    }
    if (!w)
        return; // the test fails on what it saw; the loop ends on its own never
    for (int i = 0; i < 10; ++i)
        Fl::check();
    s->window = w;
    s->modal = w->modal() && Fl::modal() == w;
    s->main_enabled = s->main->enabled();
    s->saved = ui::fltk::save_png(*w, shots + "fenwa_window.png") &&
               ui::fltk::save_png(*s->main, shots + "fenwa_main_meanwhile.png");
    Fl::e_keysym = FL_Enter;
    Fl::e_text = const_cast<char *>("\r");
    Fl::e_length = 1;
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, w);
    Fl::add_timeout(5.0, give_up, data);
}

int png_width(const std::string &path) {
    const varnok_test::png_picture png(path);
    return png.ok() ? png.width() : -1;
}

TEST(Fenwa_WindowsShown, the_window_is_modal_over_the_disabled_main_window) {
    std::filesystem::create_directories(shots);
    ui::start(ui::backend_kind::fltk);
    {
        ui::frame_window main(100);
        ASSERT_TRUE(main.load_frame());
        ui::set_main_window(&main);
        main.move_window({40, 40, 640, 480});
        main.show_window(true);
        ASSERT_TRUE(ui::fltk::wait_shown(main));

        qor::imagesList list;
        fenwa_test::add_images(list, {"a_off_sens", "b_on_sens", "c_dark"});
        shown_state s;
        s.main = &main;
        int calls = 0;
        int cell_size = 0;
        Fl::add_timeout(0.2, user, &s);
        fenwa::run_fenwa_action(
            list, [&](fenwa::fenwa_params &p, fenwa::fenwa_result &, qor::imagesList &) {
                ++calls;
                cell_size = p.cellSize;
            });
        Fl::remove_timeout(give_up, &s);
        ASSERT_NE(s.window, nullptr);
        EXPECT_TRUE(s.modal);
        EXPECT_FALSE(s.main_enabled);
        EXPECT_TRUE(s.saved);
        EXPECT_EQ(calls, 1); // Enter pressed "Ok"
        EXPECT_EQ(cell_size, 16);
        EXPECT_TRUE(main.enabled());
        EXPECT_TRUE(ui::fltk::native_window(main)->shown());
        EXPECT_EQ(png_width(shots + "fenwa_window.png"), 408);
        EXPECT_GT(png_width(shots + "fenwa_main_meanwhile.png"), 0);
        ui::set_main_window(nullptr);
    }
    ui::stop();
}

} // namespace
