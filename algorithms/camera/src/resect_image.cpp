/*
 * Puts a camera picture onto a surface grid as a scalar field. ResectImage brings markers and
 * camera to the grid's length unit, solves the camera from pairs of image and model markers,
 * measures how closely that solution puts the markers back, and samples the picture at the grid's
 * nodes. Markers are paired by index, so the lists must keep one order. Alignment works on a copy
 * of the picture, but a unit conversion stays in the caller's marker arrays. A refusal after the
 * input checks returns false with a reason in the residuals, and no field is added before the
 * resection has succeeded.
 */
#include "algorithms/camera/resect_image.h"

#include "algorithms/camera/align_image_to_standard.h"
#include "algorithms/camera/match.h"
#include "api/field_selection.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "api/markers.h"
#include "api/path_utils.h"
#include "api/string_utils.h"
#include "api/units.h"
#include "daxo/messages.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Marks a node without a picture value: one in a hidden block, one left out by the selection, or
// one that projects outside the image.
constexpr double no_value = -1e10;
constexpr const char *source_file = "resect_image.cpp";
const char *const adjust_markers = "Would you like to adjust marker's length unit?";

// An empty unit takes the grid's; a different one is converted on Yes.
// False when the user declined.
bool reconcile_unit(qor::markersArray &markers, const std::string &unit, bool interactive,
                    const char *first_line) {
    if (markers.length_unit.empty())
        markers.length_unit = unit;
    // Equal units need no work; without a dialog to ask in, a mismatch also ends here with the
    // coordinates untouched.
    if (markers.length_unit == unit || !interactive)
        return true;
    if (!qor::message(std::string(first_line) + adjust_markers, true))
        return false;
    for (marker &m : markers.markers) {
        m.x = convert_length(m.x, markers.length_unit, unit);
        m.y = convert_length(m.y, markers.length_unit, unit);
        m.z = convert_length(m.z, markers.length_unit, unit);
    }
    // Renamed only after the loop, because each convert_length call above still reads the old unit
    // from here.
    markers.length_unit = unit;
    return true;
}

// How far the camera puts each model marker that the camera was resected
// from (an active image marker) from where the image shows it.
void measure_reprojection(const qor::cameraFeatures &camera, const resect_camera &rows,
                          const qor::markersArray &model, const qor::markersArray &used,
                          const qor::markersArray &seen, const std::vector<char> *paired,
                          resection_residuals &told) {
    // The caller must pass told cleared, since pairs, compared and largest build on what it holds.
    // Two distances of 3 and 4 pixels give largest 4 and rms sqrt(25 / 2), about 3.54.
    double squares = 0;
    const std::size_t n = std::min({model.markers.size(), used.markers.size()});
    for (std::size_t i = 0; i < n; ++i) {
        if (!used.markers[i].active)
            continue;
        ++told.pairs;
        // A marker that took part in the resection but has no sighting of its own in the image
        // counts as a pair and adds no distance. A null paired sets no further condition.
        if (i >= seen.markers.size() || !seen.markers[i].active ||
            (paired && (i >= paired->size() || !(*paired)[i])))
            continue;
        const marker &g = model.markers[i];
        double x, y;
        project_resected_point(camera, rows, g.x, g.y, g.z, x, y);
        const double d = std::hypot(x - seen.markers[i].x, y - seen.markers[i].y);
        squares += d * d;
        told.largest = std::max(told.largest, d);
        ++told.compared;
    }
    // With nothing compared the rms is 0, so compared must be read too to tell this from a perfect
    // fit.
    told.rms = told.compared ? std::sqrt(squares / told.compared) : 0;
}

} // namespace

// Compares counts, not coordinates: equal counts let one mesh's nodes be read with the other's
// block and node numbers.
bool same_counts(const qor::FieldMaster<qor::xyzVec<double>> &a,
                 const qor::FieldMaster<qor::xyzVec<double>> &b) {
    if (a.blocks_number() != b.blocks_number())
        return false;
    for (int i = 0; i < a.blocks_number(); ++i)
        if (a.nodes_number(i) != b.nodes_number(i))
            return false;
    return true;
}

