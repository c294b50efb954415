// The pick records as far as the view needs them: the commands that show
// them come with their own windows.
#include "orvex/pick_records.h"

#include "ui/common_dialogs.h"
#include "ui/dialog_template.h"

edit_point_record &edit_point_pick() {
    static edit_point_record pick;
    return pick;
}

// The dialogs the view's commands open, as far as the commands need them.
#include "orvex/pending_dialogs.h"

#include "daxo/messages.h"
#include "ui/control.h"
#include "ui/data_exchange.h"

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

bool quick_filter(qor::FieldMaster<qor::xyzVec<double>> &, int, const QuickFilterParams &) {
    qor::message("Quick Filter: the filter is not available in this version", false);
    return false;
}
