/*
 * Runs the commands of the tools menu on the current field: each checks or asks for its input,
 * does the work and shows the outcome. The pressure-port command goes from parameters through
 * markers file, optional axes question and correction to the report, and keeps its inputs in a
 * static memory for the next run.
 */
#include "tools/tools_commands.h"

#include "api/marker_files.h"
#include "daxo/messages.h"
#include "qor/processing_entries.h"
#include "tools/airdyn_dlg.h"
#include "tools/pport_dialogs.h"
#include "ui/cursor.h"

namespace tools {

pport_memory &remembered_pport() {
    static pport_memory memory;
    return memory;
}

void reset_tools_state() {
    // Assigned in place, so references already handed out stay valid.
    remembered_pport() = pport_memory();
    remembered_loads() = airdyn_par();
}

void self_illumination_command(qor::field_data<double> &data) {
    ext_self_illumination(data);
}

void distributed_loads_command(qor::field_data<double> &data) {
    if (find_pressure_function(data.master).index < 0) {
        qor::message_error(pressure_name_message);
        return;
    }
    airdyn_dlg dialog(data.master);
    dialog.do_modal();
}

void pressure_ports_command(qor::field_data<double> &data) {
    pport_memory &memory = remembered_pport();
    ui::wait_cursor wait;
    PressPortDlg parameters;
    parameters.markers_file = memory.markers_file;
    parameters.deflection = memory.deflection;
    parameters.order = memory.order;
    parameters.new_name = data.function_name + "_pp";
    wait.end();
    if (parameters.do_modal() != ui::IDOK)
        return;
    wait.restart();
    // Remembered as soon as the first dialog is accepted, so a later failure does not lose them.
    memory.markers_file = parameters.markers_file;
    memory.deflection = parameters.deflection;
    memory.order = parameters.order;

    qor::markersArray markers;
    read_markers_file(memory.markers_file, markers, 0);
    const int columns = int(markers.x_present) + int(markers.y_present) + int(markers.z_present);
    // Two columns need the question about direction; otherwise the remembered one is used.
    if (columns == 2) {
        XyYzZxDlg axes;
        axes.normalVisible = memory.normalVisible;
        // Holds because exactly two columns are present: x and y give X, Y; x and z give X, Z; y
        // and z give Y, Z.
        axes.first_axis = markers.x_present ? "X" : "Y";
        axes.second_axis = markers.z_present ? "Z" : "Y";
        wait.end();
        const int answer = axes.do_modal();
        wait.restart();
        if (answer != ui::IDOK)
            return;
        memory.normalVisible = axes.normalVisible;
    }
    PPortDataOut report;
    if (!pressure_port_correction(data.master, data.function_name, markers, memory.order,
                                  memory.deflection, memory.normalVisible, parameters.new_name,
                                  report.results, true))
        return;
    wait.end();
    report.do_modal();
}

} // namespace tools
