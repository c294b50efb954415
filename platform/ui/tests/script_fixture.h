/*
 * Sets up a headless sample program whose frame answers command ids by opening dialogs, sheets,
 * choosers or an FLTK window, and logs the outcomes as short strings. SetUp starts the
 * application, puts the extended menu bar on its frame and registers the handlers. A test then
 * passes script text to run(), which parses it and plays it with the hooks. Handlers append to
 * events, while the hooks fill reports and saved, so a test checks a script by comparing those
 * lists afterwards.
 */
#pragma once

// The sample program, headless, as the script tests drive it: the plug-in
// groups of the image program on its menu bar, and commands (reached by id)
// that bring up the script samples' dialogs, a property sheet, a plug-in's
// FLTK window and the colour and font choosers.
#include "sample_app.h"
#include "sample_dialogs.h"
#include "script_dialogs.h"
#include "ui/common_dialogs.h"
#include "ui/framework.h"
#include "ui/plugin_window.h"
#include "ui/script.h"
#include "ui/script_file.h"
#include "varnok_test/temp_folder.h"

#include "api/generic_error.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace script_sample {

using strings = std::vector<std::string>;

// Commands on no menu.
constexpr int run_select = 33010, run_outer = 33011, run_options = 33012, tool = 33020,
              tool_disabled = 33021, run_params = 33030, run_color = 33040, run_font = 33041;

// The bar of the sample program with the groups the image program adds.
inline std::unique_ptr<ui::menu> plugin_bar() {
    // The standard bar is File, View, Help. Edit goes in at position 1 first, which makes four
    // menus. The second insertion then counts again and uses position 3, giving File, Edit, View,
    // Z Eveveva, Help.
    auto bar = sample::standard_menu();
    auto z = std::make_unique<ui::menu>();
    z->add("# Open Project...", 33000).add("# Ask", 33001).add("# Fail", 33002);
    // The fixture registers no handler for 33003, nor for 33005 in the nested popup, so choosing
    // either adds nothing to events.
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

// A plug-in's parameter window "Params": its widgets' values go to `events`
// when "Ok" is pressed; each of the three "..." buttons says its number.
struct params_window {
    // Owns the widgets as well: deleting an FLTK group deletes its children, so the raw pointers
    // below are valid just as long as this window is and must not be deleted separately.
    std::unique_ptr<Fl_Window> window;
    Fl_Input *name;
    Fl_Int_Input *cell;
    Fl_Value_Input *level;
    Fl_Check_Button *high_pass;
    Fl_Choice *type;
    // Belongs to the caller and must outlive the window, because the callbacks write through it.
    strings *events;

    explicit params_window(strings &out) : events(&out) {
        // Constructing an Fl_Window makes it the current group, so the widgets created from here
        // to end() become its children without an explicit add.
        window = std::make_unique<Fl_Window>(360, 300, "Params");
        name = new Fl_Input(110, 5, 200, 25, "Name:");
        cell = new Fl_Int_Input(110, 35, 60, 25, "Cell size:");
        cell->value("16");
        level = new Fl_Value_Input(110, 65, 60, 25, "Level:");
        high_pass = new Fl_Check_Button(110, 95, 25, 25, "High pass");
        type = new Fl_Choice(110, 125, 200, 25, "Type:");
        type->add("Multiscale");
        type->add("Pyramid");
        for (int i = 0; i < 3; ++i) {
            // The buttons stand beside the first three rows: i = 0, 1, 2 gives y = 5, 35, 65, the
            // same heights as Name, Cell size and Level.
            auto *b = new Fl_Button(320, 5 + 30 * i, 25, 25, "...");
            b->callback(
                [](Fl_Widget *w, void *n) {
                    // An FLTK callback is a plain function pointer, so the lambda can capture
                    // nothing. It finds the struct through the window's user data, and the button
                    // number travels inside the void pointer.
                    auto *p = static_cast<params_window *>(w->window()->user_data());
                    p->events->push_back("... " + std::to_string(reinterpret_cast<long>(n)));
                },
                reinterpret_cast<void *>(long(i + 1)));
        }
        auto *help = new Fl_Button(200, 260, 60, 25, "Help");
        // An inactive FLTK widget takes no clicks, so a script can meet a button that is present
        // but unusable.
        help->deactivate();
        auto *ok = new Fl_Button(100, 260, 60, 25, "Ok");
        ok->callback([](Fl_Widget *w, void *) {
            auto *p = static_cast<params_window *>(w->window()->user_data());
            // Hiding leaves the widgets alive, so their values can still be read below.
            p->window->hide();
            // Name "a", cell 16, level 2.5, a ticked box and "Pyramid" give "params a 16 2.500000
            // 1 1". The level has six decimals because of std::to_string, and the type is the
            // index of the choice, not its text.
            p->events->push_back(std::string("params ") + p->name->value() + " " +
                                 p->cell->value() + " " + std::to_string(p->level->value()) + " " +
                                 std::to_string(p->high_pass->value()) + " " +
                                 std::to_string(p->type->value()));
        });
        // Without this, widgets created later elsewhere would still be added to this window.
        window->end();
        window->set_modal();
        // The window now holds this object's address, so the struct must stay where it was built;
        // a moved one would leave the callbacks with a stale pointer.
        window->user_data(this);
    }
};

} // namespace script_sample

