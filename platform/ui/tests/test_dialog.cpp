/*
 * Dialogs are run here with a scripted user instead of a real one. Apart from the test of an
 * unshown dialog, each test queues entries on varnok_test::ui_script, keyed by caption, then calls
 * do_modal, which plays the steps of the matching entry and returns the end code. Steps have to be
 * queued before do_modal, because it comes back after the dialog has ended. Small dialog classes
 * register handlers in their constructors and leave results in public members, which the tests
 * compare afterwards together with the script's record of what was shown.
 */
#include "sample_dialogs.h"
#include "ui/common_dialogs.h"
#include "ui/framework.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/ui_script.h"

#include "api/generic_error.h"
#include "daxo/settings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using ui::IDCANCEL;
using ui::IDOK;

namespace {

// Both templates carry the same caption, trailing blank included, so one script entry name fits
// either. They are function-local statics, so the returned reference stays valid after the call.
const ui::dialog_template &resect_template(bool with_cancel) {
    static const ui::dialog_template with{
        332,
        "Resection Methods ",
        "MS Sans Serif",
        8,
        {ui::edit(1001, "Window"), ui::ok_button(), ui::cancel_button()}};
    static const ui::dialog_template without{
        333, "Resection Methods ", "MS Sans Serif", 8, {ui::edit(1001, "Window"), ui::ok_button()}};
    return with_cancel ? with : without;
}

TEST(Ui_Dialog, run_results_by_the_way_it_ends) {
    struct ending {
        const char *what;
        bool cancel_button;
        // Queues one gesture on the script entry. It is called before do_modal, so the gesture is
        // recorded here and played during the run.
        std::function<void(ui::dialog_entry &)> act;
        int expected;
    };
    // Esc and the close box have to give IDCANCEL even for the template that has no Cancel button,
    // so those two gestures appear once with each template.
    const std::vector<ending> cases = {
        {"OK", true, [](ui::dialog_entry &e) { e.ok(); }, IDOK},
        {"Cancel", true, [](ui::dialog_entry &e) { e.cancel(); }, IDCANCEL},
        {"Esc", true, [](ui::dialog_entry &e) { e.escape(); }, IDCANCEL},
        {"close box", true, [](ui::dialog_entry &e) { e.close(); }, IDCANCEL},
        {"Esc, no Cancel button", false, [](ui::dialog_entry &e) { e.escape(); }, IDCANCEL},
        {"close box, no Cancel button", false, [](ui::dialog_entry &e) { e.close(); }, IDCANCEL},
        {"Enter", false, [](ui::dialog_entry &e) { e.enter(); }, IDOK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new script per case keeps the shown list to this case's dialog; a shared one would
        // break the size check of 1 from the second case on.
        varnok_test::ui_script script;
        ui::dialog d(resect_template(c.cancel_button));
        c.act(script->dialog("Resection Methods "));
        EXPECT_EQ(d.do_modal(), c.expected);
        // ASSERT rather than EXPECT, because the next line indexes element 0 and an empty list has
        // none.
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].name, "Resection Methods "); // the trailing blank stays
    }
}

// A "View" default button ends with 1052; a hidden button ends with 1152.
class point_dialog : public ui::dialog {
  public:
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            164,
            "Point",
            "MS Sans Serif",
            8,
            {ui::edit(1025, "X"), ui::button(1052, "View", 0, ui::style::default_button),
             ui::ok_button(), ui::cancel_button(), ui::button(1152, "View template")}};
        return t;
    }
    point_dialog() : dialog(tmpl()) {
        // The code given to end_dialog is what do_modal returns, so a button id can serve as a
        // result beside IDOK and IDCANCEL.
        on(ui::event::clicked, 1052, [this] { end_dialog(1052); });
        on(ui::event::clicked, 1152, [this] { end_dialog(1152); });
    }
};

TEST(Ui_Dialog, enter_presses_the_default_button_and_end_dialog_gives_its_code) {
    varnok_test::ui_script script;
    point_dialog d;
    // Enter has to reach 1052, which has the default style, although the template holds an OK
    // button too. Had OK been pressed, the result would not be 1052.
    script->dialog("Point").enter();
    EXPECT_EQ(d.do_modal(), 1052);
    // The same object runs a second time: handlers registered in the constructor must survive the
    // end of the first run.
    script->dialog("Point").click(1152);
    EXPECT_EQ(d.do_modal(), 1152);
}

// Changes its caption during initialisation and lets the test choose the value on_init_dialog
// returns, which decides whether a control gets the focus.
class focus_dialog : public ui::dialog {
  public:
    bool give_focus;
    explicit focus_dialog(bool give) : dialog(sample::new_bitmap::tmpl()), give_focus(give) {}
    bool on_init_dialog() override {
        dialog::on_init_dialog();
        // The script entry is found by this new caption, not the template's, so it has to be set
        // before the run looks for its entry.
        set_window_text("New Bitmap Features (set at run time)");
        return give_focus;
    }
};

