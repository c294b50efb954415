// The two-camera calibration of a double-paint project.
#include "tarnis/pipeline/two_camera_calibration.h"

#include "two_camera_output.h"

#include "algorithms/camera/camera_model.h"
#include "api/number_text.h"
#include "tarnis/pipeline/pipeline_state.h"

#include <string>
#include <vector>

namespace {

using tarnis::detail::formatted;

void tell(bool show, const std::string &text) {
    tarnis::detail::two_camera_message(show, text);
}

// The pairs of one camera: the image point with its row counted from the
// bottom, and the 3-D point of the geometry marker at the same position.
struct marker_pairs {
    std::vector<double> x, y, X, Y, Z;
    int size() const { return int(x.size()); }
};

// One camera of the calibration: its wind-off image, record and saved model.
struct camera_step {
    const char *image;
    const qor::cameraFeatures &camera;
    const char *absent; // the message when the image has no marker
    const char *title;  // of its block in the report
    camera_model &saved;
};

// Fits the camera, writes its thirteen lines and appends its report block
// (without the block's closing line breaks). False after a message.
bool calibrate(const qor::imagesList &list, const camera_step &step,
               const qor::markersArray &geometry, replacement_file &out, std::string &report,
               bool show) {
    const qor::markersArray &image = tarnis::detail::markers_of(list, step.image);
    if (image.size() == 0) {
        tell(show, step.absent);
        return false;
    }
    // The pairs are held in storage sized to the markers given.
    marker_pairs pairs;
    int active = 0;
    for (int i = 0; i < image.size(); ++i) {
        const marker &m = image.markers[std::size_t(i)];
        if (!m.active)
            continue;
        ++active;
        if (i >= geometry.size())
            continue;
        const marker &g = geometry.markers[std::size_t(i)];
        pairs.x.push_back(m.x);
        pairs.y.push_back(step.camera.ncy - 1 - m.y);
        pairs.X.push_back(g.x);
        pairs.Y.push_back(g.y);
        pairs.Z.push_back(g.z);
    }
    if (active != pairs.size()) {
        tell(show, "for_calibration: Different number of 2D-3D markers");
        return false;
    }
    // Seven coefficients per row: fewer pairs would leave a stale model.
    if (pairs.size() < 7) {
        tell(show, "for_calibration: Too few 2D-3D markers");
        return false;
    }

    tarnis::pipeline_state &state = tarnis::Pipeline;
    const int n = pairs.size();
    std::vector<double> px(pairs.x.size()), py(pairs.x.size());
    fit_camera_model(pairs.x, pairs.y, pairs.X, pairs.Y, pairs.Z, n, state.CurrentCameraModel);
    project_with_camera_model(state.CurrentCameraModel, pairs.X, pairs.Y, pairs.Z, n, px, py);
    calibration_errors(pairs.x, pairs.y, px, py, n, 7, state.CalibrationErrorStats);

    const camera_model &model = state.CurrentCameraModel;
    std::string lines;
    for (int k = 0; k < 8; ++k)
        lines += formatted("%e %e\n", model.a[std::size_t(k)], model.b[std::size_t(k)]);
    step.saved = model;

    const calibration_error_stats &e = state.CalibrationErrorStats;
    report += std::string(step.title) + " Camera/Image\n";
    report +=
        "X Max Error  " + to_string(e.x_max, 4) + "  at Point No  " + to_string(e.x_max_at) + "\n";
    report +=
        "Y Max Error  " + to_string(e.y_max, 4) + "  at Point No  " + to_string(e.y_max_at) + "\n";
    report += "X Average Error  " + to_string(e.x_average, 4) + "\n";
    report += "Y Average Error  " + to_string(e.y_average, 4);

    lines += formatted("%e %e\n", model.k1, model.k2);
    lines += formatted("x_max_err= %f in point= %d\n", e.x_max, e.x_max_at);
    lines += formatted("y_max_err= %f in point= %d\n", e.y_max, e.y_max_at);
    lines += formatted("x_ever_err= %f\n", e.x_average);
    lines += formatted("y_ever_err= %f\n", e.y_average);
    out.write(lines);
    return true;
}

} // namespace

bool for_calibration(qor::imagesList &list, bool show) {
    const qor::kelStr &kel = get_kel();
    if (kel.sens_files.camera_file.empty()) {
        tell(show, "for_calibration: Sens_Camera_File is absent");
        return false;
    }
    if (kel.refe_files.camera_file.empty()) {
        tell(show, "for_calibration: Refe_Camera_File is absent");
        return false;
    }
    if (kel.mesh_mark_file.empty()) {
        tell(show, "for_calibration: Geometry_Mark_File is absent");
        return false;
    }
    const qor::markersArray geometry = tarnis::detail::geometry_markers_copy();

    replacement_file out(tarnis::detail::project_result_path("_D_Calibr.dat"));
    if (!out.ok()) {
        tell(show, "for_calibration: Can't open output calibration coefficients file");
        return false;
    }
    tarnis::pipeline_state &state = tarnis::Pipeline;
    const camera_step steps[] = {
        {tarnis::wind_off_sens, get_sens_cam(), "for_calibration: Wind_Off_Sens Markers are Absent",
         "SENS_OFF", state.SensCameraModel},
        {tarnis::wind_off_refe, get_refe_cam(), "for_calibration: Wind_Off_Refe Markers are Absent",
         "REFE_OFF", state.RefeCameraModel},
    };
    std::string report;
    bool done = true;
    for (const camera_step &step : steps) {
        if (!report.empty())
            report += "\n\n";
        if (!calibrate(list, step, geometry, out, report, show)) {
            done = false;
            break;
        }
    }
    // What was written so far replaces the old file, also after a failure.
    if (!tarnis::detail::replace_result(
            out, done, show, "for_calibration: Can't write output calibration coefficients file"))
        return false;
    tell(show, report);
    return true;
}
