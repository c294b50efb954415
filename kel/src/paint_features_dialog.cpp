/*
 * Edits one paint record in a modal dialog: the gamma matrix, the pressure and temperature values,
 * and the name of its file. Numbers are exchanged directly with the caller's record, while units
 * and file name go through text members that update_data fills. Read and Write move the record
 * from and to a .clb file and refresh the controls. Since all of this changes the record before
 * OK, on_init_dialog takes copies that on_cancel puts back.
 */
#include "kel/paint_features_dialog.h"
#include "project_names.h"

#include "api/file_dialogs.h"
#include "kel/flow_paint_files.h"
#include "ui/data_exchange.h"

namespace {

constexpr int gamma_group = 1204;
constexpr int pressure_group = 1205;
constexpr int temperature_group = 1206;

const ui::dialog_template& resource() {
    using ui::edit;
    constexpr unsigned beside = ui::style::beside;
    constexpr unsigned row = ui::style::in_button_row;
    // The gamma grid is laid out by rows; its ids run down the columns.
    static const ui::dialog_template t{601,
                                       "Paint Features",
                                       "MS Sans Serif",
                                       8,
                                       {edit(1084, "This File"),
                                        ui::group_box(gamma_group, "Gamma"),
                                        edit(1050, "", gamma_group),
                                        edit(1053, "", gamma_group, beside),
                                        edit(1056, "", gamma_group, beside),
                                        edit(1051, "", gamma_group),
                                        edit(1054, "", gamma_group, beside),
                                        edit(1057, "", gamma_group, beside),
                                        edit(1052, "", gamma_group),
                                        edit(1055, "", gamma_group, beside),
                                        edit(1058, "", gamma_group, beside),
                                        ui::group_box(pressure_group, "Pressure"),
                                        edit(1029, "Unit", pressure_group),
                                        edit(1059, "P norm", pressure_group),
                                        edit(1022, "P min", pressure_group),
                                        edit(1023, "P max", pressure_group),
                                        edit(1070, "P tol", pressure_group),
                                        ui::group_box(temperature_group, "Temperature"),
                                        edit(1033, "Unit", temperature_group),
                                        edit(1060, "T norm", temperature_group),
                                        edit(1061, "T min", temperature_group),
                                        edit(1062, "T max", temperature_group),
                                        edit(1071, "T tol", temperature_group),
                                        ui::button(1085, "&Read...", 0, row),
                                        ui::button(1081, "&Write...", 0, row),
                                        ui::ok_button(),
                                        ui::cancel_button()}};
    return t;
}

} // namespace

dlgPaintFeatures::dlgPaintFeatures(qor::paintFeatures& paint, std::string& paint_file,
                                   const std::string& project_file, bool read_only,
                                   ui::window* parent)
    : dialog(resource(), parent), paint_(&paint), paint_file_(&paint_file),
      project_file_(&project_file), view_only_(read_only) {
    on(ui::event::clicked, 1085, [this] { on_read(); });
    on(ui::event::clicked, 1081, [this] { on_write(); });
}

