#include "pictra/image_app.h"
#include "pictra/dlg_about.h"
#include "pictra/image_doc.h"
#include "pictra/image_view.h"
#include "pictra/main_frame.h"
#include "pictra/resources.h"
#include "pictra/snapshot.h"
#include "pictra/view_settings.h"

#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "api/shared_ptr.h"
#include "daxo/image_io.h"
#include "daxo/images.h"
#include "daxo/plugins.h"
#include "ui/common_dialogs.h"
#include "ui/events.h"
#include "ui/framework.h"
#include "ui/script.h"
#include "ui/window.h"

#include <cstdio>

start_services start_services::standard() {
    start_services s;
    s.set_interactive = [](bool on) { qor::set_interactive(on); };
    s.set_log_threshold = [](int level) { get_log_mgr()->set_threshold(level); };
    s.register_plugins = [](const char* pattern, const char* folder) {
        qor::register_plugins(pattern, folder);
    };
    s.read_view_settings = [] { view_decorations().read(); };
    s.write_view_settings = [] { view_decorations().write(); };
    s.set_owner_window = [](ui::window* w) { ::set_owner_window(w); };
    s.program_folder = module_folder();
    return s;
}

ImageApp::ImageApp() : application("Pictra") {
    version = PICTRA_VERSION;
    pictra::load_resources();
}

bool ImageApp::init_instance() {
    if (!script_path.empty() && !load_script()) {
        exit_code_ = 1;
        return false;
    }
    services.set_interactive(true);
    services.set_log_threshold(3);
    for (const char* pattern : {"*.2dio", "*.3dio", "*.2dare"})
        services.register_plugins(pattern, nullptr);
    set_registry_key("Varnok");
    load_std_profile_settings(8);
    services.read_view_settings();

    const std::string folder = services.program_folder;
    add_doc_template(std::make_unique<ui::doc_template>(
        pictra::IDR_MAINFRAME, pictra::template_string,
        [] { return std::make_unique<PictraDoc>(); },
        [folder] { return std::make_unique<MainFrame>(folder); },
        [] { return std::make_unique<PictraView>(); }));
    // No shell registration: the desktop's file types come with the packaging.

    ui::command_line_info info;
    parse_command_line(info);
    last_open_failure().clear();
    if (!process_shell_command(info)) {
        const bool open = info.command == ui::command_line_info::file_open;
        if (open)
            report_open_failure(info.file_name);
        // On a display the user has been told and goes on with an empty document;
        // a run without one (a script, a test) fails.
        const bool stay = open && script_path.empty() &&
                          ui::current_backend() != ui::backend_kind::headless &&
                          process_shell_command(ui::command_line_info{});
        if (!stay) {
            if (info.command != ui::command_line_info::file_print)
                exit_code_ = 1;
            return false;
        }
    }
    ui::window* main = ui::main_window();
    if (main) {
        main->show_window(true);
        main->update_window();
    }
    services.set_owner_window(main);
    if (main)
        main->drag_accept_files(true);

    if (!snapshot_path.empty() && main)
        ui::post_work(main, [this, main] {
            if (!take_snapshot(static_cast<ui::frame_window&>(*main), snapshot_path))
                exit_code_ = 1;
            main->destroy_window();
        });
    if (!script_path.empty() && main)
        ui::post_work(main, [this, main] {
            run_script();
            main->destroy_window();
        });
    return true;
}

// The whole file is read before anything runs, so a bad line changes nothing.
bool ImageApp::load_script() {
    ui::script_failure failure;
    if (ui::read_script(script_path, script_, failure))
        return true;
    std::fprintf(stderr, "Pictra: %s\n", ui::failure_line(script_path, failure).c_str());
    return false;
}

void ImageApp::run_script() {
    ui::script_hooks hooks;
    hooks.save = [](const std::string& path) {
        const qor::image* im = qor::get_images().current();
        if (!im)
            qor::raise<qor::StateError>("image_app", __LINE__, "No image to save");
        write_image(*im, path, "", true);
    };
    // The suite's folder chooser ("Choose Folder", its folder edit 1010) takes
    // the folder as typed and entered.
    hooks.folder = [](ui::script& s, const std::string& folder) {
        s.dialog("Choose Folder").set(1010, folder).ok();
    };
    if (!ui::run_script(script_, hooks))
        exit_code_ = 1;
}

int ImageApp::exit_instance() {
    services.write_view_settings();
    const int code = application::exit_instance();
    return exit_code_ != 0 ? exit_code_ : code;
}

ui::document* ImageApp::open_document_file(const std::string& path) {
    ui::document* doc = application::open_document_file(path);
    if (auto* image_doc = dynamic_cast<ImageDoc*>(doc))
        image_doc->update_title();
    return doc;
}

void ImageApp::on_app_about() { dlgAbout(pictra::IDR_MAINFRAME, nullptr).do_modal(); }

// The file named on the command line could not be opened: the document has
// said why, where the user can see it; anything else failed before it was read.
void ImageApp::report_open_failure(const std::string& path) {
    std::string text = last_open_failure();
    if (text.empty()) {
        text = "Cannot open " + path + "\nThe program could not start with it.";
        ui::message_box(text, ui::MB_OK | ui::MB_ICONERROR);
    }
    get_log().set_level(2).write(text);
    if (ui::current_backend() == ui::backend_kind::headless)
        std::fprintf(stderr, "Pictra: %s\n", text.c_str());
}
