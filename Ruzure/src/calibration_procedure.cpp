// "Calibration...": each chosen calibration camera's markers prepared, paired
// with the model's, the camera model fitted and refined, the errors shown, the
// calibration data file written and named in the project.
#include "ruzure/procedures.h"

#include "algorithms/camera/camera_model.h"
#include "algorithms/core/progress.h"
#include "api/number_text.h"
#include "api/path_utils.h"
#include "api/qor_ini_file.h"
#include "api/replacement_file.h"
#include "daxo/messages.h"
#include "ruzure/calibration_data.h"
#include "ruzure/calibration_methods.h"
#include "ruzure/calibration_state.h"
#include "ruzure/camera_dialogs.h"
#include "ruzure/marker_steps.h"
#include "ruzure/ruzure_api.h"
#include "ui/cursor.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace ruzure {

// Gives the caller a reference to one shared function that it can assign. While it is empty,
// refine skips the call; otherwise it runs after the report has been shown.
std::function<void()> &after_refinement_step() {
    static std::function<void()> step;
    return step;
}

namespace {

void tell(const std::string &text) {
    qor::message(text, false);
}

std::string g6(double value) {
    return to_string(value, 6);
}

// The measured pixels (rows from the bottom) and model points of one camera.
struct pairs {
    // The pixel vectors and the model vectors may differ in length after pairing. count() gives
    // the pixel side only, so calibrate compares both before anything uses it to index X, Y or Z.
    std::vector<double> x, y, X, Y, Z;
    int count() const { return int(x.size()); }
};

// Active image markers against the geometry markers at the same positions;
// geometry markers past the image's are ignored.
pairs pair_markers(const qor::markersArray &image, const qor::markersArray &geometry, int ncy) {
    // The two sides are matched by list position, not by marker number. With five image markers,
    // the third inactive, and four geometry markers, there are four pixels but only three model
    // points, which calibrate then refuses.
    pairs p;
    for (const marker &m : image.markers)
        if (m.active) {
            p.x.push_back(m.x);
            // Turns rows from the top into rows from the bottom: with 1024 rows, 0 becomes 1023.
            p.y.push_back(double(ncy) - m.y - 1);
        }
    for (int i = 0; i < geometry.size() && i < image.size(); ++i)
        if (image.markers[std::size_t(i)].active) {
            const marker &g = geometry.markers[std::size_t(i)];
            p.X.push_back(g.x);
            p.Y.push_back(g.y);
            p.Z.push_back(g.z);
        }
    return p;
}

// Together with set_current_model this carries a model between the plain camera_model and the
// shared Refinement state on which both minimizers work.
camera_model current_model() {
    const resect_camera &c = Refinement.current;
    camera_model m;
    m.a = c.x_row;
    m.b = c.y_row;
    m.k1 = c.distortion[0];
    m.k2 = c.distortion[1];
    return m;
}

void set_current_model(const camera_model &m) {
    resect_camera &c = Refinement.current;
    c.x_row = m.a;
    c.y_row = m.b;
    c.distortion = {m.k1, m.k2};
}

// The model's errors at the pairs, in a fresh record: the positions start at 0.
calibration_error_stats model_errors(const pairs &p, const camera_model &model) {
    // Projects the model points and compares them with the measured pixels. The result is also
    // left in Calibration.errors, so the last call decides what stays there.
    const int n = p.count();
    std::vector<double> px(p.x.size()), py(p.x.size());
    project_with_camera_model(Calibration.camera, model, p.X, p.Y, p.Z, n, px, py);
    calibration_error_stats e;
    calibration_errors(p.x, p.y, px, py, n, 7, e);
    Calibration.errors = e;
    return e;
}

std::string error_lines(const calibration_error_stats &e) {
    return "X Max Error  " + to_string(e.x_max, 4) + "  at Point No  " + to_string(e.x_max_at) +
           "\nY Max Error  " + to_string(e.y_max, 4) + "  at Point No  " + to_string(e.y_max_at) +
           "\nX Average Error  " + to_string(e.x_average, 4) + "\nY Average Error  " +
           to_string(e.y_average, 4);
}

// The mean squared pixel distance of the pairs under the current model with
// both denominators and the radial factor; the computed pixels refreshed.
double full_model_value() {
    // Needs the camera and the points to be set in Refinement beforehand. It overwrites the
    // computed pixels, so a correlation line asked for next describes this model.
    const refinement_state &s = Refinement;
    const camera_model m = current_model();
    const int n = s.n;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double X = s.X[std::size_t(i)], Y = s.Y[std::size_t(i)], Z = s.Z[std::size_t(i)];
        // x and y are each divided by their own denominator, as the fitted rows need not share
        // one.
        const double u = (m.a[0] + m.a[1] * X + m.a[2] * Y + m.a[3] * Z) /
                         (m.a[4] + m.a[5] * X + m.a[6] * Y + m.a[7] * Z);
        const double v = (m.b[0] + m.b[1] * X + m.b[2] * Y + m.b[3] * Z) /
                         (m.b[4] + m.b[5] * X + m.b[6] * Y + m.b[7] * Z);
        const double r2 = u * u + v * v;
        // The radial factor divides: with k1 = 100, k2 = 0 and r2 = 0.0001 it is 1 / 1.01, about
        // 0.990. With both terms zero it is 1.
        const double k = 1 / (1 + m.k1 * r2 + m.k2 * r2 * r2);
        const double xc = s.sx * k * u + s.cx, yc = s.sy * k * v + s.cy;
        Calibration.x_computed[std::size_t(i)] = xc;
        Calibration.y_computed[std::size_t(i)] = yc;
        sum += (s.x[std::size_t(i)] - xc) * (s.x[std::size_t(i)] - xc) +
               (s.y[std::size_t(i)] - yc) * (s.y[std::size_t(i)] - yc);
    }
    // Without points the value is 0, which avoids a division by zero.
    return n > 0 ? sum / n : 0;
}

