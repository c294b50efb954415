#pragma once

// A drop-down combo box showing a list of names, keeping the current name in step
// with the selection. Part of the window-side core (link api_ui).
#include "api/names.h"
#include "ui/control.h"

class ComboBoxName : public Names {
public:
    // The dialog's combo box control; set when the dialog's controls exist.
    ui::control* combo = nullptr;

    void attach(ui::control* control) { combo = control; }
    // Adds every list entry as an item, in list order.
    void fill();
    // Deletes the first item once per list entry, then empties the list.
    void clear();
    // Selects the item starting with the current name; when none does, the first
    // entry becomes current and is selected.
    void select_current();
    // The selected item's text, which becomes current; "" (current name kept) when
    // nothing is selected.
    std::string selected_text();
};