// The sample program, headless, with the plug-in groups and their handlers.
struct Ui_ScriptSteps : testing::Test {
    // Declaration order matters: the guard reads the folder's path, and the application must start
    // with VARNOK_HOME already set. Destruction runs in reverse, so the application goes before
    // the guard and the folder.
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    sample::app a;
    script_sample::strings reports, saved, events;
    // The run_outer command overwrites this too, with what its inner dialog saw.
    std::vector<std::string> seen; // what the last "Select" saw
    // The option pages get pointers to these two, so the chosen values remain after the pages,
    // which are locals of their handler, are gone.
    int first_option = 0, second_option = 0;
    ui::script_hooks hooks;

    void SetUp() override {
        using namespace script_sample;
        // Must come first, since the frame used below exists only once the application has
        // started.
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
        // The exception leaves the handler, so a failed command adds nothing to events.
        f.on_command(33002, [] { qor::raise<qor::ValueError>("sample", 7, "Broken data"); });
        f.on_command(33004, [this] { events.push_back("flip"); });
        f.on_command(run_select, [this] {
            select_dialog d;
            events.push_back("select " + std::to_string(d.do_modal()));
            seen = d.seen;
        });
        f.on_command(run_outer, [this] {
            outer_dialog d;
            // Both results go into one line: an outer result of 1 and an inner one of 2 read
            // "outer 1 inner 2".
            const int r = d.do_modal();
            events.push_back("outer " + std::to_string(r) + " inner " +
                             std::to_string(d.inner_result));
            seen = d.inner_seen;
        });
        f.on_command(run_options, [this] {
            // The sheet is given the addresses of these pages, so they are declared before it and
            // destroyed after it.
            option_page one(410, "One", 1201, &first_option), two(411, "Two", 1202, &second_option);
            one.presses = two.presses = &events;
            ui::property_sheet sheet("Options");
            sheet.add_page(&one);
            sheet.add_page(&two);
            events.push_back("options " + std::to_string(sheet.do_modal()));
        });
        f.add_tool_bar("Tools", {tool, tool_disabled});
        f.on_command(tool, [this] { events.push_back("tool"); });
        // The update handler disables this command, so "tool disabled" in events means that a
        // disabled button ran.
        f.on_command(tool_disabled, [this] { events.push_back("tool disabled"); });
        f.on_update(tool_disabled, [](ui::cmd_ui &u) { u.enable(false); });
        f.on_command(run_params, [this] {
            params_window p(events);
            ui::run_fltk_window(*p.window);
        });
        f.on_command(run_color, [this] {
            ui::color_dialog d(ui::rgb(1, 2, 3));
            events.push_back(d.do_modal() == ui::IDOK ? "colour " + std::to_string(d.get_color())
                                                      : "colour cancelled");
        });
        f.on_command(run_font, [this] {
            // If the dialog hands this font back unchanged, the event is "font Courier 12 700";
            // the fourth value is not logged.
            ui::font_dialog d(ui::log_font{"Courier", 12, 700, true});
            events.push_back(d.do_modal() == ui::IDOK
                                 ? "font " + d.font.face + " " + std::to_string(d.font.height) +
                                       " " + std::to_string(d.font.weight)
                                 : "font cancelled");
        });
        hooks.report = [this](const std::string &line) { reports.push_back(line); };
        hooks.save = [this](const std::string &path) {
            // Any path containing "bad", even in a folder name, fails and is not recorded. Other
            // paths are just noted; the hook writes no file.
            if (path.find("bad") != std::string::npos)
                qor::raise<qor::FileError>("sample", 9, "Cannot write");
            saved.push_back(path);
        };
    }

    // Returns false both for text that does not parse and for a script that fails while running.
    // Only the first also marks the test as failed, so a test expecting a failing step can check
    // the result itself. The path is just a name given to the parser and the message; the script
    // comes from the argument.
    bool run(const std::string &text) {
        ui::script_file file;
        ui::script_failure failure;
        if (!ui::parse_script(text, "/runs/s.txt", file, failure)) {
            ADD_FAILURE() << ui::failure_line("/runs/s.txt", failure);
            return false;
        }
        return ui::run_script(file, hooks);
    }
};
