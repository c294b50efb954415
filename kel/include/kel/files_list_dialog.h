#pragma once

// "Files List" (dialog 615): files of given extensions collected from several
// folders. The last folder shown is kept in the settings ("FilesList", "dir").
// While it runs, the process's current folder is the folder shown.
#include "kel/export.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

class KEL_API dlgFilesList : public ui::dialog {
public:
    explicit dlgFilesList(ui::window* parent = nullptr);

    // Appends an extension (without the dot) to the filter; none: every file.
    bool add_ext(const std::string& ext);
    void clear_ext_list();
    std::vector<std::string> get_files() const { return paths_; }
    void clear_files_list();
    // False for an absent file; a path chosen already is not added twice.
    bool add_file(const std::string& path);
    bool set_dir(const std::string& path);
    // The folder shown, ending with '/'.
    const std::string& dir() const { return folder_; }

    bool on_init_dialog() override;
    void on_ok() override;
    // The folder goes back to the one shown at the start; the chosen files stay.
    void on_cancel() override;

    void on_sel_change_combo_drive();
    void on_dbl_clk_list_tree();
    void on_dbl_clk_list_files();
    void on_kill_focus_edit_dir();
    void on_add_all();
    void on_remove_all();
    void on_add();
    void on_remove();

private:
    void fill_list_files();
    void fill_list_tree();
    void fill_combo_drive();
    void sort_lists();
    void sort_list(ui::control& list) const;
    bool add_file_to_list_files(int index);

    std::string folder_;
    std::string saved_folder_;
    std::vector<std::string> exts_;
    std::vector<std::string> paths_;
    std::vector<std::string> names_;
};
