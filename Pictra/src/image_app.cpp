/*
 * Starts and ends the program and connects images to the script hooks. init_instance loads the
 * script, prepares services and settings, registers the document template, opens what the command
 * line names and shows the main window. Most outside effects go through the services object, whose
 * standard callables are set in start_services::standard. exit_instance writes the view settings
 * that the start has read.
 */
#include "pictra/image_app.h"
#include "pictra/dlg_about.h"
#include "pictra/image_doc.h"
#include "pictra/image_view.h"
#include "pictra/main_frame.h"
#include "pictra/resources.h"
#include "pictra/view_export.h"
#include "pictra/view_settings.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "daxo/image_io.h"
#include "daxo/images.h"
#include "ui/window.h"

start_services start_services::standard() {
    start_services s;
    // Assigns only the base part from the standard program services; the three members set below
    // belong to start_services itself.
    static_cast<program_services&>(s) = program_services::standard();
    s.set_log_threshold = [](int level) { get_log_mgr()->set_threshold(level); };
    s.read_view_settings = [] { view_decorations().read(); };
    s.write_view_settings = [] { view_decorations().write(); };
    return s;
}

ImageApp::ImageApp() : scripted_app("Pictra") {
    version = PICTRA_VERSION;
    pictra::load_resources();
}

bool ImageApp::init_instance() {
    // A script that fails to load ends the start before any service or setting is touched.
    if (!load_script())
        return false;
    services.set_interactive(true);
    services.set_log_threshold(3);
    for (const char* pattern : {"*.2dio", "*.3dio", "*.2dare"})
        services.register_plugins(pattern, nullptr);
    // The key is set before the stored settings are read below.
    set_registry_key("Varnok");
    load_std_profile_settings(8);
    services.read_view_settings();

    // The frame factory captures its own copy of the folder, so it does not depend on services
    // when it runs later.
    const std::string folder = services.program_folder;
    add_doc_template(std::make_unique<ui::doc_template>(
        pictra::IDR_MAINFRAME, pictra::template_string,
        [] { return std::make_unique<PictraDoc>(); },
        [folder] { return std::make_unique<MainFrame>(folder); },
        [] { return std::make_unique<PictraView>(); }));
    // No shell registration: the desktop's file types come with the packaging.

    if (!open_from_command_line(last_open_failure()))
        return false;
    ui::window* main = show_main_window();
    services.set_owner_window(main);
    if (main)
        main->drag_accept_files(true);
    post_runs(main);
    return true;
}

void ImageApp::add_script_hooks(ui::script_hooks& hooks) {
    hooks.save = [](const std::string& path) {
        const qor::image* im = qor::get_images().current();
        // raise throws, so the image is not null when it is written below.
        if (!im)
            qor::raise<qor::StateError>("image_app", __LINE__, "No image to save");
        write_image(*im, path, "", true);
    };
    // The view's bitmap export, as a PNG.
    hooks.picture = [](ui::view& v, const std::string& path) {
        // The cast gives null for a view of another kind, which is reported in the same way as
        // having no image.
        auto* view = dynamic_cast<ImageView*>(&v);
        if (!view || !qor::get_images().current())
            qor::raise<qor::StateError>("image_app", __LINE__, "No image is open");
        if (!ui::write_png(path, view_picture(*view)))
            qor::raise<qor::FileError>("image_app", __LINE__,
                                       qor::keep_text("Cannot write " + path));
    };
}

int ImageApp::exit_instance() {
    services.write_view_settings();
    return scripted_app::exit_instance();
}

ui::document* ImageApp::open_document_file(const std::string& path) {
    ui::document* doc = application::open_document_file(path);
    // The cast of a null document is null, so a failed open passes through unchanged. The title is
    // set here because on_open_document leaves it alone.
    if (auto* image_doc = dynamic_cast<ImageDoc*>(doc))
        image_doc->update_title();
    return doc;
}

void ImageApp::on_app_about() { dlgAbout(pictra::IDR_MAINFRAME, nullptr).do_modal(); }
