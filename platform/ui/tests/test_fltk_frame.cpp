// Runs under Xvfb: a main frame of the fltk backend with its bars and a menu
// popup added at run time.
#include "sample_app.h"
#include "ui/fltk_backend.h"
#include "ui/framework.h"
#include "varnok_test/png_picture.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <vector>
// After the test framework: the X headers define None, Bool and the like.
#include <FL/x.H>

namespace {

// The widths of the buttons in the window's groups (the tool bar's).
std::vector<int> button_widths(Fl_Window *w) {
    std::vector<int> widths;
    for (int i = 0; w && i < w->children(); ++i)
        if (Fl_Group *g = w->child(i)->as_group())
            for (int k = 0; k < g->children(); ++k)
                if (dynamic_cast<Fl_Button *>(g->child(k)))
                    widths.push_back(g->child(k)->w());
    return widths;
}

Fl_Menu_Bar *menu_bar_of(Fl_Window *w) {
    for (int i = 0; w && i < w->children(); ++i)
        if (auto *m = dynamic_cast<Fl_Menu_Bar *>(w->child(i)))
            return m;
    return nullptr;
}

TEST(Ui_FltkFrame, a_main_frame_shows_menu_tool_bar_status_bar_and_a_run_time_popup) {
    sample::frame_run run(ui::backend_kind::fltk, {60, 80, 700, 500});
    ASSERT_TRUE(run.loaded);
    sample::main_frame &f = run.frame;
    sample::picture_view v;
    ASSERT_TRUE(v.create(f, nullptr));
    int smooth = 0, zoom = 0;
    v.on_command(33000, [&] { ++smooth; });
    v.on_command(sample::zoom_in, [&] { ++zoom; });
    ui::menu &bar = *f.get_menu();
    auto group = std::make_unique<ui::menu>();
    group->add("# Smooth", 33000)
        .add("# ROI Align & Copy...", 33001)
        .add("Camera&&Lens", 33002)
        .add("&Flat", 33003);
    bar.insert_popup(bar.get_menu_item_count() - 1, "Z Eveveva", std::move(group));
    f.show_window(true);
    for (int i = 0; i < 40 && !(ui::fltk::native_window(f) && ui::fltk::native_window(f)->shown());
         ++i)
        Fl::wait(0.05);
    Fl_Window *win = ui::fltk::native_window(f);
    ASSERT_NE(win, nullptr);
    for (int i = 0; i < 10; ++i)
        Fl::wait(0.02);
    f.update_toolbar_buttons();
    Fl::flush();

    const std::string png = std::string(VARNOK_BUILD_DIR) + "/screenshots/frame.png";
    ASSERT_TRUE(ui::fltk::save_png(f, png));
    const varnok_test::png_picture s(png);
    ASSERT_TRUE(s.ok());
    const int w = s.width(), h = s.height();
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 420 + 25); // the menu bar above the client area
    const ui::rect vr = v.window_rect();
    const int client_x = vr.left - 60 + vr.width() / 2,
              client_y = vr.top - 80 + 25 + vr.height() / 2;
    const ui::colorref client = s.at(client_x, client_y);
    EXPECT_EQ(client, ui::rgb(255, 255, 255)); // the view's white
    EXPECT_NE(s.at(w - 20, 12), client);       // the menu bar
    EXPECT_NE(s.at(w / 2, h - 8), client);     // the status bar
    EXPECT_NE(s.at(w - 20, 25 + 15), client);  // the tool bar row

    // The menu bar holds the popup before "&Help"; choosing its item runs the handler.
    Fl_Menu_Bar *mb = menu_bar_of(win);
    ASSERT_NE(mb, nullptr);
    const Fl_Menu_Item *item = mb->find_item("Z Eveveva/# Smooth");
    ASSERT_NE(item, nullptr);
    mb->picked(item);
    EXPECT_EQ(smooth, 1);
    // FLTK draws "&&" as one '&' and "&x" as an underlined x: the texts hold a
    // plain '&' doubled, a mnemonic as it was.
    const struct {
        int id;
        const char *shown;
    } texts[] = {{33001, "# ROI Align && Copy..."}, {33002, "Camera&&Lens"}, {33003, "&Flat"}};
    for (const auto &t : texts) {
        const Fl_Menu_Item *found = nullptr;
        for (int i = 0; i < mb->size(); ++i)
            if (const Fl_Menu_Item *it = mb->menu() + i;
                it->text && !(it->flags & FL_SUBMENU) &&
                int(reinterpret_cast<std::intptr_t>(it->user_data())) == t.id)
                found = it;
        ASSERT_NE(found, nullptr) << t.id;
        EXPECT_STREQ(found->text, t.shown);
    }
    // The key texts after '\t' are shown after a gap and bind no key in FLTK.
    const Fl_Menu_Item *new_item = mb->find_item("&File/&New...    Ctrl+N");
    ASSERT_NE(new_item, nullptr);
    for (int i = 0; i < mb->size(); ++i)
        EXPECT_EQ(mb->menu()[i].shortcut(), 0) << (mb->menu()[i].text ? mb->menu()[i].text : "");
    const Fl_Menu_Item *zoom_item = mb->find_item("&View/Zoom &In");
    ASSERT_NE(zoom_item, nullptr);
    mb->picked(zoom_item);
    EXPECT_EQ(zoom, 1);
    EXPECT_EQ(f.message_text(), "Ready");
}

