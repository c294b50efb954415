#pragma once

// What the folder choosers share: the folder edit (1010), the folder list
// (1012) and the drive combo (1013). There are no drives here: the combo holds
// the one root "[-/-]".
#include "ui/dialog.h"

#include <string>

namespace kel_detail {

// The folder as its edit shows it: without the trailing '/', but for the root.
std::string shown_folder(const std::string& folder);
// Enters a folder named absolutely or relative to the current one.
bool enter_folder(const std::string& name);
// The root in the combo, selected when the folder lies under it.
void fill_drive_combo(ui::dialog& d, const std::string& folder);
// Enters the drive chosen in the combo; another entry than the root gives the
// message and the combo again. True when entered.
bool enter_chosen_drive(ui::dialog& d, const std::string& folder);
// The folder typed into the edit, entered and made when missing.
std::string make_typed_folder(ui::dialog& d);

} // namespace kel_detail
