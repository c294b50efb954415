// The script's text form: parsing, menu paths and runs against a small program.
#include "sample_app.h"
#include "sample_dialogs.h"
#include "ui/framework.h"
#include "ui/progress.h"
#include "ui/script.h"
#include "ui/script_file.h"
#include "varnok_test/temp_folder.h"

#include "api/generic_error.h"

#include <gtest/gtest.h>

namespace {

using strings = std::vector<std::string>;

struct parse_case {
    const char *name;
    const char *text;
    int line; // 0: the text parses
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
    ASSERT_EQ(ok, c.line == 0) << ui::failure_line("/runs/s.txt", failure);
    if (ok)
        return;
    EXPECT_EQ(failure.line, c.line);
    const std::string line = ui::failure_line("/runs/s.txt", failure);
    EXPECT_EQ(line.rfind("/runs/s.txt:" + std::to_string(c.line) + ": ", 0), 0u) << line;
    EXPECT_NE(line.find("cannot parse the line: "), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, Ui_ScriptParse, testing::ValuesIn(parse_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Ui_ScriptParse, paths_are_taken_from_the_script_folder_and_dialog_lines_kept) {
    ui::script_file f;
    ui::script_failure failure;
    ASSERT_TRUE(ui::parse_script(parse_cases[0].text, "/runs/s.txt", f, failure));
    ASSERT_EQ(f.steps.size(), 6u);
    EXPECT_EQ(f.steps[0].name, "Z Eveveva/Open Project...");
    EXPECT_EQ(f.steps[0].number, 3);
    EXPECT_EQ(f.steps[1].paths, (strings{"/runs/a.imp", "/runs/b c.imp"}));
    EXPECT_EQ(f.steps[2].paths, strings{"/data"});
    const ui::script_line &d = f.steps[3];
    EXPECT_EQ(d.name, "Smooth");
    ASSERT_EQ(d.actions.size(), 4u);
    EXPECT_EQ(d.actions[0].id, 1001);
    EXPECT_EQ(d.actions[0].name, "3 5");
    EXPECT_EQ(d.actions[1].value, 1);
    EXPECT_EQ(d.actions[2].name, "Gauss Fast");
    EXPECT_EQ(d.actions[2].number, 10);
    EXPECT_EQ(f.steps[4].value, ui::IDYES);
    EXPECT_EQ(f.steps[5].paths, strings{"/runs/out.imp"});
}

TEST(Ui_ScriptParse, an_unreadable_file_is_named) {
    ui::script_file f;
    ui::script_failure failure;
    EXPECT_FALSE(ui::read_script("/nonexistent/run.txt", f, failure));
    EXPECT_EQ(ui::failure_line("/nonexistent/run.txt", failure),
              "cannot read the script /nonexistent/run.txt");
}

// The bar of the sample program with the groups the image program adds.
std::unique_ptr<ui::menu> plugin_bar() {
    auto bar = sample::standard_menu();
    auto z = std::make_unique<ui::menu>();
    z->add("# Open Project...", 33000).add("# Ask", 33001).add("# Fail", 33002);
    z->separator().add("# Disabled", 33003);
    auto edit = std::make_unique<ui::menu>();
    edit->add("# Flip/Rotate...", 33004);
    auto wipe = std::make_unique<ui::menu>();
    wipe->add(" BG...", 33005);
    edit->popup("# Closed Regions Wipe", std::move(wipe));
    bar->insert_popup(1, "&Edit", std::move(edit));
    bar->insert_popup(bar->get_menu_item_count() - 1, "Z Eveveva", std::move(z));
    return bar;
}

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

// The sample program, headless, with the plug-in groups and their handlers.
struct Ui_ScriptSteps : testing::Test {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    sample::app a;
    strings reports, saved, events;

    void SetUp() override {
        sample::run(a, {"--headless"});
        ui::frame_window &f = *a.frame();
        f.set_menu(plugin_bar());
        f.on_command(33000, [this] {
            sample::three_fields d;
            events.push_back(d.do_modal() == ui::IDOK ? "project " + d.name : "no project");
        });
        f.on_command(33001, [this] {
            events.push_back(
                ui::message_box("Go on?", ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES ? "yes"
                                                                                           : "no");
        });
        f.on_command(33002, [] { qor::raise<qor::ValueError>("sample", 7, "Broken data"); });
        f.on_command(33004, [this] { events.push_back("flip"); });
    }

    bool run(const std::string &text) {
        ui::script_file file;
        ui::script_failure failure;
        if (!ui::parse_script(text, "/runs/s.txt", file, failure)) {
            ADD_FAILURE() << ui::failure_line("/runs/s.txt", failure);
            return false;
        }
        ui::script_hooks hooks;
        hooks.report = [this](const std::string &line) { reports.push_back(line); };
        hooks.save = [this](const std::string &path) {
            if (path.find("bad") != std::string::npos)
                qor::raise<qor::FileError>("sample", 9, "Cannot write");
            saved.push_back(path);
        };
        return ui::run_script(file, hooks);
    }
};

struct run_case {
    const char *name;
    const char *text;
    bool ok;
    strings reports; // in order, each a part of its line
    strings events;
};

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
     {"/runs/s.txt:3: set 999 x: no control 999 in \"Three Fields\""},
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

class Ui_ScriptRun : public Ui_ScriptSteps, public testing::WithParamInterface<run_case> {};

TEST_P(Ui_ScriptRun, reports_each_failure_with_its_line) {
    const run_case &c = GetParam();
    EXPECT_EQ(run(c.text), c.ok);
    ASSERT_EQ(reports.size(), c.reports.size()) << testing::PrintToString(reports);
    for (size_t i = 0; i < reports.size(); ++i)
        EXPECT_NE(reports[i].find(c.reports[i]), std::string::npos) << reports[i];
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(ui::headless_script().remaining(), 0u);
    EXPECT_TRUE(ui::headless_script().in_order());
}

INSTANTIATE_TEST_SUITE_P(Cases, Ui_ScriptRun, testing::ValuesIn(run_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Ui_ScriptSteps, save_gets_the_path_from_the_script_folder) {
    EXPECT_TRUE(run("save results/out.imp\n"));
    EXPECT_EQ(saved, strings{"/runs/results/out.imp"});
}

TEST_F(Ui_ScriptSteps, a_folder_answer_goes_through_the_program_hook) {
    ui::script_file file;
    ui::script_failure failure;
    ASSERT_TRUE(ui::parse_script("folder data\n", "/runs/s.txt", file, failure));
    ui::script_hooks hooks;
    hooks.report = [this](const std::string &line) { reports.push_back(line); };
    EXPECT_FALSE(ui::run_script(file, hooks));
    EXPECT_EQ(reports, strings{"/runs/s.txt:1: folder data: this program has no folder chooser"});

    reports.clear();
    hooks.folder = [](ui::script &s, const std::string &folder) {
        s.dialog("Choose Folder").set(1010, folder).ok();
    };
    EXPECT_FALSE(ui::run_script(file, hooks));
    EXPECT_EQ(reports,
              strings{"/runs/s.txt:1: dialog \"Choose Folder\": scripted answer not used"});
}

// The bar's headless form: one line each time the whole percentage changes.
TEST_F(Ui_ScriptSteps, the_progress_bar_prints_its_percentage_when_it_changes) {
    testing::internal::CaptureStderr();
    {
        ui::progress_ctrl bar;
        ASSERT_TRUE(bar.create(ui::WS_CHILD | ui::WS_VISIBLE, {200, 300, 500, 320}, nullptr, 1));
        bar.set_range(1, 500);
        for (int pos = 1; pos <= 500; ++pos)
            bar.set_pos(pos);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    std::string expected;
    for (int percent = 0; percent <= 100; ++percent)
        expected += ui::app_name() + ": progress " + std::to_string(percent) + "%\n";
    EXPECT_EQ(err, expected);
}

} // namespace
