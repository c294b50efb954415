#pragma once
// Small pieces shared by the processing dialogs.
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/types.h"

#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace qor_dialogs {

// A template with OK and Cancel appended.
inline ui::dialog_template make_template(int id, const std::string &caption,
                                         std::vector<ui::control_template> controls) {
    controls.push_back(ui::ok_button());
    controls.push_back(ui::cancel_button());
    return ui::dialog_template{id, caption, "MS Sans Serif", 8, std::move(controls)};
}

// Fills a combo box and selects the item at `index`, the first when there is none.
template <std::size_t N>
void fill_combo(ui::dialog &d, int id, const char *const (&names)[N], int index) {
    ui::control *c = d.item(id);
    if (!c)
        return;
    c->reset_content();
    for (const char *name : names)
        c->add_string(name);
    c->set_cur_sel(index >= 0 && index < int(N) ? index : 0);
}

// Checks the radio button whose code is `value` (codes[i] belongs to ids[i]);
// none when no button has it.
inline void check_radio_by_code(ui::dialog &d, const std::vector<int> &ids,
                                const std::vector<int> &codes, int value) {
    for (std::size_t i = 0; i < ids.size(); ++i)
        d.check_dlg_button(ids[i], codes[i] == value ? 1 : 0);
}

// OK of a dialog that stores its values: exchange and validate, then store and
// close; a refused field keeps the dialog open and nothing is stored.
template <class Store> void ok_and_store(ui::dialog &d, Store store) {
    if (!d.update_data(true))
        return;
    store();
    d.end_dialog(ui::IDOK);
}

// Runs a sub-dialog, then gives the keyboard focus to OK.
template <class Dialog> int run_then_focus_ok(ui::dialog &owner, Dialog &sub) {
    const int result = sub.do_modal();
    owner.set_focus_item(ui::IDOK);
    return result;
}

} // namespace qor_dialogs
