// The chart's 3-D options and the pick records as far as the view needs
// them: the commands that show them come with their own windows.
#include "orvex/dlg_options_chart.h"
#include "orvex/pick_records.h"

#include "ui/common_dialogs.h"
#include "ui/dialog_template.h"

dlgOptionsChart::dlgOptionsChart()
    : dialog(ui::dialog_template{
          227, "Chart 3D Options", "MS Sans Serif", 8, {ui::ok_button(), ui::cancel_button()}}) {}

dlgOptionsChart &chart_options() {
    static dlgOptionsChart options;
    return options;
}

edit_point_record &edit_point_pick() {
    static edit_point_record pick;
    return pick;
}

std::vector<std::pair<int, int>> &filter_neighbours() {
    static std::vector<std::pair<int, int>> pairs;
    return pairs;
}

// The dialogs the view's commands open, as far as the commands need them.
#include "orvex/pending_dialogs.h"

#include "daxo/messages.h"
#include "ui/control.h"
#include "ui/data_exchange.h"

dlgOptionsFunction::dlgOptionsFunction(master_type &m, const std::string &name, ui::window *parent)
    : dialog(ui::dialog_template{IDD,
                                 "Field Variable",
                                 "MS Sans Serif",
                                 8,
                                 {ui::radio(IDC_SURFACE, "Surface", 0, ui::style::group),
                                  ui::radio(IDC_FIELD, "Field"),
                                  ui::combo_box(IDC_FUNCTION, "Function"), ui::ok_button(),
                                  ui::cancel_button()}},
             parent),
      master(m), mode(name.empty() ? 0 : 1), function_name(name) {}

bool dlgOptionsFunction::on_init_dialog() {
    if (ui::control *list = item(IDC_FUNCTION))
        for (int k = 0; k < int(master.fields.size()); ++k)
            if (master.fields[size_t(k)]->name().rfind("$_", 0) != 0)
                list->add_string(master.fields[size_t(k)]->name());
    return dialog::on_init_dialog();
}

void dlgOptionsFunction::do_data_exchange(ui::data_exchange &dx) {
    dx.radio({IDC_SURFACE, IDC_FIELD}, mode);
    dx.cb_string(IDC_FUNCTION, function_name);
    if (dx.save_and_validate() && mode == 0)
        function_name.clear();
}

dlgVectorsField::dlgVectorsField()
    : dialog(ui::dialog_template{
          IDD, "Vectors", "MS Sans Serif", 8, {ui::ok_button(), ui::cancel_button()}}) {}

dlgEditQuickFilter::dlgEditQuickFilter()
    : dialog(ui::dialog_template{IDD,
                                 "Field Quick Filtering",
                                 "MS Sans Serif",
                                 8,
                                 {ui::ok_button(), ui::cancel_button()}}) {}

dlgEditQuickFilter &edit_quick_filter() {
    static dlgEditQuickFilter dialog;
    return dialog;
}

dlgEditFilter::dlgEditFilter()
    : dialog(ui::dialog_template{IDD,
                                 "Field Filtering",
                                 "MS Sans Serif",
                                 8,
                                 {ui::button(IDC_VIEW_TEMPLATE, "View template"), ui::ok_button(),
                                  ui::cancel_button()}}) {
    on(ui::event::clicked, IDC_VIEW_TEMPLATE, [this] { end_dialog(IDC_VIEW_TEMPLATE); });
}

dlgEditFilter &edit_filter() {
    static dlgEditFilter dialog;
    return dialog;
}

bool filter_field(qor::FieldMaster<qor::xyzVec<double>> &, int, const FilterParams &, int) {
    qor::message("Filter: the filter is not available in this version", false);
    return false;
}

bool quick_filter(qor::FieldMaster<qor::xyzVec<double>> &, int, const QuickFilterParams &) {
    qor::message("Quick Filter: the filter is not available in this version", false);
    return false;
}

dlgFamily::dlgFamily()
    : dialog(ui::dialog_template{
          IDD, "Families", "MS Sans Serif", 8, {ui::ok_button(), ui::cancel_button()}}) {}

dlgFamily &family_dialog() {
    static dlgFamily dialog;
    return dialog;
}
