#pragma once

// The field viewer's application object: start-up, the document template, the
// About command, and the scripted and snapshot runs.
#include "orvex/scripted_app.h"

class OrvexApp : public scripted_app {
public:
    OrvexApp();

    bool init_instance() override;
    void on_app_about() override;

    program_services services = program_services::standard();

protected:
    // "save PATH" writes the document through the field format plug-ins.
    void add_script_hooks(ui::script_hooks& hooks) override;
};
