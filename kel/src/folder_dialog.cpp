/*
 * Lets the user pick one folder by double-clicking in the list, choosing a drive or typing a name.
 * Moves change the current directory of the process, and folder_ follows it before the list is
 * filled again. Cancel takes both back to the folder the dialog opened with.
 */
#include "kel/folder_dialog.h"
#include "folder_lists.h"

#include "api/path_utils.h"

namespace {

const ui::dialog_template& resource() {
    using namespace ui;
    static const dialog_template t{614,
                                   "Choose Folder",
                                   "MS Sans Serif",
                                   8,
                                   {edit(1010, "Folder"), list_box(1012, "Folders", 0, style::sort),
                                    combo_box(1013, "D&rivers", 0, style::drop_list), ok_button(),
                                    cancel_button()}};
    return t;
}

} // namespace

// The folder starts as the current one.
dlgFolder::dlgFolder(ui::window* parent)
    : dialog(resource(), parent), folder_(current_dir()), saved_folder_(folder_) {
    on(ui::event::kill_focus, 1010, [this] { on_kill_focus_edit_dir(); });
    on(ui::event::double_clicked, 1012, [this] { on_dbl_clk_list_tree(); });
    on(ui::event::sel_change, 1013, [this] { on_sel_change_combo_drive(); });
}

// folder_ is read again even after a failure, so it names the folder that is really current.
bool dlgFolder::set_dir(const std::string& path) {
    bool entered = kel_detail::enter_folder(path);
    folder_ = current_dir();
    return entered;
}

bool dlgFolder::on_init_dialog() {
    dialog::on_init_dialog();
    fill_list_tree();
    fill_combo_drive();
    // Taken at the opening and not only in the constructor, so that Cancel returns to a folder
    // given by set_dir() in between.
    saved_folder_ = folder_;
    return true;
}

void dlgFolder::on_cancel() {
    folder_ = saved_folder_;
    // Browsing has moved the whole process, so resetting the member alone would leave the program
    // in the last folder visited.
    kel_detail::enter_folder(folder_);
    dialog::on_cancel();
}

// Only the folders stay in the list.
void dlgFolder::fill_list_tree() {
    std::string spec = folder_ + "*";
    dlg_dir_list(spec, 1012, 0, ui::DDL_DIRECTORY);
    set_item_text(1010, kel_detail::shown_folder(folder_));
    ui::control* list = item(1012);
    // Counting down keeps the indices still to come valid, since a deletion shifts only the
    // entries after it. rfind() from position 0 looks at the first character alone, so only
    // entries that start with a bracket give 0.
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->item_text(i).rfind('[', 0) != 0)
            list->delete_string(i);
}

void dlgFolder::fill_combo_drive() {
    kel_detail::fill_drive_combo(*this, folder_);
}

void dlgFolder::on_dbl_clk_list_tree() {
    ui::control* list = item(1012);
    const std::string entry = list->item_text(list->cur_sel());
    // The size check comes first because substr(1) throws on an empty text. "[src]" gives "src"; a
    // folder that cannot be entered leaves the list and folder_ alone.
    if (entry.size() < 2 || !kel_detail::enter_folder(entry.substr(1, entry.size() - 2)))
        return;
    folder_ = current_dir();
    fill_list_tree();
}

void dlgFolder::on_sel_change_combo_drive() {
    if (!kel_detail::enter_chosen_drive(*this, folder_))
        return;
    folder_ = current_dir();
    fill_list_tree();
}

void dlgFolder::on_kill_focus_edit_dir() {
    folder_ = kel_detail::make_typed_folder(*this);
    fill_list_tree();
    fill_combo_drive();
}
