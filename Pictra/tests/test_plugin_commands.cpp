// The road of a plug-in operation through the image view, over a command table
// made in the test: errors, the refresh afterwards, the menu updates, and the
// chart rule of the view's routing.
#include "view_fixture.h"

#include "pictra/resources.h"

#include "api/generic_error.h"
#include "daxo/plug2dapi.h"
#include "daxo/plugins.h"
#include "ui/bars.h"
#include "ui/command.h"
#include "ui/menu.h"
#include "varnok_test/log_capture.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pictra_test::make_image;
using pictra_test::view_fixture;
using strings = std::vector<std::string>;

// The tests run plug-in commands through the frame and the view and check what is left behind: log
// entries, message boxes, title, modified flag, due repaint, tool state and chart. For most of
// them the plug-in manager's table is swapped for two records whose common action calls
// current_action, so a test decides what an operation does by assigning that function. The table
// is shared by the whole program and is put back when the fixture ends. The last fixture runs
// operations loaded from a real module, where exceptions have to cross the module boundary.
constexpr int first = qor::Plug2DAPI::first_command;

// What the current operation does; the records call it.
std::function<void(qor::imagesList&)> current_action;
// Both records share this action, so a test changes an operation without touching the table. With
// no function set, the command runs and does nothing.
void run_current(qor::imagesList& list) {
    if (current_action)
        current_action(list);
}

// The enable test defaults to one that accepts any list; the other argument used here is never,
// for a command that must stay grey.
plg2dapiFormatInfo record(const char* name, bool (*enabled)(const qor::imagesList&) = always) {
    plg2dapiFormatInfo r;
    r.group = "Tools";
    r.name = name;
    r.action = run_current;
    r.enabled = enabled;
    return r;
}

// The manager's table replaced by the records for one test.
struct fake_table {
    qor::Plug2DAPI& plugins = *qor::get_2dare();
    // Copied from the manager, so it has to be declared after plugins: members are initialised in
    // the order of their declaration, and the constructor body then clears the original.
    std::map<int, plg2dapiFormatInfo> saved = plugins.commands;
    int saved_count = plugins.count;

    // The records get consecutive identifiers from first on, and count is set to match, so first +
    // records.size() is the first identifier that belongs to no operation.
    explicit fake_table(const std::vector<plg2dapiFormatInfo>& records) {
        plugins.commands.clear();
        for (size_t i = 0; i < records.size(); ++i)
            plugins.commands[first + int(i)] = records[i];
        plugins.count = int(records.size());
    }
    // current_action is emptied too, because the functions put there capture locals of the test by
    // reference and must not be called once it has ended.
    ~fake_table() {
        plugins.commands = saved;
        plugins.count = saved_count;
        current_action = nullptr;
    }
};

// With this table first is "Run" and first + 1 is "Disabled". The table is a member, so it is
// replaced after the base fixture is built and restored before that is torn down.
struct Plugin : view_fixture {
    fake_table table{{record("Run"), record("Disabled", never)}};
    qor::image* image = nullptr;

    Plugin() {
        image = show(make_image(100, 100, "Pressure", 10.0f));
        // The refresh builds the title from the data name and this file name, giving "Pressure
        // (wind_on.imp)" in the tests below.
        image->info.name = "wind_on.imp";
        size_view(414, 414);
        draw();
    }
    // Texts of the message boxes shown since the record was last cleared, in order; other kinds of
    // windows are left out.
    strings messages() {
        strings out;
        for (const auto& r : script.shown())
            if (r.kind == ui::shown_kind::message)
                out.push_back(r.text);
        return out;
    }
};

