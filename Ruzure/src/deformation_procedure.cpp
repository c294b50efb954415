// "Calculation...": the 3-D displacement of every model marker from the image
// displacements that the calibrated cameras see between wind off and wind on,
// by least squares over the cameras' projections linearised at the marker.
#include "ruzure/procedures.h"

#include "number_format.h"

#include "algorithms/camera/camera_model.h"
#include "algorithms/core/least_squares.h"
#include "algorithms/core/progress.h"
#include "api/path_utils.h"
#include "api/qor_ini_file.h"
#include "api/replacement_file.h"
#include "ruzure/calibration_state.h"
#include "ruzure/camera_dialogs.h"
#include "ruzure/deformation_field.h"
#include "ruzure/marker_steps.h"
#include "ruzure/ruzure_api.h"
#include "ui/common_dialogs.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace ruzure {

namespace {

const char *const header =
    "    X0       Y0       Z0           dX       dY       dZ          |dR|\n";

// The reference position buffers' size, and the forward-difference step in the
// geometry's length unit.
constexpr int max_markers = 1000;
constexpr double h = 0.1;

void tell(const std::string &text, unsigned icon = 0) {
    ui::message_box(text, ui::MB_OK | icon);
}

// The data file's path: the project's name, or "<project>_deformation.dat"
// beside the project file.
std::string data_file_path() {
    const deformation_project_state &p = deformation_project;
    if (p.deformation_data_file.empty())
        return file_dir(p.project_path) + file_name(p.project_path) + "_deformation.dat";
    return project_file_path(p.deformation_data_file);
}

// A name from a project received from elsewhere may point anywhere: outside
// the project's folder only when the user agrees.
bool may_write(const std::string &path) {
    const std::string &name = deformation_project.deformation_data_file;
    const std::string folder = file_dir(deformation_project.project_path);
    // The prefix test compares text only, and a name with ".." could start with the folder and
    // still lead out of it. An empty folder is excluded because it would match every path.
    const bool inside = name.find("..") == std::string::npos && !folder.empty() &&
                        path.compare(0, folder.size(), folder) == 0;
    if (inside)
        return true;
    return ui::message_box("The deformation data file " + path +
                               " lies outside the project folder.\nWould you like to write it?",
                           ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

camera_model model_of(const calibration_coefficients &c) {
    camera_model m;
    // The coefficients hold two runs of eight, one for each image axis, starting at model_x and
    // model_y; the two distortion terms have indices of their own.
    for (int i = 0; i < 8; ++i) {
        m.a[std::size_t(i)] = c[std::size_t(model_x + i)];
        m.b[std::size_t(i)] = c[std::size_t(model_y + i)];
    }
    m.k1 = c[model_d0];
    m.k2 = c[model_d1];
    return m;
}

// One passed camera's columns: per marker the image displacements (rows from
// the bottom, as the model counts them) and the six derivatives.
struct camera_column {
    // All eight lists are indexed by marker. ux is the change of u per unit of X, vz that of v per
    // unit of Z, both in pixels per length unit.
    std::vector<double> du, dv, ux, vx, uy, vy, uz, vz;
};

// The reference positions of the markers, in single precision.
struct positions {
    std::vector<double> X, Y, Z;
};

positions reference_positions(const qor::markersArray &geometry) {
    positions p;
    for (const marker &g : geometry.markers) {
        // The cast rounds to single precision although the list holds doubles, so 0.1 is kept as
        // about 0.1000000015. The derivatives and the written table both start from these rounded
        // positions.
        p.X.push_back(float(g.x));
        p.Y.push_back(float(g.y));
        p.Z.push_back(float(g.z));
    }
    return p;
}

// Markers are paired by index: entry i of both images and of the geometry must be the same marker.
// The three counts must be equal, which prepare checks before it calls this.
camera_column linearise(const calculation_camera_slot &c, const qor::markersArray &off,
                        const qor::markersArray &on) {
    const int n = off.size();
    camera_column col;
    for (int i = 0; i < n; ++i) {
        const marker &a = off.markers[std::size_t(i)], &b = on.markers[std::size_t(i)];
        col.du.push_back(float(b.x - a.x));
        // The images count rows from the top, the model from the bottom.
        col.dv.push_back(float(a.y - b.y));
    }
    const positions p0 = reference_positions(c.geometry_markers);
    // One shifted copy serves all three directions, since each projection below takes just one
    // list from it and the other two from p0.
    positions shifted = p0;
    for (double &v : shifted.X)
        v += h;
    for (double &v : shifted.Y)
        v += h;
    for (double &v : shifted.Z)
        v += h;
    // Has to come before the projections: sensor refers to the shared Calibration.camera, which
    // this call fills and the next camera's call overwrites. The scales in Refinement change with
    // it.
    set_calibration_camera(c.camera);
    const reference_sensor &sensor = Calibration.camera;
    const camera_model model = model_of(c.calibration_model);
    const std::size_t m = std::size_t(n);
    std::vector<double> u0(m), v0(m), u1(m), v1(m), u2(m), v2(m), u3(m), v3(m);
    // Four projections give all six derivatives: the unshifted one is the common base of the three
    // differences.
    project_points(sensor, p0.X, p0.Y, p0.Z, n, model, u0, v0);
    project_points(sensor, shifted.X, p0.Y, p0.Z, n, model, u1, v1);
    project_points(sensor, p0.X, shifted.Y, p0.Z, n, model, u2, v2);
    project_points(sensor, p0.X, p0.Y, shifted.Z, n, model, u3, v3);
    for (std::size_t i = 0; i < m; ++i) {
        // If u goes from 320.0 to 320.5 over the step of 0.1, the derivative is 5 pixels per unit.
        col.ux.push_back((u1[i] - u0[i]) / h);
        col.vx.push_back((v1[i] - v0[i]) / h);
        col.uy.push_back((u2[i] - u0[i]) / h);
        col.vy.push_back((v2[i] - v0[i]) / h);
        col.uz.push_back((u3[i] - u0[i]) / h);
        col.vz.push_back((v3[i] - v0[i]) / h);
    }
    return col;
}

struct taken_camera {
    // The index among the project's cameras, which can differ from the position in the taken list:
    // with slots 0 and 2 ready, slot 2 is at position 1, and that is its index in the dialog.
    int slot;
    bool automarking, revise, enumeration, distortion;
};

// What a run carries from camera to camera.
struct run_tables {
    // Each entry has n markers. n and reference are set by the first camera that passes, and later
    // cameras must match that n.
    std::vector<camera_column> columns;
    positions reference; // of the first passed camera
    int n = 0;
};

// A dropped camera is left out and the run goes on with the others; end_run abandons the
// calculation without committing the table.
enum class camera_result { passed, dropped, end_run };

camera_result prepare(qor::imagesList &list, const taken_camera &t, run_tables &tables) {
    const calculation_camera_slot &c = deformation_project.calculation_cameras[std::size_t(t.slot)];
    // The images are found by name: a camera called "left" needs "left_off" and "left_on" in the
    // list.
    qor::image *off = list.find_image(c.camera_name + "_off");
    qor::image *on = list.find_image(c.camera_name + "_on");
    if (!off) {
        tell("deformation: Wind_Off Image is Absent");
        return camera_result::dropped;
    }
    if (!on) {
        tell("deformation: Wind_On Image is Absent");
        return camera_result::dropped;
    }
    if (off->nx != on->nx || off->ny != on->ny) {
        tell("calculation : Different Dimensions of Images Taken On the Same Camera",
             ui::MB_ICONERROR);
        return camera_result::end_run;
    }
    qor::image *const images[] = {off, on};
    if (t.automarking)
        automark_images(images);
    if (t.revise)
        revise_images(images);
    if (t.enumeration)
        enumerate_images(images, project_file_path(c.image_mark_file));
    if (t.distortion)
        correct_images(images, c.camera, [](const std::string &text) { tell(text); });

    // Counted after the optional steps, which work on these same images, so the checks see the
    // markers that the fit will use.
    const int n_off = off->markers.size(), n_on = on->markers.size();
    const int n_geo = c.geometry_markers.size();
    // The first test that fails picks the message. Passing them all means that both images and the
    // geometry have the same nonzero number of markers, at most 1000, which linearise depends on.
    // The last test has nothing to compare with until one camera has passed.
    const char *refusal = nullptr;
    if (n_off == 0)
        refusal = "deformation: Wind_Off Markers are Absent";
    else if (n_on == 0)
        refusal = "deformation: Wind_On Markers are Absent";
    else if (n_off != n_on)
        refusal = "deformation: Different number of 2D-2D markers";
    else if (n_off != n_geo)
        refusal = "deformation: Different number of 2D-3D markers";
    else if (n_off > max_markers)
        refusal = "deformation: More than 1000 markers";
    else if (!tables.columns.empty() && n_off != tables.n)
        refusal = "deformation: Different number of markers on the cameras";
    if (refusal) {
        tell(refusal);
        return camera_result::dropped;
    }
    // Must come before the push_back below, since an empty list is what marks the first passed
    // camera. A dropped camera never gets here and so cannot fix the count for the others.
    if (tables.columns.empty()) {
        tables.n = n_off;
        tables.reference = reference_positions(c.geometry_markers);
    }
    tables.columns.push_back(linearise(c, off->markers, on->markers));
    return camera_result::passed;
}

// Per marker the displacement from every camera's two equations; a marker
// whose normal matrix is singular gets the "no value" throughout.
void fit(const run_tables &t, std::string &lines, std::vector<double> &dX, std::vector<double> &dY,
         std::vector<double> &dZ, std::vector<double> &dR) {
    // Each camera gives two equations, one for u and one for v, for the three unknown
    // displacements. Two cameras give four, while one would give only two, which is why the caller
    // insists on two.
    const std::size_t s = t.columns.size(), rows = 2 * s;
    // Allocated once for all markers; the loop over the cameras writes every entry again before
    // each solve, so nothing carries over from the marker before.
    std::vector<double> A(3 * rows), b(rows);
    for (int i = 0; i < t.n; ++i) {
        const std::size_t k = std::size_t(i);
        for (std::size_t c = 0; c < s; ++c) {
            const camera_column &col = t.columns[c];
            // Column-major: parameter j occupies entries j * rows ...
            A[2 * c] = col.ux[k];
            A[rows + 2 * c] = col.uy[k];
            A[2 * rows + 2 * c] = col.uz[k];
            A[2 * c + 1] = col.vx[k];
            A[rows + 2 * c + 1] = col.vy[k];
            A[2 * rows + 2 * c + 1] = col.vz[k];
            b[2 * c] = col.du[k];
            b[2 * c + 1] = col.dv[k];
        }
        std::array<double, 3> d{};
        double r = no_value;
        // The length is worked out only from a solved system: d = (0.3, 0.4, 0) gives 0.5.
        // Otherwise r keeps the "no value" and d is overwritten in full, whatever the solver left
        // in it.
        if (least_squares_solve(A, b, 3, int(rows), d))
            r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        else
            d = {no_value, no_value, no_value};
        // + 0.0: an unmoved marker writes 0.000000, never -0.000000.
        const double values[7] = {t.reference.X[k] + 0.0,
                                  t.reference.Y[k] + 0.0,
                                  t.reference.Z[k] + 0.0,
                                  d[0] + 0.0,
                                  d[1] + 0.0,
                                  d[2] + 0.0,
                                  r + 0.0};
        for (int v = 0; v < 7; ++v) {
            detail::append_number(lines, values[v], std::chars_format::fixed);
            // Three blanks part the position, the displacement and its length; single blanks stand
            // within a group, and the seventh value ends the line.
            lines += v == 6 ? "\n" : (v == 2 || v == 5) ? "   " : " ";
        }
        // Taken from values and not from d, so the field file gets the same zeros without a sign
        // as the table.
        dX.push_back(values[3]);
        dY.push_back(values[4]);
        dZ.push_back(values[5]);
        dR.push_back(values[6]);
    }
}

// The table in place and named in the project file.
void commit(replacement_file &out, const std::string &path) {
    if (!out.commit()) {
        tell("for_deformation: Can't write output 3D_vector file");
        return;
    }
    // Reached only after a successful commit, so the project file does not come to name a table
    // that could not be written.
    ini_set_string(deformation_project.project_path, "deformation", "deformation_data_file", path);
}

} // namespace

void for_deformation(qor::imagesList &list) {
    const deformation_project_state &p = deformation_project;
    const std::string path = data_file_path();
    // Asked before the output is opened, so a refusal leaves the disk as it was.
    if (!may_write(path))
        return;
    // The previous table stays until this run has one to put in its place.
    replacement_file out(path);
    if (!out.ok()) {
        tell("for_deformation: Can't open output 3D_vector file");
        return;
    }
    out.write(header);

    CCameraCalc dialog;
    std::vector<taken_camera> taken;
    for (int i = 0; i < p.calculation_camera_count && i < camera_slots; ++i) {
        if (!calculation_camera_ready(i))
            continue;
        const calculation_camera_slot &c = p.calculation_cameras[std::size_t(i)];
        // The dialog's lists are filled without gaps, as it offers the first count entries; i
        // would leave holes for cameras that are not ready.
        const std::size_t k = taken.size();
        dialog.camera_name[k] = c.camera_name;
        dialog.camera_file[k] = c.camera_file;
        dialog.mesh_mark_file[k] = c.mesh_mark_file;
        dialog.image_mark_file[k] = c.image_mark_file;
        dialog.wind_off_map[k] = c.wind_off_map;
        dialog.wind_off_mark_file[k] = c.wind_off_mark_file;
        dialog.wind_on_map[k] = c.wind_on_map;
        dialog.wind_on_mark_file[k] = c.wind_on_mark_file;
        dialog.calibration_data_file[k] = c.calibration_data_file;
        dialog.deformation_data_file[k] = p.deformation_data_file;
        // Set before the dialog opens, where its Distortion box is disabled. The other three flags
        // are cleared by on_init_dialog and come from the user.
        dialog.distortion[k] = c.distort_yesno != 0;
        taken.push_back({i, false, false, false, false});
    }
    // Has to be set before do_modal, because on_init_dialog fills the combo box from it.
    dialog.count = int(taken.size());
    // This return and the one after a cancelled dialog leave out uncommitted, so the earlier table
    // stays.
    if (taken.size() < 2) {
        tell("Not Enough Cameras to Fulfil the Deformation Calculation Before Calculation",
             ui::MB_ICONERROR);
        return;
    }
    if (dialog.do_modal() != ui::IDOK)
        return;
    for (std::size_t k = 0; k < taken.size(); ++k)
        taken[k] = {taken[k].slot, dialog.automarking[k], dialog.precise_positions[k],
                    dialog.enumeration[k], dialog.distortion[k]};

    run_tables tables;
    {
        // The inner block destroys the bar before the messages and the fit that follow, also when
        // end_run returns from within it.
        algo::library_progress bar(algo::filter_bar_box);
        for (std::size_t k = 0; k < taken.size(); ++k) {
            // Set before the camera is worked on, so with three cameras it shows 0, 1 and 2
            // thirds; the call after the loop fills it.
            bar.set_done(std::int64_t(k), std::int64_t(taken.size()));
            if (prepare(list, taken[k], tables) == camera_result::end_run)
                return;
        }
        bar.set_done(1, 1);
    }
    // Tested again because prepare may have dropped cameras since the first test. Here the table
    // is committed all the same and holds only the header line.
    if (tables.columns.size() < 2) {
        tell("Not Enough Cameras to Fulfil the Deformation Calculation After Preliminary Steps",
             ui::MB_ICONERROR);
        commit(out, path);
        return;
    }
    std::string lines;
    std::vector<double> dX, dY, dZ, dR;
    fit(tables, lines, dX, dY, dZ, dR);
    out.write(lines);
    // The field goes beside the table under the same name, with .xyz as its ending. It is written
    // before the table is committed, so an error raised there leaves the earlier table in place.
    write_deformation_field(tables.reference.X, tables.reference.Y, tables.reference.Z, dX, dY, dZ,
                            dR, tables.n, file_dir(path) + file_name(path) + ".xyz");
    tell("Deformation Calculation Performed", ui::MB_ICONEXCLAMATION);
    commit(out, path);
}

} // namespace ruzure
