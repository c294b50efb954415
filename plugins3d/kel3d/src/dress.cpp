/*
 * Maps an image onto a grid as a new scalar field by projecting each node through the view.
 * dress_init stores pointers in one shared record, runs the dialog, sets the view and offers to
 * align length units; dress_realize then works from that record. The grid data, image list and
 * camera must therefore outlive the time between the two steps. A successful realize stores the
 * view and drops the image, so Init has to come before each new one.
 */
#include "kel3d/dress.h"

#include "kel3d/commands.h"
#include "kel3d/dlg_dress.h"
#include "kel3d/make_field.h"

#include "algorithms/camera/resect_image.h"
#include "algorithms/core/spline_image.h"
#include "api/field_pick.h"
#include "api/field_selection.h"
#include "api/image.h"
#include "api/markers.h"
#include "api/units.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "qor/viewing_prefs.h"

#include <cmath>

namespace kel3d {

namespace {

// One record for the whole plug-in, changed through the reference from dress_record(); its
// pointers are borrowed.
dress_options record;
std::string camera_file;

using V = qor::xyzVec<double>;
using scalar_field = qor::Field<double, V>;

// A grid without selection flags counts as nothing selected.
int selection_of(grid_t &grid) {
    if (!grid.find_field("$_selection"))
        return 0;
    return qor::selection_state(grid);
}

} // namespace

dress_options &dress_record() {
    return record;
}

std::string &dress_camera_file() {
    return camera_file;
}

// M is stored by columns, so M[2], M[6], M[10] form the row giving eye depth. The eye looks along
// negative z: a normal whose turned z is below 0 faces away, while an edge-on normal of exactly 0
// passes. On false, point is left unwritten.
bool project_with(const double *M, double z_far, const V &p, const V &n, bool check, V &point) {
    if (check && M[2] * n.x + M[6] * n.y + M[10] * n.z < 0)
        return false;
    const double xe = M[0] * p.x + M[4] * p.y + M[8] * p.z + M[12];
    const double ye = M[1] * p.x + M[5] * p.y + M[9] * p.z + M[13];
    const double ze = M[2] * p.x + M[6] * p.y + M[10] * p.z + M[14];
    // At or behind the eye the far-plane point divides by zero or mirrors.
    if (!(ze < 0) || !std::isfinite(xe) || !std::isfinite(ye))
        return false;
    // Slides the point along its line of sight to depth z_far. With ze = -10 and z_far = 20 the
    // factor is 2, so an eye-space (0.4, -0.2) becomes (0.8, -0.4).
    point.z = -z_far;
    point.x = (-z_far / ze) * xe;
    point.y = (-z_far / ze) * ye;
    return true;
}

bool project_to_far_plane(const V &node, const V &normal, qor::field_viewing<double> &view,
                          bool check, V &point) {
    view.apply_model_view();
    return project_with(view.record.model_view.data(), view.z_far, node, normal, check, point);
}

bool dress_options::dress_field(bool reuse) {
    if (!data || !images || !camera || !data->resected_image)
        return false;
    qor::image &img = *data->resected_image;
    grid_t &grid = data->master;
    const std::string name = img.data().name;
    const int index = add_unique_field(grid, name, "ds", reuse);
    if (index < 0)
        return false;
    // The field just made is the one shown, suffixed or not.
    data->function_name = grid.fields[size_t(index)]->name();

    qor::field_viewing<double> &view = data->view;
    const double W = img.nx, H = img.ny;
    const double t = std::tan(convert_angle(view.y_angle_of_view * 0.5, "degree", "radian"));
    // Pixels per length unit on the far plane, taken from the height and used for both axes. With
    // H = 1000, t = 0.1 and z_far = 20, k is 250, and x = 0.8 lands at 0.8 * 250 + 500 = 700.
    // z_far cancels between k and the projected point.
    const double k = H / (t * 2 * view.z_far);
    const qor::arrayStore<bool, 2> &mask = img.bkgr();
    spline_image spline;
    spline.assign(img.data(), 2);
    const int s = selection_of(grid);
    // Applied once before the loop, so the nodes share one matrix instead of rebuilding it each
    // time.
    view.apply_model_view();
    const qor::matrix4 M = view.record.model_view;
    const float mask_w = float(mask.size[0]), mask_h = float(mask.size[1]);
    auto *field = static_cast<scalar_field *>(grid.fields[size_t(index)]);

    for (int b = 0; b < grid.blocks_number(); ++b) {
        if (!qor::block_is_visible(b, grid))
            continue;
        // Hidden blocks are skipped before this, so they get no values from this run.
        grid.allocate_field_block(index, b);
        double *out = field->blocks[b].data;
        const V *nodes = grid.nodes[b].data;
        for (int i = 0; i < grid.nodes_number(b); ++i) {
            // Written first, so that each continue below leaves the node marked as having no
            // value.
            out[i] = no_value;
            // With nothing selected s is 0 and all nodes are candidates; otherwise only the
            // selected ones are.
            if (s != 0 && !qor::is_node_selected(grid, b, i))
                continue;
            V point;
            if (!project_with(M.data(), view.z_far, nodes[i], qor::node_normal(grid, b, i),
                              check_normals, point))
                continue;
            const double px = point.x * k + W * 0.5;
            const double py = point.y * k + H * 0.5; // no flip of the y axis
            // Inside the mask after truncation toward zero; a NaN fails too.
            const float fx = float(px), fy = float(py);
            if (!(fx > -1.0f && fx < mask_w && fy > -1.0f && fy < mask_h))
                continue;
            // The rounding to float has already turned a px of 599.9999999999 into 600, so a tiny
            // error does not select the pixel before. A value such as -0.5 truncates to 0.
            const int ix = int(fx), iy = int(fy);
            if (mask.row(iy)[ix])
                continue;
            out[i] = double(float(spline.interpolated_value(px, py)));
        }
    }
    return true;
}

void dress_init(qor::imagesList &list, qor::field_data<double> &data) {
    record.images = &list;
    record.data = &data;
    record.camera = &get_refe_cam();
    dlgDress dialog(record);
    if (dialog.do_modal() != ui::IDOK)
        return;
    const qor::cameraFeatures &camera = *record.camera;
    if (record.load_viewing)
        get_viewing_prefs("Dress", data.view);
    else // the angle across the rows: the vertical one
        data.view.y_angle_of_view =
            2 * convert_angle(std::atan(camera.ncy * 0.5 * camera.dy / camera.focus), "radian",
                              "degree");

    const std::string &unit = data.features.LengthUnit;
    if (data.mesh_markers && data.mesh_markers->length_unit != unit &&
        qor::message("Mesh and markers have different length unit.\n\nWould you like to "
                     "adjust marker's length unit?",
                     true)) {
        qor::markersArray &markers = *data.mesh_markers;
        // Runs before the markers' length_unit is overwritten, because each conversion reads the
        // old unit from it.
        for (marker &m : markers.markers) {
            m.x = convert_length(m.x, markers.length_unit, unit);
            m.y = convert_length(m.y, markers.length_unit, unit);
            m.z = convert_length(m.z, markers.length_unit, unit);
        }
        markers.length_unit = unit;
    }
    if (unit != record.camera->default_length_unit &&
        qor::message("Mesh and camera have different length unit.\n\nWould you like to adjust "
                     "camera's length unit?",
                     true))
        record.camera->set_length_unit(unit);
}

bool dress_view_not_loaded() {
    return !record.load_viewing;
}

// Works on the data remembered by Init, not on its argument. On failure the image and the stored
// view stay as they were.
void dress_realize(qor::field_data<double> &) {
    if (!record.dress_field(false))
        return;
    record.data->resected_image = nullptr;
    set_viewing_prefs("Dress", record.data->view);
}

void dress_init_command(qor::field_data<double> &data) {
    dress_init(plugin_images(), data);
}

void dress_realize_command(qor::field_data<double> &data) {
    dress_realize(data);
}

} // namespace kel3d
