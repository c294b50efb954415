/*
 * Lets the user browse folders in list 1012 and collect files from them in list 1011. The choice
 * lives in two parallel vectors, paths_ with the full paths and names_ with the shortened texts
 * that list 1011 shows, so both must change together and in the same order. Moves between folders
 * go through the current directory of the process, and folder_ is then taken from it. A change of
 * folder or a removal refills list 1012, and that refill ends in sort_lists(), which takes out the
 * files already chosen and orders both lists.
 */
#include "kel/files_list_dialog.h"
#include "folder_lists.h"

#include "api/path_utils.h"
#include "api/string_utils.h"
#include "daxo/settings.h"

#include <algorithm>

namespace {

const ui::dialog_template& resource() {
    using namespace ui;
    static const dialog_template t{
        615,
        "Files List",
        "MS Sans Serif",
        8,
        {edit(1010, "Current &Folder", 0, style::disabled),
         list_box(1012, "F&iles/Directory list", 0, style::sort), button(1014, ">"),
         button(1015, "<", 0, style::beside), button(1016, " >>", 0, style::beside),
         button(1017, "<<", 0, style::beside),
         list_box(1011, "Files &list", 0, style::sort | style::extended),
         combo_box(1013, "D&rivers", 0, style::drop_list), ok_button(), cancel_button()}};
    return t;
}

// A long path shows its end: "..." and the last 37 characters.
std::string short_display_path(const std::string& path) {
    // A path of 40 characters stays whole; one of 50 keeps its characters from index 13 on, which
    // with the dots makes 3 + 37 = 40 again.
    return path.size() <= 40 ? path : "..." + path.substr(path.size() - 37);
}

// The listing puts folders in brackets, as in "[data]", so the first character tells a folder from
// a file.
bool is_folder_entry(const std::string& entry) {
    return !entry.empty() && entry[0] == '[';
}

} // namespace

dlgFilesList::dlgFilesList(ui::window* parent) : dialog(resource(), parent) {
    on(ui::event::sel_change, 1013, [this] { on_sel_change_combo_drive(); });
    on(ui::event::double_clicked, 1012, [this] { on_dbl_clk_list_tree(); });
    on(ui::event::double_clicked, 1011, [this] { on_dbl_clk_list_files(); });
    on(ui::event::kill_focus, 1010, [this] { on_kill_focus_edit_dir(); });
    on(ui::event::clicked, 1016, [this] { on_add_all(); });
    on(ui::event::clicked, 1017, [this] { on_remove_all(); });
    on(ui::event::clicked, 1014, [this] { on_add(); });
    on(ui::event::clicked, 1015, [this] { on_remove(); });
}

// Give the extension without its dot, since the listing pattern adds "*." itself. The order of the
// calls counts: sort_list() groups the files in it.
bool dlgFilesList::add_ext(const std::string& ext) {
    exts_.push_back(ext);
    return true;
}

void dlgFilesList::clear_ext_list() {
    exts_.clear();
}

void dlgFilesList::clear_files_list() {
    paths_.clear();
    names_.clear();
}

// Touches only the members, so it can run before the dialog is shown; on_init_dialog() then puts
// names_ into the list. A path already chosen is not added twice but still gives true; false means
// the file does not exist.
bool dlgFilesList::add_file(const std::string& path) {
    if (!file_exists(path))
        return false;
    // Converted before the search, so that the comparison and the stored path use the same form.
    std::string p = to_backslashes(path);
    if (std::find(paths_.begin(), paths_.end(), p) == paths_.end()) {
        paths_.push_back(p);
        names_.push_back(short_display_path(p));
    }
    folder_ = current_dir();
    return true;
}

// A folder that cannot be entered leaves folder_ as it was.
bool dlgFilesList::set_dir(const std::string& path) {
    if (!kel_detail::enter_folder(path))
        return false;
    folder_ = current_dir();
    return true;
}

bool dlgFilesList::on_init_dialog() {
    dialog::on_init_dialog();
    // The stored folder is asked for only while folder_ is empty, so one set before the dialog
    // opens wins over the one stored by the last OK.
    if (folder_.empty())
        folder_ = qor::reg_get_string("FilesList", "dir", folder_);
    if (folder_.empty())
        folder_ = current_dir();
    // A remembered folder that is gone leaves the folder empty: the lists
    // then show the current folder.
    folder_ = change_dir(folder_);
    // The chosen files go in first, because filling the folder list ends by sorting both lists.
    fill_list_files();
    fill_list_tree();
    fill_combo_drive();
    saved_folder_ = folder_;
    return true;
}

void dlgFilesList::on_ok() {
    saved_folder_ = folder_;
    // The same key that on_init_dialog() reads when it has no folder yet.
    qor::reg_set_string("FilesList", "dir", folder_);
    dialog::on_ok();
}

void dlgFilesList::on_cancel() {
    folder_ = saved_folder_;
    dialog::on_cancel();
}

void dlgFilesList::fill_list_files() {
    ui::control* chosen = item(1011);
    chosen->reset_content();
    for (const std::string& name : names_)
        chosen->add_string(name);
}

void dlgFilesList::fill_list_tree() {
    // With the extensions txt and dat the pattern is folder_ + "*.txt", which also brings the
    // folders, and the loop below appends "*.dat". Without extensions "*" lists everything.
    std::string spec = folder_ + (exts_.empty() ? std::string("*") : "*." + exts_.front());
    ui::control* list = item(1012);
    if (dlg_dir_list(spec, 1012, 0, ui::DDL_DIRECTORY))
        for (std::size_t i = 1; i < exts_.size(); ++i)
            list->dir(ui::DDL_READWRITE, "*." + exts_[i]);
    set_item_text(1010, kel_detail::shown_folder(folder_));
    sort_lists();
}

