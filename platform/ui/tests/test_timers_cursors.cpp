// Timers on the test clock, cursors, the nesting wait cursor and the progress bar.
#include "sample_dialogs.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"
#include "ui/events.h"
#include "ui/frame.h"
#include "ui/progress.h"
#include "ui/view.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Notes the clock as each timer fires, so a test sees the time of the tick and not just the end of
// the advance.
class ticking : public ui::window {
  public:
    std::vector<std::pair<int, long long>> ticks;
    void on_timer(int id) override { ticks.emplace_back(id, ui::test_clock()); }
};

TEST(Ui_Timers, a_timer_fires_by_its_period_until_killed) {
    varnok_test::ui_script script;
    ticking w;
    // Times are taken relative to this, because the test clock need not stand at zero when the
    // test starts.
    const long long t0 = ui::test_clock();
    EXPECT_EQ(w.set_timer(1, 15), 1);
    w.set_timer(2, 40);
    ui::advance_test_clock(60);
    using tick = std::pair<int, long long>;
    // One advance of 60 passes through the due times in order: 15 and 30 for timer 1, 40 for timer
    // 2, then 45 and 60. A tick due exactly at the end is included, and timer 2's next one, at 80,
    // is not.
    EXPECT_EQ(w.ticks, (std::vector<tick>{
                           {1, t0 + 15}, {1, t0 + 30}, {2, t0 + 40}, {1, t0 + 45}, {1, t0 + 60}}));
    EXPECT_TRUE(w.kill_timer(1));
    EXPECT_FALSE(w.kill_timer(1));
    w.ticks.clear();
    ui::advance_test_clock(60);
    // Timer 2 keeps its rhythm across advances: from 60 to 120 it is due at 80 and 120.
    EXPECT_EQ(w.ticks, (std::vector<tick>{{2, t0 + 80}, {2, t0 + 120}}));
    w.kill_timer(2);
    {
        // Goes out of scope with its timer still set, so the window's end has to remove it.
        ticking gone;
        gone.set_timer(3, 5);
    }
    ui::advance_test_clock(50); // a destroyed window's timer is gone with it
    EXPECT_EQ(ui::timer_count(), 0);
}

TEST(Ui_Cursor, set_returns_the_previous_and_the_display_count_hides) {
    varnok_test::ui_script script;
    ui::cursor_picture box{{"###", "#.#", "###"}, {1, 1}};
    ui::register_cursor(134, box);
    ui::cursor arrow = ui::load_standard_cursor(ui::IDC_ARROW);
    ui::cursor boxed = ui::load_cursor(134);
    EXPECT_TRUE(boxed.valid());
    // An id that was never registered gives an invalid cursor, not an error.
    EXPECT_FALSE(ui::load_cursor(999).valid());
    ASSERT_NE(ui::cursor_picture_of(boxed), nullptr);
    ui::set_cursor(arrow);
    EXPECT_EQ(ui::set_cursor(boxed), arrow);
    EXPECT_EQ(ui::displayed_cursor(), boxed);
    EXPECT_EQ(ui::set_cursor(arrow), boxed);
    // The display count starts at 0 and the cursor shows only while it isn't negative. Hiding
    // gives -1, and one matching show brings back the cursor set before.
    EXPECT_EQ(ui::show_cursor(false), -1);
    EXPECT_FALSE(ui::displayed_cursor().valid());
    EXPECT_EQ(ui::show_cursor(true), 0);
    EXPECT_EQ(ui::displayed_cursor(), arrow);

    // Confinement is recorded; positions set are clamped into it.
    ui::rect clip{100, 50, 200, 150};
    ui::clip_cursor(&clip);
    ui::set_cursor_pos({20, 300});
    // The right and bottom edges lie outside the area, so y 300 becomes 150 - 1 = 149, while x 20
    // is raised to the left edge, 100.
    EXPECT_EQ(ui::get_cursor_pos(), (ui::point{100, 149}));
    ui::rect got;
    EXPECT_TRUE(ui::get_clip_cursor(got));
    EXPECT_EQ(got, clip);
    ui::clip_cursor(nullptr);
    EXPECT_FALSE(ui::get_clip_cursor(got));
    // The same point as before now stays as given, since the confinement is gone.
    ui::set_cursor_pos({20, 300});
    EXPECT_EQ(ui::get_cursor_pos(), (ui::point{20, 300}));
}

// Must be called with one wait cursor already active, hence the count of 2. The exception leaves
// while `inner` is alive, so only its destructor can take the count back.
void nested_work_that_throws() {
    ui::wait_cursor inner;
    EXPECT_EQ(ui::wait_cursor_count(), 2);
    throw std::runtime_error("filter failed");
}

