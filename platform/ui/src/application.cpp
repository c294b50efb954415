/*
 * Takes a program from its command line to its exit code and carries out the standard file, page
 * setup, exit and About commands. The constructor makes the object the one app() returns and ties
 * the command ids to its handlers. run() then goes through a fixed order: note the start folder,
 * start the framework, store the arguments, init_instance, the event loop, exit_instance.
 * Documents are opened through the single template held here, so a program has to add it before a
 * file can be opened; without it the new and open requests open nothing.
 */
#include "ui/application.h"
#include "ui/common_dialogs.h"
#include "ui/dispatcher.h"
#include "ui/document.h"
#include "ui/events.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/view.h"

#include "api/log.h"
#include "backend.h"

#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace ui {

namespace {
// Not owned: the constructor sets it and the destructor clears it.
application *the_app = nullptr;

// The shell's switches; any other word starting with '/' is a path.
bool is_switch(const std::string &a) {
    // The whole word has to match, in upper or lower case: "/P" is a switch, but "/print" and
    // "/pt/a.txt" are paths.
    static const char *const switches[] = {"/p",           "/pt",         "/dde",
                                           "/embedding",   "/automation", "/unregister",
                                           "/unregserver", "/regserver"};
    for (const char *s : switches)
        if (strcasecmp(a.c_str(), s) == 0)
            return true;
    return false;
}
} // namespace

application *app() {
    return the_app;
}

application::application(const std::string &name) {
    if (the_app)
        get_log().set_level(2).write("A second application object replaces the first");
    the_app = this;
    if (!name.empty())
        set_app_name(name);
    on_command(ID_FILE_NEW, [this] { on_file_new(); });
    on_command(ID_FILE_OPEN, [this] { on_file_open(); });
    on_command(ID_APP_EXIT, [this] { on_app_exit(); });
    on_command(ID_APP_ABOUT, [this] { on_app_about(); });
    on_command(ID_FILE_PAGE_SETUP, [this] { on_file_page_setup(); });
    on_command(ID_FILE_PRINT_SETUP, [this] { on_file_page_setup(); });
    on_command_range(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](int id) {
        int index = id - ID_FILE_MRU_FILE1;
        if (index >= int(recent_.size()))
            return;
        // A copy, because opening a document may change recent_ while the path is still in use.
        std::string path = recent_[size_t(index)];
        // An entry that fails to open is dropped, so the menu does not keep offering it.
        if (!open_document_file(path))
            remove_from_recent_file_list(index);
    });
    on_update_range(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](cmd_ui &ui, int id) {
        // With two files in the list the first two ids are enabled and the rest are not.
        ui.enable(id - ID_FILE_MRU_FILE1 < int(recent_.size()));
    });
}

application::~application() {
    // Goes first, while app() still returns this object to code that runs as the template is
    // destroyed.
    template_.reset();
    // An object that has since been replaced must not clear the pointer to its successor.
    if (the_app == this)
        the_app = nullptr;
}

bool application::init_instance() {
    return true;
}

int application::exit_instance() {
    // With the recent-file list off, the stored entries are left alone.
    if (max_recent_ > 0)
        save_std_profile_settings();
    return 0;
}

int application::run(int argc, char **argv) {
    // Taken first: opening a document enters its folder.
    std::error_code ec;
    // With an error code passed, a failure gives an empty folder instead of an exception;
    // parse_command_line then uses the current folder.
    start_folder_ = std::filesystem::current_path(ec).string();
    start(argc, argv);
    args_.clear();
    for (int i = 1; i < argc; ++i)
        args_.emplace_back(argv[i] ? argv[i] : "");
    bool ok = false;
    dispatch([&] { ok = init_instance(); });
    // When init_instance returns false the loop is skipped, but exit_instance still runs and
    // supplies the exit code.
    if (ok) {
        if (window *main = main_window(); main && main->created())
            detail::current().run_loop(*main);
        // Runs after the loop has ended, and is the only event handling here when init_instance
        // left no created main window.
        do_events();
    }
    int code = 0;
    dispatch([&] { code = exit_instance(); });
    return code;
}

void application::add_doc_template(std::unique_ptr<doc_template> t) {
    template_ = std::move(t);
}

// The first word that is neither a switch nor an option names the file; later ones are ignored.
// Started in /home/u, "/p a.txt" gives file_print with /home/u/a.txt. Without a file name the
// command keeps its default, even after "/p".
void application::parse_command_line(command_line_info &info) const {
    info = {};
    bool print = false;
    for (const std::string &a : args_) {
        if (a.empty() || a == "--headless")
            continue;
        if (is_switch(a)) {
            // Only this switch asks for printing; a file after "/pt" is simply opened.
            if (a == "/p" || a == "/P")
                print = true;
            continue; // the other switches start nothing here
        }
        if (a[0] == '-')
            continue;
        if (info.file_name.empty())
            info.file_name = a;
    }
    if (!info.file_name.empty() && info.file_name[0] != '/') {
        std::error_code ec;
        const std::filesystem::path base = start_folder_.empty()
                                               ? std::filesystem::current_path(ec)
                                               : std::filesystem::path(start_folder_);
        // The result is absolute, so it stays right after the current folder changes. Normalizing
        // also folds parts such as "..".
        info.file_name = (base / info.file_name).lexically_normal().string();
    }
    if (!info.file_name.empty())
        info.command = print ? command_line_info::file_print : command_line_info::file_open;
}

bool application::process_shell_command(const command_line_info &info) {
    switch (info.command) {
    case command_line_info::file_new:
        // A program without documents has nothing to create, which counts as success.
        if (!template_)
            return true;
        return template_->open_document_file({}) != nullptr;
    case command_line_info::file_open:
        return open_document_file(info.file_name) != nullptr;
    case command_line_info::file_print: {
        document *d = open_document_file(info.file_name);
        if (!d)
            return false;
        if (view *v = d->get_first_view())
            v->on_file_print_direct();
        return false; // a print run ends the program
    }
    case command_line_info::file_nothing:
        break;
    }
    return true;
}

// Null means that no document was opened, and callers treat it as failure.
document *application::open_document_file(const std::string &path) {
    if (!template_)
        return nullptr;
    return template_->open_document_file(path);
}

void application::on_file_new() {
    if (template_)
        template_->open_document_file({});
}

void application::on_file_open() {
    std::string filter = template_ ? template_->filter() : std::string();
    file_dialog fd(true, {}, {}, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, main_window());
    if (fd.do_modal() == IDOK)
        open_document_file(fd.path_name());
}

void application::on_app_exit() {
    // Takes the same way as the close box, so the window's own close handling decides what
    // happens.
    if (window *main = main_window())
        main->user_close();
}

void application::on_app_about() {
    // Free space is measured for the current folder, which opening a document may have changed.
    about_facts f = get_about_facts(version, ".");
    message_box(app_name() + " " + f.version +
                    "\nPhysical Memory: " + std::to_string(f.physical_kb) +
                    " KB\nAvailable Memory: " + std::to_string(f.available_kb) +
                    " KB\nFree Disk Space: " + std::to_string(f.free_disk_kb) +
                    " KB\nCPU Architecture: " + f.cpu,
                MB_OK | MB_ICONINFORMATION, "About " + app_name());
}

void application::on_file_page_setup() {
    page_setup_dialog d(main_window());
    // The dialog works on a copy of the margins; they are stored back only on OK.
    d.margins = page_margins;
    if (d.do_modal() == IDOK)
        page_margins = d.margins;
}

} // namespace ui