std::string correlation_line() {
    // The correlation takes no arguments and rests on shared state, so where this is called in the
    // sequence matters.
    return "Pearson Series Delta Correlation Coefficient : " + g6(pearson_correlation());
}

// Called before each method, so that the evaluation figures in the report belong to that method
// alone.
void reset_counters() {
    Calibration.evaluations = 0;
    Calibration.evaluation_at_best = 0;
}

// Both methods from the fitted model; the report is shown. True when the
// refined model is kept, false when the fit's value was lower.
bool refine(std::array<double, full_parameter_count> &fitted) {
    std::string report;
    // Saves the complete fitted parameter set first; calibrate loads it back when the refinement
    // is rejected.
    store_parameters(fitted);
    // Starts so high that an ordinary first evaluation becomes the best value.
    Refinement.best_value = 1e30;
    const double F0 = full_model_value();
    report += "Initial Tsai or Rubak Method                 F=" + g6(F0) + "\n";
    report += correlation_line() + "\n\n";

    std::array<double, short_parameter_count> p{};
    store_parameters_short(p);
    // The start point is evaluated before the counters are cleared, so its value can be reported
    // without being counted as a step of the method.
    dlt_objective(p);
    reset_counters();
    report += "Before Configuration Method Steps: 50000  F=" + g6(Refinement.best_value) + "\n";
    report += correlation_line() + "\n\n";
    // The scale is the start point itself. With the factor 0.1 passed below, a parameter of 2 is
    // displaced by 0.2 and has to settle to within 0.000002.
    std::array<double, short_parameter_count> scale = p, tolerance{};
    for (int i = 0; i < short_parameter_count; ++i)
        tolerance[std::size_t(i)] = 1e-6 * p[std::size_t(i)];
    // Passed by reference: it goes in as the step limit and comes back as the step figure shown in
    // the report.
    int steps = 50000;
    double root = 0;
    simplex_minimize_dlt(short_parameter_count, p, scale, 0.1, steps, tolerance, root);
    // Returns to the best parameters met during the search, and the computed pixels are then
    // refreshed from them. Without that order the correlation line would describe some other trial
    // point.
    restore_best_parameters();
    project_calibration_points();
    report += "After Configuration method Steps: " + to_string(steps) + " / " +
              to_string(Calibration.evaluations) + "  F=" + g6(Refinement.best_value) + "  at  " +
              to_string(Calibration.evaluation_at_best) + "\n";
    report += correlation_line() + "\n\n";

    // Reloads p from the restored best, so the second method continues from there.
    store_parameters_short(p);
    dlt_objective(p);
    reset_counters();
    report += "Before Velkan Method Steps: 400000  F=" + g6(Refinement.best_value) + "\n";
    quasi_newton_report qn;
    const int code = quasi_newton_minimize_dlt(short_parameter_count, 6, 400000, p, qn);
    report += "Code #" + to_string(code) + "  ";
    restore_best_parameters();
    project_calibration_points();
    report += "After Velkan  Method Steps: " + to_string(qn.evaluations) + " / " +
              to_string(Calibration.evaluations) + "  F=" + g6(Refinement.best_value) + "  at  " +
              to_string(Calibration.evaluation_at_best) + "\n";
    report += correlation_line();
    tell(report);
    if (after_refinement_step())
        after_refinement_step()();
    // A tie keeps the refined model: a fit of 1.20 against a best of 1.25 is a failure, while
    // equal values are not.
    return !(F0 < Refinement.best_value);
}

