// Handlers that throw (commands, timers, paint) and plug-ins' own FLTK windows.
#include "sample_app.h"
#include "ui/events.h"
#include "ui/plugin_window.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/ui_script.h"

#include "api/generic_error.h"

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A view that fails on demand: painting throws while fail_paint is set, and the timer throws on
// its first tick but not on later ones.
class throwing_view : public ui::view {
  public:
    bool fail_paint = false;
    int paints = 0, ticks = 0;
    void on_draw(ui::dc &) override {
        // Counted before the throw, so a failed paint is included; the test's total of 2 is one
        // failed and one good paint.
        ++paints;
        if (fail_paint)
            throw std::runtime_error("paint failed");
    }
    void on_timer(int) override {
        if (++ticks == 1)
            qor::raise<qor::IndexError>("view.cpp", 643);
    }
};

TEST(Ui_Dispatch, a_throwing_command_timer_or_paint_handler_shows_its_text_and_goes_on) {
    varnok_test::ui_script script;
    varnok_test::log_capture log;
    ui::frame_window f(100);
    ASSERT_TRUE(f.load_frame());
    throwing_view v;
    ASSERT_TRUE(v.create(f, nullptr));
    int later = 0;
    v.on_command(32001, [] { qor::raise<qor::FileError>("x.cpp", 7); });
    v.on_command(32002, [&] { ++later; });

    // The answer has to be queued before the command, because the message box opens and is
    // answered inside user_command.
    script->answer(ui::IDOK, "File error! in x.cpp, line 7");
    f.user_command(32001);
    f.user_command(32002);
    EXPECT_EQ(later, 1);

    script->answer(ui::IDOK, "Index error! in view.cpp, line 643");
    v.set_timer(4, 10);
    // A 10 unit timer over 20 units of test clock gives two ticks. The first one throws, so a
    // count of 2 shows the error did not stop the timer.
    ui::advance_test_clock(20);
    EXPECT_EQ(v.ticks, 2); // the second tick came all the same

    script->answer(ui::IDOK, "paint failed");
    v.fail_paint = true;
    v.invalidate();
    ui::do_events();
    // A failed paint still counts as done. If the view stayed due, the next round of events would
    // paint it and raise the same error again.
    EXPECT_FALSE(v.paint_due());
    v.fail_paint = false;
    v.invalidate();
    ui::do_events();
    EXPECT_EQ(v.paints, 2);
    EXPECT_TRUE(log.contains("File error! in x.cpp, line 7", 1));
}

// A plug-in's parameter window: an input, a check button, Ok and Cancel.
struct parameters {
    // These pointers do not own the widgets; they are valid as long as the window made by
    // make_window lives.
    Fl_Window *window;
    Fl_Int_Input *cell;
    Fl_Check_Button *phase;
    Fl_Choice *type;
    bool ok = false;
    int cell_size = 16;
    bool phase_convolve = false;
    int chosen = -1;
    // Starts as true so that the later check for false passes only if the scripted step ran and
    // found the main window disabled.
    bool main_was_enabled = true;
};

// Gets from the button to its window and from there to the parameters stored as user data. Hiding
// ends the window's display but destroys no widget, so the values can still be read afterwards.
void on_ok(Fl_Widget *w, void *) {
    auto *p = static_cast<parameters *>(w->window()->user_data());
    p->window->hide();
    p->ok = true;
    p->cell_size = std::atoi(p->cell->value());
    p->phase_convolve = p->phase->value() != 0;
    p->chosen = p->type->value();
}

void on_cancel(Fl_Widget *w, void *) {
    auto *p = static_cast<parameters *>(w->window()->user_data());
    p->window->hide();
    p->ok = false;
}

// As the window's own callback it receives the window itself, so it hides w directly where the
// button callbacks go through w->window().
void on_close(Fl_Widget *w, void *) {
    w->hide(); // the close box: OK stays false
}

// p must outlive the window, which keeps its address as user data. Widgets created before end()
// become children of the window, which deletes them with itself.
std::unique_ptr<Fl_Window> make_window(parameters &p) {
    auto win = std::make_unique<Fl_Window>(408, 331, "Fenwa");
    p.window = win.get();
    p.cell = new Fl_Int_Input(114, 103, 60, 25, "Cell size:");
    p.cell->value("16");
    p.phase = new Fl_Check_Button(114, 255, 25, 25, "Phase convolve");
    p.type = new Fl_Choice(114, 228, 280, 25, "Type:");
    p.type->add("Multiscale");
    p.type->add("Pyramid");
    (new Fl_Return_Button(76, 300, 60, 25, "Ok"))->callback(on_ok);
    (new Fl_Button(301, 300, 55, 25, "Cancel"))->callback(on_cancel);
    // Closes the group, so that widgets created later are not added to this window.
    win->end();
    win->set_modal();
    win->user_data(&p);
    win->callback(on_close);
    return win;
}

TEST(Ui_PluginWindow, headless_the_script_fills_and_accepts_else_it_is_closed) {
    varnok_test::ui_script script;
    varnok_test::log_capture log;
    ui::frame_window main(100);
    ASSERT_TRUE(main.load_frame());
    // Registers the main window so that run_fltk_window can disable it during the run and enable
    // it afterwards; both states are checked below.
    ui::set_main_window(&main);

    parameters p;
    auto win = make_window(p);
    // Widgets are found by their labels. Choice 1 is the second item, "Pyramid", as indexes start
    // at 0.
    script->fltk_window("Fenwa")
        .set("Cell size:", "32")
        .check("Phase convolve", true)
        .choose("Type:", 1)
        .then([&](Fl_Window &) { p.main_was_enabled = main.enabled(); })
        .press("Ok");
    ui::run_fltk_window(*win);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.cell_size, 32);
    EXPECT_TRUE(p.phase_convolve);
    EXPECT_EQ(p.chosen, 1);
    EXPECT_FALSE(p.main_was_enabled);
    EXPECT_TRUE(main.enabled());
    EXPECT_FALSE(win->visible());
    EXPECT_EQ(script.shown().back().kind, ui::shown_kind::fltk_window);

    parameters q;
    auto again = make_window(q);
    ui::run_fltk_window(*again); // nothing scripted: closed
    EXPECT_FALSE(q.ok);
    EXPECT_FALSE(again->visible());
    EXPECT_TRUE(log.contains("FLTK window \"Fenwa\" closed"));
    EXPECT_TRUE(main.enabled());
    // main is a local object, so its address is withdrawn before it goes out of scope.
    ui::set_main_window(nullptr);
}

} // namespace
