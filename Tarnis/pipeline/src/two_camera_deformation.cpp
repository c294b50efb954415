// Model deformation from the two calibrated cameras of a double-paint project.
#include "tarnis/pipeline/two_camera_deformation.h"

#include "two_camera_output.h"

#include "algorithms/camera/camera_model.h"
#include "algorithms/core/least_squares.h"
#include "tarnis/pipeline/pipeline_state.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using tarnis::detail::formatted;

void tell(bool show, const std::string &text) {
    tarnis::detail::two_camera_message(show, text);
}

// The forward-difference step of the Jacobians, in the geometry's unit.
constexpr double h = 0.1;

// Per marker, the image derivatives of one camera along X, Y and Z.
struct jacobians {
    std::vector<std::array<double, 3>> dx, dy;
};

// P and P moved by h along each axis, projected with the model.
jacobians linearise(const camera_model &model, const std::vector<float> &X,
                    const std::vector<float> &Y, const std::vector<float> &Z) {
    const std::size_t n = X.size();
    std::vector<double> PX(4 * n), PY(4 * n), PZ(4 * n), px(4 * n), py(4 * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < 4; ++k) {
            PX[4 * i + k] = X[i] + (k == 1 ? h : 0);
            PY[4 * i + k] = Y[i] + (k == 2 ? h : 0);
            PZ[4 * i + k] = Z[i] + (k == 3 ? h : 0);
        }
    project_points(PX, PY, PZ, int(4 * n), model, px, py);
    jacobians j;
    j.dx.resize(n);
    j.dy.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            j.dx[i][c] = (px[4 * i + c + 1] - px[4 * i]) / h;
            j.dy[i][c] = (py[4 * i + c + 1] - py[4 * i]) / h;
        }
    return j;
}

// Wind on minus wind off of the first n markers, in single precision.
void displacements(const qor::markersArray &off, const qor::markersArray &on, int n,
                   std::vector<float> &dx, std::vector<float> &dy) {
    for (int i = 0; i < n; ++i) {
        const marker &a = off.markers[std::size_t(i)], &b = on.markers[std::size_t(i)];
        dx.push_back(float(b.x - a.x));
        dy.push_back(float(b.y - a.y));
    }
}

// Writes the marker lines after the checks; false after a message.
bool deform(const qor::imagesList &list, const qor::markersArray &geometry, replacement_file &out,
            bool show) {
    using tarnis::detail::markers_of;
    const qor::markersArray &off_sens = markers_of(list, tarnis::wind_off_sens);
    const qor::markersArray &on_sens = markers_of(list, tarnis::wind_on_sens);
    const qor::markersArray &off_refe = markers_of(list, tarnis::wind_off_refe);
    const qor::markersArray &on_refe = markers_of(list, tarnis::wind_on_refe);
    const struct {
        const qor::markersArray &markers;
        const char *absent;
    } images[] = {
        {off_sens, "for_deformation: Wind_Off_Sens Markers are Absent"},
        {on_sens, "for_deformation: Wind_On_Sens Markers are Absent"},
        {off_refe, "for_deformation: Wind_Off_Refe Markers are Absent"},
        {on_refe, "for_deformation: Wind_On_Refe Markers are Absent"},
    };
    for (const auto &image : images)
        if (image.markers.size() == 0) {
            tell(show, image.absent);
            return false;
        }
    const int n = off_sens.size();
    // A wind-on image with fewer markers would be read past its end.
    if (off_refe.size() != n || on_sens.size() < n || on_refe.size() < n) {
        tell(show, "for_deformation: Different number of 2D-2D markers");
        return false;
    }
    if (geometry.size() != n) {
        tell(show, "for_deformation: Different number of 2D-3D markers");
        return false;
    }

    std::vector<float> X, Y, Z, dxs, dys, dxr, dyr;
    for (const marker &g : geometry.markers) {
        X.push_back(float(g.x));
        Y.push_back(float(g.y));
        Z.push_back(float(g.z));
    }
    displacements(off_sens, on_sens, n, dxs, dys);
    displacements(off_refe, on_refe, n, dxr, dyr);
    const tarnis::pipeline_state &state = tarnis::Pipeline;
    const jacobians sens = linearise(state.SensCameraModel, X, Y, Z);
    const jacobians refe = linearise(state.RefeCameraModel, X, Y, Z);

    std::string lines;
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        // Rows: sensitive x, y, reference x, y; one column per axis. The
        // models count rows from the bottom, the images from the top: the y
        // displacements enter negated.
        double design[12], d[3];
        for (std::size_t c = 0; c < 3; ++c) {
            design[4 * c] = sens.dx[i][c];
            design[4 * c + 1] = sens.dy[i][c];
            design[4 * c + 2] = refe.dx[i][c];
            design[4 * c + 3] = refe.dy[i][c];
        }
        const double rhs[4] = {dxs[i], 0.0 - dys[i], dxr[i], 0.0 - dyr[i]};
        double length = -1e10;
        if (least_squares_solve(design, rhs, 3, 4, d))
            length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        else
            d[0] = d[1] = d[2] = -1e10;
        // + 0.0: an unmoved marker writes 0.000000, never -0.000000.
        lines += formatted("%f %f %f   %f %f %f   %f\n", X[i] + 0.0, Y[i] + 0.0, Z[i] + 0.0,
                           d[0] + 0.0, d[1] + 0.0, d[2] + 0.0, length + 0.0);
    }
    out.write(lines);
    return true;
}

} // namespace

bool for_deformation(qor::imagesList &list, bool show) {
    const qor::markersArray geometry = tarnis::detail::geometry_markers_copy();

    replacement_file out(tarnis::detail::project_result_path("_D_Deform.dat"));
    if (!out.ok()) {
        tell(show, "for_deformation: Can't open output 3D_vector file");
        return false;
    }
    out.write("    X0       Y0       Z0           dX       dY       dZ          |dR|\n");
    const bool done = deform(list, geometry, out, show);
    // The header alone replaces the old file after a failure.
    return tarnis::detail::replace_result(out, done, show,
                                          "for_deformation: Can't write output 3D_vector file");
}
