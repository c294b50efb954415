/*
 * Edits a camera model in place through a dialog. Numbers travel between the controls and the
 * record directly in do_data_exchange(), while texts pass through string members that
 * update_data() fills before showing and copies back after storing. File names are shown in
 * relative form and stored through stored_name(), the flat file being taken relative to the camera
 * file. on_init_dialog() loads the controls and copies five texts, which on_cancel() puts back;
 * Read and Write exchange the record with a camera file and then reload the controls.
 */
#include "kel/camera_features_dialog.h"
#include "project_names.h"

#include "api/file_dialogs.h"
#include "ui/data_exchange.h"

namespace {

// Shared by all dialogs of this class. read_only() sets it and nothing here clears it, so the
// Write button stays disabled in later dialogs as well. It is looked at during initialisation, so
// a dialog already open is not affected.
bool write_disabled = false;

const ui::dialog_template& resource() {
    using ui::edit;
    constexpr unsigned beside = ui::style::beside;
    constexpr unsigned row = ui::style::in_button_row;
    // Static because a reference to it is returned. The control numbers are repeated in the
    // constructor, the exchange and the enable lists, so a change here must be made there too.
    static const ui::dialog_template t{613,
                                       "Camera Features",
                                       "MS Sans Serif",
                                       8,
                                       {edit(1084, "This File"),
                                        edit(1080, "Camera ID"),
                                        edit(1021, "Camera Name"),
                                        edit(1069, "Length Unit"),
                                        edit(1020, "Focus"),
                                        edit(1086, "a2"),
                                        edit(1087, "a4", 0, beside),
                                        edit(1063, "Sensors' Si&ze"),
                                        edit(1064, "", 0, beside),
                                        edit(1065, "&Sensors' Count"),
                                        edit(1066, "", 0, beside),
                                        edit(1067, "&Pixels' Count"),
                                        edit(1068, "", 0, beside),
                                        edit(1024, "Image's &Center"),
                                        edit(1025, "", 0, beside),
                                        edit(1083, "Flat File"),
                                        ui::button(1085, "&Read...", 0, row),
                                        ui::button(1081, "&Write...", 0, row),
                                        ui::ok_button(),
                                        ui::cancel_button()}};
    return t;
}

} // namespace

// Keeps the addresses of the camera and of both names, so these must outlive the dialog; edits
// land in the caller's objects.
dlgCameraFeatures::dlgCameraFeatures(qor::cameraFeatures& camera, std::string& camera_file,
                                     const std::string& project_file, bool read_only,
                                     ui::window* parent)
    : dialog(resource(), parent), camera_(&camera), camera_file_(&camera_file),
      project_file_(&project_file), view_only_(read_only) {
    on(ui::event::clicked, 1085, [this] { on_read(); });
    on(ui::event::clicked, 1081, [this] { on_write(); });
}

void dlgCameraFeatures::read_only() {
    write_disabled = true;
}

// Runs in both directions. Since the numbers are bound to the record itself, storing can change
// some of them even if a later control fails its check.
void dlgCameraFeatures::do_data_exchange(ui::data_exchange& dx) {
    qor::cameraFeatures& c = *camera_;
    dx.text(1084, this_file_text_);
    // Only shown: a long path must not block storing the dialog.
    if (!dx.save_and_validate())
        dx.max_chars(this_file_text_, 256);
    dx.text(1080, id_text_);
    dx.max_chars(id_text_, 40);
    dx.text(1021, name_text_);
    dx.max_chars(name_text_, 40);
    dx.text(1069, unit_text_);
    dx.max_chars(unit_text_, 20);
    dx.text(1020, c.focus);
    dx.min_max(c.focus, 0.0, 100.0);
    dx.text(1086, c.a2);
    dx.text(1087, c.a4);
    dx.text(1063, c.dx);
    dx.min_max(c.dx, 0.0, 100.0);
    dx.text(1064, c.dy);
    dx.min_max(c.dy, 0.0, 100.0);
    dx.text(1065, c.ncx);
    dx.min_max(c.ncx, 0, 4096);
    dx.text(1066, c.ncy);
    dx.min_max(c.ncy, 0, 4096);
    dx.text(1067, c.nfx);
    dx.min_max(c.nfx, 0, 4096);
    dx.text(1068, c.nfy);
    dx.min_max(c.nfy, 0, 4096);
    dx.text(1024, c.cx);
    dx.min_max(c.cx, 0.0, 4096.0);
    dx.text(1025, c.cy);
    dx.min_max(c.cy, 0.0, 4096.0);
    dx.text(1083, flat_text_);
    dx.max_chars(flat_text_, 256);
}

