#pragma once

// The image program's application object: start-up and exit, the document
// template, the About command.
#include "orvex/scripted_app.h"

#include <functional>
#include <string>

// What start-up and exit call outside the framework, in one place so that tests
// can watch the order.
struct start_services : program_services {
    std::function<void(int)> set_log_threshold;
    // The view's decoration and font settings, read at start and written at exit.
    std::function<void()> read_view_settings;
    std::function<void()> write_view_settings;

    // The program's own: the core's flag, log and loader, the folder of the
    // running program.
    static start_services standard();
};

class ImageApp : public scripted_app {
public:
    ImageApp();

    bool init_instance() override;
    int exit_instance() override;
    // The framework's open, then the document's title.
    ui::document* open_document_file(const std::string& path) override;
    void on_app_about() override;

    start_services services = start_services::standard();

protected:
    // "save PATH" writes the active image, "picture PATH" exports the view.
    void add_script_hooks(ui::script_hooks& hooks) override;
};
