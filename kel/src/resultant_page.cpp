/*
 * Lays out the page that names the six result images and their six marker files, and binds its
 * edit fields to strings of the project record. make_resource and names_of share no table: they
 * meet only in the control ids, which both compute from the same bases. The constructor hands the
 * layout and the bindings to names_page.
 */
#include "kel/project_pages.h"

namespace {

using kel_detail::chooser;

constexpr int image_group = 1202;
constexpr int marker_group = 1203;

const char* const labels[] = {"Irefe / I_Psens", "Pressure",   "P / Pstat", "Cp",
                              "Irefe / I_Tsens", "Temperature"};

ui::dialog_template make_resource() {
    ui::dialog_template t{611, " Resultant Files", "MS Sans Serif", 8, {}};
    t.controls.push_back(ui::group_box(image_group, "Resultant Image's Files"));
    for (int i = 0; i < 6; ++i) {
        t.controls.push_back(ui::edit(1130 + i, labels[i], image_group));
        t.controls.push_back(ui::button(1150 + i, "...", image_group, ui::style::beside));
    }
    t.controls.push_back(ui::group_box(marker_group, "Resultant Marker's Files"));
    for (int i = 0; i < 6; ++i) {
        t.controls.push_back(ui::edit(1140 + i, labels[i], marker_group));
        t.controls.push_back(ui::button(1160 + i, "...", marker_group, ui::style::beside));
    }
    return t;
}

const ui::dialog_template& resource() {
    static const ui::dialog_template t = make_resource();
    return t;
}

// Row i must follow the order of labels. For i = 2, field 1132 with button 1152 is labelled P /
// Pstat and bound to P_Pstat_file; its marker twin is 1142 with 1162. The rows point into k, which
// must outlive their use.
std::vector<kel_detail::page_name> names_of(qor::kelStr& k) {
    std::string* images[] = {&k.Irefe_Isens_file, &k.Pressure_file, &k.P_Pstat_file,
                             &k.Cp_file,          &k.Irefe_IT_file, &k.T_file};
    std::string* marks[] = {&k.Irefe_Isens_mark_file, &k.Pressure_mark_file, &k.P_Pstat_mark_file,
                            &k.Cp_mark_file,          &k.Irefe_IT_mark_file, &k.T_mark_file};
    std::vector<kel_detail::page_name> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back({1130 + i, 1150 + i, images[i], chooser::image});
    for (int i = 0; i < 6; ++i)
        rows.push_back({1140 + i, 1160 + i, marks[i], chooser::image_markers});
    return rows;
}

} // namespace

dlgResultant::dlgResultant(qor::kelStr& record, bool read_only)
    : names_page(resource(), names_of(record), record.file, read_only, false) {}
