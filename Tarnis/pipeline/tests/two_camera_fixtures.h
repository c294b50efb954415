#pragma once

// Two-camera tests: a double-paint project in the test's folder, geometry
// markers on a cambered, twisted plate, and two pinhole cameras looking at it
// from either side, written as two-camera models.
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/camera/camera_model.h"
#include "api/markers.h"
#include "daxo/field_data.h"
#include "pipeline_fixtures.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace tarnis_test {

// A pinhole 2000 units from the origin, turned about X, then Y, then Z, focus
// 16 mm on the reference sensor (metres): the model with a7 = b7 = 1.
inline camera_model pinhole(double about_x, double about_y, double about_z = 0.05) {
    const double ca = std::cos(about_x), sa = std::sin(about_x), cb = std::cos(about_y),
                 sb = std::sin(about_y), cc = std::cos(about_z), sc = std::sin(about_z);
    const double Ryx[9] = {cb, sb * sa, sb * ca, 0, ca, -sa, -sb, cb * sa, cb * ca};
    double R[9];
    for (int k = 0; k < 3; ++k) {
        R[k] = cc * Ryx[k] - sc * Ryx[3 + k];
        R[3 + k] = sc * Ryx[k] + cc * Ryx[3 + k];
        R[6 + k] = Ryx[6 + k];
    }
    const double f = 0.016, T[3] = {15, 40, 2000}, r9 = R[8];
    camera_model m;
    m.a = {f * T[0] / r9, f * R[0] / r9, f * R[1] / r9, f * R[2] / r9,
           T[2] / r9,     R[6] / r9,     R[7] / r9,     1};
    m.b = {f * T[1] / r9, f * R[3] / r9, f * R[4] / r9, f * R[5] / r9,
           T[2] / r9,     R[6] / r9,     R[7] / r9,     1};
    return m;
}

struct points3 {
    std::vector<double> X, Y, Z;
    int size() const { return int(X.size()); }
};

// columns x rows points over 800 x 300 units.
inline points3 plate(int columns, int rows) {
    points3 p;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const double u = -400 + 800.0 * i / (columns - 1);
            const double v = -150 + 300.0 * j / (rows - 1);
            p.X.push_back(u);
            p.Y.push_back(v);
            p.Z.push_back(60 * (1 - u * u / 160000) + 0.2 * u * v / 150);
        }
    return p;
}

// The points' markers in an image of ncy rows (rows counted from the top).
inline qor::markersArray image_markers(const camera_model &m, const points3 &p, int ncy) {
    const int n = p.size();
    std::vector<double> x(n), y(n);
    project_points(p.X, p.Y, p.Z, n, m, x, y);
    qor::markersArray out;
    for (int i = 0; i < n; ++i)
        out.add_xy(x[i], ncy - 1 - y[i], true, i + 1);
    return out;
}

class two_camera_test : public pipeline_test {
  protected:
    static constexpr int sens_rows = 1024, refe_rows = 1200;
    const camera_model sens = pinhole(0.1, 0.35), refe = pinhole(-0.05, -0.35);

    void SetUp() override {
        pipeline_test::SetUp();
        qor::kelStr &kel = get_kel();
        kel.file = home / "run.kel";
        kel.sens_files.camera_file = home / "sens.cam";
        kel.refe_files.camera_file = home / "refe.cam";
        kel.mesh_mark_file = home / "geometry.mrk";
        get_sens_cam().ncy = sens_rows;
        get_refe_cam().ncy = refe_rows;
    }

    static void set_geometry(const points3 &p) {
        qor::markersArray *&g = qor::get_field_data().mesh_markers;
        delete g;
        g = new qor::markersArray;
        for (int i = 0; i < p.size(); ++i)
            g->add_full(p.X[i], p.Y[i], p.Z[i], 0, true, i + 1);
    }
    static void add_image(qor::imagesList &list, const char *name,
                          const qor::markersArray &markers) {
        auto im = make_image(4, 3, list.count() + 1, name, 0);
        im->markers = markers;
        list.add(im.release(), true);
    }
    // The plate as geometry, and its exact markers in both wind-off images.
    void exact_wind_off(qor::imagesList &list, const points3 &p) const {
        set_geometry(p);
        add_image(list, tarnis::wind_off_sens, image_markers(sens, p, sens_rows));
        add_image(list, tarnis::wind_off_refe, image_markers(refe, p, refe_rows));
    }

    std::string result_path(const char *ending) const {
        return home / ("run" + std::string(ending));
    }
    std::vector<std::string> result_lines(const char *ending) const {
        std::vector<std::string> lines;
        std::ifstream in(result_path(ending));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto &s : script.shown())
            if (s.kind == ui::shown_kind::message)
                out.push_back(s.text);
        return out;
    }
};

} // namespace tarnis_test
