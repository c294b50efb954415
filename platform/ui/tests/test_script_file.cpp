// The script's text form: parsing, menu paths and runs against a small program.
#include "script_fixture.h"
#include "ui/progress.h"

#include <gtest/gtest.h>

namespace {

using strings = std::vector<std::string>;

// One script text and the outcome of parsing it. For a text that fails, both the line and a part
// of the message are compared.
struct parse_case {
    // Becomes part of the generated test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char *name;
    const char *text;
    int line; // 0: the text parses
    // Searched for inside the reported line, so a telling part is enough. Not looked at when the
    // text parses.
    const char *reason;
};

const parse_case parse_cases[] = {
    {"every_step",
     "# a comment\r\n\nmenu Z Eveveva/Open Project...\r\nfile a.imp \"b c.imp\"\nfolder /data\n"
     "dialog Smooth \n  set 1001 3 5\n  check 1002 1\n\n  select 1003 Gauss Fast\n  ok\n"
     "answer yes\nsave out.imp\n",
     0, ""},
    {"dialog_without_end", "dialog Smooth\n\tset 1001 2\nmenu Edit/Smooth...\n", 0, ""},
    {"unknown_step", "menu File/Open...\nopen a.imp\n", 2, "unknown step \"open\""},
    {"action_not_indented", "dialog Smooth\nset 1001 2\n", 2, "belongs indented"},
    {"indented_step", "dialog Smooth\n  menu File/Open...\n", 2, "no dialog action"},
    {"action_without_dialog", "menu File/Open...\n  ok\n", 2, "follows no open dialog"},
    {"window_action_in_dialog", "dialog Smooth\n  press Ok\n", 2, "no dialog action"},
    {"dialog_action_in_window", "window Fenwa\n  click 1\n", 2, "no window action"},
    {"window_action_not_indented", "window Fenwa\npress Ok\n", 2, "under a window line"},
    {"window_ends_at_a_step", "window Fenwa\nmenu Edit/Go\n  press Ok\n", 3, "follows no open"},
    {"click_with_words", "dialog Smooth\n  click 1003 now\n", 2, "control id alone"},
    {"slide_position", "dialog Smooth\n  slide 1005 far\n", 2, "and a position"},
    {"tab_number", "dialog Smooth\n  tab -1\n", 2, "page number from 0"},
    {"mouse_verb", "mouse press 10 20\n", 1, "move, down, up, rdown, rup, mdown, mup or dblclk"},
    {"mouse_without_point", "mouse down 10\n", 1, "a verb, X, Y"},
    {"mouse_control_off_dialogs", "mouse down 1006 10 20 5\n", 1, "a verb, X, Y"},
    {"mouse_flag_word_alone", "mouse down 10 20 5 shift\n", 1, "the flag word alone"},
    {"mouse_flag_word_negative", "mouse move 10 20 -1\n", 1, "the flag word alone"},
    {"mouse_keys", "mouse move 10 20 alt\n", 1, "shift or ctrl"},
    {"command_id", "command Zoom\n", 1, "command takes a command id"},
    {"color_range", "color 255 0 256\n", 1, "0 to 255, or cancel"},
    {"color_words", "color red\n", 1, "0 to 255, or cancel"},
    {"font_size", "font Arial big\n", 1, "a face and a size"},
    {"font_without_face", "font 12\n", 1, "a face and a size"},
    {"key_name", "key Ctrl+Banana\n", 1, "no key \"Ctrl+Banana\""},
    {"picture_one_side", "picture a.png 640\n", 1, "a path, a width and a height"},
    {"picture_too_large", "picture a.png 640 9000\n", 1, "1 to 8192"},
    {"window_without_label", "window\n", 1, "window needs a label"},
    {"press_count", "window Fenwa\n  press \"...\" 0\n", 2, "a count from 1"},
    {"press_unclosed_label", "window Fenwa\n  press \"Ok\n", 2, "a widget label first"},
    {"window_check_value", "window Fenwa\n  check \"High pass\" on\n", 2, "a label and 0 or 1"},
    {"choose_without_item", "window Fenwa\n  choose Type:\n", 2, "a label and an item"},
    {"action_after_ok", "dialog Smooth\n  ok\n  set 1001 2\n", 3, "follows no open dialog"},
    {"check_value", "dialog Smooth\n  check 1002 2\n", 2, "0 or 1"},
    {"control_id", "dialog Smooth\n  set Radius 2\n", 2, "control id"},
    {"select_without_item", "dialog Smooth\n  select 1003\n", 2, "an item"},
    {"answer_word", "answer maybe\n", 1, "yes, no, ok or cancel"},
    {"file_without_path", "\n\nfile\n", 3, "one or more paths"},
    {"two_folders", "folder a b\n", 1, "one path"},
    {"open_quote", "save \"out.imp\n", 1, "one path"},
    {"menu_without_path", "menu\n", 1, "needs a path"},
    {"ok_with_words", "dialog Smooth\n  ok now\n", 2, "takes nothing"},
};

class Ui_ScriptParse : public testing::TestWithParam<parse_case> {};

TEST_P(Ui_ScriptParse, names_the_line_that_cannot_be_parsed) {
    const parse_case &c = GetParam();
    ui::script_file f;
    ui::script_failure failure;
    const bool ok = ui::parse_script(c.text, "/runs/s.txt", f, failure);
    // An assertion, because the checks below read a failure that is filled in only when parsing
    // has failed.
    ASSERT_EQ(ok, c.line == 0) << ui::failure_line("/runs/s.txt", failure);
    if (ok)
        return;
    EXPECT_EQ(failure.line, c.line);
    const std::string line = ui::failure_line("/runs/s.txt", failure);
    // rfind() from position 0 can match at the very start only, so this asks for a prefix such as
    // "/runs/s.txt:3: ".
    EXPECT_EQ(line.rfind("/runs/s.txt:" + std::to_string(c.line) + ": ", 0), 0u) << line;
    EXPECT_NE(line.find("cannot parse the line: "), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
}

// Names each instance after its table entry instead of a running number.
INSTANTIATE_TEST_SUITE_P(Cases, Ui_ScriptParse, testing::ValuesIn(parse_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Ui_ScriptParse, paths_are_taken_from_the_script_folder_and_dialog_lines_kept) {
    ui::script_file f;
    ui::script_failure failure;
    ASSERT_TRUE(ui::parse_script(parse_cases[0].text, "/runs/s.txt", f, failure));
    // Six lines stand at the left margin: menu, file, folder, dialog, answer and save. The
    // indented lines are kept inside the dialog step and not counted here.
    ASSERT_EQ(f.steps.size(), 6u);
    EXPECT_EQ(f.steps[0].name, "Z Eveveva/Open Project...");
    EXPECT_EQ(f.steps[0].number, 3);
    // Relative paths are joined to the folder of the script's own path, and the quotes keep "b
    // c.imp" in one piece. The absolute folder below stays as it is.
    EXPECT_EQ(f.steps[1].paths, (strings{"/runs/a.imp", "/runs/b c.imp"}));
    EXPECT_EQ(f.steps[2].paths, strings{"/data"});
    const ui::script_line &d = f.steps[3];
    EXPECT_EQ(d.name, "Smooth");
    // The blank line between check and select neither ends the dialog nor counts as an action, yet
    // it does count for line numbers, which is why select reports 10.
    ASSERT_EQ(d.actions.size(), 4u);
    EXPECT_EQ(d.actions[0].id, 1001);
    // What follows the control id is kept as one text, inner spaces included, so a value of
    // several words needs no quotes in a dialog.
    EXPECT_EQ(d.actions[0].name, "3 5");
    EXPECT_EQ(d.actions[1].value, 1);
    EXPECT_EQ(d.actions[2].name, "Gauss Fast");
    EXPECT_EQ(d.actions[2].number, 10);
    EXPECT_EQ(f.steps[4].value, ui::IDYES);
    EXPECT_EQ(f.steps[5].paths, strings{"/runs/out.imp"});
}

TEST(Ui_ScriptParse, the_steps_of_dialogs_windows_and_the_view_keep_their_words) {
    // One text holds the steps that the table above leaves out or shows only failing. The order
    // matters, as the checks below go by index.
    const char *text = "command 33020\n"
                       "color 255 128 0\n"
                       "color cancel\n"
                       "font \"Courier New\" 10\n"
                       "dialog Select\n"
                       "  click 1003\n"
                       "  type 1001 wing tip\n"
                       "  slide 1005 -40\n"
                       "  tab 1\n"
                       "  mouse down 1006 5 6 shift\n"
                       "  mouse up 12 30 ctrl shift\n"
                       "window \"Fenwa Massive\"\n"
                       "  set \"File List:\" \"a b.lst\"\n"
                       "  check \"High pass\" 1\n"
                       "  choose Type: Pyramid\n"
                       "  choose Type: 1\n"
                       "  press \"...\" 2\n"
                       "  press Ok\n"
                       "mouse rdown 100 80 ctrl\n"
                       "mouse dblclk 3 4\n"
                       "key Ctrl+Shift+Del\n"
                       "key alt+f4\n"
                       "key z\n"
                       "picture shots/view.png 640 480\n"
                       "picture view.png\n"
                       "mouse move 30 40 9\n";
    ui::script_file f;
    ui::script_failure failure;
    ASSERT_TRUE(ui::parse_script(text, "/runs/s.txt", f, failure))
        << ui::failure_line("/runs/s.txt", failure);
    using verb = ui::script_line::verb;
    ASSERT_EQ(f.steps.size(), 14u);
    EXPECT_EQ(f.steps[0].id, 33020);
    EXPECT_EQ(f.steps[1].color, ui::rgb(255, 128, 0));
    // A cancelled colour has its own flag, so black cannot be mistaken for a cancel.
    EXPECT_FALSE(f.steps[1].cancel);
    EXPECT_TRUE(f.steps[2].cancel);
    EXPECT_EQ(f.steps[3].name, "Courier New");
    EXPECT_EQ(f.steps[3].value, 10);

    const auto &d = f.steps[4].actions;
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(d[0].what, verb::click);
    EXPECT_EQ(d[0].id, 1003);
    EXPECT_EQ(d[1].what, verb::type);
    EXPECT_EQ(d[1].name, "wing tip");
    // A slide position may be negative, while a tab number may not.
    EXPECT_EQ(d[2].value, -40);
    EXPECT_EQ(d[3].value, 1);
    // Three numbers in a dialog are a control id and a point. With two numbers, as in the next
    // action, the id stays 0.
    EXPECT_EQ(d[4].id, 1006);
    EXPECT_EQ(d[4].mouse.kind, ui::mouse_kind::left_down);
    EXPECT_EQ(d[4].mouse.pt, (ui::point{5, 6}));
    EXPECT_EQ(d[4].mouse.flags, ui::MK_SHIFT);
    EXPECT_EQ(d[5].id, 0);
    EXPECT_EQ(d[5].mouse.kind, ui::mouse_kind::left_up);
    // The key words may come in any order; each adds its own bit.
    EXPECT_EQ(d[5].mouse.flags, ui::MK_SHIFT | ui::MK_CONTROL);

    EXPECT_EQ(f.steps[5].what, verb::window);
    EXPECT_EQ(f.steps[5].name, "Fenwa Massive");
    const auto &w = f.steps[5].actions;
    ASSERT_EQ(w.size(), 6u);
    // In a window, widgets are found by label instead of id, so a label with spaces has to be
    // quoted to separate it from the value.
    EXPECT_EQ(w[0].label, "File List:");
    EXPECT_EQ(w[0].name, "a b.lst");
    EXPECT_EQ(w[1].value, 1);
    EXPECT_EQ(w[2].name, "Pyramid");
    // An item given as a word leaves the value at -1. An item given as a number, as in the next
    // action, is put into value.
    EXPECT_EQ(w[2].value, -1);
    EXPECT_EQ(w[3].value, 1);
    EXPECT_EQ(w[4].label, "...");
    EXPECT_EQ(w[4].value, 2);
    // A press without a count means one press; the line before asks for two.
    EXPECT_EQ(w[5].value, 1);

    EXPECT_EQ(f.steps[6].mouse.kind, ui::mouse_kind::right_down);
    EXPECT_EQ(f.steps[6].mouse.flags, ui::MK_CONTROL);
    EXPECT_EQ(f.steps[7].mouse.kind, ui::mouse_kind::left_double);
    EXPECT_EQ(f.steps[8].key.key, ui::VK_DELETE);
    EXPECT_EQ(f.steps[8].key.modifiers, ui::FCONTROL | ui::FSHIFT);
    EXPECT_EQ(f.steps[8].key.message, ui::WM_KEYDOWN);
    // The function keys have consecutive codes, so F4 is F1 + 3. Alt turns the message into the
    // system form of a key press, unlike the Ctrl+Shift key above.
    EXPECT_EQ(f.steps[9].key.key, ui::VK_F1 + 3);
    EXPECT_EQ(f.steps[9].key.message, ui::WM_SYSKEYDOWN);
    // A letter is stored as its key code, which is the capital, however it is written in the
    // script.
    EXPECT_EQ(f.steps[10].key.key, 'Z');
    EXPECT_EQ(f.steps[11].paths, strings{"/runs/shots/view.png"});
    EXPECT_EQ(f.steps[11].picture, (ui::size{640, 480}));
    // A picture without a size is stored as 0 by 0. The parser refuses a size below 1, so this
    // cannot be mixed up with a size the script gave.
    EXPECT_EQ(f.steps[12].picture, (ui::size{0, 0}));
    EXPECT_EQ(f.steps[13].mouse.pt, (ui::point{30, 40}));
    // Outside a dialog a third number is the flag word and not a control id: 9 is 1 for the left
    // button plus 8 for Ctrl. whole_flags records that the script gave the complete word, while
    // key words such as ctrl leave it false.
    EXPECT_EQ(f.steps[13].mouse.flags, ui::MK_LBUTTON | ui::MK_CONTROL);
    EXPECT_TRUE(f.steps[13].whole_flags);
    EXPECT_FALSE(f.steps[6].whole_flags);
}

TEST(Ui_ScriptParse, an_unreadable_file_is_named) {
    ui::script_file f;
    ui::script_failure failure;
    EXPECT_FALSE(ui::read_script("/nonexistent/run.txt", f, failure));
    // No line has been read, so this message has no line number, unlike those for parse failures.
    EXPECT_EQ(ui::failure_line("/nonexistent/run.txt", failure),
              "cannot read the script /nonexistent/run.txt");
}

using script_sample::plugin_bar;

// An id of 0 stands for no match. The whole text has to fit: "File/Open" fails because the item's
// text ends in dots. "File" fails because it names a menu and not a command. Some paths contain
// more slashes than levels they might seem to have, so the path cannot be judged by its slashes
// alone.
TEST(Ui_ScriptMenu, paths_match_texts_without_marks_key_text_and_plugin_prefix) {
    auto bar = plugin_bar();
    const struct {
        const char *path;
        int id;
    } cases[] = {
        {"File/Open...", ui::ID_FILE_OPEN},
        {"View/Zoom In", sample::zoom_in},
        {"Z Eveveva/Open Project...", 33000},
        {"Edit/Flip/Rotate...", 33004},
        {"Edit/Closed Regions Wipe/BG...", 33005},
        {"Z Eveveva/Foo", 0},
        {"File/Open", 0},
        {"File", 0},
        {"Edit/Closed Regions Wipe", 0},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::find_menu_path(*bar, c.path), c.id) << c.path;
}

// One script run against the sample program, with everything it is expected to report and do.
struct run_case {
    const char *name;
    const char *text;
    // The result of the whole run. It can be true although there are reports, since answered
    // message boxes and defaults taken are reported as well.
    bool ok;
    strings reports; // in order, each a part of its line
    // What the sample program's handlers noted, in order; this shows how far the run got and which
    // values reached them.
    strings events;
};

// A failing step stops the run: in the first case the third line never runs, so "flip" appears
// once. Answers left over are each reported under the line that gave them, after the steps have
// run. An answer that does not fit its box, such as ok for a yes or no question, makes the box
// take its default, and the step fails naming both lines. A refused ok, as with 150 where 100 is
// the limit, counts against the ok line of the dialog and leaves the program without a project.
const run_case run_cases[] = {
    {"unknown_menu_item",
     "menu Edit/Flip/Rotate...\nmenu Z Eveveva/Foo\nmenu Edit/Flip/Rotate...\n",
     false,
     {"/runs/s.txt:2: menu Z Eveveva/Foo: no menu item Z Eveveva/Foo"},
     {"flip"}},
    {"unused_answer_at_exit",
     "answer yes\nfile a.imp\nmenu Edit/Flip/Rotate...\n",
     false,
     {"/runs/s.txt:1: message box: scripted answer not used",
      "/runs/s.txt:2: file dialog: scripted answer not used"},
     {"flip"}},
    {"unknown_control_names_its_line",
     "dialog Three Fields\n  set 1001 4\n  set 999 x\n  ok\nmenu Z Eveveva/Open Project...\n",
     false,
     {"/runs/s.txt:3: set 999 x: no control 999 in dialog \"Three Fields\""},
     {"project first"}},
    {"refused_ok_fails_the_dialog",
     "dialog Three Fields\n  set 1002 150\n  ok\nmenu Z Eveveva/Open Project...\n",
     false,
     {"message box \"sample\": Please enter a number between 0 and 100.",
      "message box \"sample\": Please enter a number between 0 and 100.",
      "/runs/s.txt:3: ok: dialog \"Three Fields\" stays open"},
     {"no project"}},
    {"disabled_item",
     "menu Z Eveveva/Disabled\n",
     false,
     {"menu item Z Eveveva/Disabled is disabled"},
     {}},
    {"error_box_fails_the_step",
     "menu Z Eveveva/Fail\n",
     false,
     {"message box \"sample\": Broken data in sample, line 7 -> OK",
      "/runs/s.txt:1: menu Z Eveveva/Fail: Broken data in sample, line 7"},
     {}},
    {"failed_save", "save bad.imp\n", false, {"/runs/s.txt:1: save bad.imp: Cannot write"}, {}},
    {"answer_of_the_wrong_kind",
     "answer ok\nmenu Z Eveveva/Ask\n",
     false,
     {"message box \"sample\": Go on? -> No",
      "/runs/s.txt:2: menu Z Eveveva/Ask: /runs/s.txt:1: answer 1 is no button of the box"},
     {"no"}},
    {"scripted_dialog_and_answer",
     "answer yes\ndialog Three Fields\n  set 1003 wing\n  ok\nmenu Z Eveveva/Open Project...\n"
     "menu Z Eveveva/Ask\nsave out.imp\n",
     true,
     {"message box \"sample\": Go on? -> Yes"},
     {"project wing", "yes"}},
    {"unscripted_things_take_the_default",
     "menu Z Eveveva/Open Project...\nmenu Z Eveveva/Ask\n",
     true,
     {"dialog \"Three Fields\" not scripted: accepted with its current values",
      "message box \"sample\": Go on? -> No (not scripted: the default answer)"},
     {"project first", "no"}},
    {"cancelled_dialog",
     "dialog Three Fields\n  set 1003 wing\n  cancel\nmenu Z Eveveva/Open Project...\n",
     true,
     {},
     {"no project"}},
};

// Joins the fixture, which supplies run(), reports and events, with the table's parameter.
class Ui_ScriptRun : public Ui_ScriptSteps, public testing::WithParamInterface<run_case> {};

TEST_P(Ui_ScriptRun, reports_each_failure_with_its_line) {
    const run_case &c = GetParam();
    EXPECT_EQ(run(c.text), c.ok);
    // Must stop the test on a difference, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(reports.size(), c.reports.size()) << testing::PrintToString(reports);
    for (size_t i = 0; i < reports.size(); ++i)
        EXPECT_NE(reports[i].find(c.reports[i]), std::string::npos) << reports[i];
    EXPECT_EQ(events, c.events);
    // Holds for failed runs too: whatever happened, no entry is left in the global script to
    // answer a dialog of the next run.
    EXPECT_EQ(ui::headless_script().remaining(), 0u);
    EXPECT_TRUE(ui::headless_script().in_order());
}

INSTANTIATE_TEST_SUITE_P(Cases, Ui_ScriptRun, testing::ValuesIn(run_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Ui_ScriptSteps, save_gets_the_path_from_the_script_folder) {
    EXPECT_TRUE(run("save results/out.imp\n"));
    // The program receives the full path, so its save code need not know where the script lies.
    EXPECT_EQ(saved, strings{"/runs/results/out.imp"});
}

TEST_F(Ui_ScriptSteps, a_folder_answer_goes_through_the_program_hook) {
    ui::script_file file;
    ui::script_failure failure;
    ASSERT_TRUE(ui::parse_script("folder data\n", "/runs/s.txt", file, failure));
    // Only the report hook is set, so the folder step has no way to be answered and must fail with
    // a message instead of being passed over.
    ui::script_hooks hooks;
    hooks.report = [this](const std::string &line) { reports.push_back(line); };
    EXPECT_FALSE(ui::run_script(file, hooks));
    EXPECT_EQ(reports, strings{"/runs/s.txt:1: folder data: this program has no folder chooser"});

    reports.clear();
    // The hook turns the folder into entries for the program's own chooser, so the step itself
    // only queues an answer.
    hooks.folder = [](ui::script &s, const std::string &folder) {
        s.dialog("Choose Folder").set(1010, folder).ok();
    };
    // The run still fails, now for another reason: no step opens the chooser, so its entry is left
    // over and reported under the line of the folder step.
    EXPECT_FALSE(ui::run_script(file, hooks));
    EXPECT_EQ(reports,
              strings{"/runs/s.txt:1: dialog \"Choose Folder\": scripted answer not used"});
}

// The bar's headless form: one line each time the whole percentage changes.
TEST_F(Ui_ScriptSteps, the_progress_bar_prints_its_percentage_when_it_changes) {
    testing::internal::CaptureStderr();
    {
        ui::progress_ctrl bar;
        // The bar is made without a parent window, so its output cannot depend on a frame being
        // there.
        ASSERT_TRUE(bar.create(ui::WS_CHILD | ui::WS_VISIBLE, {200, 300, 500, 320}, nullptr, 1));
        // Position 1 is 0% and position 500 is 100%. One step is about a fifth of a percent, so no
        // whole percentage is skipped and most calls print nothing.
        bar.set_range(1, 500);
        for (int pos = 1; pos <= 500; ++pos)
            bar.set_pos(pos);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // 500 calls must give exactly 101 lines, 0 to 100. The text is compared as a whole, so a
    // repeated or missing line fails.
    std::string expected;
    for (int percent = 0; percent <= 100; ++percent)
        expected += ui::app_name() + ": progress " + std::to_string(percent) + "%\n";
    EXPECT_EQ(err, expected);
}

} // namespace
