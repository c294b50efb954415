/*
 * Lets the user edit the field filter's limits and choose between two methods. The exchange moves
 * values between controls and members, and take_values then derives what the filter needs from
 * them: the cosine of the angle and a plain bool. Both ways of accepting the dialog pass through
 * take_values, so the derived members match the accepted input.
 */
#include "orvex/dlg_edit_filter.h"

#include "ui/data_exchange.h"

#include <cmath>

namespace {

// acos(-1) is pi, so 90 degrees times this factor gives pi / 2.
const double degree = std::acos(-1.0) / 180;
constexpr int parameters_group = 1148, method_group = 1149; // the group boxes' own ids

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        using D = dlgEditFilter;
        const int params = parameters_group, method = method_group;
        return ui::dialog_template{D::IDD,
                                   "Field Filtering",
                                   "MS Sans Serif",
                                   8,
                                   {ui::group_box(params, "Template parameters"),
                                    ui::edit(D::IDC_ANGLE_MAX, "Angle max", params),
                                    ui::edit(D::IDC_N_MAX, "N max", params),
                                    ui::edit(D::IDC_R_MAX, "R max", params),
                                    ui::edit(D::IDC_FUNCTION_MAX, "Function max", params),
                                    ui::edit(D::IDC_FUNCTION_MIN, "Function min", params),
                                    ui::check_box(D::IDC_BOUNDARIES, "Boundaries Filtering"),
                                    ui::group_box(method, "Method"),
                                    ui::radio(D::IDC_FLAT, "Flat", method, ui::style::group),
                                    ui::radio(D::IDC_GAUSS, "Gauss", method),
                                    ui::button(D::IDC_VIEW_TEMPLATE, "View template"),
                                    ui::ok_button(), ui::cancel_button()}};
    }();
    return t;
}

} // namespace

dlgEditFilter::dlgEditFilter() : dialog(resource()) {
    // The method changes at the click, so Cancel does not take it back.
    on(ui::event::clicked, IDC_FLAT, [this] { method = 0; });
    on(ui::event::clicked, IDC_GAUSS, [this] { method = 1; });
    // Closes with the button's own id, which lets the caller tell it from OK. Input that fails the
    // check keeps the dialog open.
    on(ui::event::clicked, IDC_VIEW_TEMPLATE, [this] {
        if (take_values())
            end_dialog(IDC_VIEW_TEMPLATE);
    });
}

bool dlgEditFilter::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    // With another method value neither radio button is checked.
    if (method == 0 || method == 1)
        check_radio_button(IDC_FLAT, IDC_GAUSS, method == 0 ? IDC_FLAT : IDC_GAUSS);
    return focus;
}

void dlgEditFilter::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_ANGLE_MAX, angleDeg);
    // Each range check comes right after its own field's exchange, so it tests the value just
    // read.
    dx.min_max(angleDeg, 0.0, 90.0);
    dx.text(IDC_N_MAX, maxNeighbours);
    dx.min_max(maxNeighbours, 1, 10000000);
    dx.text(IDC_R_MAX, radius);
    dx.min_max(radius, 0.0, 1e9);
    dx.text(IDC_FUNCTION_MAX, functionMax);
    dx.text(IDC_FUNCTION_MIN, functionMin);
    dx.check(IDC_BOUNDARIES, acrossBlocksCheck);
}

bool dlgEditFilter::take_values() {
    if (!update_data(true))
        return false;
    // Reached only with accepted input; 60 degrees gives a cosine of 0.5.
    cosAngle = std::cos(angleDeg * degree);
    acrossBlocks = acrossBlocksCheck != 0;
    return true;
}

void dlgEditFilter::on_ok() {
    if (take_values())
        end_dialog(ui::IDOK);
}

dlgEditFilter &edit_filter() {
    static dlgEditFilter dialog;
    return dialog;
}
