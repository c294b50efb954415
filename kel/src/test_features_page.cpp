/*
 * Shows and edits the ids of a test and its flow conditions. Strings pass through text members
 * that update_data copies from or to the records, while the flow numbers are exchanged with the
 * flow record directly. Showing the page loads it and hiding it stores it, so the records change
 * before OK is pressed. For that reason on_init_dialog copies the values first, and on_cancel puts
 * them back.
 */
#include "kel/project_pages.h"

#include "ui/data_exchange.h"

namespace {

const ui::dialog_template& resource() {
    using ui::edit;
    static const ui::dialog_template t{
        603,
        "Test Features",
        "MS Sans Serif",
        8,
        {edit(1084, "This File"), edit(1036, "Test ID"), edit(1037, "Model ID"),
         edit(1038, "Test Point ID"), edit(1026, "&Mach"), edit(1027, "&Alpha"),
         edit(1028, "&Beta"), edit(1029, "Pressure Unit"), edit(1030, "Wind Off Pressure"),
         edit(1031, "Static Pressure"), edit(1032, "Dynamic Pressure"),
         edit(1033, "Temperature Unit"), edit(1034, "Wind off Temperature"),
         edit(1035, "Wind on Temperature")}};
    return t;
}

} // namespace

dlgTestFeatures::dlgTestFeatures(qor::flowFeatures& flow, qor::kelStr& record, bool read_only)
    : property_page(resource()), flow_(&flow), record_(&record), read_only_(read_only),
      file_text_(record.file), test_id_text_(record.test_id), model_id_text_(record.model_id),
      test_point_id_text_(record.test_point_id), p_unit_text_(flow.p_unit),
      t_unit_text_(flow.t_unit) {}

void dlgTestFeatures::do_data_exchange(ui::data_exchange& dx) {
    dx.text(1084, file_text_);
    // Only shown: a long path must not block storing the page.
    if (!dx.save_and_validate())
        dx.max_chars(file_text_, 256);
    dx.text(1036, test_id_text_);
    dx.max_chars(test_id_text_, 20);
    dx.text(1037, model_id_text_);
    dx.max_chars(model_id_text_, 20);
    dx.text(1038, test_point_id_text_);
    dx.max_chars(test_point_id_text_, 20);
    // From here the numbers are bound to the flow record itself, so a store writes them without a
    // step in update_data.
    dx.text(1026, flow_->mach);
    dx.min_max(flow_->mach, 0.0, 12.0);
    dx.text(1027, flow_->alpha);
    dx.min_max(flow_->alpha, -90.0, 90.0);
    dx.text(1028, flow_->beta);
    dx.min_max(flow_->beta, -90.0, 90.0);
    dx.text(1029, p_unit_text_);
    dx.max_chars(p_unit_text_, 20);
    dx.text(1030, flow_->wind_off_p);
    dx.min_max(flow_->wind_off_p, 0.0, 1e9);
    dx.text(1031, flow_->static_p);
    dx.min_max(flow_->static_p, 0.0, 1e9);
    dx.text(1032, flow_->dynamic_p);
    dx.min_max(flow_->dynamic_p, 0.0, 1e9);
    dx.text(1033, t_unit_text_);
    dx.max_chars(t_unit_text_, 20);
    dx.text(1034, flow_->wind_off_t);
    dx.min_max(flow_->wind_off_t, 0.0, 1e6);
    dx.text(1035, flow_->wind_on_t);
    dx.min_max(flow_->wind_on_t, 0.0, 1e6);
}

bool dlgTestFeatures::update_data(bool to_record) {
    if (to_record) {
        // The exchange has to come first: it moves the controls' text into the members that are
        // then copied to the records. Loading runs the other way round, members first and controls
        // last. The file name is loaded but not stored back.
        bool ok = dialog::update_data(true);
        record_->test_id = test_id_text_;
        record_->model_id = model_id_text_;
        record_->test_point_id = test_point_id_text_;
        flow_->p_unit = p_unit_text_;
        flow_->t_unit = t_unit_text_;
        return ok;
    }
    file_text_ = record_->file;
    test_id_text_ = record_->test_id;
    model_id_text_ = record_->model_id;
    test_point_id_text_ = record_->test_point_id;
    p_unit_text_ = flow_->p_unit;
    t_unit_text_ = flow_->t_unit;
    return dialog::update_data(false);
}

bool dlgTestFeatures::on_init_dialog() {
    property_page::on_init_dialog();
    // Tells on_cancel that the copies are filled; restoring unfilled ones would overwrite the
    // records.
    copied_ = true;
    file_copy_ = record_->file;
    test_id_copy_ = record_->test_id;
    model_id_copy_ = record_->model_id;
    test_point_id_copy_ = record_->test_point_id;
    flow_copy_ = *flow_;
    // The file name and both units are display only, whatever the mode. Id 1084 lies outside the
    // range of the read-only loop below, so it depends on this one.
    for (int id : {1084, 1029, 1033})
        enable_item(id, false);
    if (read_only_)
        for (int id = 1026; id <= 1038; ++id)
            enable_item(id, false);
    return true;
}

void dlgTestFeatures::on_show_window(bool shown) {
    property_page::on_show_window(shown);
    // The flag is inverted because true means store: shown gives false and loads the page, hidden
    // gives true and stores it.
    update_data(!shown);
}

void dlgTestFeatures::on_ok() {
    update_data(true);
    property_page::on_ok();
}

void dlgTestFeatures::on_cancel() {
    if (copied_) {
        record_->file = file_copy_;
        record_->test_id = test_id_copy_;
        record_->model_id = model_id_copy_;
        record_->test_point_id = test_point_id_copy_;
        *flow_ = flow_copy_;
    }
    property_page::on_cancel();
}