// The file gets the coefficients in double; only the copies that record puts into the calculation
// slots are narrowed to float.
calibration_data data_of(const camera_model &m, int distortion, const calibration_error_stats &e) {
    calibration_data d;
    d.ax = m.a;
    d.ay = m.b;
    d.d0 = m.k1;
    d.d1 = m.k2;
    d.distort_yesno = distortion;
    d.x_max_err = e.x_max;
    d.x_max_point = e.x_max_at;
    d.y_max_err = e.y_max;
    d.y_max_point = e.y_max_at;
    d.x_ever_err = e.x_average;
    d.y_ever_err = e.y_average;
    return d;
}

// The file's name into the project file and state: the calibration slot and
// every calculation slot of the camera's name, those with the model.
void record(int slot, const camera_model &m, int distortion) {
    // The project file and the state in memory are changed together, so the running program and a
    // later reload name the same data file.
    deformation_project_state &p = deformation_project;
    calibration_camera_slot &c = p.calibration_cameras[std::size_t(slot)];
    const std::string value = file_name(c.camera_name) + ".dat";
    ini_set_string(p.project_path, "calibration_camera" + std::to_string(slot + 1),
                   "calibration_data_file", value);
    c.calibration_data_file = value;
    // Several calculation slots may carry the same camera name, and each of them is updated; slots
    // of other cameras stay untouched.
    for (int k = 0; k < p.calculation_camera_count && k < camera_slots; ++k) {
        calculation_camera_slot &t = p.calculation_cameras[std::size_t(k)];
        if (t.camera_name != c.camera_name)
            continue;
        ini_set_string(p.project_path, "calculation_camera" + std::to_string(k + 1),
                       "calibration_data_file", value);
        // The slot gets the model directly and is usable at once, without reading the new file
        // back.
        t.calibration_data_ok = 1;
        t.calibration_data_file = value;
        for (int i = 0; i < 8; ++i) {
            t.calibration_model[std::size_t(model_x + i)] = float(m.a[std::size_t(i)]);
            t.calibration_model[std::size_t(model_y + i)] = float(m.b[std::size_t(i)]);
        }
        t.calibration_model[model_d0] = float(m.k1);
        t.calibration_model[model_d1] = float(m.k2);
        t.distort_yesno = distortion;
    }
}

// for_calibration fills this by position, so the order of the fields must match its braces.
struct camera_options {
    bool automarking, revise, enumeration, distortion;
};

