#pragma once

// The image program's application object: start-up and exit, the document
// template, the About command.
#include "ui/application.h"
#include "ui/script_file.h"

#include <functional>
#include <string>

namespace ui {
class window;
} // namespace ui

// What start-up and exit call outside the framework, in one place so that tests
// can watch the order.
struct start_services {
    std::function<void(bool)> set_interactive;
    std::function<void(int)> set_log_threshold;
    std::function<void(const char* pattern, const char* folder)> register_plugins;
    // The view's decoration and font settings, read at start and written at exit.
    std::function<void()> read_view_settings;
    std::function<void()> write_view_settings;
    std::function<void(ui::window*)> set_owner_window;
    // Ends with '/': holds the help files and the plug-ins.
    std::string program_folder;

    // The program's own: the core's flag, log and loader, the folder of the
    // running program.
    static start_services standard();
};

class ImageApp : public ui::application {
public:
    ImageApp();

    bool init_instance() override;
    int exit_instance() override;
    // The framework's open, then the document's title.
    ui::document* open_document_file(const std::string& path) override;
    void on_app_about() override;

    start_services services = start_services::standard();
    // Test runs: after the first full paint the main window is saved here as a
    // PNG, with a text dump of its widgets beside it, and the program ends.
    std::string snapshot_path;
    // "--script FILE": the file's steps run once the main window is up, then
    // the program ends; the exit code tells whether every step ran.
    std::string script_path;

private:
    bool load_script();
    void run_script();
    void report_open_failure(const std::string& path);
    int exit_code_ = 0;
    ui::script_file script_;
};
