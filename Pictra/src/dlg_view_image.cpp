/*
 * Lets the user pick one image of a shared list from a drop-down box. The box is attached in
 * do_data_exchange, which has to happen before on_init_dialog fills it from the list. OK applies
 * the choice through select_chosen, and the caller then activates the list's current image.
 */
#include "pictra/dlg_view_image.h"
#include "pictra/resources.h"

#include "api/images_list.h"
#include "ui/data_exchange.h"

namespace {

const ui::dialog_template& resource() {
    static const ui::dialog_template t{
        pictra::IDD_VIEW_IMAGE,
        "Image",
        "MS Sans Serif",
        8,
        {ui::combo_box(pictra::IDC_IMAGES, "", 0, ui::style::drop_list), ui::ok_button(),
         ui::cancel_button()}};
    return t;
}

} // namespace

dlgViewImage::dlgViewImage(qor::imagesList* list, ui::window* parent)
    : dialog(resource(), parent), images(list) {
    combo.clear();
}

void dlgViewImage::do_data_exchange(ui::data_exchange& dx) {
    combo.attach(dx.owner().item(pictra::IDC_IMAGES));
}

bool dlgViewImage::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    set_window_text("Pictra 64-bit");
    combo.set_list(images, true);
    return focus;
}

void dlgViewImage::on_ok() {
    dialog::on_ok();
    combo.select_chosen();
}
