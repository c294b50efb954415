// The pressure-port correction's parameters and its report.
#include "tarnis/pressure_port_dialogs.h"

#include "ui/dialog_template.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// These ids tie the controls together: a radio button or check box names its group box by passing
// the same id as its last argument.
constexpr int order_box = 9001;
constexpr int regime_box = 9002;

// The template is built on the first call and lives until the program ends, so the reference
// handed to the dialog's base class stays valid for every later dialog.
const ui::dialog_template &ppstart_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{
            ui::edit(1441, "Gage Diameter (pix)"),
            ui::group_box(order_box, "Order of Approximation"),
            ui::radio(1435, "0's order Pcorr=Ppsp+D", order_box),
            ui::radio(1438, "1st order Pcorr=a0+a1*Ppsp", order_box),
            ui::radio(1443, "2nd order Pcorr=a0+a1*Ppsp+a2*Ppsp*Ppsp", order_box),
            ui::group_box(regime_box, "Regime"),
            ui::check_box(1414, "Correct Field", regime_box)};
        return tarnis::operation_template(312, "Correction in situ (Field by Gages)", std::move(c));
    }();
    return t;
}

const tarnis::report_form pport_form{
    314,
    "Pressure Port Approximation Data",
    8,
    1445,
    {1404, "Save Data", "Pressure_Port", "Pressure_Port files (*.txt)|*.txt||"}};

// The root of the mean square in single precision; 0 for no ports.
float dispersion(const float *values, int n) {
    // Without this, no ports would mean 0/0 and the report would print a NaN.
    if (n <= 0)
        return 0.0f;
    // The mean is not subtracted, so a constant offset counts in full. Values 3 and 4 give sqrt(25
    // / 2), about 3.54.
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += values[i] * values[i];
    return std::sqrt(sum / float(n));
}

} // namespace

CPPStart::CPPStart(ui::window *parent) : operation_dialog(ppstart_template(), "PPStart", parent) {}

// The control ids must match those in ppstart_template. The radio codes equal the order in the
// button labels, so choosing 1438 stands for order 1.
std::vector<tarnis::field> CPPStart::fields() {
    return {tarnis::edit("m_diameter", m_diameter, 1441, 2.999, 99),
            tarnis::radio_codes("m_order", m_order, {{1435, 0}, {1438, 1}, {1443, 2}}),
            tarnis::check("m_regime", m_regime, 1414)};
}

// The table is initialised here, so the results have to be put in after construction and before
// the report is built, which only reads them.
PPortDataOut::PPortDataOut(ui::window *parent) : report_dialog(pport_form, parent) {
    init_pport_table(table);
}

void PPortDataOut::report(tarnis::report_lines &out) const {
    const pport_table &t = table;
    // A row is 99 characters when its values fit their columns: 3 for the number, 2 * 8 for the
    // position and 5 * 16 for the rest. The rule covers that width.
    const std::string rule(102, '-');
    // The arrays hold at most pport_capacity ports, whatever the count says.
    const int n = std::clamp(t.port_count, 0, pport_capacity);
    out.separator();
    out.add("  N     X      Y              Ptaps         Ppsp           Delta          "
            "Ppsp,corr      Delta,corr");
    out.add("%s", rule.c_str());
    // A negative port count has become n = 0, which leaves the heading without rows and makes both
    // dispersions 0.
    for (int i = 0; i < n; ++i)
        out.add("%3d  %6.2f  %6.2f  %14.8g  %14.8g  %14.8g  %14.8g  %14.8g", i + 1, double(t.x[i]),
                double(t.y[i]), double(t.p_tap[i]), double(t.p_psp[i]), double(t.delta[i]),
                double(t.p_psp_corr[i]), double(t.delta_corr[i]));
    out.add("%s", rule.c_str());
    out.add("Initial Dispersion=%g, Final Dispersion=%g", double(dispersion(t.delta, n)),
            double(dispersion(t.delta_corr, n)));
    out.separator();
    // The order picks the formula and how many coefficients follow it: two, four or six values.
    // Each format must have as many %f as there are arguments.
    switch (t.order) {
    case 0:
        out.add("Approximation   Ppsp,corr = Ppsp + A0(+-D0)  ");
        out.separator();
        out.add("Where A0=%f, D0=%f", double(t.a0), double(t.d0));
        break;
    case 1:
        out.add("Approximation   Ppsp,corr = A0(+-D0) + Ppsp * A1(+-D1) ");
        out.separator();
        out.add("Where A0=%f, D0=%f, A1=%f, D1=%f", double(t.a0), double(t.d0), double(t.a1),
                double(t.d1));
        break;
    case 2:
        out.add("Approximation   Ppsp,corr = A0(+-D0) + Ppsp * A1(+-D1) + Ppsp * Ppsp * A2(+-D2) ");
        out.separator();
        out.add("Where A0=%f, D0=%f, A1=%f, D1=%f, A2=%f, D2=%f", double(t.a0), double(t.d0),
                double(t.a1), double(t.d1), double(t.a2), double(t.d2));
        break;
    // Any other order prints no formula, and the report goes on with the maximum.
    default:
        break;
    }
    out.separator();
    // The port number goes out as stored, while the rows print i + 1, so max_port has to count
    // from 1 to agree with the N column.
    out.add("Maximum Deflection=%g, at N=%d with Ppsp,corr=%g, at X=%g & Y=%g",
            double(t.max_deflection), t.max_port, double(t.max_p_psp_corr), double(t.max_x),
            double(t.max_y));
    out.separator();
}