double sample_image_at_point(double X, double Y, double Z, const qor::cameraFeatures &camera,
                             const resect_camera &rows, const qor::image &img) {
    double x, y;
    project_resected_point(camera, rows, X, Y, Z, x, y);
    // Written as a negated range so that a NaN coordinate, which fails every comparison, is
    // rejected too. In an image 200 pixels wide x = 198.5 passes and x = 199 does not.
    if (!(x >= 0 && x < img.nx - 1 && y >= 0 && y < img.ny - 1))
        return no_value;
    float value;
    bool outside;
    if (!img.interpolate(x, y, value, outside))
        return no_value;
    return double(value);
}

// Returns the index of the field to fill. With reuse an existing name is taken as it is; otherwise
// the suffix is repeated until the name is free: if "wind" and "Wind_rs" exist, "wind" becomes
// "wind_rs_rs".
int add_unique_field(qor::FieldMaster<qor::xyzVec<double>> &grid, const std::string &name,
                     const std::string &suffix, bool reuse) {
    std::string n = name;
    // Grid readers lower-case some names ("Pressure" comes back "pressure"):
    // a name that differs only in case is the same name, or a reader would
    // later let one column overwrite the other.
    const auto index_of = [&](const std::string &wanted) {
        for (std::size_t k = 0; k < grid.fields.size(); ++k)
            if (same_ascii_case(grid.fields[k]->name(), wanted))
                return int(k);
        return -1;
    };
    for (;;) {
        const int k = index_of(n);
        if (k < 0) {
            grid.add_double_field()->set_name(n);
            return int(grid.fields.size()) - 1;
        }
        if (reuse)
            return k;
        n += "_" + suffix;
    }
}

