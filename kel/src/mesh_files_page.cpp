/*
 * Shows the project's mesh, marker and field file names on one page, split into wind-off and
 * wind-on groups. The static template fixes the layout, names_of binds its edit and button ids to
 * strings inside the record, and names_page does the rest. The record must outlive the page, which
 * writes through these pointers.
 */
#include "kel/project_pages.h"

namespace {

using kel_detail::chooser;

constexpr int wind_off_group = 1200;
constexpr int wind_on_group = 1201;

const ui::dialog_template& resource() {
    using ui::button;
    using ui::edit;
    constexpr unsigned beside = ui::style::beside;
    static const ui::dialog_template t{
        612,
        "Mesh Files",
        "MS Sans Serif",
        8,
        {ui::static_text(ui::IDC_STATIC, "Mesh Files and Parameters"),
         ui::group_box(wind_off_group, "Wind Off Files"), edit(1110, "Mesh File", wind_off_group),
         button(1120, "...", wind_off_group, beside), edit(1112, "Markers on Mesh", wind_off_group),
         button(1122, "...", wind_off_group, beside),
         edit(1111, "Standard Image Markers", wind_off_group),
         button(1121, "...", wind_off_group, beside), ui::group_box(wind_on_group, "Wind On Files"),
         edit(1114, "Mesh File", wind_on_group), button(1124, "...", wind_on_group, beside),
         edit(1115, "Markers on Mesh", wind_on_group), button(1125, "...", wind_on_group, beside),
         edit(1113, "Field on Mesh", wind_on_group), button(1123, "...", wind_on_group, beside)}};
    return t;
}

// In each row the button id is the edit id plus 10, as in 1112 and 1122; the kind decides which
// file dialog the button opens.
std::vector<kel_detail::page_name> names_of(qor::kelStr& k) {
    return {{1110, 1120, &k.mesh_file, chooser::mesh},
            {1112, 1122, &k.mesh_mark_file, chooser::geometry_markers},
            {1111, 1121, &k.image_mark_file, chooser::image_markers},
            {1114, 1124, &k.wind_on_mesh_file, chooser::mesh},
            {1115, 1125, &k.wind_on_mesh_mark_file, chooser::geometry_markers},
            {1113, 1123, &k.field_3d_file, chooser::field}};
}

} // namespace

// Names are shown relative to record.file; the final false means the marker dialogs get no owner
// window.
dlg3D::dlg3D(qor::kelStr& record, bool read_only)
    : names_page(resource(), names_of(record), record.file, read_only, false) {}