TEST(Ui_Dialog, init_false_leaves_no_focus_and_the_caption_can_change_at_run_time) {
    varnok_test::ui_script script;
    for (bool give : {true, false}) {
        focus_dialog d(give);
        // -1 is neither of the two expected values, so a step that did not run cannot pass for "no
        // focus", which is 0.
        int focus = -1;
        script->dialog("New Bitmap Features (set at run time)").then([&](ui::window &) {
            focus = d.focus_item();
        });
        EXPECT_EQ(d.do_modal(), IDOK);
        // With true the focus lands on control 1058; with false focus_item gives 0.
        EXPECT_EQ(focus, give ? 1058 : 0);
    }
    EXPECT_EQ(ui::screen_size(), (ui::size{1280, 1024}));
}

// A combo read in the OK handler after end_dialog, and after the run.
class combo_dialog : public ui::dialog {
  public:
    std::string chosen_in_handler;
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            168,
            "Field Variable",
            "MS Sans Serif",
            8,
            {ui::combo_box(1061, "Function", 0, ui::style::drop_list | ui::style::sort),
             ui::ok_button()}};
        return t;
    }
    // No handler is registered for OK; the on_ok override does that work.
    combo_dialog() : dialog(tmpl()) {}
    bool on_init_dialog() override {
        // The combo has the sort style, so the order of adding need not be the order in the list.
        // "Pressure" is added first, yet "Cp" sorts before it; code that needs the text should go
        // through cur_sel, as on_ok does.
        for (const char *f : {"Pressure", "Cp", "Temperature"})
            item(1061)->add_string(f);
        return dialog::on_init_dialog();
    }
    // Ends the dialog first and reads the combo second, on purpose for this test: end_dialog must
    // leave the controls and their selection in place until the handler has returned.
    void on_ok() override {
        end_dialog(IDOK);
        const ui::control *c = item(1061);
        chosen_in_handler = c->item_text(c->cur_sel());
    }
};

TEST(Ui_Dialog, a_combo_selection_is_read_after_end_dialog) {
    varnok_test::ui_script script;
    combo_dialog d;
    script->dialog("Field Variable").select(1061, "Pressure").ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(d.chosen_in_handler, "Pressure");
    EXPECT_EQ(d.get_item_text(1061), "Pressure"); // still readable after the run
}

// An operation dialog used without showing it: settings only.
class gauss_dialog : public ui::dialog {
  public:
    int m_diameter = 3;
    gauss_dialog() : dialog(sample::new_bitmap::tmpl()) {}
    // "no key" is the fallback for a missing entry. rfind with position 0 tests for a prefix, so
    // text starting with "no key" leaves m_diameter as it was, 3 for a new object.
    void get_settings() {
        std::string v = qor::reg_get_string("Gauss", "m_diameter", "no key");
        if (v.rfind("no key", 0) != 0)
            m_diameter = std::stoi(v);
    }
    // Stores decimal text, the form get_settings parses back; the two must keep the same section
    // and key names.
    void write_settings() {
        qor::reg_set_string("Gauss", "m_diameter", std::to_string(m_diameter));
    }
};

TEST(Ui_Dialog, works_unshown_without_a_backend) {
    // Stops the backend first, so that the check of started() below shows that neither
    // construction nor settings nor update_data started it again.
    ui::stop();
    gauss_dialog d;
    d.get_settings();
    d.m_diameter = 7;
    d.write_settings();
    // A second object begins with 3, so a 7 in it can have come from the stored settings alone and
    // not from the first object's member.
    gauss_dialog again;
    again.get_settings();
    EXPECT_EQ(again.m_diameter, 7);
    EXPECT_FALSE(ui::started());
    EXPECT_TRUE(d.update_data(true)); // nothing to exchange: members stay
    EXPECT_EQ(d.m_diameter, 7);
}

TEST(Ui_Dialog, a_static_object_shown_three_times_keeps_its_members) {
    static sample::new_bitmap d; // exists before any window
    varnok_test::ui_script script;
    std::vector<std::string> shown_height;
    // Records the text of box 1058 when the step runs. It stands before set in each entry, so it
    // sees what the dialog displayed on opening, not what the user is about to enter.
    auto look = [&](ui::window &) { shown_height.push_back(d.get_item_text(1058)); };
    script->dialog("New Bitmap Features").then(look).set(1058, "100").ok();
    script->dialog("New Bitmap Features").then(look).set(1058, "200").ok();
    // The third run is cancelled, so its 300 must not reach the member. The boxes open with 512,
    // 100 and 200 in turn, and height ends at 200.
    script->dialog("New Bitmap Features").then(look).set(1058, "300").cancel();
    for (int expected : {IDOK, IDOK, IDCANCEL})
        EXPECT_EQ(d.do_modal(), expected);
    EXPECT_EQ(shown_height, (std::vector<std::string>{"512", "100", "200"}));
    EXPECT_EQ(d.height, 200);
}

