// The script's steps on dialogs, sheets, commands, plug-in windows, the view's
// mouse and keys, its picture and the choosers, run on the sample program.
#include "script_fixture.h"
#include "ui/frame.h"

#include <cairo.h>
#include <filesystem>

namespace {

using script_sample::strings;
namespace ids = script_sample;

// The block is built ahead of its command because a modal dialog must find its answers waiting
// when the command opens it. Each of `lines` needs its own two-space indent and newline; with an
// empty string the dialog gets the ok alone.
std::string select_block(const std::string &lines) {
    return "dialog Select\n" + lines + "  ok\ncommand 33010\n";
}

// Each case supplies a test name, the step lines to put in the Select block and the notices
// expected back in `seen`.
class Ui_ScriptNotices : public Ui_ScriptSteps,
                         public testing::WithParamInterface<script_sample::notice_case> {};

TEST_P(Ui_ScriptNotices, each_step_reaches_the_handlers_as_the_user_does) {
    const auto &c = GetParam();
    EXPECT_TRUE(run(select_block(c.lines))) << testing::PrintToString(reports);
    // Whatever the case does inside the dialog, the dialog must end once and through its ok. The
    // notices are compared apart from that, in order.
    EXPECT_EQ(events, strings{"select 1"});
    EXPECT_EQ(seen, c.seen);
}

// The case name becomes part of the test's name, so googletest needs it unique within the list and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Ui_ScriptNotices, testing::ValuesIn(script_sample::notice_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Without a control the point is in the dialog's own client pixels.
TEST_F(Ui_ScriptSteps, a_dialog_mouse_without_a_control_takes_the_dialogs_pixels) {
    ui::rect spot;
    ui::script &s = ui::headless_script();
    // The control's place in pixels is known only once the dialog exists, so a first run opens it
    // just to read the frame from inside the answer.
    s.dialog("Select").then(
        [&](ui::window &w) { spot = static_cast<ui::dialog &>(w).item(ids::hot_spot)->frame(); });
    a.frame()->user_command(ids::run_select);
    // Nothing of the probing answer may remain when the scripted run below queues its own block.
    s.clear();
    // The offsets 7 and 8 are added to the control's corner, so the handler, which gets its own
    // coordinates, must report exactly 7,8.
    const std::string x = std::to_string(spot.left + 7), y = std::to_string(spot.top + 8);
    EXPECT_TRUE(run(
        select_block("  mouse down " + x + " " + y + "\n  mouse up " + x + " " + y + " ctrl\n")));
    // The last number is the flag word: 1 is the left button held. On the release that button no
    // longer counts, and ctrl alone gives 8.
    EXPECT_EQ(seen, (strings{"focus 1001", "down 7,8 1", "up 7,8 8", "kill 1001"}));
}

TEST_F(Ui_ScriptSteps, a_dialog_opened_by_a_click_is_answered_by_the_next_block) {
    // The click opens Select while Outer's block is half done. The Select block is used up inside
    // that click, and only then does Outer go on to its ok.
    EXPECT_TRUE(run("dialog Outer\n  click 1101\n  ok\n"
                    "dialog Select\n  type 1001 tip\n  cancel\n"
                    "command 33011\n"));
    // 1 is the ok result and 2 the cancel result, so the inner cancel leaves the outer dialog's
    // answer alone.
    EXPECT_EQ(events, strings{"outer 1 inner 2"});
    // Each typed letter gives two changes, the letter as typed and then the text put into
    // capitals: "t", "T", then "Ti", "TI". Three letters make six notices between gaining and
    // losing the focus.
    EXPECT_EQ(seen, (strings{"focus 1001", "change 1001 t", "change 1001 T", "change 1001 Ti",
                             "change 1001 TI", "change 1001 TIp", "change 1001 TIP", "kill 1001"}));
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

TEST_F(Ui_ScriptSteps, an_unanswered_nested_dialog_takes_its_default_and_is_reported) {
    // No block answers Select here. The run still succeeds, since a default answer is reported but
    // doesn't count as a failed step.
    EXPECT_TRUE(run("dialog Outer\n  click 1101\n  ok\ncommand 33011\n"));
    EXPECT_EQ(events, strings{"outer 1 inner 1"});
    EXPECT_EQ(reports, strings{"dialog \"Select\" not scripted: accepted with its current values"});
}

TEST_F(Ui_ScriptSteps, a_tab_reaches_the_second_page_whose_ok_stores_it) {
    // Pages count from 0, so tab 1 is the second page. Control 1202 exists only after that page
    // has been shown, which makes the order of the two steps matter.
    EXPECT_TRUE(run("dialog Options\n  tab 1\n  check 1202 1\n  ok\ncommand 33012\n"));
    EXPECT_EQ(events, strings{"options 1"});
    // The untouched first page must not pick up the second page's value.
    EXPECT_EQ(first_option, 0);
    EXPECT_EQ(second_option, 1);
    // Without the tab the second page's control is not there yet.
    EXPECT_FALSE(run("dialog Options\n  check 1202 1\n  ok\ncommand 33012\n"));
    EXPECT_EQ(reports.back(), "/runs/s.txt:2: check 1202 1: no control 1202 in dialog \"Options\"");
}

TEST_F(Ui_ScriptSteps, a_mouse_in_a_sheet_goes_to_the_page_shown) {
    // The same step goes to a different page before and after the tab, and the page gets the
    // coordinates as written. The 1 at the end of each event is the left button.
    EXPECT_TRUE(run("dialog Options\n  mouse down 3 4\n  tab 1\n  mouse down 5 6\n  ok\n"
                    "command 33012\n"))
        << testing::PrintToString(reports);
    EXPECT_EQ(events, (strings{"down One 3,4 1", "down Two 5,6 1", "options 1"}));
}

TEST_F(Ui_ScriptSteps, command_runs_a_tool_bar_button_on_no_menu_as_its_click) {
    EXPECT_TRUE(run("command 33020\n"));
    EXPECT_EQ(events, strings{"tool"});
    a.frame()->update_toolbar_buttons();
    ui::tool_bar &bar = *a.frame()->tool_bars().back();
    bar.user_click(0); // the same command clicked on its button
    EXPECT_EQ(events, (strings{"tool", "tool"}));
    // A failing step stops the script. Two events are there already, the first command adds a
    // third, and the last line never adds a fourth. Events from earlier runs stay in the list.
    EXPECT_FALSE(run("command 33020\ncommand 33021\ncommand 33020\n"));
    EXPECT_EQ(reports, strings{"/runs/s.txt:2: command 33021: command 33021 is disabled"});
    EXPECT_EQ(events, (strings{"tool", "tool", "tool"}));
}

TEST_F(Ui_ScriptSteps, a_window_block_fills_and_presses_the_widgets_of_a_plugin_window) {
    // Labels with spaces need quotes. Several buttons share the label "...", so a number picks one
    // of them, counted from 1. A choice takes either an item's text or its index from 0.
    EXPECT_TRUE(run("window Params\n"
                    "  set Name: \"wing tip\"\n"
                    "  set \"Cell size:\" 32\n"
                    "  set Level: 0.5\n"
                    "  check \"High pass\" 1\n"
                    "  choose Type: Pyramid\n"
                    "  press \"...\" 2\n"
                    "  press Ok\n"
                    "command 33030\n"
                    "window Params\n"
                    "  choose Type: 0\n"
                    "  press ... 3\n"
                    "  press Ok\n"
                    "command 33030\n"))
        << testing::PrintToString(reports);
    // The button's event comes before the closing one. The second window starts afresh: its name
    // is empty, which leaves two spaces after "params", and its other values are back at their
    // defaults.
    EXPECT_EQ(events, (strings{"... 2", "params wing tip 32 0.500000 1 1", "... 3",
                               "params  16 0.000000 0 0"}));
}

// One failing script: `name` labels the trace, `text` is the whole script and `report` the exact
// last report it must leave.
struct step_error {
    const char *name;
    const char *text;
    const char *report;
};

// Each failure is one line: the script, the line, the step and the reason.
void expect_errors(Ui_ScriptSteps &t, const std::vector<step_error> &errors) {
    for (const auto &e : errors) {
        SCOPED_TRACE(e.name);
        // Clearing per case keeps a report of the previous script from passing for this one's.
        t.reports.clear();
        EXPECT_FALSE(t.run(e.text));
        // back() on an empty vector is undefined, so this assertion leaves the helper first; the
        // remaining cases are then not run.
        ASSERT_FALSE(t.reports.empty());
        EXPECT_EQ(t.reports.back(), e.report);
    }
}

TEST_F(Ui_ScriptSteps, window_errors_name_the_line_and_the_widget) {
    // Three buttons are labelled "...", so number 4 is the first to fail, and the choice has items
    // 0 and 1, so index 2 is. When a press closes the window early, the report names the press and
    // counts the lines left: here one.
    expect_errors(
        *this, {{"no_widget", "window Params\n  press Cancel\ncommand 33030\n",
                 "/runs/s.txt:2: press Cancel: no button \"Cancel\" in window \"Params\""},
                {"no_fourth", "window Params\n  press ... 4\ncommand 33030\n",
                 "/runs/s.txt:2: press ... 4: no button \"...\" number 4 in window \"Params\""},
                {"inactive", "window Params\n  press Help\ncommand 33030\n",
                 "/runs/s.txt:2: press Help: button \"Help\" in window \"Params\" is inactive"},
                {"no_item", "window Params\n  choose Type: Linear\ncommand 33030\n",
                 "/runs/s.txt:2: choose Type: Linear: no item \"Linear\" in choice \"Type:\""},
                {"no_index", "window Params\n  choose Type: 2\ncommand 33030\n",
                 "/runs/s.txt:2: choose Type: 2: no item 2 in choice \"Type:\""},
                {"not_an_input", "window Params\n  set Ok 3\ncommand 33030\n",
                 "/runs/s.txt:2: set Ok 3: no input \"Ok\" in window \"Params\""},
                {"lines_after_closing", "window Params\n  press Ok\n  press ... 1\ncommand 33030\n",
                 "/runs/s.txt:2: press Ok: window \"Params\" closed with 1 script actions left"}});
}

TEST_F(Ui_ScriptSteps, the_mouse_and_keys_reach_the_active_view_with_the_buttons_held) {
    EXPECT_TRUE(run("mouse move 5 6\n"
                    "mouse down 10 20\n"
                    "mouse move 30 40 ctrl\n"
                    "mouse rdown 31 41 shift\n"
                    "mouse move 32 42\n"
                    "mouse up 33 43\n"
                    "mouse rup 33 43\n"
                    "mouse mdown 1 2\n"
                    "mouse mup 1 2\n"
                    "mouse dblclk 7 8\n"
                    "mouse up 7 8\n"
                    "key Ctrl+Z\n"
                    "key F5\n"))
        << testing::PrintToString(reports);
    // Flags add up as left 1, right 2, shift 4, ctrl 8 and middle 16. With left held, a ctrl move
    // gives 1 + 8 = 9 and a right press with shift 1 + 2 + 4 = 7. The next move gives 3, because
    // modifiers last for one step while buttons stay held until released. A double click counts as
    // a press and needs its own up.
    EXPECT_EQ(
        a.view()->input,
        (strings{"move 5,6 0", "ldown 10,20 1", "move 30,40 9", "rdown 31,41 7", "move 32,42 3",
                 "lup 33,43 2", "rup 33,43 0", "mdown 1,2 16", "mup 1,2 0", "ldbl 7,8 1",
                 "lup 7,8 0", "key down 90", "key up 90", "key down 116", "key up 116"}));
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

// A flag word given goes whole, whatever is held; the buttons it presses or
// releases still count for the steps without one.
TEST_F(Ui_ScriptSteps, a_mouse_flag_word_goes_to_the_view_as_given) {
    EXPECT_TRUE(run("mouse down 10 20 5\n"
                    "mouse move 30 40 0\n"
                    "mouse up 30 40 4\n"
                    "mouse rdown 3 4 6\n"
                    "mouse move 5 6\n"))
        << testing::PrintToString(reports);
    // The last move has no word and gets 2: the left button went down and up again, the right one
    // is still held, and the shift within the 6 isn't carried over.
    EXPECT_EQ(a.view()->input, (strings{"ldown 10,20 5", "move 30,40 0", "lup 30,40 4",
                                        "rdown 3,4 6", "move 5,6 2"}));
}

// The view's accelerators come through the key step, as through the keyboard.
TEST_F(Ui_ScriptSteps, a_key_step_runs_the_frames_accelerator) {
    // Only the full combination is in the table, so the plain Delete that follows must not run the
    // command and a single event is left.
    a.frame()->load_accel_table({{ui::FCONTROL | ui::FSHIFT, ui::VK_DELETE, 33004}});
    EXPECT_TRUE(run("key Ctrl+Shift+Del\nkey Delete\n"));
    EXPECT_EQ(events, strings{"flip"});
}

TEST_F(Ui_ScriptSteps, picture_sizes_the_view_and_hands_it_to_the_programs_hook) {
    // The size is noted inside the hook, which shows that the view was resized before the hook
    // ran. A failed export returns from the lambda first and leaves `saved` short.
    hooks.picture = [this](ui::view &v, const std::string &path) {
        ASSERT_TRUE(v.export_to(path));
        saved.push_back(path + " " + std::to_string(v.client_size().cx) + "x" +
                        std::to_string(v.client_size().cy));
    };
    const std::string png = home / "shot.png";
    // The second step gives no size and must keep the 200 by 100 set by the first.
    EXPECT_TRUE(run("picture " + png + " 200 100\npicture " + png + "\n"))
        << testing::PrintToString(reports);
    EXPECT_EQ(saved, (strings{png + " 200x100", png + " 200x100"}));
    cairo_surface_t *s = cairo_image_surface_create_from_png(png.c_str());
    // On a bad file cairo returns a surface in an error state, not null, so the status is what has
    // to be tested.
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 200);
    EXPECT_EQ(cairo_image_surface_get_height(s), 100);
    cairo_surface_destroy(s);
    // The frame took the new size: its layout keeps the view there.
    a.frame()->recalc_layout();
    EXPECT_EQ(a.view()->client_size(), (ui::size{200, 100}));
}

TEST_F(Ui_ScriptSteps, color_and_font_answer_the_next_chooser) {
    // An answer is queued by its own line and used up by the next command that opens a chooser, so
    // each colour or font line stands before its command.
    EXPECT_TRUE(run("color 10 20 30\ncommand 33040\ncolor cancel\ncommand 33040\n"
                    "font \"Times New Roman\" 20\ncommand 33041\n"))
        << testing::PrintToString(reports);
    EXPECT_EQ(events, (strings{"colour " + std::to_string(ui::rgb(10, 20, 30)), "colour cancelled",
                               "font Times New Roman 20 700"}));
    // With no command to open a chooser both answers are left over at the end. That fails the run,
    // and each is reported with its own line number.
    EXPECT_FALSE(run("color 1 2 3\nfont Arial 9\n"));
    EXPECT_EQ(reports, (strings{"/runs/s.txt:1: colour dialog: scripted answer not used",
                                "/runs/s.txt:2: dialog \"Font\": scripted answer not used"}));
}

TEST_F(Ui_ScriptSteps, every_error_is_one_line_with_the_script_and_its_line) {
    expect_errors(
        *this,
        {
            {"unknown_control", "dialog Select\n  click 1234\n  ok\ncommand 33010\n",
             "/runs/s.txt:2: click 1234: no control 1234 in dialog \"Select\""},
            {"disabled_control", "dialog Select\n  click 1007\n  ok\ncommand 33010\n",
             "/runs/s.txt:2: click 1007: control 1007 in dialog \"Select\" is disabled"},
            {"hidden_control", "dialog Select\n  set 1001 a\n  click 1008\n  ok\ncommand 33010\n",
             "/runs/s.txt:3: click 1008: control 1008 in dialog \"Select\" is hidden"},
            {"tab_in_a_dialog", "dialog Select\n  tab 1\ncommand 33010\n",
             "/runs/s.txt:2: tab 1: dialog \"Select\" has no pages"},
            {"tab_beyond_the_pages", "dialog Options\n  tab 2\ncommand 33012\n",
             "/runs/s.txt:2: tab 2: no page 2 in \"Options\" (pages 0 to 1)"},
            {"unknown_command", "command 33099\n",
             "/runs/s.txt:1: command 33099: no command 33099"},
            {"disabled_command", "command 33021\n",
             "/runs/s.txt:1: command 33021: command 33021 is disabled"},
            {"no_window_of_that_label", "window Fenwa\n  press Ok\ncommand 33030\n",
             "/runs/s.txt:1: FLTK window \"Fenwa\": scripted answer not used"},
            {"picture_without_a_hook", "picture a.png\n",
             "/runs/s.txt:1: picture a.png: this program writes no pictures of its view"},
        });
}

TEST_F(Ui_ScriptSteps, view_steps_without_an_active_view_fail) {
    // With a hook in place the picture step can fail only for want of a view, not for want of a
    // hook.
    hooks.picture = [](ui::view &, const std::string &) {};
    a.frame()->set_active_view(nullptr);
    for (const char *text : {"picture a.png 10 10\n", "mouse down 1 2\n", "key A\n"}) {
        reports.clear();
        EXPECT_FALSE(run(text));
        // One report per step, and the check also guards the index below.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(": no active view"), std::string::npos) << reports[0];
    }
}

TEST_F(Ui_ScriptSteps, a_failing_picture_hook_fails_its_step) {
    hooks.picture = [](ui::view &, const std::string &) {
        // The step turns the exception into an ordinary report that keeps only the message; the
        // other two arguments don't show in it.
        qor::raise<qor::StateError>("sample", 3, "No image is open");
    };
    EXPECT_FALSE(run("picture a.png\n"));
    EXPECT_EQ(reports, strings{"/runs/s.txt:1: picture a.png: No image is open"});
}

} // namespace
