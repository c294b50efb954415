/*
 * Edits one point's coordinates and function value in a single shared dialog, whose members hold
 * the values before and after it is shown.
 */
#include "orvex/dlg_edit_point.h"

#include "ui/data_exchange.h"

namespace {

const ui::dialog_template &resource() {
    static const ui::dialog_template t{
        dlgEditPoint::IDD,
        "Point",
        "MS Sans Serif",
        8,
        {ui::edit(dlgEditPoint::IDC_X, "X"), ui::edit(dlgEditPoint::IDC_Y, "Y"),
         ui::edit(dlgEditPoint::IDC_Z, "Z"), ui::edit(dlgEditPoint::IDC_F, "F"), ui::ok_button(),
         ui::cancel_button(),
         ui::button(dlgEditPoint::IDC_VIEW, "View", 0, ui::style::in_button_row)}};
    return t;
}

} // namespace

dlgEditPoint::dlgEditPoint() : dialog(resource()) {
    // Ending with this button's id lets the caller tell View from OK and Cancel.
    on(ui::event::clicked, IDC_VIEW, [this] { end_dialog(IDC_VIEW); });
}

bool dlgEditPoint::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    // The function value can be edited only when hasFunction is exactly 1.
    enable_item(IDC_F, hasFunction == 1);
    return focus;
}

void dlgEditPoint::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_X, x);
    dx.text(IDC_Y, y);
    dx.text(IDC_Z, z);
    dx.text(IDC_F, functionValue);
}

dlgEditPoint &edit_point() {
    static dlgEditPoint dialog;
    return dialog;
}
