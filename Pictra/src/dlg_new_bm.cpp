/*
 * Asks for the width and height of a new bitmap. The values pass between the two edit boxes and
 * the fields in do_data_exchange, and the caller reads them after OK.
 */
#include "pictra/dlg_new_bm.h"
#include "pictra/resources.h"

#include "ui/data_exchange.h"

namespace {

const ui::dialog_template& resource() {
    static const ui::dialog_template t{pictra::IDD_NEW_BITMAP,
                                       "New Bitmap Features",
                                       "MS Sans Serif",
                                       8,
                                       {ui::edit(1057, "Width", 0, ui::style::number),
                                        ui::edit(1058, "Height", 0, ui::style::number),
                                        ui::ok_button(), ui::cancel_button()}};
    return t;
}

} // namespace

dlgNewBm::dlgNewBm(ui::window* parent) : dialog(resource(), parent) {}

// The height is checked first.
void dlgNewBm::do_data_exchange(ui::data_exchange& dx) {
    dx.text(1058, height);
    // Each range check directly follows the exchange of its own field, so 8 to 8192 is tested
    // against the number just transferred.
    dx.min_max(height, 8, 8192);
    dx.text(1057, width);
    dx.min_max(width, 8, 8192);
}
