// The pressure-port correction's parameters and its report.
#include "tarnis/dialogs/pressure_port_dialogs.h"

#include "algorithms/core/pressure_ports.h"

#include "ui/dialog_template.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int order_box = 9001;
constexpr int regime_box = 9002;

// The three order buttons stand in one box and the check box in another. Their ids are not
// consecutive, so fields() has to list them one by one.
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

// The first 8 is the font size and 1445 the list's id. The inner braces describe the save button:
// its id, its text, the proposed file name and the file filter.
const tarnis::report_form pport_form{
    314,
    "Pressure Port Approximation Data",
    8,
    1445,
    {1404, "Save Data", "Pressure_Port", "Pressure_Port files (*.txt)|*.txt||"}};

} // namespace

CPPStart::CPPStart(ui::window *parent) : operation_dialog(ppstart_template(), "PPStart", parent) {}

std::vector<tarnis::field> CPPStart::fields() {
    // The lower limit lies just under 3, so a diameter of 3 passes. Each order button is paired
    // with the order it stands for: choosing 1438, the first order, stores 1 in m_order.
    return {tarnis::edit("m_diameter", m_diameter, 1441, 2.999, 99),
            tarnis::radio_codes("m_order", m_order, {{1435, 0}, {1438, 1}, {1443, 2}}),
            tarnis::check("m_regime", m_regime, 1414)};
}

PPortDataOut::PPortDataOut(ui::window *parent) : report_dialog(pport_form, parent) {
    // Initialised here so that a report asked for before the caller fills the table still works on
    // a defined one.
    init_pport_table(table);
}

void PPortDataOut::report(tarnis::report_lines &out) const {
    // Each line goes through "%s" because add() takes a format: a percent sign inside the line
    // would otherwise be read as a conversion.
    for (const std::string &line : pport_report_lines(table))
        out.add("%s", line.c_str());
}
