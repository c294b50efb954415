/*
 * Runs an application with an optional script or snapshot from the command line. run_with_options
 * takes its own options out and passes the rest to run, load_script reads the script ahead of any
 * work, and post_runs queues the work that ends by closing the main window. Failures along the way
 * are kept in exit_code_, which exit_instance turns into the program's result. load_script has to
 * succeed before post_runs queues a script, because the queued work uses script_.
 */
#include "orvex/scripted_app.h"

#include "api/file_dialogs.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "api/shared_ptr.h"
#include "daxo/plugins.h"
#include "ui/common_dialogs.h"
#include "ui/events.h"
#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/menu.h"
#include "ui/script.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

program_services program_services::standard() {
    program_services s;
    s.set_interactive = [](bool on) { qor::set_interactive(on); };
    s.register_plugins = [](const char* pattern, const char* folder) {
        qor::register_plugins(pattern, folder);
    };
    s.set_owner_window = [](ui::window* w) { ::set_owner_window(w); };
    s.program_folder = module_folder();
    return s;
}

scripted_app::scripted_app(const std::string& name) : application(name) {}

int scripted_app::run_with_options(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "";
    // Without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the whole name is
    // kept.
    const std::string name = program.substr(program.find_last_of('/') + 1);
    std::vector<char*> args;
    static char headless[] = "--headless";
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc) {
            snapshot_path = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--script") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --script needs a file\n", name.c_str());
                return 1;
            }
            script_path = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    // A script implies the headless backend: "prog --script a.txt b.xyz" reaches run as "prog
    // b.xyz --headless".
    if (!script_path.empty())
        args.push_back(headless);
    // argv ends with a null pointer that argc does not count, hence the size less one.
    args.push_back(nullptr);
    return run(int(args.size()) - 1, args.data());
}

// The whole file is read before anything runs, so a bad line changes nothing.
bool scripted_app::load_script() {
    if (script_path.empty())
        return true;
    ui::script_failure failure;
    if (ui::read_script(script_path, script_, failure))
        return true;
    std::fprintf(stderr, "%s: %s\n", ui::app_name().c_str(),
                 ui::failure_line(script_path, failure).c_str());
    exit_code_ = 1;
    return false;
}

// The work runs later from the event loop, so `main` must still exist then. The window is
// destroyed after a failure too, so that the program ends instead of waiting for a user.
void scripted_app::post_runs(ui::window* main) {
    if (!main)
        return;
    if (!snapshot_path.empty())
        ui::post_work(main, [this, main] {
            if (!take_snapshot(static_cast<ui::frame_window&>(*main), snapshot_path))
                exit_code_ = 1;
            main->destroy_window();
        });
    if (!script_path.empty())
        ui::post_work(main, [this, main] {
            ui::script_hooks hooks;
            // The suite's folder chooser ("Choose Folder", its folder edit 1010)
            // takes the folder as typed and entered.
            hooks.folder = [](ui::script& s, const std::string& folder) {
                s.dialog("Choose Folder").set(1010, folder).ok();
            };
            // Called after the folder hook is set, so it can replace that one as well.
            add_script_hooks(hooks);
            if (!ui::run_script(script_, hooks))
                exit_code_ = 1;
            main->destroy_window();
        });
}

int scripted_app::exit_instance() {
    // The base class shuts down in either case; its code counts only when no failure was recorded
    // here.
    const int code = application::exit_instance();
    return exit_code_ != 0 ? exit_code_ : code;
}

bool scripted_app::open_from_command_line(std::string& shown) {
    ui::command_line_info info;
    parse_command_line(info);
    shown.clear();
    if (process_shell_command(info))
        return true;
    // A failed open is reported with its file name, other failures just set the exit code.
    // Printing is left out, since in MFC's scheme a print command returns false to end the
    // program.
    if (info.command == ui::command_line_info::file_open)
        report_open_failure(info.file_name, shown);
    else if (info.command != ui::command_line_info::file_print)
        exit_code_ = 1;
    return false;
}

ui::window* scripted_app::show_main_window() {
    ui::window* main = ui::main_window();
    if (main) {
        main->show_window(true);
        main->update_window();
    }
    return main;
}

void scripted_app::report_open_failure(const std::string& path, const std::string& shown) {
    std::string text = shown;
    // Text in `shown` has already been put before the user, so no second box appears, but the log
    // and the exit code still get the failure.
    if (text.empty()) {
        text = "Cannot open " + path + "\nThe program could not start with it.";
        ui::message_box(text, ui::MB_OK | ui::MB_ICONERROR);
    }
    get_log().set_level(2).write(text);
    if (ui::current_backend() == ui::backend_kind::headless)
        std::fprintf(stderr, "%s: %s\n", ui::app_name().c_str(), text.c_str());
    exit_code_ = 1;
}

// "a.png" gives "a.txt" and "a" gives "a.txt", but the match is case-sensitive, so "a.PNG" gives
// "a.PNG.txt".
std::string dump_path_of(const std::string& png_path) {
    const std::string suffix = ".png";
    if (png_path.size() >= suffix.size() &&
        png_path.compare(png_path.size() - suffix.size(), suffix.size(), suffix) == 0)
        return png_path.substr(0, png_path.size() - suffix.size()) + ".txt";
    return png_path + ".txt";
}

bool take_snapshot(ui::frame_window& frame, const std::string& png_path) {
    if (ui::current_backend() != ui::backend_kind::fltk || !ui::fltk::wait_shown(frame)) {
        get_log().set_level(2).write("No snapshot: the main window is not shown");
        return false;
    }
    // The menus and buttons as the user would find them.
    if (ui::menu* bar = frame.get_menu())
        frame.init_menu_popup(*bar);
    frame.update_toolbar_buttons();
    frame.repaint_now();
    ui::fltk::wait_shown(frame);

    bool ok = ui::fltk::save_png(frame, png_path);
    // The text dump is written even when the picture failed.
    std::ofstream dump(dump_path_of(png_path), std::ios::binary | std::ios::trunc);
    dump << ui::fltk::describe(frame);
    // Closed before the test because a write error may show up only when the buffer is flushed.
    dump.close();
    if (!dump) {
        get_log().set_level(2).write("Cannot write ").write(dump_path_of(png_path));
        ok = false;
    }
    return ok;
}