// Runs in both directions: dx either fills the controls or reads them. Each check follows the
// exchange of its own field, and a new field should keep that order. In the gamma grid, id 1057 =
// 1050 + 3 * 2 + 1 is column 2, row 1, so it edits gamma[1][2].
void dlgPaintFeatures::do_data_exchange(ui::data_exchange& dx) {
    qor::paintFeatures& p = *paint_;
    dx.text(1084, this_file_text_);
    // Only shown: a long path must not block storing the dialog.
    if (!dx.save_and_validate())
        dx.max_chars(this_file_text_, 256);
    // The record keeps gamma by rows; the controls number it by columns.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            dx.text(1050 + 3 * column + row, p.gamma[row][column]);
    dx.text(1029, p_unit_text_);
    dx.max_chars(p_unit_text_, 20);
    dx.text(1059, p.normalizing_pressure);
    // The limits are plain numbers that do not change with the unit shown; the gamma values above
    // have no range check, so negative ones are not stopped by a limit.
    dx.min_max(p.normalizing_pressure, 0.0, 1e9);
    dx.text(1022, p.minimal_pressure);
    dx.min_max(p.minimal_pressure, 0.0, 1e9);
    dx.text(1023, p.maximal_pressure);
    dx.min_max(p.maximal_pressure, 0.0, 1e9);
    dx.text(1070, p.tolerance_pressure);
    dx.min_max(p.tolerance_pressure, 0.0, 1e9);
    dx.text(1033, t_unit_text_);
    dx.max_chars(t_unit_text_, 20);
    dx.text(1060, p.normalizing_temperature);
    dx.min_max(p.normalizing_temperature, 0.0, 1e6);
    dx.text(1061, p.minimal_temperature);
    dx.min_max(p.minimal_temperature, 0.0, 1e6);
    dx.text(1062, p.maximal_temperature);
    dx.min_max(p.maximal_temperature, 0.0, 1e6);
    dx.text(1071, p.tolerance_temperature);
    dx.min_max(p.tolerance_temperature, 0.0, 100000.0);
}

bool dlgPaintFeatures::update_data(bool to_record) {
    if (to_record) {
        // The base call runs the exchange, so the unit texts are copied to the record only after
        // it. this_file_text_ is not copied back, as the file name changes only through Read and
        // Write.
        bool ok = dialog::update_data(true);
        paint_->default_pressure_unit = p_unit_text_;
        paint_->default_temperature_unit = t_unit_text_;
        return ok;
    }
    // The texts must be filled before the base call, which sends them to the controls.
    this_file_text_ = kel_detail::shown_name(*paint_file_, *project_file_);
    p_unit_text_ = paint_->default_pressure_unit;
    t_unit_text_ = paint_->default_temperature_unit;
    return dialog::update_data(false);
}

bool dlgPaintFeatures::on_init_dialog() {
    // Disabled for every user, not just a viewer: the file name changes through Read and Write,
    // and the units come with the record.
    for (int id : {1084, 1029, 1033})
        enable_item(id, false);
    dialog::on_init_dialog();
    update_data(false);
    // Copied before the user can edit; on_cancel needs both copies to undo typed values, a Read
    // and a changed file name.
    paint_copy_ = *paint_;
    paint_file_copy_ = *paint_file_;
    if (view_only_) {
        // Covers the nine gamma fields; the list below takes the other inputs and the Read and
        // Write buttons, leaving OK and Cancel usable.
        for (int id = 1050; id <= 1058; ++id)
            enable_item(id, false);
        for (int id : {1059, 1022, 1023, 1070, 1060, 1061, 1062, 1071, 1085, 1081})
            enable_item(id, false);
    }
    return true;
}

void dlgPaintFeatures::on_ok() {
    // A failed exchange keeps the dialog open so that the user can correct the field.
    if (update_data(true))
        end_dialog(ui::IDOK);
}

void dlgPaintFeatures::on_cancel() {
    *paint_ = paint_copy_;
    *paint_file_ = paint_file_copy_;
    dialog::on_cancel();
}

// A cancelled file dialog leaves the paint file name as it was.
void dlgPaintFeatures::on_read() {
    std::string path = kel_detail::file_dialog_start(*paint_file_, *project_file_, "*.clb");
    if (!choose_file(true, "Paint Features", "clb", path, "", nullptr))
        return;
    *paint_file_ = path;
    // Replaces the record in memory, and the reload then shows it; Cancel still returns to the
    // copies made at the start.
    read_paint_file(path, *paint_);
    update_data(false);
}

void dlgPaintFeatures::on_write() {
    // Brings typed values into the record first, so that the file gets what is on screen. A later
    // Cancel restores the record, not the file already written.
    update_data(true);
    std::string path = kel_detail::file_dialog_start(*paint_file_, *project_file_, "*.clb");
    if (!choose_file(false, "Paint Features", "clb", path, "", nullptr))
        return;
    *paint_file_ = path;
    write_paint_file(path, *paint_);
    update_data(false);
}
