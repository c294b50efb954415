// The result images carried onto the project's grid through the resected
// camera of the pressure-sensitive paint.
#include "tarnis/pipeline/grid_mapping.h"
#include "tarnis/pipeline/project_grid.h"

#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/dialogs/resection_dialog.h"

#include "algorithms/camera/resect_image.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/align_by_triangles.h"
#include "algorithms/markers/image_alignment.h"
#include "algorithms/markers/poly_map.h"
#include "api/field_selection.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "daxo/field_data.h"
#include "daxo/field_io.h"
#include "daxo/image_io.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "ui/cursor.h"
#include "ui/types.h"

#include <cmath>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// The one alignment dialog of the process: its remembered values are read at
// each mapping. Never destroyed, so no window outlives the framework.
CAlignment &mapping_alignment() {
    static CAlignment *dialog = new CAlignment;
    return *dialog;
}

// Nothing selected also when the grid carries no selection flags.
bool has_selection(master_t &grid) {
    // A dynamic_cast of null gives null, so a missing "$_selection" field and one of another type
    // both end here, before selection_state is asked about flags that do not exist.
    if (!dynamic_cast<qor::Field<bool, qor::xyzVec<double>> *>(grid.find_field("$_selection")))
        return false;
    return qor::selection_state(grid) != 0;
}

// The log gets the refusal in both modes; the message box is kept for interactive runs, so an
// unattended mapping is not held up by a dialog.
void refuse(bool interactive, const std::string &name, const char *text) {
    get_log().set_level(2).write("Image not mapped onto the grid: ").write(name).write(": ").write(text);
    if (interactive)
        qor::message(text, false);
}

// Aligns the working copy onto the standard image markers (first image) or
// through the first image's map; false when the alignment failed.
bool align_onto_standard(qor::image &work, const qor::markersArray &standard, bool first,
                         const CAlignment &d, bool interactive) {
    // The name is taken from the image data once and serves both as source and as target name in
    // the alignment calls below.
    const std::string name = work.data_const().get_name();
    algo::quiet_guard silent(interactive ? quiet_mode : 1);
    const int report = interactive ? d.m_immediate : 0;
    if (first) {
        // The reference is the same picture with its markers replaced by the standard set.
        // Aligning work to it therefore moves the image's own marker positions onto the standard
        // ones, and both sides have equal sizes and masks.
        qor::image reference(work);
        set_image_markers(reference, standard);
        if (d.m_micro) {
            // The triangle alignment answers whether the image was replaced.
            if (!align_by_triangles(work.data(), work.bkgr(), work.roi(), work.markers,
                                    reference.data_const(), reference.bkgr_const(),
                                    reference.roi_mask(), reference.markers, d.m_nsquare, nullptr,
                                    name, name, report))
                return false;
        } else {
            int terminated = 0;
            alignment_fit fit;
            const bool aligned =
                align_images(work.data(), work.bkgr(), work.roi(), work.markers,
                             reference.data_const(), reference.bkgr_const(), reference.roi_mask(),
                             reference.markers, d.nfixnumber, d.rtype, d.m_nsquare, d.pnumber,
                             report, 0, &terminated, name, name, false, &fit);
            // Markers already in place need no warp and are no failure.
            if (terminated || (!aligned && !fit.in_place))
                return false;
        }
        set_image_markers(work, standard);
        return true;
    }
    // Later images are not fitted again: they go through the map the first image left behind, so
    // the first image has to be aligned before them. The standard markers are set before the call,
    // which takes work.markers, and put back after it, so the resection check sees exactly the
    // standard set.
    set_image_markers(work, standard);
    apply_poly_map(work.data(), work.bkgr(), work.roi(), work.markers, false);
    set_image_markers(work, standard);
    return true;
}

// The field the image's values go to: a name in use asks for "_rs"
// (interactive), otherwise the existing field is kept.
qor::FieldBase<qor::xyzVec<double>> *target_field(master_t &grid, std::string name,
                                                  bool interactive) {
    // The loop tests each new name again. With "Cp" and "Cp_rs" both in use, two confirmations
    // lead to a new field "Cp_rs_rs", while declining at either question returns the field found
    // under that name.
    while (qor::FieldBase<qor::xyzVec<double>> *existing = grid.find_field(name)) {
        if (!interactive || !qor::message("The function name alredy exist. Would you like to add "
                                          "symbols _rs to name?",
                                          true))
            return existing;
        name += "_rs";
    }
    // Reached only when no field bears the name, so the new double field cannot shadow an existing
    // one.
    auto *field = grid.add_double_field();
    field->set_name(name);
    return field;
}

} // namespace

