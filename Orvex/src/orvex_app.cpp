#include "orvex/orvex_app.h"
#include "orvex/dlg_about.h"
#include "orvex/main_frame.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"
#include "orvex/resources.h"

#include "api/generic_error.h"
#include "daxo/field_io.h"
#include "ui/document.h"
#include "ui/frame.h"
#include "ui/script.h"
#include "ui/window.h"

OrvexApp::OrvexApp() : scripted_app("Orvex") {
    version = ORVEX_VERSION;
    orvex::load_resources();
}

bool OrvexApp::init_instance() {
    if (!load_script())
        return false;
    // No ActiveX container to enable: the view-angle slider is the framework's.
    services.set_interactive(true);
    // The frame reads the operations' table: the plug-ins come first.
    for (const char* pattern : {"*.2dio", "*.3dio", "*.3zari"})
        services.register_plugins(pattern, nullptr);
    set_registry_key("Varnok");
    load_std_profile_settings(8);

    const std::string folder = services.program_folder;
    add_doc_template(std::make_unique<ui::doc_template>(
        orvex::IDR_MAINFRAME, orvex::template_string, [] { return std::make_unique<OrvexDoc>(); },
        [folder] { return std::make_unique<MainFrame>(folder); },
        [] { return std::make_unique<OrvexView>(); }));
    // No shell registration and no dropped files.

    if (!open_from_command_line(last_read_failure()))
        return false;
    ui::window* main = show_main_window();
    services.set_owner_window(main);
    post_runs(main);
    return true;
}

void OrvexApp::on_app_about() { dlgAbout(orvex::IDR_MAINFRAME, nullptr).do_modal(); }

void OrvexApp::add_script_hooks(ui::script_hooks& hooks) {
    hooks.save = [this](const std::string& path) {
        ui::doc_template* t = get_doc_template();
        auto* doc = t ? dynamic_cast<OrvexDoc*>(t->get_document()) : nullptr;
        if (!doc || doc->master.blocks_number() == 0)
            qor::raise<qor::StateError>("orvex_app", __LINE__, "No field to save");
        write_field(*doc, path);
    };
    // The view drawn offscreen at its size: an empty document gives the background.
    hooks.picture = [](ui::view& v, const std::string& path) {
        auto* view = dynamic_cast<OrvexView*>(&v);
        if (!view)
            qor::raise<qor::StateError>("orvex_app", __LINE__, "No field view");
        view->export_picture(path);
    };
}
