// Menus built and edited in code, command routing, update handlers, posted
// commands, accelerators, status prompts and help requests.
#include "sample_app.h"
#include "sample_dialogs.h"
#include "ui/events.h"
#include "ui/help.h"
#include "ui/property_sheet.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::string_literals;

// Starts the sample program with an untitled document, so frame, document and view exist before a
// test adds its handlers. The handlers write their names into hits, whose order shows who ran and
// when.
struct routing : testing::Test {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;
    sample::app a;
    std::vector<std::string> hits;
    void SetUp() override { sample::run(a, {}); }
    sample::main_frame &frame() { return *a.frame(); }
    sample::picture_view &view() { return *a.view(); }
};

TEST(Ui_Menu, texts_popups_and_submenus_are_edited_in_code) {
    auto bar = sample::standard_menu();
    // A doubled ampersand stands for one real "&", while a single one just marks the mnemonic and
    // is dropped.
    EXPECT_EQ(ui::strip_mnemonic("Save && &Exit"), "Save & Exit");
    EXPECT_EQ(bar->get_sub_menu(0)->plain_text(1), "Open...");
    EXPECT_EQ(bar->find_plain("View"), 1);
    // A group no top-level menu names goes in just before "&Help".
    ASSERT_EQ(bar->find_plain("Z Eveveva"), -1);
    bar->insert_popup(bar->get_menu_item_count() - 1, "Z Eveveva", std::make_unique<ui::menu>());
    EXPECT_EQ(bar->plain_text(2), "Z Eveveva");
    EXPECT_EQ(bar->plain_text(3), "Help");
    ui::menu *group = bar->get_sub_menu(2);
    group->append_menu(ui::MF_STRING, 33000, "# Smooth");
    group->append_popup("# Closed Regions Wipe", std::make_unique<ui::menu>());
    ui::menu *sub = group->find_submenu("# Closed Regions Wipe");
    ASSERT_NE(sub, nullptr);
    // The whole text has to match: neither a shortened name nor one without its "# " finds the
    // popup.
    EXPECT_EQ(group->find_submenu("# Closed Regions"), nullptr);
    EXPECT_EQ(group->find_submenu("Closed Regions Wipe"), nullptr);
    sub->append_menu(ui::MF_STRING, 33001, " BG...");
    // The search goes down into nested popups and returns the menu that directly holds the item,
    // not the bar.
    EXPECT_EQ(bar->find_command(33001), sub);
    EXPECT_EQ(sub->get_menu_string(33001, ui::MF_BYCOMMAND), " BG...");
    // A separator never opens a menu of its own here: the caller checks the count.
    EXPECT_EQ(group->get_menu_item_count(), 2);
}

TEST_F(routing, a_command_handled_by_view_and_frame_reaches_the_view) {
    // Zoom in is handled by view and frame, zoom out by document and frame, and the last id by the
    // application alone. The first handler on the route ends it, so "frame" never appears in hits.
    view().on_command(sample::zoom_in, [&] { hits.push_back("view"); });
    frame().on_command(sample::zoom_in, [&] { hits.push_back("frame"); });
    a.document()->on_command(sample::zoom_out, [&] { hits.push_back("document"); });
    frame().on_command(sample::zoom_out, [&] { hits.push_back("frame"); });
    a.on_command(sample::no_handler, [&] { hits.push_back("application"); });
    frame().user_command(sample::zoom_in);
    frame().user_command(sample::zoom_out);
    frame().user_command(sample::no_handler);
    EXPECT_EQ(hits, (std::vector<std::string>{"view", "document", "application"}));
}

// A view claiming the plug-in identifiers in its routing, as the image view does.
class claiming_view : public ui::view {
  public:
    std::vector<int> commands, updates;
    bool on_cmd_msg(int id, int code, ui::cmd_ui *ui, ui::handler_info *info) override {
        // A call with info set is passed to the base class, neither recorded nor claimed.
        if (info)
            return view::on_cmd_msg(id, code, ui, info);
        if (id >= 33000 && id <= 33004) {
            if (code == ui::CN_COMMAND)
                commands.push_back(id);
            else if (code == ui::CN_UPDATE_COMMAND_UI && ui) {
                updates.push_back(id);
                // Even ids are enabled and odd ones greyed, so 33001 and 33003 show up as
                // disabled.
                ui->enable(id % 2 == 0);
            }
            // Returning true ends the routing for both codes, so the frame is not asked about
            // these ids.
            return true;
        }
        return view::on_cmd_msg(id, code, ui, info);
    }
};

