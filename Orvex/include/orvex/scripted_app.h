#pragma once

// What both programs' application objects share beside the framework's: the
// test runs' "--snapshot FILE.png" and "--script FILE" on the command line, the
// script read whole before anything runs and its steps run once the main window
// is up, the report of a file the command line could not open, and the exit code.
#include "ui/application.h"
#include "ui/script_file.h"

#include <functional>
#include <string>

namespace ui {
class frame_window;
class window;
} // namespace ui

// What both programs' start-ups call outside the framework, in one place so
// that tests can watch the order.
struct program_services {
    std::function<void(bool)> set_interactive;
    std::function<void(const char* pattern, const char* folder)> register_plugins;
    std::function<void(ui::window*)> set_owner_window;
    // Ends with '/': holds the help files and the plug-ins.
    std::string program_folder;

    // The program's own: the core's flag and loader, the running program's folder.
    static program_services standard();
};

class scripted_app : public ui::application {
public:
    explicit scripted_app(const std::string& name);

    // Takes the two options out of the arguments (a script runs headless) and
    // runs the program; "--script" without a file fails at once.
    int run_with_options(int argc, char** argv);

    // The framework's exit, or 1 when a step of ours failed.
    int exit_instance() override;

    // Test runs: after the first full paint the main window is saved here as a
    // PNG, with a text dump of its widgets beside it, and the program ends.
    std::string snapshot_path;
    // "--script FILE": the file's steps run once the main window is up, then the
    // program ends; the exit code tells whether every step ran.
    std::string script_path;

protected:
    // First in start-up: false (the failing line on stderr) when the script
    // cannot be read or parsed, and nothing runs.
    bool load_script();
    // Last in start-up: the snapshot and the script posted to the main window.
    void post_runs(ui::window* main);
    // What the program adds to the script's steps (the suite's folder chooser
    // is answered for both).
    virtual void add_script_hooks(ui::script_hooks&) {}
    // Carries out the command line; false ends start-up. A file that could not
    // be opened is reported with what the document said of it (`shown`, which
    // the document sets; empty: nothing), logged, on stderr headless; exit 1.
    bool open_from_command_line(std::string& shown);
    // Shows the main window, when there is one, and answers it.
    ui::window* show_main_window();

private:
    void report_open_failure(const std::string& path, const std::string& shown);
    int exit_code_ = 0;
    ui::script_file script_;
};

// The test runs' picture of the main window: a PNG of what the window shows and,
// beside it with the extension ".txt", a dump of its real widgets. Needs the fltk
// backend; false (and logged) when the window is not shown or a file cannot be
// written.
bool take_snapshot(ui::frame_window& frame, const std::string& png_path);

// "shot.png" -> "shot.txt"; another name gets ".txt" added.
std::string dump_path_of(const std::string& png_path);
