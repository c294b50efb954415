#pragma once

// A camera being calibrated, as the calibration state holds it: a pinhole
// 2000 units from a cambered, twisted plate of markers (800 x 300 units),
// its 11-parameter model, and the markers' pixels measured exactly through
// the objective's own arithmetic (tests and the benchmark).
#include "ruzure/calibration_state.h"

#include "api/camera_features.h"

#include <array>
#include <cmath>
#include <vector>

namespace ruzure_test {

using parameters = std::array<double, ruzure::short_parameter_count>;

struct calibration_scene {
    qor::cameraFeatures camera;
    parameters truth{};
    std::vector<double> X, Y, Z, x, y;

    int size() const { return int(X.size()); }

    // columns x rows markers; the camera is turned by `about_y` (radians).
    explicit calibration_scene(int columns = 6, int rows = 5, double about_y = 0.35) {
        camera.focus = 0.016;
        camera.dx = camera.dy = 6e-6;
        camera.ncx = camera.nfx = 1536;
        camera.ncy = camera.nfy = 1024;
        camera.cx = 760.5;
        camera.cy = 515.25;

        // Turned about Y, tilted about X and rolled about Z: R = Rz Rx Ry.
        const double b = about_y, a = 0.1, c = 0.05, f = camera.focus;
        const std::array<double, 9> Ry{std::cos(b),  0, std::sin(b), 0, 1, 0,
                                       -std::sin(b), 0, std::cos(b)};
        const std::array<double, 9> Rx{1, 0,           0,          0, std::cos(a), -std::sin(a),
                                       0, std::sin(a), std::cos(a)};
        const std::array<double, 9> Rz{
            std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1};
        const std::array<double, 9> R = product(Rz, product(Rx, Ry));
        const double T[3] = {15, 40, 2000}, r9 = R[8];
        truth = {f * T[0] / r9, f * T[1] / r9, f * R[0] / r9, f * R[3] / r9,
                 f * R[1] / r9, f * R[4] / r9, f * R[2] / r9, f * R[5] / r9,
                 T[2] / r9,     R[6] / r9,     R[7] / r9};
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                const double u = -400 + 800.0 * i / (columns - 1);
                const double v = -150 + 300.0 * j / (rows - 1);
                X.push_back(u);
                Y.push_back(v);
                Z.push_back(60 * (1 - u * u / 160000) + 0.2 * u * v / 150);
            }
        x.assign(X.size(), 0);
        y.assign(X.size(), 0);
    }

    static std::array<double, 9> product(const std::array<double, 9> &p,
                                         const std::array<double, 9> &q) {
        std::array<double, 9> out{};
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t k = 0; k < 3; ++k)
                for (std::size_t m = 0; m < 3; ++m)
                    out[3 * r + k] += p[3 * r + m] * q[3 * m + k];
        return out;
    }

    // Into a fresh state; the measured pixels become the truth's own
    // projection, so the objective is exactly 0 there.
    void load() {
        ruzure::reset_calibration_state();
        ruzure::set_calibration_camera(camera);
        ruzure::set_calibration_points(x, y, X, Y, Z, size());
        ruzure::dlt_objective(truth);
        const int n = size();
        x.assign(ruzure::Calibration.x_computed.begin(),
                 ruzure::Calibration.x_computed.begin() + n);
        y.assign(ruzure::Calibration.y_computed.begin(),
                 ruzure::Calibration.y_computed.begin() + n);
        ruzure::reset_calibration_state();
        ruzure::set_calibration_camera(camera);
        ruzure::set_calibration_points(x, y, X, Y, Z, n);
    }

    // The truth with every entry scaled by 1 + k e (e alternating in sign).
    parameters perturbed(double e) const {
        parameters p = truth;
        for (std::size_t k = 0; k < p.size(); ++k)
            p[k] *= 1 + (k % 2 ? -1.0 : 1.0) * e * double(k % 3 + 1);
        return p;
    }
};

} // namespace ruzure_test