void dlgFilesList::fill_combo_drive() {
    kel_detail::fill_drive_combo(*this, folder_);
}

// A chosen file is not offered again in its own folder. Names compare with
// case, as the file system does.
void dlgFilesList::sort_lists() {
    ui::control* list = item(1012);
    const std::string here = current_dir();
    for (const std::string& path : paths_) {
        // The list shows the current folder only, so files chosen elsewhere cannot be in it.
        if (file_dir(path) != here)
            continue;
        const std::string name = file_name(path) + "." + file_ext(path);
        for (int i = 0; i < list->count(); ++i)
            if (list->item_text(i) == name) {
                list->delete_string(i);
                break;
            }
    }
    sort_list(*list);
    sort_list(*item(1011));
}

// Folders first, then the files of each extension in the filter's order, then
// the rest; each group keeps its alphabetical order.
void dlgFilesList::sort_list(ui::control& list) const {
    std::vector<std::string> entries;
    for (int i = 0; i < list.count(); ++i)
        entries.push_back(list.item_text(i));
    // Each pass moves its group to the front, so the last pass ends up on top. For txt and dat the
    // dat files move first and the txt files then go before them; the folders are moved after the
    // loop and so precede both.
    for (auto ext = exts_.rbegin(); ext != exts_.rend(); ++ext) {
        const std::string wanted = to_lower(*ext);
        std::stable_partition(entries.begin(), entries.end(), [&](const std::string& e) {
            return to_lower(file_ext(e)) == wanted;
        });
    }
    std::stable_partition(entries.begin(), entries.end(), is_folder_entry);
    list.reset_content();
    // Inserting at -1 appends in the order given, whereas add_string() would sort the entry in by
    // its text and undo the grouping.
    for (const std::string& e : entries)
        list.insert_string(-1, e);
}

// False means one thing only: the entry is a folder, which on_add() then enters. An index out of
// range, such as -1 when nothing is selected, gives true and changes nothing.
bool dlgFilesList::add_file_to_list_files(int index) {
    ui::control* list = item(1012);
    if (index < 0 || index >= list->count())
        return true;
    const std::string entry = list->item_text(index);
    if (is_folder_entry(entry))
        return false;
    const std::string path = current_dir() + entry;
    paths_.push_back(path);
    names_.push_back(short_display_path(path));
    item(1011)->add_string(names_.back());
    // The index is still good here, as only the other list has changed; sort_list() rebuilds this
    // one and so has to come after.
    list->delete_string(index);
    sort_list(*list);
    sort_list(*item(1011));
    return true;
}

void dlgFilesList::on_add() {
    ui::control* list = item(1012);
    const int index = list->cur_sel();
    if (add_file_to_list_files(index))
        return;
    // Only a folder entry gets this far, so the index is valid and there are brackets to strip:
    // "[data]" gives "data" and "[..]" gives "..".
    const std::string entry = list->item_text(index);
    if (kel_detail::enter_folder(entry.substr(1, entry.size() - 2))) {
        folder_ = current_dir();
        fill_list_tree();
    }
}

void dlgFilesList::on_dbl_clk_list_tree() {
    on_add();
}

void dlgFilesList::on_add_all() {
    ui::control* list = item(1012);
    // An added file leaves the list and the next entry slides to the same i, so only a folder
    // advances it. Each pass either skips a folder or shortens the list, which ends the loop.
    for (int i = 0; i < list->count();) {
        if (is_folder_entry(list->item_text(i)))
            ++i;
        else
            add_file_to_list_files(i);
    }
}

void dlgFilesList::on_remove() {
    ui::control* chosen = item(1011);
    // The list allows several selected entries, but one call removes one file: the entry with the
    // caret, provided that something is selected.
    const int index = chosen->sel_count() > 0 ? chosen->caret_index() : ui::LB_ERR;
    if (index == ui::LB_ERR)
        return;
    const std::string text = chosen->item_text(index);
    // The list is sorted while names_ keeps the order of adding, so the list's index does not fit
    // the vectors. The position is found by text and then serves both of them.
    auto at = std::find(names_.begin(), names_.end(), text);
    if (at == names_.end())
        return;
    chosen->delete_string(index);
    // paths_ goes first: its position is computed from the iterator that erasing from names_
    // invalidates.
    paths_.erase(paths_.begin() + (at - names_.begin()));
    names_.erase(at);
    // A removed file that lies in the current folder is offered again by this refill.
    fill_list_tree();
}

void dlgFilesList::on_dbl_clk_list_files() {
    on_remove();
}

void dlgFilesList::on_remove_all() {
    item(1011)->reset_content();
    paths_.clear();
    names_.clear();
    fill_list_tree();
}

void dlgFilesList::on_sel_change_combo_drive() {
    // On failure the message has been shown and the combo refilled for folder_, so nothing is left
    // to undo here.
    if (!kel_detail::enter_chosen_drive(*this, folder_))
        return;
    folder_ = current_dir();
    fill_list_tree();
}

void dlgFilesList::on_kill_focus_edit_dir() {
    // Leaving the edit is enough to move to the typed folder. The combo is refilled too, since the
    // new folder may select another entry.
    folder_ = kel_detail::make_typed_folder(*this);
    fill_list_tree();
    fill_combo_drive();
}
