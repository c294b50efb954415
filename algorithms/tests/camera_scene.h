#pragma once
// A known camera looking at a cambered, twisted plate of markers, and the
// markers' exact pixel positions through the resection's projection (tests
// and benchmarks).

#include "algorithms/camera/resect.h"

#include "api/camera_features.h"
#include "api/markers.h"

#include <cmath>
#include <vector>

namespace camera_test {

struct camera_scene {
    qor::cameraFeatures camera;
    resect_camera truth;
    // Model markers, and their pixel positions in the same order.
    std::vector<double> X, Y, Z, x, y;

    int size() const { return int(X.size()); }

    // columns x rows markers over 800 x 300 mm. Sensor of 2048 x 1536 pixels
    // of 6.5 um, principal point off the middle, focus 25 mm, 2 m away; the
    // distortion moves the image corners by about 3 pixels.
    camera_scene(int columns = 15, int rows = 8) {
        camera.default_length_unit = "mm";
        camera.dx = camera.dy = 0.0065;
        camera.ncx = camera.nfx = 2048;
        camera.ncy = camera.nfy = 1536;
        camera.cx = 1010.25;
        camera.cy = 790.5;
        camera.focus = 25;

        // Rotation by 15 degrees about X, -10 about Y and 5 about Z.
        const double a = 15 * M_PI / 180, b = -10 * M_PI / 180, c = 5 * M_PI / 180;
        const double Rx[9] = {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)};
        const double Ry[9] = {std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b)};
        const double Rz[9] = {std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1};
        double t[9], R[9];
        multiply(Ry, Rx, t);
        multiply(Rz, t, R);
        const double T[3] = {30, 120, 2000}, f = 25;
        truth.x_row = {f * T[0], f * R[0], f * R[1], f * R[2], T[2], R[6], R[7], R[8]};
        truth.y_row = {f * T[1], f * R[3], f * R[4], f * R[5], T[2], R[6], R[7], R[8]};
        truth.distortion = {3.4e-5, 1e-8};

        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                const double u = -400 + 800.0 * i / (columns - 1);
                const double v = -150 + 300.0 * j / (rows - 1);
                const double camber = 60 * (1 - (u / 400) * (u / 400));
                const double twist = v * std::tan(12 * M_PI / 180 * u / 400);
                X.push_back(u);
                Y.push_back(v);
                Z.push_back(camber + twist);
            }
        x.resize(X.size());
        y.resize(X.size());
        project_resected_points(X, Y, Z, size(), camera, truth, x, y);
    }

    qor::markersArray image_markers() const {
        qor::markersArray m;
        for (int i = 0; i < size(); ++i)
            m.add_xy(x[i], y[i], true, i + 1);
        return m;
    }
    qor::markersArray model_markers() const {
        qor::markersArray m;
        for (int i = 0; i < size(); ++i)
            m.add_full(X[i], Y[i], Z[i], 0, true, i + 1);
        return m;
    }

    // The pixel distance of each marker from its projection.
    std::vector<double> errors(const resect_camera &rows) const {
        std::vector<double> e;
        for (int i = 0; i < size(); ++i) {
            double px, py;
            project_resected_point(camera, rows, X[i], Y[i], Z[i], px, py);
            e.push_back(std::hypot(px - x[i], py - y[i]));
        }
        return e;
    }
    double worst_error(const resect_camera &rows) const {
        double worst = 0;
        for (double e : errors(rows))
            worst = std::fmax(worst, e);
        return worst;
    }
    // The root of the mean squared pixel distance.
    double rms_error(const resect_camera &rows) const {
        double sum = 0;
        for (double e : errors(rows))
            sum += e * e;
        return std::sqrt(sum / size());
    }

  private:
    static void multiply(const double *p, const double *q, double *out) {
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                out[3 * r + k] =
                    p[3 * r] * q[k] + p[3 * r + 1] * q[3 + k] + p[3 * r + 2] * q[6 + k];
    }
};

} // namespace camera_test
