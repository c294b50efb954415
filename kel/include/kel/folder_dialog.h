#pragma once

// "Choose Folder" (dialog 614): a folder walked to and returned. While it
// runs, the process's current folder is the folder shown.
#include "kel/export.h"
#include "ui/dialog.h"

#include <string>

class KEL_API dlgFolder : public ui::dialog {
public:
    explicit dlgFolder(ui::window* parent = nullptr);

    // The folder, ending with '/'.
    std::string get_dir() const { return folder_; }
    bool set_dir(const std::string& path);

    bool on_init_dialog() override;
    // Back to the folder shown at the start, which becomes current again.
    void on_cancel() override;

    void on_kill_focus_edit_dir();
    void on_dbl_clk_list_tree();
    void on_sel_change_combo_drive();

private:
    void fill_list_tree();
    void fill_combo_drive();

    std::string folder_;
    std::string saved_folder_;
};
