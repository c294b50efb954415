#pragma once

#include "ui/command.h"
#include "ui/export.h"
#include "ui/types.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class document;
class doc_template;
class menu;

// What the command line asks for: nothing gives a new document, a file name opens
// it, "/p file" prints it (to "<file stem>.pdf" beside it) and ends the program.
struct command_line_info {
    enum shell_command { file_new, file_open, file_print, file_nothing };
    shell_command command = file_new;
    std::string file_name;
};

// The About box's facts of this machine.
struct about_facts {
    std::string version;
    unsigned long long physical_kb = 0;
    unsigned long long available_kb = 0;
    unsigned long long free_disk_kb = 0; // of the folder asked about
    std::string cpu;                     // the processor architecture
};
UI_API about_facts get_about_facts(const std::string &version, const std::string &folder);

// The program's application object (one per process, reached by app()): start-up
// and exit hooks, the profile, the recent-file list, the document template, the
// command line and the default handlers of the standard commands.
class UI_API application : public cmd_target {
  public:
    explicit application(const std::string &name = {});
    ~application() override;

    virtual bool init_instance();
    // Writes the profile (recent files); the program's exit code.
    virtual int exit_instance();
    // The program's life: the framework started from the arguments, init_instance,
    // the event loop while the main window lives, exit_instance.
    int run(int argc, char **argv);
    const std::vector<std::string> &arguments() const { return args_; }
    // The current folder when run began (empty before).
    const std::string &start_folder() const { return start_folder_; }

    // The profile of this program: settings.ini sections "<program>/<section>".
    void set_registry_key(const std::string &key) { registry_key_ = key; }
    const std::string &registry_key() const { return registry_key_; }
    std::string profile_name() const;
    std::string get_profile_string(const std::string &section, const std::string &entry,
                                   const std::string &fallback = {}) const;
    void write_profile_string(const std::string &section, const std::string &entry,
                              const std::string &value);
    int get_profile_int(const std::string &section, const std::string &entry, int fallback) const;
    void write_profile_int(const std::string &section, const std::string &entry, int value);

    // Recent files: newest first, no duplicates, at most max_recent; kept in the
    // profile section "Recent File List" and shown in place of "Recent File".
    void load_std_profile_settings(int max_recent = 4);
    void save_std_profile_settings();
    const std::vector<std::string> &recent_files() const { return recent_; }
    void add_to_recent_file_list(const std::string &path);
    void remove_from_recent_file_list(int index);
    void update_recent_menu(menu &m) const;

    void add_doc_template(std::unique_ptr<doc_template> t);
    doc_template *get_doc_template() const { return template_.get(); }

    // A relative file name is taken in the folder the program was started in.
    void parse_command_line(command_line_info &info) const;
    // False when the program is to end (a failed open, or a print run done).
    bool process_shell_command(const command_line_info &info);
    virtual document *open_document_file(const std::string &path);

    // Default handlers: New, Open, recent files, Exit, About, Page Setup.
    void on_file_new();
    void on_file_open();
    void on_app_exit();
    virtual void on_app_about();
    void on_file_page_setup();

    // Page-setup margins in thousandths of an inch, for printing.
    rect page_margins;
    // The program's version for the About box.
    std::string version = "1.0";

  private:
    std::vector<std::string> args_;
    std::string start_folder_;
    std::string registry_key_;
    std::vector<std::string> recent_;
    int max_recent_ = 0;
    std::unique_ptr<doc_template> template_;
};

// The process's application object; null before one is made.
UI_API application *app();

} // namespace ui
