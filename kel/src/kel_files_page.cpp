/*
 * Shows the six image and marker files of one camera as a property page, in three variants picked
 * by dialog id. Template and row table are built apart and meet only through control ids;
 * names_page does the browsing and the exchange with the record. Two buttons open the camera and
 * paint dialogs on the caller's objects, so these must outlive the page. Cancel falls back on a
 * copy taken at initialisation.
 */
#include "kel/camera_features_dialog.h"
#include "kel/paint_features_dialog.h"
#include "kel/project_pages.h"

namespace {

using kel_detail::chooser;

const char* const file_labels[] = {"Wind Off Dark Image", "Wind On Dark Image", "Wind Off Image",
                                   "Wind On Image",       "Wind Off Markers",   "Wind On Markers"};

// Row i pairs edit 1090 + i with button 1100 + i, so the third row, i = 2, gets 1092 and 1102;
// names_of must list the same pairs.
ui::dialog_template make_resource(int id, const char* caption, const char* heading, bool paint) {
    ui::dialog_template t{
        id, caption, "MS Sans Serif", 8, {ui::static_text(ui::IDC_STATIC, heading)}};
    for (int i = 0; i < 6; ++i) {
        t.controls.push_back(ui::edit(1090 + i, file_labels[i]));
        t.controls.push_back(ui::button(1100 + i, "...", 0, ui::style::beside));
    }
    t.controls.push_back(ui::button(1040, "Camera Features"));
    if (paint)
        t.controls.push_back(ui::button(1041, "Paint Features", 0, ui::style::beside));
    return t;
}

// The templates are built once and handed out by reference; an id other than 609 or 608 gets the
// temperature page.
const ui::dialog_template& resource(int id) {
    static const ui::dialog_template refe =
        make_resource(609, "Refe Files", "Reference Camera", false);
    static const ui::dialog_template sens =
        make_resource(608, "P Sens Files", "Pressure Sensitive Camera", true);
    static const ui::dialog_template temperature =
        make_resource(610, "T Sens Files", "Temperature Sensitive Camera", true);
    return id == 609 ? refe : id == 608 ? sens : temperature;
}

std::vector<kel_detail::page_name> names_of(qor::cameraFiles& f) {
    return {{1090, 1100, &f.wind_off_dark_file, chooser::image},
            {1091, 1101, &f.wind_on_dark_file, chooser::image},
            {1092, 1102, &f.wind_off_file, chooser::image},
            {1093, 1103, &f.wind_on_file, chooser::image},
            {1094, 1104, &f.wind_off_mark_file, chooser::image_markers},
            {1095, 1105, &f.wind_on_mark_file, chooser::image_markers}};
}

} // namespace

dlgKelFiles::dlgKelFiles(std::string& project_file, qor::cameraFiles& files,
                         qor::cameraFeatures& camera, std::string& paint_file,
                         qor::paintFeatures& paint, bool read_only, int dialog_id)
    : names_page(resource(dialog_id), names_of(files), project_file, read_only, true),
      project_file_(&project_file), files_(&files), camera_(&camera), paint_file_(&paint_file),
      paint_(&paint) {
    on(ui::event::clicked, 1040, [this] { on_camera(); });
    // The page with id 609 has no button 1041, so there this handler stays idle.
    on(ui::event::clicked, 1041, [this] { on_paint(); });
}

// Cancel puts back every file of the camera, not only the names shown.
bool dlgKelFiles::on_init_dialog() {
    copied_ = true;
    files_copy_ = *files_;
    return names_page::on_init_dialog();
}

void dlgKelFiles::on_cancel() {
    names_page::on_cancel();
    // The base has restored the six names; this copy also brings back camera_file, which has no
    // row. copied_ keeps a page that was never initialised from overwriting the record with a copy
    // never taken.
    if (copied_)
        *files_ = files_copy_;
}

// Both feature dialogs stay open to a viewer: they disable their own fields.
void dlgKelFiles::on_camera() {
    dlgCameraFeatures dialog(*camera_, files_->camera_file, *project_file_, read_only(), this);
    dialog.do_modal();
}

void dlgKelFiles::on_paint() {
    dlgPaintFeatures dialog(*paint_, *paint_file_, *project_file_, read_only(), this);
    dialog.do_modal();
}
