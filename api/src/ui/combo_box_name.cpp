/*
 * Keeps a combo box, its list of entries and the chosen name in step; without a combo box the
 * selection calls do nothing.
 */
#include "api/combo_box_name.h"

void ComboBoxName::fill() {
    if (!combo)
        return;
    for (const std::string& entry : list)
        combo->add_string(entry);
}

void ComboBoxName::clear() {
    if (combo)
        for (size_t i = 0; i < list.size(); ++i)
            combo->delete_string(0);
    list.clear();
}

void ComboBoxName::select_current() {
    if (list.empty() || !combo)
        return;
    if (combo->select_string(-1, name()) == ui::LB_ERR) {
        set_name(list.front());
        combo->select_string(-1, name());
    }
}

std::string ComboBoxName::selected_text() {
    if (!combo)
        return std::string();
    int index = combo->cur_sel();
    if (index == ui::LB_ERR)
        return std::string();
    set_name(combo->item_text(index));
    return name();
}