// One camera, from its markers to its recorded file. A camera that fails
// leaves its previous file as it was.
void calibrate(qor::imagesList &list, int slot, const camera_options &o) {
    const calibration_camera_slot &c = deformation_project.calibration_cameras[std::size_t(slot)];
    qor::image *im = list.find_image(c.camera_name);
    if (!im) {
        tell("for_calibration: Image " + c.camera_name + " is Absent");
        return;
    }
    qor::image *const images[] = {im};
    // The chosen steps build on each other: markers are found, their positions refined, then
    // numbered from the camera's pattern file, and only then corrected. They work on the image in
    // the list, so their results stay there even if the calibration stops further down.
    if (o.automarking)
        automark_images(images);
    if (o.revise)
        revise_images(images);
    if (o.enumeration)
        enumerate_images(images, project_file_path(c.image_mark_file));
    int distortion = 0;
    if (o.distortion) {
        const qor::cameraFeatures camera = c.camera;
        correct_images(images, camera, tell);
        distortion = 1;
    }

    // Opened ahead of the fit, so a file that cannot be created is reported before the long work.
    // Every early return below leaves without commit().
    const std::string path = file_dir(deformation_project.project_path) + c.camera_name + ".dat";
    replacement_file out(path);
    if (!out.ok()) {
        tell("calibration: Can't open NEW output calibration coefficients file");
        return;
    }
    if (im->markers.size() == 0) {
        tell("for_calibration: BitMap Markers are Absent");
        return;
    }
    if (im->markers.size() > max_calibration_pairs ||
        c.geometry_markers.size() > max_calibration_pairs) {
        tell("calibration: More than 2048 markers");
        return;
    }
    // Clears what the previous camera left in the shared state; the camera and the points have to
    // be set after it.
    reset_calibration_state();
    set_calibration_camera(c.camera);
    const pairs p = pair_markers(im->markers, c.geometry_markers, c.camera.ncy);
    if (p.X.size() != p.x.size()) {
        tell("calibration: Different number of 2D(" + to_string(p.count()) + ")-3D(" +
             to_string(int(p.X.size())) + ") markers");
        return;
    }
    // All markers inactive: nothing to fit, nothing to average over.
    if (p.count() == 0) {
        tell("for_calibration: BitMap Markers are Absent");
        return;
    }
    const int n = p.count();
    set_calibration_points(p.x, p.y, p.X, p.Y, p.Z, n);

    std::string before;
    bool kept = true;
    std::array<double, full_parameter_count> fitted{};
    {
        ui::wait_cursor wait;
        camera_model model;
        // The fit gets copies, so p keeps the measured pixels for the error figures whatever the
        // fit does to its input.
        std::vector<double> x = p.x, y = p.y;
        fit_camera_model(Calibration.camera, x, y, p.X, p.Y, p.Z, n, model);
        // The refinement starts from the shared current model, so the fit has to be stored there
        // before refine runs.
        set_current_model(model);
        before = "Calibration Errors Before Optimization: \nCamera Name :  " + c.camera_name +
                 "\n" + error_lines(model_errors(p, model)) + "\n\n";
        kept = refine(fitted);
    }
    // Puts the fitted parameters back as the current model. The text from before is dropped, since
    // both error blocks would now describe the same model.
    if (!kept) {
        tell("Resection Optimization Failed. Using Initial Parameters.");
        load_parameters(fitted);
        before.clear();
    }
    // Whichever way the refinement went, the current model is now the one to keep, and its errors
    // are computed anew for the message and the file.
    const camera_model final_model = current_model();
    const calibration_error_stats e = model_errors(p, final_model);
    tell(before + "Calibration Errors : \nCamera Name :  " + c.camera_name + "\n" + error_lines(e));

    // The project is touched only after a successful commit, so it never gets the name of a file
    // whose writing failed.
    if (!out.write(calibration_data_text(data_of(final_model, distortion, e))) || !out.commit()) {
        tell("calibration: Can't write output calibration coefficients file");
        return;
    }
    record(slot, final_model, distortion);
}

} // namespace

void for_calibration(qor::imagesList &list) {
    const deformation_project_state &p = deformation_project;
    CCameraList dialog;
    std::vector<int> order;
    for (int i = 0; i < p.calibration_camera_count && i < camera_slots; ++i) {
        if (!calibration_camera_ready(i))
            continue;
        const calibration_camera_slot &c = p.calibration_cameras[std::size_t(i)];
        // Dialog rows are packed without gaps while slots may be skipped, and order maps a row
        // back to its slot: with slots 0 and 2 ready, row 1 stands for slot 2. The slot limit of
        // the loop also bounds the row index.
        const std::size_t k = order.size();
        dialog.camera_name[k] = c.camera_name;
        dialog.camera_file[k] = c.camera_file;
        dialog.mesh_mark_file[k] = c.mesh_mark_file;
        dialog.image_mark_file[k] = c.image_mark_file;
        dialog.calibration_map[k] = c.calibration_map;
        dialog.calibration_mark_file[k] = c.calibration_mark_file;
        dialog.calibration_data_file[k] = c.calibration_data_file;
        order.push_back(i);
    }
    dialog.count = int(order.size());
    if (dialog.do_modal() == ui::IDOK) {
        algo::library_progress bar(algo::filter_bar_box);
        for (std::size_t k = 0; k < order.size(); ++k) {
            // Shows the cameras already finished, so three cameras give 0, 1 and 2 thirds before
            // the final full bar. A camera that fails reports it itself, and the loop goes on with
            // the next.
            bar.set_done(std::int64_t(k), std::int64_t(order.size()));
            calibrate(list, order[k],
                      {dialog.automarking[k], dialog.precise_positions[k], dialog.enumeration[k],
                       dialog.distortion[k]});
        }
        bar.set_done(1, 1);
    }
    tell("Cameras Calibrations Performed");
}

} // namespace ruzure