bool ResectImage(qor::field_data<double> &data, const qor::resect_options &settings,
                 bool interactive, resection_residuals *residuals) {
    using qor::AlgoError;
    resection_residuals unused;
    resection_residuals &told = residuals ? *residuals : unused;
    // Clears what an earlier call left, before any check can raise and before measure_reprojection
    // adds to it.
    told = {};
    const auto fail = [&](std::string why, bool by_count = false) {
        told.failure = std::move(why);
        told.by_count = by_count;
        return false;
    };
    if (!data.resected_image)
        qor::raise<AlgoError>(source_file, 63, "ResectImage: bitmap  is undefined");
    if (!data.mesh_markers)
        qor::raise<AlgoError>(source_file, 65, "ResectImage: mesh markers are undefined");
    if (!data.image_markers)
        qor::raise<AlgoError>(source_file, 67, "ResectImage: image markers are undefined");
    if (data.master.blocks_number() == 0)
        qor::raise<AlgoError>(source_file, 76, "ResectImage: mesh is empty");

    qor::image &source = *data.resected_image;
    const std::string &unit = data.features.LengthUnit;
    const bool mesh_adjusted = reconcile_unit(*data.mesh_markers, unit, interactive,
                                              "Mesh and markers have different length unit.\n\n");

    const std::string name = source.data().get_name();
    // The base mesh is used only when the picture's name holds "wind_off" and both the base
    // markers and a second mesh with blocks are there; otherwise the picture goes onto the grid's
    // own nodes.
    const bool base = name.find("wind_off") != std::string::npos && data.base_mesh_markers &&
                      data.second_master.blocks_number() >= 1;
    // Only the coordinates to project come from here. Visibility, selection and the new field
    // belong to data.master in both cases.
    const qor::FieldMaster<qor::xyzVec<double>> &nodes = base ? data.second_master : data.master;
    if (base && !same_counts(data.master, data.second_master)) {
        // Its nodes would be read with the grid's counts.
        get_log()
            .set_level(2)
            .write("ResectImage: the base mesh's blocks or nodes differ from the grid's: ")
            .write(name);
        return fail("the base mesh's blocks or nodes differ from the grid's");
    }
    qor::markersArray &model = base ? *data.base_mesh_markers : *data.mesh_markers;
    if (base || !mesh_adjusted)
        reconcile_unit(model, unit, interactive,
                       "Mesh and base markers have different length unit.\n\n");

    // A copy, so the caller's settings keep their unit. Without a dialog the camera is converted
    // at once; a declined dialog leaves it as it was.
    qor::cameraFeatures camera = settings.camera;
    if (camera.default_length_unit != unit &&
        (!interactive || qor::message("Mesh and camera have different length unit.\n\n"
                                      "Would you like to adjust camera's length unit?",
                                      true)))
        camera.set_length_unit(unit);

    const std::string title =
        name + " - (" + file_name(source.info.name) + "." + file_ext(source.info.name) + ")";

    std::unique_ptr<qor::image> work;
    qor::markersArray image_markers;
    standard_match to_standard;
    // Chooses the image markers to resect from: 0 takes the picture's own, 1 takes them as matched
    // to the standard markers, and 2 warps the copy onto the standard markers and resects from
    // those.
    switch (settings.resect_markers) {
    case 0:
        work = std::make_unique<qor::image>(source);
        image_markers = source.markers;
        break;
    case 1: {
        matching::match_result result;
        // A failed matching leaves its numbers undefined: no report, no field.
        if (!matching::match_markers(*data.image_markers, source.markers, settings.connect,
                                     image_markers, result))
            return fail("its markers do not match the standard markers");
        if (interactive &&
            !qor::message(markers_connection_text(name, data.image_markers->markers.size(), result),
                          true))
            return fail("the markers connection was declined");
        work = std::make_unique<qor::image>(source);
        break;
    }
    case 2:
        work = std::make_unique<qor::image>(source);
        // An image left unaligned would be paired with the standard markers.
        if (!align_image_to_standard(*work, *data.image_markers, settings.connect, interactive,
                                     &to_standard))
            return fail("its markers cannot be brought onto the standard markers");
        image_markers = *data.image_markers;
        break;
    default:
        work = std::make_unique<qor::image>(source);
        break;
    }

    resect_camera rows;
    if (!resect(image_markers, model, camera, settings.resect_method, settings.mfc_optimize, rows,
                interactive, title)) {
        // Asked first, so that a marker set that cannot be resected is told apart from a declined
        // dialog or a missing solution. Only this refusal sets by_count.
        if (const char *refusal = resection_refusal(image_markers, model))
            return fail("Resection: " + title + "\n\n" + refusal, true);
        return fail(interactive ? "the resection was declined" : resection_unsolved);
    }
    // Mode 2 resects from the standard markers, so the error is taken against the aligned
    // picture's markers, and only where to_standard says a marker was paired.
    measure_reprojection(camera, rows, model, image_markers,
                         settings.resect_markers == 2 ? work->markers : image_markers,
                         settings.resect_markers == 2 ? &to_standard.paired : nullptr, told);

    // An interactive run goes back to the field of the same name; a batch run gets a new one
    // ending in "_rs".
    const int k = add_unique_field(data.master, name, "rs", interactive);
    auto *field =
        k >= 0 ? dynamic_cast<qor::Field<double, qor::xyzVec<double>> *>(data.master.field_at(k))
               : nullptr;
    // A reused name may belong to a field of another type, for which the cast gives null.
    if (!field)
        return fail("no field could be made");

    qor::FieldMaster<qor::xyzVec<double>> &grid = data.master;
    // Without a selection field the state is 0, and every node of a visible block is sampled.
    const int state = grid.find_field("$_selection") ? qor::selection_state(grid) : 0;
    const int blocks = grid.blocks_number();
    // All values are computed before any block of the field is allocated.
    std::vector<std::vector<double>> values(static_cast<std::size_t>(blocks));
    for (int i = 0; i < blocks; ++i) {
        const int n = grid.nodes_number(i);
        values[i].assign(std::size_t(n), no_value);
        if (!qor::block_is_visible(i, grid))
            continue;
        const qor::xyzVec<double> *xyz = nodes.nodes[i].data;
        for (int j = 0; j < n; ++j)
            if (state == 0 || qor::is_node_selected(grid, i, j))
                values[i][j] =
                    sample_image_at_point(xyz[j].x, xyz[j].y, xyz[j].z, camera, rows, *work);
    }
    // Only blocks without data are allocated and filled; a reused field keeps the blocks it
    // already has.
    for (int i = 0; i < blocks; ++i) {
        if (field->has_data(i))
            continue;
        grid.allocate_field_block(k, i);
        std::copy(values[i].begin(), values[i].end(), field->blocks[i].data);
    }
    return true;
}
