/*
 * Holds the moves that the folder dialogs have in common, finding the controls by number in
 * whichever dialog is passed. Entering a folder changes the current directory of the process, and
 * the callers bring their own folder member up to date afterwards.
 */
#include "folder_lists.h"

#include "api/path_utils.h"
#include "daxo/messages.h"

#include <filesystem>

namespace kel_detail {

std::string shown_folder(const std::string& folder) {
    if (folder.size() > 1 && folder.back() == '/')
        return folder.substr(0, folder.size() - 1);
    return folder;
}

bool enter_folder(const std::string& name) {
    std::error_code ec;
    // With the error_code a folder that cannot be entered gives false; the overload without it
    // would throw.
    std::filesystem::current_path(name, ec);
    return !ec;
}

void fill_drive_combo(ui::dialog& d, const std::string& folder) {
    ui::control* combo = d.item(1013);
    if (!combo)
        return;
    combo->reset_content();
    combo->dir(ui::DDL_DRIVES | ui::DDL_EXCLUSIVE, "");
    // A drive entry reads "[-x-]": its third character names the root.
    for (int i = 0; i < combo->count(); ++i) {
        std::string entry = combo->item_text(i);
        // For "[-/-]" and the folder "/home/" both characters are '/', so the root gets selected.
        // An empty folder selects nothing.
        if (!folder.empty() && entry.size() > 2 && entry[2] == folder[0]) {
            combo->set_cur_sel(i);
            break;
        }
    }
}

bool enter_chosen_drive(ui::dialog& d, const std::string& folder) {
    ui::control* combo = d.item(1013);
    if (!combo)
        return false;
    std::string entry = combo->item_text(combo->cur_sel());
    if (entry.size() > 2 && entry[2] == '/' && enter_folder("/"))
        return true;
    qor::message("Drive  '" + entry + "'  not available", false);
    // Refilling selects the entry that fits the folder again, in place of the one the user chose.
    fill_drive_combo(d, folder);
    return false;
}

std::string make_typed_folder(ui::dialog& d) {
    // Puts back the trailing slash that shown_folder() takes off for the edit.
    return make_dir(d.get_item_text(1010) + "/");
}

} // namespace kel_detail