// Its button handler runs a second modal dialog inside the first one's run, to check that the
// outer script entry waits and then carries on.
class outer_dialog : public ui::dialog {
  public:
    int inner_result = 0;
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            231,
            "Families",
            "MS Sans Serif",
            8,
            {ui::button(1334, "Add..."), ui::edit(1344, "Name"), ui::ok_button()}};
        return t;
    }
    outer_dialog() : dialog(tmpl()) {
        on(ui::event::clicked, 1334, [this] {
            sample::new_bitmap inner;
            // Blocks until the inner dialog ends, so the outer entry stays inside its click step
            // meanwhile. The inner width is copied into box 1344 here because the inner object
            // dies with the handler.
            inner_result = inner.do_modal();
            set_item_text(1344, std::to_string(inner.width));
        });
    }
};

TEST(Ui_Dialog, a_nested_dialog_takes_the_next_entry_and_the_outer_goes_on) {
    varnok_test::ui_script script;
    outer_dialog outer;
    std::string after;
    script->dialog("Families")
        .click(1334)
        .then([&](ui::window &) { after = outer.get_item_text(1344); })
        .ok();
    // Queued after the "Families" entry because the inner dialog opens during that entry's click.
    // With width set to 64, the outer's next step finds "64" in box 1344.
    script->dialog("New Bitmap Features").set(1057, "64").ok();
    EXPECT_EQ(outer.do_modal(), IDOK);
    EXPECT_EQ(outer.inner_result, IDOK);
    EXPECT_EQ(after, "64");
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].name, "New Bitmap Features"); // the inner one ended first
}

// Records the notifications in the order they come.
class event_dialog : public ui::dialog {
  public:
    std::vector<std::string> seen;
    int check_seen = -1;
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            206,
            "Events",
            "MS Sans Serif",
            8,
            {ui::edit(1140, "Zoom"), ui::edit(1141, "Count", 0, ui::style::number),
             ui::check_box(1208, "Draw Vectors"), ui::button(1322, "Apply"), ui::ok_button()}};
        return t;
    }
    event_dialog() : dialog(tmpl()) {
        on(ui::event::change, 1140, [this] { seen.push_back("change " + get_item_text(1140)); });
        on(ui::event::kill_focus, 1140, [this] { seen.push_back("kill 1140"); });
        on(ui::event::clicked, 1322, [this] { seen.push_back("click 1322"); });
        // Stores the check state instead of adding to seen, so clicking 1208 leaves the recorded
        // order untouched. check_seen starts at -1, which differs from the expected 1.
        on(ui::event::clicked, 1208, [this] { check_seen = is_dlg_button_checked(1208); });
    }
};

TEST(Ui_Dialog, focus_loss_comes_before_the_click_that_took_the_focus) {
    varnok_test::ui_script script;
    event_dialog d;
    // Typing goes key by key, so "25" gives two changes, "2" and then "25". Clicking 1322 takes
    // the focus from 1140, which puts "kill 1140" ahead of "click 1322".
    script->dialog("Events").type(1140, "25").click(1322).click(1208).cancel();
    d.do_modal();
    EXPECT_EQ(d.seen,
              (std::vector<std::string>{"change 2", "change 25", "kill 1140", "click 1322"}));
    EXPECT_EQ(d.check_seen, 1); // the handler sees the new state
}

TEST(Ui_Dialog, same_text_from_code_fires_no_change_and_digits_only_refuses_typing) {
    varnok_test::ui_script script;
    event_dialog d;
    size_t changes = 0;
    std::string typed, from_code;
    script->dialog("Events")
        .then([&](ui::window &) {
            d.set_item_text(1140, "3");
            // Holds the number of notifications before the second write, then the difference after
            // it. If the first write recorded one change, that is 1 and then 1 - 1 = 0. seen grows
            // but does not shrink, so the unsigned subtraction cannot wrap.
            changes = d.seen.size();
            d.set_item_text(1140, "3");
            changes = d.seen.size() - changes;
        })
        .type(1141, "-5")
        .then([&](ui::window &) {
            typed = d.get_item_text(1141);
            // The digits-only style filters keys, not text set by code, so "2.5" has to come
            // through whole although its point could not be typed.
            d.set_item_text(1141, "2.5");
            from_code = d.get_item_text(1141);
        })
        .cancel();
    d.do_modal();
    EXPECT_EQ(changes, 0u);
    EXPECT_EQ(typed, "5"); // the '-' key was refused
    EXPECT_EQ(from_code, "2.5");
}