TEST(Ui_Routing, a_view_claiming_plugin_ids_gets_commands_and_updates_the_frame_none) {
    varnok_test::ui_script script;
    ui::frame_window f(128);
    ASSERT_TRUE(f.load_frame());
    claiming_view v;
    ASSERT_TRUE(v.create(f, nullptr));
    int frame_hits = 0;
    // The range covers the claimed ids as well, so a command slipping past the view would raise
    // frame_hits above the one expected.
    f.on_command_range(33000, 33005, [&](int) { ++frame_hits; });
    ui::menu m;
    for (int id = 33000; id <= 33005; ++id)
        m.add("# op " + std::to_string(id), id);
    // Opening a menu is the moment its items are updated: one update request per item goes down
    // the command route.
    f.init_menu_popup(m);
    EXPECT_EQ(v.updates, (std::vector<int>{33000, 33001, 33002, 33003, 33004}));
    EXPECT_EQ(m.get_menu_state(33000, ui::MF_BYCOMMAND) & ui::MF_GRAYED, 0u);
    EXPECT_NE(m.get_menu_state(33001, ui::MF_BYCOMMAND) & ui::MF_GRAYED, 0u);
    EXPECT_EQ(m.get_menu_state(33005, ui::MF_BYCOMMAND) & ui::MF_GRAYED, 0u); // the frame's
    f.user_command(33002);
    f.user_command(33001); // disabled by its update: not run
    f.user_command(33005);
    // Of three commands, 33002 reaches the view, 33001 is stopped as disabled, and 33005, outside
    // the claimed range, goes on to the frame.
    EXPECT_EQ(v.commands, (std::vector<int>{33002}));
    EXPECT_EQ(frame_hits, 1);
}

TEST_F(routing, an_item_without_handler_is_disabled_in_menu_and_tool_bar) {
    view().on_command(sample::zoom_in, [&] { hits.push_back("zoom"); });
    ui::menu &bar = *frame().get_menu();
    frame().init_menu_popup(bar);
    ui::menu *v = bar.get_sub_menu(1);
    EXPECT_EQ(v->get_menu_state(sample::zoom_in, ui::MF_BYCOMMAND) & ui::MF_GRAYED, 0u);
    EXPECT_NE(v->get_menu_state(sample::no_handler, ui::MF_BYCOMMAND) & ui::MF_GRAYED, 0u);
    // The command that shows or hides the tool bar carries a check mark while the bar is visible.
    EXPECT_NE(v->get_menu_state(ui::ID_VIEW_TOOLBAR, ui::MF_BYCOMMAND) & ui::MF_CHECKED, 0u);
    frame().update_toolbar_buttons();
    // The reference is still used after the bar is toggled off, which hides it and does not
    // destroy it.
    const ui::tool_bar &tb = *frame().tool_bars()[0];
    EXPECT_TRUE(tb.enabled(tb.command_to_index(sample::zoom_in)));
    EXPECT_FALSE(tb.enabled(tb.command_to_index(sample::no_handler)));
    EXPECT_EQ(tb.tooltip(tb.command_to_index(sample::zoom_in)), "Zoom In");
    frame().user_command(sample::no_handler); // nothing runs
    frame().tool_bars()[0]->user_click(tb.command_to_index(sample::zoom_in));
    EXPECT_EQ(hits, (std::vector<std::string>{"zoom"}));
    // The tool bar toggles off; the view's area grows.
    int top = view().window_rect().top;
    // Goes through the normal command route, as the menu item would.
    frame().user_command(ui::ID_VIEW_TOOLBAR);
    EXPECT_FALSE(tb.visible());
    // Screen y grows downwards, so a smaller top means the view moved up into the freed space.
    EXPECT_LT(view().window_rect().top, top);
}

