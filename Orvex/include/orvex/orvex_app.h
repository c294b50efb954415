#pragma once

// The field viewer's application object: start-up, the document template, the
// About command, and the scripted and snapshot runs.
#include "orvex/scripted_app.h"

#include <functional>
#include <string>

namespace ui {
class window;
} // namespace ui

// What start-up calls outside the framework, in one place so that tests can
// watch the order.
struct orvex_services {
    std::function<void(bool)> set_interactive;
    std::function<void(const char* pattern, const char* folder)> register_plugins;
    std::function<void(ui::window*)> set_owner_window;
    // Ends with '/': holds the help files and the plug-ins.
    std::string program_folder;

    // The program's own: the core's flag and loader, the running program's folder.
    static orvex_services standard();
};

class OrvexApp : public scripted_app {
public:
    OrvexApp();

    bool init_instance() override;
    void on_app_about() override;

    orvex_services services = orvex_services::standard();

protected:
    // "save PATH" writes the document through the field format plug-ins.
    void add_script_hooks(ui::script_hooks& hooks) override;
};
