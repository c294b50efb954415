/*
 * Lets the user change the palette, the background colour and the two limits between which data is
 * painted. The constructor copies the limits, and do_data_exchange moves the paint limits between
 * the fields and the edit boxes. The caller reads paint_min and paint_max back after OK. The
 * palette is shared through a pointer, so colour changes reach the caller's object straight away.
 */
#include "pictra/dlg_fashion.h"
#include "pictra/image_palette.h"
#include "pictra/resources.h"

#include "api/number_text.h"
#include "ui/data_exchange.h"

namespace {

constexpr int IDC_PALETTE = 1050;
constexpr int IDC_BACKGROUND = 1051;
constexpr int IDC_DATA_MIN = 1052;
constexpr int IDC_PAINT_MIN = 1053;
constexpr int IDC_DATA_MAX = 1054;
constexpr int IDC_PAINT_MAX = 1055;
constexpr int IDC_RESTORE_LIMITS = 1056;
constexpr int IDC_LIMITS_GROUP = 1049; // the group box: a layout handle only

const ui::dialog_template& resource() {
    // Built once, on the first call, and then shared by all later dialogs through the reference.
    static const ui::dialog_template t = [] {
        ui::control_template data_min = ui::static_text(IDC_DATA_MIN, "", IDC_LIMITS_GROUP);
        ui::control_template data_max = ui::static_text(IDC_DATA_MAX, "", IDC_LIMITS_GROUP);
        // Both texts start empty because on_init_dialog writes the numbers later, so the width has
        // to be set here.
        data_min.width = data_max.width = 180;
        return ui::dialog_template{
            pictra::IDD_FASHION,
            "Fashion",
            "MS Sans Serif",
            8,
            {ui::button(IDC_PALETTE, "&Palette..."),
             ui::button(IDC_BACKGROUND, "&Background...", 0, ui::style::beside),
             ui::group_box(IDC_LIMITS_GROUP, "Flowfield Limits"), data_min, data_max,
             ui::edit(IDC_PAINT_MIN, "Mi&n Paint"), ui::edit(IDC_PAINT_MAX, "Ma&x Paint"),
             ui::button(IDC_RESTORE_LIMITS, "&Restore Limits"), ui::ok_button(),
             ui::cancel_button()}};
    }();
    return t;
}

} // namespace

dlgFashion::dlgFashion(image_palette* palette, double data_min_, double data_max_,
                       double paint_min_, double paint_max_, ui::window* parent)
    : dialog(resource(), parent), paint_max(to_precision(paint_max_, 4)),
      paint_min(to_precision(paint_min_, 4)), colors(palette), data_min(data_min_),
      data_max(data_max_) {
    on(ui::event::clicked, IDC_RESTORE_LIMITS, [this] { on_restore_limits(); });
    // The colour buttons change the palette in place: Cancel keeps what they did.
    on(ui::event::clicked, IDC_PALETTE, [this] {
        // A null palette is allowed: both colour buttons then do nothing.
        if (colors)
            colors->choose_lut();
    });
    on(ui::event::clicked, IDC_BACKGROUND, [this] {
        if (colors)
            choose_background_color(*colors, colors->roi_bkgr);
    });
}

bool dlgFashion::on_init_dialog() {
    bool focus = dialog::on_init_dialog();
    set_item_text(IDC_DATA_MIN, "Min = " + to_string(data_min, 8));
    set_item_text(IDC_DATA_MAX, "Max = " + to_string(data_max, 8));
    return focus;
}

void dlgFashion::do_data_exchange(ui::data_exchange& dx) {
    dx.text(IDC_PAINT_MAX, paint_max);
    dx.text(IDC_PAINT_MIN, paint_min);
}

void dlgFashion::on_restore_limits() {
    // Restoring takes the data limits as they are, without the to_precision step the constructor
    // applies to the paint limits. The fields are set first, then update_data(false) sends them to
    // the edit boxes.
    paint_min = data_min;
    paint_max = data_max;
    update_data(false);
    update_window();
}