TEST_F(routing, a_posted_command_arrives_at_the_next_turn) {
    view().on_command(sample::zoom_in, [&] {
        hits.push_back("zoom in");
        // Posted from inside a running handler, so it must wait for the next turn and not run in
        // this one.
        frame().post_command(sample::zoom_out);
    });
    view().on_command(sample::zoom_out, [&] { hits.push_back("zoom out"); });
    frame().post_command(sample::zoom_in);
    EXPECT_TRUE(hits.empty());
    // One turn handles what was queued before it: zoom in runs and posts zoom out, which needs the
    // second call.
    ui::do_events();
    EXPECT_EQ(hits, (std::vector<std::string>{"zoom in"}));
    ui::do_events();
    EXPECT_EQ(hits, (std::vector<std::string>{"zoom in", "zoom out"}));
}

TEST_F(routing, accelerators_work_while_a_modeless_sheet_has_the_focus) {
    // Two of the three entries lead to the same command, so Ctrl+Insert and Ctrl+C both copy.
    frame().load_accel_table({{ui::FCONTROL, ui::VK_INSERT, ui::ID_EDIT_COPY},
                              {ui::FSHIFT, ui::VK_DELETE, ui::ID_EDIT_CUT},
                              {ui::FCONTROL, 'C', ui::ID_EDIT_COPY}});
    view().on_command(ui::ID_EDIT_COPY, [&] { hits.push_back("copy"); });
    view().on_command(ui::ID_EDIT_CUT, [&] { hits.push_back("cut"); });
    // Declared before the sheet, which holds its address, so the page is destroyed after it.
    ui::property_page page(
        ui::dialog_template{622, "Files", "MS Sans Serif", 8, {ui::edit(1001, "Camera")}});
    ui::property_sheet sheet("Project Features");
    sheet.add_page(&page);
    // create() opens the sheet modeless and returns at once, leaving the frame and its
    // accelerators usable.
    ASSERT_TRUE(sheet.create());
    // The keys go to the sheet, its page and the view in turn, and in each case the frame's table
    // turns them into commands.
    sheet.user_key({ui::WM_KEYDOWN, ui::VK_INSERT, ui::FCONTROL});
    page.user_key({ui::WM_KEYDOWN, ui::VK_DELETE, ui::FSHIFT});
    view().user_key({ui::WM_KEYDOWN, 'C', ui::FCONTROL});
    // The modifiers have to match too: Insert without Ctrl is not the copy key.
    sheet.user_key({ui::WM_KEYDOWN, ui::VK_INSERT, 0}); // no such accelerator
    EXPECT_EQ(hits, (std::vector<std::string>{"copy", "cut", "copy"}));

    // A modal dialog keeps its keys.
    script->dialog("New Bitmap Features").then([](ui::window &w) {
        // Runs while the dialog is open. The same key would copy from the sheet, but here the
        // count must stay at three.
        w.user_key({ui::WM_KEYDOWN, ui::VK_INSERT, ui::FCONTROL});
    });
    sample::new_bitmap d;
    d.do_modal();
    EXPECT_EQ(hits.size(), 3u);

    // A menu on the modeless sheet runs the sheet's handlers.
    auto m = std::make_unique<ui::menu>();
    auto file = std::make_unique<ui::menu>();
    file->add("&Check files", 32800).add("E&xit", 32801);
    m->popup("&File", std::move(file));
    // The sheet takes over the menu, so m is empty from here on.
    sheet.set_menu(std::move(m));
    sheet.on_command(32800, [&] { hits.push_back("check"); });
    // As with a frame, opening the menu updates its items: 32800 has a handler on the sheet, while
    // 32801 has none and is greyed.
    sheet.init_menu_popup(*sheet.get_menu());
    EXPECT_NE(sheet.get_menu()->get_sub_menu(0)->get_menu_state(32801, ui::MF_BYCOMMAND) &
                  ui::MF_GRAYED,
              0u);
    sheet.user_command(32800);
    EXPECT_EQ(hits.back(), "check");
    // A modeless sheet has no modal loop to end, so it is closed by hand while the page it points
    // to still exists.
    sheet.destroy_window();
}