TEST(Ui_Cursor, wait_scopes_nest_and_end_on_every_way_out) {
    varnok_test::ui_script script;
    ui::set_cursor(ui::load_standard_cursor(ui::IDC_ARROW));
    {
        ui::wait_cursor outer;
        EXPECT_EQ(ui::displayed_cursor().id, ui::IDC_WAIT);
        EXPECT_THROW(nested_work_that_throws(), std::runtime_error);
        EXPECT_EQ(ui::wait_cursor_count(), 1); // the outer one holds
        EXPECT_EQ(ui::displayed_cursor().id, ui::IDC_WAIT);

        // A message box and a modal dialog show the arrow; the wait cursor returns.
        script->answer(ui::IDOK, "Done");
        ui::message_box("Done");
        script->dialog("New Bitmap Features").ok();
        sample::new_bitmap d;
        d.do_modal();
        ASSERT_EQ(script.shown().size(), 2u);
        // The script keeps the cursor displayed while each box was up, which can't be read any
        // more once the box has closed.
        EXPECT_EQ(script.shown()[0].cursor, ui::IDC_ARROW);
        EXPECT_EQ(script.shown()[1].cursor, ui::IDC_ARROW);
        EXPECT_EQ(ui::displayed_cursor().id, ui::IDC_WAIT);

        // A routine ends its caller's wait cursor around its own dialog, then restarts it.
        outer.end();
        EXPECT_EQ(ui::wait_cursor_count(), 0);
        ui::end_wait_cursor(); // never below zero
        EXPECT_EQ(ui::wait_cursor_count(), 0);
        // Takes the count up again so that the destructor at the closing brace brings it to 0.
        outer.restart();
        EXPECT_EQ(ui::wait_cursor_count(), 1);
    }
    EXPECT_EQ(ui::wait_cursor_count(), 0);
    EXPECT_EQ(ui::displayed_cursor().id, ui::IDC_ARROW);
}

class clicked_view : public ui::view {
  public:
    // Borrowed from the test, and must be set before a click arrives because the handler doesn't
    // check it.
    std::vector<std::string> *events = nullptr;
    void on_lbutton_down(unsigned flags, ui::point pt) override {
        events->push_back("click " + std::to_string(flags) + " " + std::to_string(pt.x));
    }
};

TEST(Ui_Progress, without_a_main_window_the_bar_ignores_everything) {
    varnok_test::ui_script script;
    ASSERT_EQ(ui::main_window(), nullptr);
    ui::progress_ctrl bar;
    // With a null parent the bar looks to the main window, and there is none. Creation fails, but
    // the later calls must still be harmless and read as 0.
    EXPECT_FALSE(bar.create(ui::WS_CHILD | ui::WS_VISIBLE | ui::PBS_SMOOTH, {200, 300, 500, 320},
                            nullptr, 1));
    bar.set_range(1, 500);
    EXPECT_EQ(bar.set_pos(250), 0);
    EXPECT_EQ(bar.get_pos(), 0);
    EXPECT_EQ(bar.repaints(), 0);
    bar.destroy_window();
}

TEST(Ui_Progress, a_click_queued_during_the_filter_arrives_after_the_bar_is_gone) {
    varnok_test::ui_script script;
    ui::frame_window f(100);
    ASSERT_TRUE(f.load_frame());
    // Gives the bar its parent, as create below is passed null.
    ui::set_main_window(&f);
    clicked_view v;
    std::vector<std::string> events;
    v.events = &events;
    ASSERT_TRUE(v.create(f, nullptr));

    ui::progress_ctrl bar;
    ASSERT_TRUE(bar.create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_THICKFRAME | ui::PBS_SMOOTH,
                           {200, 300, 500, 320}, nullptr, 1));
    EXPECT_EQ(bar.parent(), &f);
    EXPECT_EQ(bar.get_rect(), (ui::rect{200, 300, 500, 320}));
    EXPECT_EQ(bar.id(), 1);
    bar.set_range(1, 500);
    EXPECT_EQ(bar.lower(), 1);
    EXPECT_EQ(bar.upper(), 500);
    // Posted, not sent: the click waits in the queue until do_events runs after the bar is
    // destroyed.
    ui::post_mouse(v, {ui::mouse_kind::left_down, ui::MK_LBUTTON | ui::MK_SHIFT, {7, 8}});
    const int rows = 40;
    for (int y = 0; y < rows; ++y) {
        // Rounds to the nearest step: row 0 gives 0, which the bar raises to its lower limit 1,
        // row 1 gives 13 and row 39 gives 488.
        int pos = std::min(500, int(double(y) / rows * 500 + 0.5));
        bar.set_pos(pos);
        EXPECT_EQ(bar.get_pos(), std::max(1, pos));
        EXPECT_TRUE(events.empty()); // nothing is dispatched meanwhile
    }
    // The first row may leave the bar where it already stands, so one repaint fewer than the rows
    // is accepted.
    EXPECT_GE(bar.repaints(), rows - 1);
    bar.destroy_window();
    events.push_back("destroyed");
    bar.set_pos(3); // a null object now
    // The last position from the loop stays readable, and the 3 is ignored.
    EXPECT_EQ(bar.get_pos(), 488);
    ui::do_events();
    // The 5 is left button 1 plus shift 4, and the 7 is the x of the posted point.
    EXPECT_EQ(events, (std::vector<std::string>{"destroyed", "click 5 7"}));
    // `f` is local to this test, so the global pointer must be cleared before it goes.
    ui::set_main_window(nullptr);
}

} // namespace
