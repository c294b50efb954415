/*
 * Runs the two Avus commands: import brings a section or the wall surfaces of an Avus grid into
 * the current field, and export carries one function of the field to the grid's boundary nodes and
 * writes a solution file. Both repeat their dialog until the named files exist or the user gives
 * up. The grid is read before the solution, because the solution reader is given the node count. A
 * qor::FileError thrown on the way ends the command with a message.
 */
#include "ostra/ostra_operations.h"

#include "api/field_copy.h"
#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "api/path_utils.h"
#include "daxo/format_managers.h"
#include "daxo/messages.h"
#include "ostra/avus_patches.h"
#include "ostra/dlg_avus.h"
#include "ostra/dlg_export_avus.h"
#include "ostra/section_sampling.h"
#include "ostra/wall_surfaces.h"
#include "ui/cursor.h"
#include "ui/progress.h"

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// A bar on the main window over the steps of a command; without one (a
// batch run) the framework reports the positions on stderr.
class step_progress {
  public:
    explicit step_progress(int steps) {
        bar_.create(ui::WS_CHILD | ui::WS_VISIBLE | ui::PBS_SMOOTH, ui::rect{200, 270, 700, 290},
                    nullptr, 1);
        bar_.set_range(0, steps);
    }
    void step() { bar_.set_pos(bar_.get_pos() + 1); }

  private:
    ui::progress_ctrl bar_;
};

// The question; Yes answers true.
bool ask(const char *text) { return qor::message(text, true); }

void show_error(const qor::FileError &e) { qor::message(e.what, false); }

} // namespace

// Modes 2 and 3 hand over to build_wall_surfaces and return early; mode 1 samples on a surface
// read from a file, and the remaining modes on a generated plate.
void avus_import(const std::string &grid_path, master_t &master, qor::ambient_flow<double> &flow,
                 qor::mesh_features<double> &features) {
    dlgAvus options;
    for (;;) {
        if (options.do_modal() != ui::IDOK)
            return;
        if (options.mode == 2 || options.mode == 3) {
            if (options.mode == 2 && !file_exists(options.bc_file)) {
                // Yes shows the dialog again with the entries kept, since options outlives the
                // loop; No abandons the import.
                if (ask("Boudary Conditions file wrong or absent"))
                    continue;
                return;
            }
            // A path left over from an earlier round of the dialog must not reach
            // build_wall_surfaces in this mode.
            if (options.mode == 3)
                options.bc_file.clear();
            if (options.use_field_file && !file_exists(options.field_file)) {
                if (ask("Field file wrong or absent"))
                    continue;
                return;
            }
            if (!options.use_field_file)
                options.field_file.clear();
            ui::wait_cursor wait;
            build_wall_surfaces(grid_path, options.bc_file, options.field_file, master, flow);
            return;
        }
        break;
    }
    ui::wait_cursor wait;
    // The count must match the step() calls below, or the bar stops short of its end.
    step_progress progress(4);
    // Filled apart from master, so a grid or solution that fails to read adds no blocks to it.
    master_t surface;
    if (options.mode == 1)
        qor::get_3dio()->read_file(options.mesh_file, surface, flow, features);
    else
        build_section_plate(options.plate(), surface);
    avus_nodes nodes;
    avus_faces faces;
    read_avus_grid(grid_path, nodes, faces);
    progress.step();
    solution_variables solution;
    // Node numbers start at 1 and slot 0 of nodes is a filler: 101 entries mean 100 values.
    if (options.use_field_file)
        read_avus_solution(options.field_file, std::int32_t(nodes.size()) - 1, solution, flow);
    progress.step();
    // Without a field file the solution is empty and only the geometry goes on to master.
    sample_section(surface, nodes, faces, solution);
    progress.step();
    for (int b = 0; b < surface.blocks_number(); ++b)
        qor::copy_block(master, surface, b);
    progress.step();
}

void import_avus_field(qor::field_data<double> &data) {
    std::string path = "*.grd";
    if (!choose_file_of_types(true, {"Avus Grid"}, {"grd"}, path))
        return;
    try {
        avus_import(path, data.master, data.ambient, data.features);
    } catch (const qor::FileError &e) {
        show_error(e);
    }
}

void export_field_to_avus(qor::field_data<double> &data) {
    dlgExportAvus files;
    for (;;) {
        if (files.do_modal() != ui::IDOK)
            return;
        // The first failing check picks the question; the field and boundary files may be left
        // empty, the grid file may not.
        const char *question = nullptr;
        if (!file_exists(files.grid_file))
            question = "Grid file wrong or absent";
        else if (!files.field_file.empty() && !file_exists(files.field_file))
            question = "Field file wrong or absent";
        else if (!files.bc_file.empty() && !file_exists(files.bc_file))
            question = "Boudary Conditions file wrong or absent";
        if (!question)
            break;
        if (!ask(question))
            return;
    }
    try {
        ui::wait_cursor wait;
        step_progress progress(3);
        avus_nodes nodes;
        avus_faces faces;
        read_avus_grid(files.grid_file, nodes, faces);
        progress.step();
        const std::int32_t n = std::int32_t(nodes.size()) - 1;
        solution_variables solution;
        qor::ambient_flow<double> flow;
        if (files.field_file.empty()) {
            // As in a fresh process: nothing of an earlier read leaks in.
            reset_solution_header();
            // The header is shared between reads, so with no file to set it the count has to come
            // from the grid.
            solution_header().value_count = n;
        } else {
            read_avus_solution(files.field_file, n, solution, flow);
        }
        if (!files.bc_file.empty()) {
            std::vector<avus_patch> walls;
            read_avus_patches(files.bc_file, walls, "solid wall");
        }
        progress.step();
        fill_missing_variables(solution);
        const std::string &function = data.function_name;
        add_solution_variable(function, solution);
        std::vector<float> &values = solution[function];
        // Values read from the field file stay; entries missing up to n start at zero.
        values.resize(std::size_t(n), 0.0f);
        carry_values(boundary_nodes(faces), nodes, data.master,
                     data.master.field_index(function), values);
        progress.step();
        // The normal cursor returns while the user picks a file; cancelling there writes nothing.
        wait.end();
        std::string path = files.field_file;
        if (!choose_file_of_types(false, {"Avus Field"}, {"pix"}, path))
            return;
        wait.restart();
        write_avus_solution(path, solution);
    } catch (const qor::FileError &e) {
        show_error(e);
    }
}