TEST_F(Plugin, errors_are_logged_shown_and_stop_or_continue_the_refresh) {
    // Copied into a string at once, because a later call of strerror may overwrite the buffer it
    // returns.
    const std::string enoent = std::strerror(ENOENT);
    struct error_case {
        const char* what;
        std::function<void()> thrower;
        strings level1;       // entries at level 1
        std::string follower; // the entry after the level-1 one, at level 5; "" for none
        std::string message;
        bool refreshed; // modified, retitled and repainted afterwards
    };
    const error_case cases[] = {
        {"nothing thrown", [] {}, {}, "", "", true},
        {"GenericError", [] { qor::raise<qor::GenericError>("fake_ops", 7, "Bad input"); },
         {"Error in plugin:Bad input at fake_ops:7"}, "", "Bad input in fake_ops, line 7", false},
        {"another class of the family", [] { qor::raise<qor::ValueError>("fake_ops", 9); },
         {"Error in plugin:Value error at fake_ops:9"}, "", "Value error in fake_ops, line 9",
         false},
        {"SystemError with code 0", [] { qor::raise<qor::SystemError>("fake_ops", 8); },
         {"System Error in plugin:System Error! at fake_ops:8"}, "System Error in switcher",
         "System Error! in fake_ops, line 8", true},
        {"SystemError with ENOENT",
         [] { qor::raise<qor::SystemError>("fake_ops", 11, "Gone", ENOENT); },
         {"System Error in plugin:Gone at fake_ops:11"}, enoent, "Gone in fake_ops, line 11",
         true},
        {"runtime_error", [] { throw std::runtime_error("runtime trouble"); },
         {"Error in plugin:runtime trouble"}, "", "runtime trouble", false},
        {"bad_alloc", [] { throw std::bad_alloc(); },
         {"Error in plugin:std::bad_alloc"}, "", "std::bad_alloc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag, the title and the due paint are put into a known state, so that whatever is
        // found afterwards was done by this command and not by the case before.
        doc->set_modified_flag(false);
        doc->set_title("Before");
        const std::uint8_t* bitmap = doc->display_bitmap.get();
        // Disabled on purpose, as during a long operation: each case that throws must leave the
        // frame enabled again, or the user could not go on.
        frame->enable_window(false);
        view->paint(); // nothing due from before
        script->clear_shown();
        current_action = [&](qor::imagesList&) { c.thrower(); };
        // Made anew for each case just before the command, so the entries belong to this case
        // alone.
        varnok_test::log_capture log;

        command(first);

        const strings level1 = log.texts(1);
        EXPECT_EQ(level1, c.level1);
        if (!c.follower.empty()) {
            // Finds the first entry at level 1 and looks at the one directly behind it, so the
            // order is checked as well as the text. The assertion keeps at + 1 inside the list,
            // also when no entry at level 1 exists.
            const auto& entries = log.entries();
            size_t at = 0;
            while (at < entries.size() && entries[at].level != 1)
                ++at;
            ASSERT_LT(at + 1, entries.size());
            EXPECT_EQ(entries[at + 1].level, 5);
            EXPECT_EQ(entries[at + 1].text, c.follower);
        }
        EXPECT_EQ(messages(), c.message.empty() ? strings{} : strings{c.message});
        for (const auto& r : script.shown())
            EXPECT_EQ(r.type & ui::MB_ICONMASK, ui::MB_ICONERROR) << r.text;
        // The case without an exception does not enable the frame for us, so it is left out here,
        // and the frame is enabled by hand after the loop.
        if (!c.level1.empty()) {
            EXPECT_TRUE(frame->enabled());
        }
        EXPECT_EQ(doc->is_modified(), c.refreshed);
        EXPECT_EQ(view->paint_due(), c.refreshed);
        EXPECT_EQ(doc->get_title(), c.refreshed ? "Pressure (wind_on.imp)" : "Before");
        EXPECT_EQ(doc->display_bitmap.get(), bitmap); // the size held: the block stays
    }
    frame->enable_window(true);

    // The program goes on after an exception of another kind.
    current_action = [](qor::imagesList& l) { l.current()->fill_data(3.0f); };
    command(first);
    EXPECT_EQ(image->data()(5, 5), 3.0f);
}

TEST_F(Plugin, the_history_is_trimmed_and_the_tool_reset_before_the_operation) {
    // Recording is a switch of the list itself; its old value is kept here and put back at the
    // end.
    const bool recording = list.recording;
    list.recording = true;
    // Five steps more than the 20 that are expected to remain, so the trimming shows.
    for (int i = 0; i < 25; ++i)
        list.record_change(true, "step " + std::to_string(i));
    ASSERT_EQ(list.history().size(), 25u);
    // A ROI box is under way with zoom as the tool before it; the operation must find no tool at
    // all, not the previous one.
    view->tools.state = tool_roi_box;
    view->tools.previous = tool_zoom;
    size_t history_seen = 0;
    int tool_seen = -1;
    // Both values are taken while the operation runs, which is what proves that the trimming and
    // the reset come before it. If the action were not called, history_seen would stay 0 and fail
    // against 20.
    current_action = [&](qor::imagesList& l) {
        history_seen = l.history().size();
        tool_seen = view->tools.state;
    };
    command(first);
    EXPECT_EQ(history_seen, 20u);
    EXPECT_EQ(tool_seen, tool_none);
    EXPECT_EQ(list.history().size(), 20u);
    list.recording = recording;
}

TEST_F(Plugin, an_emptied_list_leaves_an_untitled_unmodified_document) {
    // Set first, so that the check below shows the command clearing the flag and not merely
    // leaving it alone.
    doc->set_modified_flag(true);
    const std::uint8_t* bitmap = doc->display_bitmap.get();
    current_action = [](qor::imagesList& l) { l.clear(); };
    view->paint();
    command(first);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(doc->is_modified());
    EXPECT_EQ(doc->get_title(), "Untitled");
    // The bitmap block stays the same even though there is no image left to show in it.
    EXPECT_EQ(doc->display_bitmap.get(), bitmap);
    EXPECT_TRUE(view->paint_due());
}

TEST_F(Plugin, the_zoom_survives_and_the_limits_come_from_the_list) {
    doc->zoom_rect = {10, 10, 60, 60};
    doc->prev_zoom_rect = {20, 20, 30, 30};
    // The operation fills the image with 20, so limits of 5 and 50 cannot have been worked out
    // from the data; they come from this range.
    list.set_current_range(5.0, 50.0);
    current_action = [](qor::imagesList& l) { l.current()->fill_data(20.0f); };
    command(first);
    EXPECT_EQ(doc->zoom_rect, (ui::rect{10, 10, 60, 60}));
    // The earlier zoom is not kept: it goes back to the whole 100 x 100 image, and that is where
    // zooming out leads a few lines below.
    EXPECT_EQ(doc->prev_zoom_rect, (ui::rect{0, 0, 100, 100}));
    EXPECT_EQ(doc->display_min, 5.0);
    EXPECT_EQ(doc->display_max, 50.0);
    command(pictra::ID_ZOOM_OUT);
    EXPECT_EQ(doc->zoom_rect, (ui::rect{0, 0, 100, 100}));
}

TEST_F(Plugin, updates_follow_the_enable_test_and_only_the_table_is_claimed) {
    // Menu and tool bar.
    ui::menu menu;
    // The same two operations go into a menu and a tool bar, as both ask for the state in their
    // own way. In the bar they are addressed by position, 0 and 1, and not by identifier.
    menu.add("Run", first).add("Disabled", first + 1);
    frame->init_menu_popup(menu);
    EXPECT_FALSE(menu.get_menu_state(first, ui::MF_BYCOMMAND) & ui::MF_GRAYED);
    EXPECT_TRUE(menu.get_menu_state(first + 1, ui::MF_BYCOMMAND) & ui::MF_GRAYED);
    ui::tool_bar& bar = frame->add_tool_bar("Operations", {first, first + 1});
    frame->update_toolbar_buttons();
    EXPECT_TRUE(bar.enabled(0));
    EXPECT_FALSE(bar.enabled(1));

    // Counts the calls of the action, so that each query below can show that it only asked and ran
    // nothing.
    int runs = 0;
    current_action = [&](qor::imagesList&) { ++runs; };
    // Other notification codes are answered and do nothing.
    EXPECT_TRUE(view->on_cmd_msg(first, 5, nullptr, nullptr));
    EXPECT_EQ(runs, 0);
    // Handler queries go to the base routing, which has none for an operation.
    ui::handler_info info;
    EXPECT_FALSE(view->on_cmd_msg(first, ui::CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.target, nullptr);
    // For comparison, a command of the program itself: the query names the view as its target, and
    // the handler is not run.
    EXPECT_TRUE(view->on_cmd_msg(pictra::ID_ZOOM_IN, ui::CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.target, view);
    EXPECT_EQ(runs, 0);
    // The identifier past the table is no operation (its record does not exist).
    ui::cmd_ui past(first + 2);
    EXPECT_FALSE(view->on_cmd_msg(first + 2, ui::CN_UPDATE_COMMAND_UI, &past, nullptr));
    // As nobody claims the identifier, the frame finds no handler for it and the command is shown
    // as disabled.
    EXPECT_FALSE(ui::query_command_state(*frame, first + 2).enabled());
    EXPECT_FALSE(view->on_cmd_msg(first + 2, ui::CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(view->on_cmd_msg(first, ui::CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(runs, 1);
}

// A chart without a window: it counts the calls of Hide and lets the test decide whether there is
// data to save.
struct holding_chart : chart_window {
    bool data = false;
    int hidden = 0;
    void Hide() override { ++hidden; }
    bool HasData() const override { return data; }
};

TEST_F(Plugin, an_open_chart_closes_before_the_programs_own_commands) {
    holding_chart chart;
    view->chart = &chart;
    // Sets by hand the state of a view with an open chart and starts the count of Hide again from
    // 0, so each use below can be judged alone.
    auto open_chart = [&] {
        view->tools.state = tool_chart;
        view->tools.chart_open = true;
        view->tools.menu_index = 1;
        chart.hidden = 0;
    };

    // Whether the chart was still open when the command's handler ran.
    struct rule_case {
        int id;
        bool open_in_handler;
    };
    // The first five rows must close the chart before the handler runs, among them 0x8000 and
    // 0xDFFF, the lowest and highest identifiers tried. The chart's own commands, "Open" and the
    // identifier just below ID_ZOOM_IN must find it still open.
    const rule_case cases[] = {
        {pictra::ID_ZOOM_IN, false},      {pictra::ID_ROI_ALL, false},
        {pictra::ID_LOG, false},          {0x8000, false},
        {0xDFFF, false},                  {pictra::ID_CHART_SAVE_AS, true},
        {pictra::ID_CHART_EXIT, true},    {pictra::ID_CHART, true},
        {ui::ID_FILE_OPEN, true},         {pictra::ID_ZOOM_IN - 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts as the opposite of what is expected, so a handler that is not called at all fails
        // the case.
        bool seen_open = !c.open_in_handler;
        // The handler only notes the state it meets; the closing itself has to be done by the
        // view's routing before the call.
        view->on_command(c.id, [&] { seen_open = view->tools.chart_open; });
        open_chart();
        EXPECT_TRUE(view->on_cmd_msg(c.id, ui::CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(seen_open, c.open_in_handler);
        EXPECT_EQ(chart.hidden, c.open_in_handler ? 0 : 1);
        if (!c.open_in_handler) {
            EXPECT_EQ(view->tools.menu_index, 0);
        }
    }

    // A plug-in identifier is no command of the program: another code leaves
    // the chart; the operation itself ends the tool, which hides the chart once.
    open_chart();
    EXPECT_TRUE(view->on_cmd_msg(first, 3, nullptr, nullptr));
    EXPECT_TRUE(view->tools.chart_open);
    view->on_cmd_msg(first, ui::CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(view->tools.chart_open);
    EXPECT_EQ(chart.hidden, 1);

    // Updates close nothing; that of "&Save Chart As..." follows the data.
    for (bool shown : {true, false})
        for (bool data : {true, false}) {
            open_chart();
            // open_chart() has just set the flag to true, so it is overwritten here. Over the four
            // combinations the command must follow the data, whether or not the chart is open.
            view->tools.chart_open = shown;
            chart.data = data;
            EXPECT_EQ(ui::query_command_state(*frame, pictra::ID_CHART_SAVE_AS).enabled(), data)
                << shown << data;
            EXPECT_EQ(view->tools.chart_open, shown);
            EXPECT_EQ(chart.hidden, 0);
        }
    // The tool is ended while the view still points at the test's chart. Then the pointer goes
    // back to no_chart(), since chart is a local and dies with the test.
    view->EndTool(true);
    view->chart = &no_chart();
}

// Here the program's own handler runs, unlike in the table above: the chart must be hidden once
// and its menu reset, and the zoom box started after that, so the end of the chart does not cancel
// the new tool.
TEST_F(Plugin, zoom_in_with_the_chart_open_exits_the_chart_then_starts_its_box) {
    holding_chart chart;
    view->chart = &chart;
    view->tools.state = tool_chart;
    view->tools.chart_open = true;
    view->tools.menu_index = 1;
    command(pictra::ID_ZOOM_IN);
    EXPECT_FALSE(view->tools.chart_open);
    EXPECT_EQ(chart.hidden, 1);
    EXPECT_EQ(view->tools.menu_index, 0);
    EXPECT_EQ(view->tools.state, tool_zoom_box);
    view->EndTool(true);
    view->chart = &no_chart();
}

// The test module's operations, loaded from their own module: what they throw
// crosses the module boundary and is caught by its class.
struct PluginModule : view_fixture {
    // Runs once before the first test of the suite; the operations then stay registered in the
    // program's manager for the tests that follow.
    static void SetUpTestSuite() {
        qor::register_plugins("*.2dare",
                              (std::string(VARNOK_BUILD_DIR) + "/tests/pictra-modules").c_str());
    }
    qor::image* image = nullptr;

    PluginModule() {
        image = show(make_image(20, 10, "Pressure", 10.0f));
        image->info.name = "wind_on.imp";
        size_view(414, 414);
        draw();
    }
    // Finds an operation by name, since its identifier depends on what was loaded. An unknown name
    // is reported as a failure and gives 0, so the test goes on with an identifier that stands for
    // no operation.
    static int id_of(const std::string& name) {
        for (const auto& [id, r] : qor::get_2dare()->commands)
            if (r.name == name)
                return id;
        ADD_FAILURE() << "no operation " << name;
        return 0;
    }
};

TEST_F(PluginModule, its_errors_are_caught_and_its_changes_shown) {
    struct module_case {
        const char* name;
        std::string level1, follower, message;
        bool refreshed;
    };
    // The same rules as with the records made in the test: only the system errors are followed by
    // an entry at level 5 and by the refresh.
    const module_case cases[] = {
        {"Throw Error", "Error in plugin:Wrong resect type at pictra_ops:41", "",
         "Wrong resect type in pictra_ops, line 41", false},
        {"Throw System Error", "System Error in plugin:System Error! at pictra_ops:42",
         "System Error in switcher", "System Error! in pictra_ops, line 42", true},
        {"Throw Missing File", "System Error in plugin:No such thing at pictra_ops:44",
         std::strerror(ENOENT), "No such thing in pictra_ops, line 44", true},
        {"Throw Runtime Error", "Error in plugin:runtime trouble", "", "runtime trouble", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc->set_modified_flag(false);
        script->clear_shown();
        varnok_test::log_capture log;
        command(id_of(c.name));
        EXPECT_EQ(log.texts(1), strings{c.level1});
        if (!c.follower.empty()) {
            // Looks for the text anywhere in the capture at level 5; the exact place behind the
            // first entry is checked in the errors test above.
            EXPECT_TRUE(log.contains(c.follower, 5));
        }
        strings shown;
        for (const auto& r : script.shown())
            if (r.kind == ui::shown_kind::message)
                shown.push_back(r.text);
        EXPECT_EQ(shown, strings{c.message});
        EXPECT_EQ(doc->is_modified(), c.refreshed);
    }

    EXPECT_FALSE(ui::query_command_state(*frame, id_of("Never Enabled")).enabled());
    // One pixel is taken out of the ROI, so the operation must turn its neighbour (2, 4) from 10
    // into 90 and leave (3, 4) at 10.
    image->roi()(3, 4) = false;
    command(id_of("Negate ROI"));
    EXPECT_EQ(image->data()(2, 4), 90.0f);
    EXPECT_EQ(image->data()(3, 4), 10.0f);
    EXPECT_TRUE(doc->is_modified());
    // Comes last, because it leaves the list without the image that the steps above work on.
    command(id_of("Empty List"));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(doc->get_title(), "Untitled");
    EXPECT_FALSE(doc->is_modified());
}

} // namespace
