/*
 * Writes the files that surround the scene's images: the grid, the camera and paint files, and the
 * project that refers to them. The project goes through the process-wide kelData record:
 * write_scene_project saves a copy, resets the record, fills it from the parameters and file
 * names, writes it out and puts the copy back. Because that record is shared, nothing else may use
 * it during the call. The grid is written separately, and its path must agree with the folder and
 * grid_file that the project names.
 */
#include "scene_project.h"

#include "api/camera_features.h"
#include "api/field_data.h"
#include "api/field_master.h"
#include "api/topology.h"
#include "kel/flow_paint_files.h"
#include "kel/kel_globals.h"
#include "kel/project_xml.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace samples::detail {

namespace {

// The marker settings for markers of diameter d pixels: the search's size a
// little under it, the precise positioning twice that, the fill-up brush and
// the numbering boxes nearly three times it.
void marker_settings(qor::kelData &kel, double d) {
    // Rounded to a tenth of a pixel and kept at 1.99 or more: d = 5 gives 4.7, while d = 2 gives
    // 1.9 and is raised to 1.99.
    const double search = std::max(1.99, std::round(9.4 * d) / 10);
    kel.am_bmr = float(search);
    kel.rev_BiggestRadius = 2 * search;
    // Whole pixels, at least 3: d = 5 gives 14, and d = 1 gives 3.
    kel.fum_diameter = std::max(3, int(std::lround(2.8 * d)));
    kel.am_box = kel.num_box = std::max(3, int(std::lround(2.8 * d)));
    kel.am_posneg = kel.rev_iposneg = -1; // dark dots: "Pits"
    kel.am_rel = 1;
    kel.am_relative = 0.1f;
    kel.am_entropy = 0.1f;
    kel.am_renumeration = true;
}

std::string file_of(const std::string &path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

void write_scene_grid(const std::string &path, const scene_params &p) {
    qor::FieldMaster<qor::xyzVec<double>> grid;
    grid.set_nodes_number(0, p.grid_u * p.grid_v);
    grid.set_topology(0, new qor::StructMesh(p.grid_u, p.grid_v));
    for (int j = 0; j < p.grid_v; ++j)
        for (int i = 0; i < p.grid_u; ++i) {
            // Nodes run from edge to edge of a rectangle 20 mm inside the plate in u and 10 mm
            // inside in v, so none lies on its rim. Both node counts must be at least 2, since the
            // step divides by the count less one; 39 nodes in u lie 20 mm apart.
            const double u = -380 + 760.0 * i / (p.grid_u - 1);
            const double v = -140 + 280.0 * j / (p.grid_v - 1);
            grid.node(0, i, j) = qor::xyzVec<double>(u, v, plate_z(u, v));
        }
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    // Without a writer in the parameters the grid goes out in the dat format.
    const plg3d_write_function write = p.grid_writer ? p.grid_writer : grid_dat_format().write;
    write(path, grid, flow, features, 10, true);
}

std::string write_scene_project(const scene_params &p, const project_files &f,
                                const qor::cameraFeatures &sens_camera,
                                const qor::cameraFeatures &refe_camera, const calibration &cal) {
    namespace fs = std::filesystem;
    auto in_folder = [&](const std::string &name) { return (fs::path(f.folder) / name).string(); };
    // A camera file names its flat field relative to itself.
    auto write_camera = [&](const std::string &path, qor::cameraFeatures camera) {
        // The camera is passed by value, so shortening the name here leaves the caller's camera
        // with its full path.
        if (!camera.flat_file.empty())
            camera.flat_file = file_of(camera.flat_file);
        write_camera_file(path, camera);
    };
    write_camera(f.camera_s, sens_camera);
    // When both paths are the same, one file is written and it holds the sens camera.
    if (f.camera_r != f.camera_s)
        write_camera(f.camera_r, refe_camera);

    qor::paintFeatures paint;
    // The whole table is cleared first, so that only the three coefficients set below, one per row
    // in the first column, have any effect.
    for (auto &row : paint.gamma)
        std::fill(std::begin(row), std::end(row), 0.0);
    paint.gamma[0][0] = cal.A, paint.gamma[1][0] = cal.B, paint.gamma[2][0] = cal.C;
    paint.default_pressure_unit = "pa";
    paint.default_temperature_unit = "c";
    paint.normalizing_pressure = p.p_ref;
    write_paint_file(in_folder("paint.clb"), paint);

    const qor::kelData saved = get_kel_data();
    qor::kelData &kel = get_kel_data();
    // Starts from default values, so that settings of the project the process has open do not get
    // into the sample. kel refers to the shared record itself, not to a copy.
    kel = qor::kelData();
    kel.dir = f.folder;
    kel.file = in_folder(p.name + ".kel");
    kel.test_id = "sample";
    kel.model_id = "plate";
    kel.test_point_id = "1";
    kel.single = !f.two_paints;
    kel.sens_files.camera_file = f.camera_s;
    kel.sens_files.wind_off_file = f.off_s;
    kel.sens_files.wind_on_file = f.on_s;
    kel.sens_files.wind_off_mark_file = f.marks_off_s;
    kel.sens_files.wind_on_mark_file = f.marks_on_s;
    kel.sens_files.wind_off_dark_file = kel.sens_files.wind_on_dark_file = f.dark_s;
    // The grid resection takes the reference camera for every image, single paint too.
    kel.refe_files.camera_file = f.camera_r;
    if (f.two_paints) {
        kel.refe_files.wind_off_file = f.off_r;
        kel.refe_files.wind_on_file = f.on_r;
        kel.refe_files.wind_off_mark_file = f.marks_off_r;
        kel.refe_files.wind_on_mark_file = f.marks_on_r;
        kel.refe_files.wind_off_dark_file = kel.refe_files.wind_on_dark_file = f.dark_r;
    }
    kel.paint_file = in_folder("paint.clb");
    kel.image_mark_file = in_folder("standard.mrk");
    kel.mesh_mark_file = in_folder("geometry.mrk");
    kel.mesh_file = in_folder(p.grid_file);
    // The record takes the cameras as they were passed in, with the flat field's path not
    // shortened as it is in the camera files.
    kel.sens_cam = sens_camera;
    kel.refe_cam = refe_camera;
    kel.paint = paint;
    kel.flow.p_unit = "pa";
    // The same pressure as the paint's normalizing pressure and the one at which the calibration's
    // f is taken; the three must stay equal.
    kel.flow.wind_off_p = p.p_ref;
    kel.flow.static_p = p.p_static;
    kel.flow.dynamic_p = p.q;
    kel.flow.t_unit = "c";
    // One temperature for wind off and wind on, so the test has no temperature change between
    // them.
    kel.flow.wind_off_t = kel.flow.wind_on_t = 20;
    kel.bcon_Alignment = kel.bcon_Convert = kel.bcon_Resection = true;
    kel.bcon_Distortion = p.corner_distortion > 0;
    kel.cc_p = kel.cc_pp = kel.cc_cp = 1;
    kel.cc_t = 0;
    kel.resect_type = 0;
    kel.resect_err = false;
    kel.al_immediate = false;
    kel.al_notrans = true; // "Polynomial": the wind-on images are warped onto wind off
    // An explicit settings size wins over the true marker size, so the settings can be made to
    // disagree with the markers. If both are 0, the marker settings keep their defaults.
    const double settings_size = p.settings_size > 0 ? p.settings_size : p.marker_size;
    if (realistic(p)) {
        // The scenario of a real test point: dark frames and flat fields,
        // markers found, positioned and filled up, a quadratic alignment.
        kel.bcon_Dark = kel.bcon_Flat = !f.dark_s.empty();
        kel.bcon_Automarq = p.find_markers;
        kel.bcon_Revise = kel.bcon_FillUpMark = true;
        kel.resect_pow = 6;
        kel.al_pnumber = 6;
        if (settings_size > 0)
            marker_settings(kel, settings_size);
    } else {
        kel.bcon_Resim = true;
    }
    // Copied before the record is restored, because kel.file then holds the earlier project's path
    // again.
    std::string project = kel.file;
    try {
        write_kel_data(kel.file);
    } catch (...) {
        // Restored before the error is passed on, so a failed write does not leave the sample as
        // the process's project.
        get_kel_data() = saved;
        throw;
    }
    get_kel_data() = saved;
    return project;
}

} // namespace samples::detail