// A handler that shows the member again: the exchange back sets the same text.
class reshow_dialog : public ui::dialog {
  public:
    double zoom = 1;
    int handled = 0;
    reshow_dialog() : dialog(event_dialog::tmpl()) {
        // Reading "2.50" gives zoom 2.5, and writing it back puts "2.5" in the box. That text
        // differs, so the handler may run again; the next write sets "2.5" over "2.5", fires no
        // change, and the chain stops. Without that rule the handler would call itself without
        // end.
        on(ui::event::change, 1140, [this] {
            ++handled;
            // Members are shown again only if the box could be read; otherwise the user's
            // unfinished text would be overwritten with the old value.
            if (update_data(true))
                update_data(false);
        });
    }
    // One exchange line serves both directions; the flag passed to update_data picks which way the
    // value goes.
    void do_data_exchange(ui::data_exchange &dx) override { dx.text(1140, zoom); }
};

TEST(Ui_Dialog, a_handler_showing_members_again_ends) {
    varnok_test::ui_script script;
    reshow_dialog d;
    script->dialog("Events").set(1140, "2.50").cancel();
    d.do_modal();
    EXPECT_EQ(d.zoom, 2.5);
    EXPECT_EQ(d.get_item_text(1140), "2.5");
    EXPECT_LE(d.handled, 3);
}

// The scroll page's pattern: a typed position sets the slider, whose next repaint
// snaps the position to the slider's resolution.
class scroll_page : public ui::dialog {
  public:
    int position = 0;
    double range = 400;
    int draws = 0;
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            181,
            "Scroll / Zoom",
            "MS Sans Serif",
            8,
            {ui::edit(1133, "X"), ui::slider(1291, "X"), ui::ok_button()}};
        return t;
    }
    scroll_page() : dialog(tmpl()) {
        // Leaving the box turns the position into slider steps. With range 400, 17 * 100 / 400 is
        // 4.25, cut to 4 by the int conversion.
        on(ui::event::kill_focus, 1133, [this] {
            update_data(true);
            item(1291)->set_pos(int(position * 100 / range));
        });
        // Each repaint derives the position from the slider again: step 4 gives 4 * 400 / 100 =
        // 16, which replaces the typed 17. Since 16 maps back to step 4, the pair is stable from
        // then on.
        on(ui::event::custom_draw, 1291, [this] {
            ++draws;
            update_data(true);
            position = int(item(1291)->pos() * range / 100);
            update_data(false);
        });
    }
    bool on_init_dialog() override {
        // The range is set before the base class initialises the dialog, and it includes negative
        // steps, so positions below zero can be represented.
        item(1291)->set_range(-100, 100);
        return dialog::on_init_dialog();
    }
    void do_data_exchange(ui::data_exchange &dx) override { dx.text(1133, position); }
};

TEST(Ui_Dialog, a_slider_handler_snapping_17_to_16_settles_after_one_repaint) {
    varnok_test::ui_script script;
    scroll_page d;
    int draws_before = 0;
    script->dialog("Scroll / Zoom")
        .then([&](ui::window &) { draws_before = d.draws; })
        .type(1133, "17")
        .focus(1291)
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(d.item(1291)->pos(), 4);
    EXPECT_EQ(d.position, 16);
    // Exactly one: moving the slider repaints it once, and rewriting the position box from inside
    // the paint handler must not cause another repaint.
    EXPECT_EQ(d.draws - draws_before, 1);
}

class throwing_dialog : public ui::dialog {
  public:
    throwing_dialog() : dialog(event_dialog::tmpl()) {
        // Two kinds of exception are covered: the library's own, whose text carries file and line,
        // and a plain std::runtime_error, whose text is shown as it is.
        on(ui::event::clicked, 1322, [] { qor::raise<qor::FileError>("x.cpp", 7); });
        on(ui::event::clicked, 1208, [] { throw std::runtime_error("plain failure"); });
    }
};

TEST(Ui_Dialog, the_dispatcher_shows_a_handler_error_and_the_dialog_goes_on) {
    varnok_test::ui_script script;
    varnok_test::log_capture log;
    throwing_dialog d;
    // Typing comes after both failing clicks, so the "9" found later proves that the dialog still
    // took input.
    script->dialog("Events").click(1322).click(1208).type(1140, "9").ok();
    script->answer(IDOK, "File error! in x.cpp, line 7");
    script->answer(IDOK, "plain failure");
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(d.get_item_text(1140), "9");
    EXPECT_TRUE(log.contains("File error! in x.cpp, line 7", 1));
    // Two message boxes and the dialog itself. The boxes closed while the dialog was still
    // running, so the first error is at index 0.
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].type, ui::MB_OK | ui::MB_ICONERROR);
}

} // namespace