// Base for the flat file's relative name. Showing and storing must use the same base, or a name
// would come back pointing to another folder.
std::string dlgCameraFeatures::flat_base() const {
    return camera_file_->empty() ? *project_file_
                                 : kel_detail::stored_name(*camera_file_, *project_file_);
}

bool dlgCameraFeatures::update_data(bool to_model) {
    if (to_model) {
        // The result is held back, not acted on, so the texts below reach the record even when a
        // number fails its check.
        bool ok = dialog::update_data(true);
        camera_->camera_ID = id_text_;
        camera_->camera_name = name_text_;
        camera_->default_length_unit = unit_text_;
        // Shown relative to the camera file, so read back there too.
        camera_->flat_file = kel_detail::stored_name(flat_text_, flat_base());
        return ok;
    }
    // The strings must be filled first, since the exchange at the end copies them into the
    // controls.
    this_file_text_ = kel_detail::shown_name(*camera_file_, *project_file_);
    id_text_ = camera_->camera_ID;
    name_text_ = camera_->camera_name;
    unit_text_ = camera_->default_length_unit;
    flat_text_ = kel_detail::shown_name(camera_->flat_file, flat_base());
    return dialog::update_data(false);
}

bool dlgCameraFeatures::on_init_dialog() {
    enable_item(1084, false);
    enable_item(1069, false);
    dialog::on_init_dialog();
    update_data(false);
    // Taken once at the start, so Cancel also undoes a camera file name chosen later with Read or
    // Write.
    camera_file_copy_ = *camera_file_;
    id_copy_ = camera_->camera_ID;
    name_copy_ = camera_->camera_name;
    unit_copy_ = camera_->default_length_unit;
    flat_copy_ = camera_->flat_file;
    if (write_disabled)
        enable_item(1081, false);
    // Wider than the flag above, which blocks just the Write button: this disables all edits and
    // both file buttons, leaving OK and Cancel.
    if (view_only_)
        for (int id : {1084, 1080, 1021, 1069, 1020, 1086, 1087, 1063, 1064, 1065, 1066, 1067, 1068,
                       1024, 1025, 1083, 1085, 1081})
            enable_item(id, false);
    return false;
}

void dlgCameraFeatures::on_ok() {
    if (update_data(true))
        end_dialog(ui::IDOK);
}

void dlgCameraFeatures::on_cancel() {
    *camera_file_ = camera_file_copy_;
    camera_->camera_ID = id_copy_;
    camera_->camera_name = name_copy_;
    camera_->default_length_unit = unit_copy_;
    camera_->flat_file = flat_copy_;
    dialog::on_cancel();
}

// A cancelled file dialog leaves the camera file name as it was: the
// pattern it started from never becomes the name.
void dlgCameraFeatures::on_read() {
    std::string path = kel_detail::file_dialog_start(*camera_file_, *project_file_, "*.cam");
    if (!choose_file(true, "Camera Features", "cam", path, "", nullptr))
        return;
    *camera_file_ = path;
    // The new name is already set, as the reload that follows shows the flat file relative to it.
    read_camera_file(path, *camera_);
    update_data(false);
}

void dlgCameraFeatures::on_write() {
    // Stores the controls first, so the file receives what is on the screen. The record keeps
    // these values even if the file dialog is then cancelled.
    update_data(true);
    std::string path = kel_detail::file_dialog_start(*camera_file_, *project_file_, "*.cam");
    if (!choose_file(false, "Camera Features", "cam", path, "", nullptr))
        return;
    *camera_file_ = path;
    write_camera_file(path, *camera_);
    // With a new camera file the base of the flat file changes: its shown text may differ although
    // the stored name is the same.
    update_data(false);
}
