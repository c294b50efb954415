/*
 * Edits the settings of the quick filter: window size, value limits, darning percentage, number of
 * passes and method. The numbers travel through the data exchange, while the method is set
 * directly by the radio buttons. One shared dialog keeps the settings between openings.
 */
#include "orvex/dlg_edit_quick_filter.h"

#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

namespace {

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        using C = dlgEditQuickFilter;
        using ui::edit;
        const unsigned beside = ui::style::beside;
        return ui::dialog_template{
            C::IDD,
            "Field Quick Filtering",
            "MS Sans Serif",
            8,
            {edit(C::IDC_DX, "D&x"), edit(C::IDC_DY, "D&y", 0, beside), edit(C::IDC_MIN, "Mi&n"),
             edit(C::IDC_MAX, "M&ax", 0, beside), edit(C::IDC_DARNING, "&Darning (%)"),
             edit(C::IDC_COUNT, "&Count", 0, beside), ui::group_box(C::IDC_METHOD, "Method"),
             ui::radio(C::IDC_FLAT, "&Flat", C::IDC_METHOD, ui::style::group),
             ui::radio(C::IDC_GAUSS, "&Gauss", C::IDC_METHOD, beside), ui::ok_button(),
             ui::cancel_button()}};
    }();
    return t;
}

} // namespace

dlgEditQuickFilter::dlgEditQuickFilter() : dialog(resource()) {
    // A click counts at once, also when the dialog is cancelled.
    on(ui::event::clicked, IDC_FLAT, [this] { method = 0; });
    on(ui::event::clicked, IDC_GAUSS, [this] { method = 1; });
}

bool dlgEditQuickFilter::on_init_dialog() {
    // The base class's on_init_dialog is not called here, so the members have to be written into
    // the controls explicitly.
    update_data(false);
    // A method other than 0 or 1 leaves both buttons unchecked.
    if (method == 0)
        check_dlg_button(IDC_FLAT, 1);
    else if (method == 1)
        check_dlg_button(IDC_GAUSS, 1);
    return true;
}

void dlgEditQuickFilter::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_DX, windowX);
    // A range check must follow the exchange of the same field, or it would test the old value.
    dx.min_max(windowX, 2, 100);
    dx.text(IDC_DY, windowY);
    dx.min_max(windowY, 2, 100);
    dx.text(IDC_MIN, minValue);
    dx.text(IDC_MAX, maxValue);
    dx.text(IDC_DARNING, darningPercent);
    dx.min_max(darningPercent, 0, 100);
    dx.text(IDC_COUNT, passCount);
    dx.min_max(passCount, 1, 10);
}

dlgEditQuickFilter &edit_quick_filter() {
    static dlgEditQuickFilter dialog;
    return dialog;
}
