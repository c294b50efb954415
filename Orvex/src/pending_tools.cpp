// The pick records as far as the view needs them: the commands that show
// them come with their own windows.
#include "orvex/pick_records.h"

#include "ui/common_dialogs.h"
#include "ui/dialog_template.h"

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

dlgFamily::dlgFamily()
    : dialog(ui::dialog_template{
          IDD, "Families", "MS Sans Serif", 8, {ui::ok_button(), ui::cancel_button()}}) {}

dlgFamily &family_dialog() {
    static dlgFamily dialog;
    return dialog;
}
