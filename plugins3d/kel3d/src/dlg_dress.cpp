/*
 * Runs the dialog that prepares dressing an image onto the grid. Opening loads the two options
 * from the settings into the shared record and then into the controls; OK carries them back to the
 * record and the settings and makes the chosen image the field data's resected image. Cancel
 * clears that image instead. The camera button opens a second dialog on the record's camera.
 */
#include "kel3d/dlg_dress.h"

#include "api/settings.h"
#include "kel/camera_features_dialog.h"
#include "kel/kel_globals.h"
#include "ui/data_exchange.h"

namespace kel3d {

namespace {

constexpr int IDC_IMAGE_GROUP = 1300;
const char *const section = "Dress";

// Built on first use and kept, so every dialog shares one template.
const ui::dialog_template &resource() {
    static const ui::dialog_template t{
        dlgDress::IDD,
        "Initialize Dress Options",
        "MS Sans Serif",
        8,
        {ui::group_box(IDC_IMAGE_GROUP, "Image"),
         ui::combo_box(dlgDress::IDC_IMAGES, "", IDC_IMAGE_GROUP, ui::style::drop_list),
         ui::button(dlgDress::IDC_CAMERA, "Camera Features"),
         ui::check_box(dlgDress::IDC_LOAD_VIEWING, "Load Viewing Options"),
         ui::check_box(dlgDress::IDC_CHECK_NORMALS, "Check Direction of Normals"), ui::ok_button(),
         ui::cancel_button()}};
    return t;
}

} // namespace

dlgDress::dlgDress(dress_options &options) : dialog(resource()), options_(&options) {
    on(ui::event::clicked, IDC_CAMERA, [this] { on_camera(); });
}

void dlgDress::do_data_exchange(ui::data_exchange &dx) {
    images_combo.attach(item(IDC_IMAGES));
    dx.check(IDC_LOAD_VIEWING, load_viewing);
    dx.check(IDC_CHECK_NORMALS, check_normals);
}

bool dlgDress::on_init_dialog() {
    // The record's present value is the fallback, so a missing setting keeps what was last in use.
    options_->check_normals = read_bool_setting(section, "check_normals", options_->check_normals);
    options_->load_viewing = read_bool_setting(section, "load_viewing", options_->load_viewing);
    check_normals = options_->check_normals;
    load_viewing = options_->load_viewing;
    const bool focus = dialog::on_init_dialog();
    // Filled after the base class has opened the dialog; the combo gets its control in
    // do_data_exchange().
    images_combo.set_list(options_->images, true);
    return focus;
}

void dlgDress::on_camera() {
    // A reference to the plug-in's string: the project's camera file is taken once, while it is
    // empty, and is kept for later openings.
    std::string &file = dress_camera_file();
    if (file.empty())
        file = get_kel().refe_files.camera_file;
    if (!options_->camera)
        return;
    dlgCameraFeatures camera(*options_->camera, file, get_kel().file, false);
    camera.do_modal();
}

void dlgDress::on_ok() {
    if (!update_data())
        return;
    options_->check_normals = check_normals != 0;
    options_->load_viewing = load_viewing != 0;
    // Comes before the list's current() is read below, so that the image stored is the one picked
    // in the combo.
    images_combo.select_chosen();
    write_bool_setting(section, "check_normals", options_->check_normals);
    write_bool_setting(section, "load_viewing", options_->load_viewing);
    if (options_->data)
        options_->data->resected_image = options_->images ? options_->images->current() : nullptr;
    end_dialog(ui::IDOK);
}

void dlgDress::on_cancel() {
    // An image from an earlier OK is dropped too, so after Cancel no image is chosen for dressing.
    if (options_->data)
        options_->data->resected_image = nullptr;
    dialog::on_cancel();
}

} // namespace kel3d
