/*
 * Shows seven numbers, three angles, three shifts and a zoom, and moves them between the edit
 * fields and the members that hold them.
 */
#include "orvex/dlg_viewing.h"

#include "ui/data_exchange.h"

namespace {

const ui::dialog_template &resource() {
    static const ui::dialog_template t{
        dlgViewing::IDD,
        "Viewport Options",
        "MS Sans Serif",
        8,
        {ui::edit(dlgViewing::IDC_ANGLE_X, "&Angle X"),
         ui::edit(dlgViewing::IDC_ANGLE_Y, "Angle Y"), ui::edit(dlgViewing::IDC_ANGLE_Z, "Angle Z"),
         ui::edit(dlgViewing::IDC_SHIFT_X, "&Shift X"),
         ui::edit(dlgViewing::IDC_SHIFT_Y, "Shift Y"), ui::edit(dlgViewing::IDC_SHIFT_Z, "Shift Z"),
         ui::edit(dlgViewing::IDC_ZOOM, "&Zoom"), ui::ok_button(), ui::cancel_button()}};
    return t;
}

} // namespace

dlgViewing::dlgViewing(ui::window *parent) : dialog(resource(), parent) {}

void dlgViewing::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_ANGLE_X, angle_x);
    dx.text(IDC_ANGLE_Y, angle_y);
    dx.text(IDC_ANGLE_Z, angle_z);
    dx.text(IDC_SHIFT_X, shift_x);
    dx.text(IDC_SHIFT_Y, shift_y);
    dx.text(IDC_SHIFT_Z, shift_z);
    dx.text(IDC_ZOOM, zoom);
    // The check follows the exchange of zoom because it judges the value just read. Its lower end
    // keeps out zero and negative zooms; angles and shifts have no limits here.
    dx.min_max(zoom, 0.01, 10000000.0);
}