TEST_F(routing, a_highlighted_item_shows_its_prompt_then_ready) {
    frame().on_menu_select(sample::zoom_in);
    EXPECT_EQ(frame().message_text(), "Zoom image fragment");
    // Id 0 means no item is highlighted, which brings back the idle text; a hover index of -1 does
    // the same for the tool bar.
    frame().on_menu_select(0);
    EXPECT_EQ(frame().message_text(), "Ready");
    const ui::tool_bar &tb = *frame().tool_bars()[0];
    frame().tool_bars()[0]->user_hover(tb.command_to_index(sample::zoom_in));
    EXPECT_EQ(frame().message_text(), "Zoom image fragment");
    frame().tool_bars()[0]->user_hover(-1);
    EXPECT_EQ(frame().message_text(), "Ready");
    ui::status_bar &s = *frame().get_status_bar();
    // The three flags fill panes 1 to 3 in order, and a key that is off leaves its pane empty:
    // true, false, true gives CAP, nothing, SCRL.
    s.set_lock_keys(true, false, true);
    EXPECT_EQ(s.pane_text(1), "CAP");
    EXPECT_EQ(s.pane_text(2), "");
    EXPECT_EQ(s.pane_text(3), "SCRL");
}

class help_frame : public ui::frame_window {
  public:
    help_frame() : frame_window(100) {}
    std::vector<std::pair<unsigned long, unsigned>> requests;
    // Records the request in place of the base class's handling, so a test can compare the
    // contexts and commands.
    void win_help(unsigned long data, unsigned command) override {
        requests.emplace_back(data, command);
    }
};

TEST(Ui_Help, f1_asks_the_frames_win_help_with_the_context) {
    varnok_test::ui_script script;
    help_frame f;
    ASSERT_TRUE(f.load_frame());
    // There is no application object here to set it. It is cleared at the end because f is a local
    // and the global pointer would outlive it.
    ui::set_main_window(&f);
    f.on_menu_select(32001);
    f.user_key({ui::WM_KEYDOWN, ui::VK_F1, 0});
    // With no item highlighted any more, the next F1 asks about the frame itself.
    f.on_menu_select(0);
    f.user_key({ui::WM_KEYDOWN, ui::VK_F1, 0});
    script->dialog("New Bitmap Features").then([](ui::window &w) {
        w.user_key({ui::WM_KEYDOWN, ui::VK_F1, 0});
    });
    sample::new_bitmap d;
    d.do_modal();
    f.user_command(ui::ID_HELP_FINDER);
    using r = std::pair<unsigned long, unsigned>;
    // The context is an offset plus an id: 0x10000 for a command, so 32001 gives 97537, and
    // 0x20000 for a window, with 100 for the frame and 206 for the dialog. The finder has no
    // context and passes 0.
    EXPECT_EQ(f.requests, (std::vector<r>{{0x10000 + 32001, ui::HELP_CONTEXT},
                                          {0x20000 + 100, ui::HELP_CONTEXT},
                                          {0x20000 + 206, ui::HELP_CONTEXT},
                                          {0, ui::HELP_FINDER}}));
    ui::set_main_window(nullptr);
}

TEST(Ui_Help, a_topic_reaches_the_launcher_as_one_argument_never_a_shell) {
    varnok_test::temp_folder t;
    varnok_test::current_folder_guard cwd;
    // Makes t the current folder, so that a shell running "rm x" would delete the file x created
    // below.
    std::filesystem::current_path(t.path());
    std::filesystem::create_directories(t / "bin");
    std::filesystem::create_directories(t / "help/Pictra");
    const std::string out = t / "launched.txt";
    {
        std::ofstream s(t / "bin/xdg-open");
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out << ".part'\nmv '" << out
          << ".part' '" << out << "'\n";
    }
    // A stream creates the file without execute permission, and without that it could not be
    // started as a program.
    chmod((t / "bin/xdg-open").c_str(), 0755);
    std::ofstream(t / "help/Pictra/; rm x.html") << "<html/>";
    std::ofstream(t / "x") << "still here";
    // The test's bin folder goes first so its xdg-open is found before a real one. The old PATH
    // follows, as the script still needs mv.
    varnok_test::env_guard path("PATH", (t / "bin:" + std::string(std::getenv("PATH"))).c_str());
    ui::set_help_folder(t / "help");

    // The help file prefix and folders are dropped and .htm becomes .html. This page does not
    // exist, so the function builds a path without requiring the file.
    EXPECT_EQ(ui::help_page_path("Pictra.col", "Pictra.chm::/html/default.htm"),
              t / "help/Pictra/default.html");
    const std::string page = ui::help_page_path("Pictra.col", "; rm x");
    EXPECT_EQ(page, t / "help/Pictra/; rm x.html");
    ASSERT_TRUE(ui::show_help("Pictra.col", "; rm x"));
    // The launcher is a separate process, so its output may come later than the return of
    // show_help. The wait ends after 500 rounds of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leading 1 is the argument count: spaces and semicolon arrived inside a single argument.
    EXPECT_EQ(varnok_test::read_file(out), "1\n" + page + "\n");
    EXPECT_TRUE(std::filesystem::exists(t / "x"));

    varnok_test::log_capture log;
    // A missing page is found before anything is launched: the call returns false and logs it.
    EXPECT_FALSE(ui::show_help("Pictra.col", "absent"));
    EXPECT_TRUE(log.contains("Help page missing"));
    // The help folder is a process-wide setting, so it is reset for the tests that follow.
    ui::set_help_folder({});
}

