/*
 * Puts up the three windows of the pressure-port command: its parameters, the projection direction
 * and the finished report. Values travel through each dialog's own members, which the caller fills
 * before do_modal and reads after it. Deflection, order and direction also pass through the
 * settings, read when a window opens and written once OK has passed its checks. The report needs
 * its results before it is shown, because its lines are made on opening.
 */
#include "tools/pport_dialogs.h"

#include "api/replacement_file.h"
#include "api/settings.h"
#include "daxo/messages.h"
#include "ui/common_dialogs.h"
#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

#include <cerrno>
#include <cstring>

namespace tools {

namespace {

const char *const section = "PressurePort";
constexpr int IDC_DIRECTION = 4063;

const ui::dialog_template &press_port_resource() {
    static const ui::dialog_template t{
        PressPortDlg::IDD,
        "Pressure ports parameters",
        "MS Sans Serif",
        8,
        {ui::edit(PressPortDlg::IDC_DEFLECTION, "Maximum deflexion of markers from the geometry"),
         ui::edit(PressPortDlg::IDC_NEW_NAME, "New field name"),
         ui::edit(PressPortDlg::IDC_ORDER, "Order of the convergence approximation"),
         ui::edit(PressPortDlg::IDC_MARKERS_FILE, "Markers file"),
         ui::button(PressPortDlg::IDC_BROWSE, "Browse...", 0, ui::style::beside), ui::ok_button(),
         ui::cancel_button()}};
    return t;
}

const ui::dialog_template &axes_resource() {
    static const ui::dialog_template t{
        XyYzZxDlg::IDD,
        "Active axes for the markers",
        "MS Sans Serif",
        8,
        {ui::edit(XyYzZxDlg::IDC_FIRST_AXIS, "Active axes", 0, ui::style::read_only),
         ui::edit(XyYzZxDlg::IDC_SECOND_AXIS, "", 0, ui::style::read_only | ui::style::beside),
         ui::group_box(IDC_DIRECTION, "Direction of the markers projection"),
         ui::radio(XyYzZxDlg::IDC_NORMAL, "Normal", IDC_DIRECTION, ui::style::group),
         ui::radio(XyYzZxDlg::IDC_REVERSE, "Reverse", IDC_DIRECTION), ui::ok_button(),
         ui::cancel_button()}};
    return t;
}

const ui::dialog_template &report_resource() {
    // A lambda builds the template because the list box is resized after it is made, and the
    // static must be complete in one initialiser. The report's columns are padded with spaces, so
    // they line up only in a fixed-width font.
    static const ui::dialog_template t = [] {
        ui::control_template list =
            ui::list_box(PPortDataOut::IDC_LIST, "", 0, ui::style::fixed_font);
        list.width = 1000;
        list.height = 400;
        return ui::dialog_template{
            PPortDataOut::IDD,
            "Dialog",
            "MS Sans Serif",
            8,
            {list, ui::ok_button(),
             ui::button(PPortDataOut::IDC_SAVE, "Save Data", 0, ui::style::in_button_row)}};
    }();
    return t;
}

} // namespace

PressPortDlg::PressPortDlg(ui::window *parent) : dialog(press_port_resource(), parent) {
    on(ui::event::clicked, IDC_BROWSE, [this] { on_browse(); });
}

bool PressPortDlg::on_init_dialog() {
    // Each read is given the member's present value, so what the caller set serves as the default.
    deflection = read_double_setting(section, "Deflection", deflection);
    order = read_int_setting(section, "Order", order);
    return dialog::on_init_dialog();
}

// Serves both directions: update_data() carries the controls into the members and checks them,
// update_data(false) carries the members back. The range 0 to 2 matches the three approximations
// of the fit.
void PressPortDlg::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_DEFLECTION, deflection);
    dx.text(IDC_NEW_NAME, new_name);
    dx.max_chars(new_name, 255);
    dx.text(IDC_ORDER, order);
    dx.min_max(order, 0, 2);
    dx.text(IDC_MARKERS_FILE, markers_file);
    dx.max_chars(markers_file, 255);
}

void PressPortDlg::on_browse() {
    // Typed values are taken in first, because update_data(false) below rewrites the controls from
    // the members and would undo them. A value that fails its check ends the browsing.
    if (!update_data())
        return;
    ui::file_dialog ask(true, "mrk", "Markers", ui::OFN_HIDEREADONLY,
                        "Markers files (*.mrk)|*.mrk||", this);
    if (ask.do_modal() != ui::IDOK)
        return;
    markers_file = ask.path_name();
    update_data(false);
}

// Only values that passed validation are stored.
void PressPortDlg::on_ok() {
    if (!update_data())
        return;
    // The field name and the markers file are not stored here; they reach the caller through the
    // members.
    write_double_setting(section, "Deflection", deflection);
    write_int_setting(section, "Order", order);
    end_dialog(ui::IDOK);
}

XyYzZxDlg::XyYzZxDlg(ui::window *parent) : dialog(axes_resource(), parent) {
    // The direction is not part of do_data_exchange, so a click sets the flag at once. After
    // Cancel the member can differ from the stored setting, and the caller takes it over only
    // after IDOK.
    on(ui::event::clicked, IDC_NORMAL, [this] { normalVisible = true; });
    on(ui::event::clicked, IDC_REVERSE, [this] { normalVisible = false; });
}

bool XyYzZxDlg::on_init_dialog() {
    normalVisible = read_bool_setting(section, "normalVisible", normalVisible);
    const bool focus = dialog::on_init_dialog();
    // Follows the base class's part because it acts on the window's controls; the base's answer
    // about the focus is kept and returned.
    check_radio_button(IDC_NORMAL, IDC_REVERSE, normalVisible ? IDC_NORMAL : IDC_REVERSE);
    return focus;
}

void XyYzZxDlg::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_FIRST_AXIS, first_axis);
    dx.max_chars(first_axis, 255);
    dx.text(IDC_SECOND_AXIS, second_axis);
    dx.max_chars(second_axis, 255);
}

void XyYzZxDlg::on_ok() {
    if (!update_data())
        return;
    write_bool_setting(section, "normalVisible", normalVisible);
    end_dialog(ui::IDOK);
}

PPortDataOut::PPortDataOut(ui::window *parent) : dialog(report_resource(), parent) {
    on(ui::event::clicked, IDC_SAVE, [this] { on_save(); });
}

bool PPortDataOut::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    if (ui::control *list = item(IDC_LIST)) {
        list->reset_content();
        for (const std::string &line : report_lines(results))
            list->add_string(line);
    }
    return focus;
}

// Returns false with the window still open when the user cancels or the write fails, and closes it
// through on_ok after a successful write. The text is made anew from results, so the file has the
// same lines as the list.
bool PPortDataOut::on_save() {
    ui::file_dialog ask(false, "txt", "Pressure_Port",
                        ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                        "Pressure_Port files (*.txt)|*.txt||", this);
    if (ask.do_modal() != ui::IDOK)
        return false;
    std::string text;
    for (const std::string &line : report_lines(results))
        text.append(line).push_back('\n');
    const std::string path = ask.path_name();
    if (!replace_file_contents(path, text)) {
        // Copied before the message is put together, since building strings or showing a box may
        // change errno.
        const int why = errno;
        qor::message("Cannot write " + path + "\n" + std::strerror(why));
        return false;
    }
    on_ok();
    return true;
}

} // namespace tools