qor::markersArray *field_projected_markers() {
    return qor::get_field_data().resected_markers;
}
qor::markersArray *field_image_markers() {
    return qor::get_field_data().image_markers;
}
master_t &field_grid() {
    return qor::get_field_data().master;
}
qor::markersArray *field_base_markers() {
    return qor::get_field_data().base_mesh_markers;
}
master_t &field_base_grid() {
    return qor::get_field_data().second_master;
}
void reset_field_data() {
    qor::get_field_data().reset();
}

// One set of camera rows serves the whole process. resect fills it while the first image is
// mapped, and each later sample_image_at_node reads it, so a resection must come before sampling,
// and a new one changes what all later samples see.
resect_camera &mapping_camera() {
    static resect_camera rows;
    return rows;
}

// Projects the node into the image and interpolates between the four pixels around it. A point
// outside the image leaves value as the caller set it, so the caller has to fill in its default
// first, as sample_grid_nodes does.
void sample_image_at_node(double x, double y, double z, const qor::cameraFeatures &camera,
                          const qor::image &im, double &value) {
    double px = 0, py = 0;
    project_resected_point(camera, mapping_camera(), x, y, z, px, py);
    // Written so that NaN fails.
    if (!(px >= 0 && px < im.nx - 1 && py >= 0 && py < im.ny - 1))
        return;
    // The bounds test keeps px below nx - 1 and py below ny - 1, so ix + 1 and iy + 1 are still
    // valid pixels. In an image 100 pixels wide px may reach 98.9, giving columns 98 and 99.
    const int ix = int(px), iy = int(py);
    if (im.has_bkgr()) {
        const auto &b = im.bkgr_const();
        // Only a node whose four surrounding pixels are all background loses its value; with at
        // least one pixel outside the background the interpolation goes ahead over all four.
        if (b(ix, iy) && b(ix + 1, iy) && b(ix + 1, iy + 1) && b(ix, iy + 1)) {
            value = no_node_value;
            return;
        }
    }
    const auto &v = im.data_const();
    // Interpolation runs along x on both rows, then along y between them. For px = 10.25 and py =
    // 4.5 with pixels 100, 104 in the upper row and 110, 114 in the lower, c0 = 101, c1 = 111 and
    // the value is 106.
    const double fx = px - ix, fy = py - iy;
    const double c0 = double(v(ix, iy)) + (double(v(ix + 1, iy)) - double(v(ix, iy))) * fx;
    const double c1 =
        double(v(ix, iy + 1)) + (double(v(ix + 1, iy + 1)) - double(v(ix, iy + 1))) * fx;
    value = c0 + (c1 - c0) * fy;
}

// Visibility and selection come from grid, coordinates from positions, under the same block and
// node indices. The loops run over the counts of grid, so positions must have at least as many
// blocks and nodes; map_image_to_grid checks this with same_counts when it passes the base grid.
std::vector<std::vector<double>> sample_grid_nodes(master_t &grid, const master_t &positions,
                                                   const qor::cameraFeatures &camera,
                                                   const qor::image &im) {
    // With nothing selected, the nodes of all visible blocks are sampled, not none of them.
    const bool selected_only = has_selection(grid);
    std::vector<std::vector<double>> values(std::size_t(grid.blocks_number()));
    for (int i = 0; i < grid.blocks_number(); ++i) {
        std::vector<double> &block = values[std::size_t(i)];
        // Filled before the visibility test, so that a hidden block still has one entry per node.
        // The copy in map_image_to_grid relies on that length, and skipped nodes read as
        // no_node_value.
        block.assign(std::size_t(grid.nodes_number(i)), no_node_value);
        if (!qor::block_is_visible(i, grid))
            continue;
        const auto &nodes = positions.nodes[i];
        for (int j = 0; j < grid.nodes_number(i); ++j)
            if (!selected_only || qor::is_node_selected(grid, i, j)) {
                const auto &p = nodes.data[j];
                sample_image_at_node(p.x, p.y, p.z, camera, im, block[std::size_t(j)]);
            }
    }
    return values;
}