class key_view : public ui::view {
  public:
    std::vector<std::pair<int, bool>> keys;
    void on_key_down(int key, int, unsigned) override {
        // The high bit of the key state means the key is down. It is read inside the handler
        // because the state belongs to the key being delivered.
        keys.emplace_back(key, (ui::get_key_state(ui::VK_SHIFT) & 0x8000) != 0);
    }
};

TEST(Ui_Routing, keys_reach_the_view_with_the_shift_state) {
    varnok_test::ui_script script;
    ui::frame_window f(100);
    ASSERT_TRUE(f.load_frame());
    key_view v;
    ASSERT_TRUE(v.create(f, nullptr));
    v.user_key({ui::WM_KEYDOWN, ui::VK_TAB, ui::FSHIFT});
    v.user_key({ui::WM_KEYDOWN, ui::VK_SPACE, 0});
    // A key release does not reach on_key_down, so two entries are expected from three events.
    v.user_key({ui::WM_KEYUP, ui::VK_SPACE, 0});
    EXPECT_EQ(v.keys,
              (std::vector<std::pair<int, bool>>{{ui::VK_TAB, true}, {ui::VK_SPACE, false}}));
}

class menu_view : public sample::picture_view {
  public:
    // The start value is neither a clicked point nor the {-1, -1} of the keyboard, so it shows
    // when the handler was not called.
    ui::point asked{-9, -9};
    void on_context_menu(ui::window *, ui::point pt) override {
        asked = pt;
        ui::menu m;
        m.add("Zoom &Out", sample::zoom_out).add("&Nothing", sample::no_handler);
        // The frame owns the popup, so the choice travels the normal command route and gets back
        // to this view's handler.
        m.track_popup_menu(ui::TPM_RIGHTBUTTON, pt, get_parent_frame());
    }
};

TEST(Ui_Routing, the_right_button_opens_the_context_menu_whose_choice_is_routed) {
    varnok_test::ui_script script;
    ui::frame_window f(100);
    ASSERT_TRUE(f.load_frame());
    menu_view v;
    ASSERT_TRUE(v.create(f, nullptr));
    std::vector<int> run;
    v.on_command(sample::zoom_out, [&] { run.push_back(sample::zoom_out); });
    // The choice is queued before the click, because the popup asks for it while the mouse event
    // is being handled.
    script->popup(sample::zoom_out);
    v.user_mouse({ui::mouse_kind::right_down, ui::MK_RBUTTON, {30, 20}});
    v.user_mouse({ui::mouse_kind::right_up, 0, {30, 20}});
    // The handler gets screen coordinates, while the mouse event carries the view's own.
    EXPECT_EQ(v.asked, v.client_to_screen({30, 20}));
    // The chosen command is posted, not run at once, so it needs a turn of the event loop.
    ui::do_events();
    EXPECT_EQ(run, (std::vector<int>{sample::zoom_out}));
    // Id 0 closes the popup without a choice.
    script->popup(0);
    v.user_key({ui::WM_KEYDOWN, ui::VK_APPS, 0});
    // Opened from the keyboard there is no mouse position, and {-1, -1} says so.
    EXPECT_EQ(v.asked, (ui::point{-1, -1}));
}

} // namespace