// The window manager sizes and maximises a frame only when its size hints let
// it; it then resizes the X window, and the view fills the larger client area.
TEST(Ui_FltkFrame, a_frame_resizes_and_its_view_fills_the_new_client_area) {
    sample::frame_run run(ui::backend_kind::fltk, {20, 40, 620, 440});
    ASSERT_TRUE(run.loaded);
    sample::main_frame &f = run.frame;
    sample::picture_view v;
    ASSERT_TRUE(v.create(f, nullptr));
    f.show_window(true);
    ASSERT_TRUE(ui::fltk::wait_shown(f));
    f.move_window({20, 40, 700, 500}); // a resize the program makes keeps the hints free
    ASSERT_TRUE(ui::fltk::wait_shown(f));
    Fl_Window *win = ui::fltk::native_window(f);
    ASSERT_NE(win, nullptr);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(fl_display, fl_xid(win), &hints, &supplied));
    const bool capped = (hints.flags & PMaxSize) && hints.max_width > 0 &&
                        (hints.max_width <= win->w() || hints.max_height <= win->h());
    EXPECT_FALSE(capped) << "maximum " << hints.max_width << " x " << hints.max_height;

    const ui::size before = v.client_size();
    const std::vector<int> buttons = button_widths(win);
    ASSERT_FALSE(buttons.empty());
    const int W = Fl::w(), H = Fl::h();
    XMoveResizeWindow(fl_display, fl_xid(win), 0, 0, unsigned(W), unsigned(H));
    for (int i = 0; i < 100 && win->w() != W; ++i)
        Fl::wait(0.02);
    for (int i = 0; i < 10; ++i)
        Fl::wait(0.02);
    ASSERT_EQ(win->w(), W);
    const ui::size after = v.client_size();
    EXPECT_GT(after.cx, before.cx + 400);
    EXPECT_GT(after.cy, before.cy + 300);
    EXPECT_EQ(after.cx, W);
    EXPECT_EQ(f.window_rect().width(), W);
    EXPECT_EQ(button_widths(win), buttons); // the tool bar's buttons keep their size

    const std::string png = std::string(VARNOK_BUILD_DIR) + "/screenshots/frame_maximised.png";
    ASSERT_TRUE(ui::fltk::save_png(f, png));
    const varnok_test::png_picture shot(png);
    ASSERT_TRUE(shot.ok());
    // The view's frame line runs round its whole client area: its right and
    // bottom edges lie at the window's right edge and above the status bar.
    ui::rect vr = v.window_rect();
    vr.offset(-win->x(), -win->y());
    EXPECT_EQ(shot.at(vr.right - 1, (vr.top + vr.bottom) / 2), ui::rgb(0, 0, 0));
    EXPECT_EQ(shot.at((vr.left + vr.right) / 2, vr.bottom - 1), ui::rgb(0, 0, 0));
    EXPECT_EQ(shot.at((vr.left + vr.right) / 2, (vr.top + vr.bottom) / 2), ui::rgb(255, 255, 255));
}

// A window manager puts each framed window into a frame window of its own;
// whole-window places (the chart at the screen's corner) count that frame.
TEST(Ui_FltkFrame, the_window_rectangle_adds_the_window_managers_frame) {
    sample::frame_run run(ui::backend_kind::fltk, {100, 100, 500, 400});
    ASSERT_TRUE(run.loaded);
    sample::main_frame &f = run.frame;
    f.show_window(true);
    ASSERT_TRUE(ui::fltk::wait_shown(f));
    const ui::rect client{0, 0, 280, 250};
    EXPECT_EQ(ui::adjust_window_rect(client), client); // no window manager yet

    Fl_Window *win = ui::fltk::native_window(f);
    ASSERT_NE(win, nullptr);
    const ::Window root = RootWindow(fl_display, fl_screen);
    const ::Window frame = XCreateSimpleWindow(fl_display, root, 96, 70, unsigned(win->w() + 9),
                                               unsigned(win->h() + 34), 0, 0, 0);
    XReparentWindow(fl_display, fl_xid(win), frame, 4, 28);
    XMapWindow(fl_display, frame);
    XSync(fl_display, False);
    for (int i = 0; i < 5; ++i)
        Fl::wait(0.02);
    EXPECT_EQ(ui::adjust_window_rect(client), (ui::rect{-4, -28, 285, 256}));

    XReparentWindow(fl_display, fl_xid(win), root, 100, 75);
    XDestroyWindow(fl_display, frame);
    XSync(fl_display, False);
}

} // namespace