// Aligns the image, resects the camera for the first image, then samples the grid into a field.
// False means that a step refused or failed; no field has been touched by then, because
// target_field is called only after all the checks.
bool map_image_to_grid(master_t &grid, const qor::image &im, int resect_type, bool first,
                       bool interactive) {
    qor::field_data<double> &data = qor::get_field_data();
    const qor::cameraFeatures camera = get_sens_cam();
    // Alignment and marker changes go to work; im is const and is not altered.
    qor::image work(im);
    const std::string name = work.data_const().get_name();
    const qor::markersArray standard = data.image_markers ? *data.image_markers : qor::markersArray();

    // A wind-off image stands on the base grid, node for node.
    const master_t *positions = &grid;
    const qor::markersArray *model = data.mesh_markers;
    if (name.find("wind_off") != std::string::npos) {
        if (!data.base_mesh_markers || !same_counts(data.second_master, grid)) {
            refuse(interactive, name,
                   "The base grid or its markers are absent or do not match the grid");
            return false;
        }
        positions = &data.second_master;
        model = data.base_mesh_markers;
    }
    // Without model markers an empty array goes on to resection_refusal, which judges it together
    // with the image markers.
    const qor::markersArray model_markers = model ? *model : qor::markersArray();

    CAlignment &d = mapping_alignment();
    d.get_settings();
    const bool report = d.m_immediate != 0;
    // Without standard markers the alignment is skipped and the image's own markers go into the
    // resection.
    if (standard.size() > 0 && !align_onto_standard(work, standard, first, d, interactive))
        return false;

    if (const char *refusal = resection_refusal(work.markers, model_markers)) {
        if (interactive)
            qor::message(refusal, false);
        return false;
    }
    // The short circuit limits the resection to the first image; the others reuse the rows it
    // wrote to mapping_camera.
    if (first && !resect(work.markers, model_markers, camera, resect_type, true, mapping_camera(),
                         interactive && report, name))
        return false;

    qor::FieldBase<qor::xyzVec<double>> *field = target_field(grid, name, interactive);
    auto *values = dynamic_cast<qor::Field<double, qor::xyzVec<double>> *>(field);
    if (!values)
        return true; // a kept field of other values takes none
    std::vector<std::vector<double>> sampled = sample_grid_nodes(grid, *positions, camera, work);
    values->resize(grid.blocks_number());
    for (int i = 0; i < grid.blocks_number(); ++i) {
        // A block that already holds data keeps it, which matters when target_field returned an
        // existing field: only its empty blocks are filled.
        if (values->has_data(i))
            continue;
        values->set_block(i, grid.nodes_number(i));
        std::copy(sampled[std::size_t(i)].begin(), sampled[std::size_t(i)].end(),
                  values->blocks[i].data);
    }
    return true;
}

// Cancelling either dialog returns true, since the user's choice is no failure. False is left for
// a grid that could not be loaded or an image that could not be mapped.
bool map_result_images_to_grid(qor::imagesList &list, bool interactive) {
    if (resection_data_absent() && !load_project_grid()) {
        reset_field_data();
        return false;
    }
    // The caller's wait cursor is off around the dialogs and on again after,
    // at every way out.
    struct restart {
        // Member initialisers run before the constructor body, so the count is read while the
        // caller's cursor is still on.
        bool ended = ui::wait_cursor_count() > 0;
        restart() { ui::end_wait_cursor(); }
        ~restart() {
            if (ended)
                ui::begin_wait_cursor();
        }
    } on_again;

    CdlgResect resection;
    resection.get_settings();
    if (interactive && resection.do_modal() != ui::IDOK)
        return true;
    if (interactive && mapping_alignment().do_modal() != ui::IDOK)
        return true;

    // Declared after on_again and so destroyed before it: this cursor ends first, then the
    // caller's is restored.
    ui::wait_cursor wait;
    master_t &grid = field_grid();
    // The order matters: the first name is the one mapped with first = true, and its alignment and
    // camera serve the rest. The pointer comparison with names[0] works because name is copied
    // from this same array.
    static constexpr const char *names[] = {"Irefe_Isens", "Pressure", "P_Pstat", "Cp", "T"};
    for (const char *name : names)
        if (const qor::image *im = list.find_image(name))
            if (!map_image_to_grid(grid, *im, resection.m_resect_type, name == names[0],
                                   interactive))
                return false;
    return true;
}

void save_project_field() {
    qor::field_data<double> &data = qor::get_field_data();
    if (data.master.blocks_number() == 0)
        return;
    qor::kelStr &kel = get_kel();
    // The default name is stored in the project data as well, so later saves go to the same file.
    if (kel.field_3d_file.empty())
        kel.field_3d_file = file_name(kel.file) + ".xyz";
    // A bare name belongs in the project's folder, as the project reader takes it.
    write_field(data, full_file_path(kel.field_3d_file, kel.file));
}

void open_image_file(qor::imagesList &list, const std::string &path) {
    read_image(list, path, "", "", qor::qorRect{}, true);
}

// markers must not be im.markers itself, because clear would empty it before the loop reads it.
// Only the marker entries are carried over, not other members such as function_name.
void set_image_markers(qor::image &im, const qor::markersArray &markers) {
    im.markers.clear();
    for (const marker &m : markers.markers)
        im.markers.add(m);
}
