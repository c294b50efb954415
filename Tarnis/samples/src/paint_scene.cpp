#include "samples/paint_scene.h"

#include "algorithms/camera/resect.h"
#include "api/camera_features.h"
#include "api/field_data.h"
#include "api/field_master.h"
#include "api/image.h"
#include "api/marker_files.h"
#include "api/topology.h"
#include "daxo/format_managers.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "kel/flow_paint_files.h"
#include "kel/kel_globals.h"
#include "kel/project_xml.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>

namespace samples {

namespace {

constexpr double pi = 3.14159265358979323846;
// The plate: span u in [-400, 400] mm, chord v in [-150, 150] mm.
constexpr double half_span = 400, half_chord = 150;

double plate_z(double u, double v) {
    return 60 * (1 - (u / half_span) * (u / half_span)) +
           v * std::tan(12 * pi / 180 * u / half_span);
}

// The camera and its pose; pixels of the distortion-free image.
struct view {
    qor::cameraFeatures camera;
    resect_camera rows;
    double a2 = 0, a4 = 0;

    view(int nx, int ny, double corner) {
        camera.default_length_unit = "mm";
        camera.focus = 25;
        // The span fills about three quarters of the width 2 m away.
        camera.dx = camera.dy = 800.0 * 25 / 2000 / (0.75 * nx);
        camera.ncx = camera.nfx = nx;
        camera.ncy = camera.nfy = ny;
        camera.cx = nx / 2.0 + 0.25;
        camera.cy = ny / 2.0 - 0.5;
        const double a = 15 * pi / 180, b = -10 * pi / 180, c = 5 * pi / 180;
        const double Rx[9] = {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)};
        const double Ry[9] = {std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b)};
        const double Rz[9] = {std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1};
        double t[9], R[9];
        multiply(Ry, Rx, t);
        multiply(Rz, t, R);
        const double T[3] = {10, 30, 2000}, f = camera.focus;
        rows.x_row = {f * T[0], f * R[0], f * R[1], f * R[2], T[2], R[6], R[7], R[8]};
        rows.y_row = {f * T[1], f * R[3], f * R[4], f * R[5], T[2], R[6], R[7], R[8]};
        if (corner > 0) {
            // Corner radius r of the recorded image moves by r - r / F(r): most
            // of it from r², the rest from r⁴.
            const double r = std::hypot(nx / 2.0, ny / 2.0), moved = corner / r;
            a2 = 0.8 * moved / (r * r);
            a4 = 0.2 * moved / (r * r * r * r);
            camera.a2 = a2;
            camera.a4 = a4;
        }
    }

    void project(double u, double v, double &x, double &y) const {
        project_resected_point(camera, rows, u, v, plate_z(u, v), x, y);
    }

    // The plate point seen at the distortion-free pixel, from a nearby guess.
    void trace(double x, double y, double &u, double &v) const {
        for (int k = 0; k < 30; ++k) {
            double px, py, ux, uy, vx, vy;
            const double h = 0.01;
            project(u, v, px, py);
            project(u + h, v, ux, uy);
            project(u, v + h, vx, vy);
            const double j11 = (ux - px) / h, j21 = (uy - py) / h, j12 = (vx - px) / h,
                         j22 = (vy - py) / h, det = j11 * j22 - j12 * j21;
            const double ex = x - px, ey = y - py;
            const double du = (j22 * ex - j12 * ey) / det, dv = (j11 * ey - j21 * ex) / det;
            u += du, v += dv;
            if (std::fabs(du) + std::fabs(dv) < 1e-7)
                break;
        }
    }

    // Recorded position of a distortion-free one, and back (the correction's model).
    void distort(double &x, double &y) const {
        const double dx = x - camera.cx, dy = y - camera.cy, r2 = dx * dx + dy * dy;
        double M = 1 + a2 * r2 + a4 * r2 * r2;
        for (int k = 0; k < 99; ++k) {
            const double s = M * M * r2, N = 1 + a2 * s + a4 * s * s;
            const bool done = std::fabs(N - M) <= 1e-12;
            M = N;
            if (done)
                break;
        }
        x = camera.cx + M * dx, y = camera.cy + M * dy;
    }
    void undistort(double &x, double &y) const {
        const double dx = x - camera.cx, dy = y - camera.cy, r2 = dx * dx + dy * dy;
        const double F = 1 + a2 * r2 + a4 * r2 * r2;
        x = camera.cx + dx / F, y = camera.cy + dy / F;
    }

    static void multiply(const double *p, const double *q, double *out) {
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                out[3 * r + k] =
                    p[3 * r] * q[k] + p[3 * r + 1] * q[3 + k] + p[3 * r + 2] * q[6 + k];
    }
};

bool on_plate(double u, double v) {
    return std::fabs(u) <= half_span && std::fabs(v) <= half_chord;
}

// The true pressure over the plate, smooth, about ±15 % around the reference.
double pressure_at(const scene_params &p, double u, double v) {
    const double s = u / half_span, c = v / half_chord;
    return p.p_ref *
           (1 + 0.09 * std::sin(pi * s / 2 + 0.3) * std::cos(pi * c / 2) - 0.05 * s * s + 0.04 * c);
}

// Lighting over the lab (pixels), the same for both paints.
double light_at(double x, double y, int nx, int ny) {
    const double sx = x / nx - 0.4, sy = y / ny - 0.6;
    return 0.75 + 0.25 * std::exp(-2 * (sx * sx + sy * sy));
}

// What each paint gives back where it lies on the plate: a smooth layer with a
// dark spot at each marker.
struct paint_layer {
    std::vector<double> mu, mv;
    double spot; // spot radius in mm

    double at(double u, double v, double level, double wave) const {
        double g = level * (1 + 0.1 * std::cos(wave * u / half_span + v / half_chord));
        for (std::size_t k = 0; k < mu.size(); ++k) {
            const double du = u - mu[k], dv = v - mv[k], d2 = du * du + dv * dv;
            if (d2 < 16 * spot * spot)
                g *= 1 - 0.6 * std::exp(-d2 / (2 * spot * spot));
        }
        return g;
    }
};

// Calibration coefficients (p = A + B x + C x², in Pa) and the ratio R that
// gives back p: x = R f with f the root at the reference pressure.
struct calibration {
    double A, B, C, f;

    explicit calibration(const scene_params &p) {
        if (p.calibration == 1)
            A = 0.2 * p.p_ref, B = 0.8 * p.p_ref, C = 0;
        else
            A = 0.1 * p.p_ref, B = 0.7 * p.p_ref, C = 0.2 * p.p_ref;
        f = root(p.p_ref);
    }
    double root(double pressure) const {
        if (C == 0)
            return (pressure - A) / B;
        return (std::sqrt(B * B - (A - pressure) * 4 * C) - B) / (2 * C);
    }
    double ratio(double pressure) const { return root(pressure) / f; }
};

// The plate point behind every pixel of an image: recorded pixels through the
// lens back to the distortion-free image, less the model's motion.
struct traced {
    std::vector<double> u, v;
    std::vector<char> hit;
};

traced trace_image(const view &cam, int nx, int ny, double shift_x, double shift_y, bool recorded) {
    traced t;
    t.u.resize(std::size_t(nx) * ny);
    t.v.resize(t.u.size());
    t.hit.resize(t.u.size());
    double u = 0, v = 0, row_u = 0, row_v = 0;
    for (int y = 0; y < ny; ++y) {
        u = row_u, v = row_v;
        for (int x = 0; x < nx; ++x) {
            double px = x, py = y;
            if (recorded)
                cam.undistort(px, py);
            cam.trace(px - shift_x, py - shift_y, u, v);
            const std::size_t k = std::size_t(y) * nx + x;
            t.u[k] = u, t.v[k] = v;
            t.hit[k] = on_plate(u, v);
            if (x == 0)
                row_u = u, row_v = v;
        }
    }
    return t;
}

qor::image paint_image(const std::string &name, const traced &t, int nx, int ny,
                       const paint_layer &layer, double level, double wave,
                       const std::function<double(double, double)> &response) {
    qor::image im(nx, ny);
    im.clear_values();
    im.data().name = name;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const std::size_t k = std::size_t(y) * nx + x;
            float value = 0;
            if (t.hit[k])
                value = float(light_at(x, y, nx, ny) * layer.at(t.u[k], t.v[k], level, wave) *
                              response(t.u[k], t.v[k]));
            im.data()(x, y) = value;
            im.bkgr()(x, y) = !t.hit[k];
        }
    return im;
}

void add_noise(qor::image &im, double sigma, unsigned seed) {
    std::mt19937 engine(seed);
    std::normal_distribution<double> noise(0, sigma);
    auto &d = im.data();
    const auto &outside = im.bkgr_const();
    for (int y = 0; y < d.size[1]; ++y)
        for (int x = 0; x < d.size[0]; ++x)
            if (!outside(x, y))
                d(x, y) = float(std::max(0.0, d(x, y) + noise(engine)));
}

// Pixels whose whole (2 d + 1)² window is inside.
bool_store shrink(const bool_store &in, int d) {
    const int nx = in.size[0], ny = in.size[1];
    bool_store rows(nx, ny), out(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            bool all = x >= d && x < nx - d;
            for (int k = -d; all && k <= d; ++k)
                all = in(x + k, y);
            rows(x, y) = all;
        }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            bool all = y >= d && y < ny - d;
            for (int k = -d; all && k <= d; ++k)
                all = rows(x, y + k);
            out(x, y) = all;
        }
    return out;
}

void load_image_writer(const std::string &path) {
    if (!qor::get_2dio()->format_for(path, qor::Plug2DIO::use::write))
        qor::register_plugins("Cadro.2dio", nullptr);
}

} // namespace

scene_truth make_paint_scene(const std::string &folder, const scene_params &p) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    const int nx = p.width, ny = p.height;
    const view cam(nx, ny, p.corner_distortion);
    const calibration cal(p);
    const bool two_paints = p.paint == "double";
    auto in_folder = [&](const std::string &name) { return (fs::path(folder) / name).string(); };

    // Markers: the plate's geometry, the standard (distortion-free, wind off)
    // positions and the recorded ones of both images.
    qor::markersArray geometry, standard, off_marks, on_marks;
    paint_layer layer;
    layer.spot = 1.5 * 800.0 / (0.75 * nx);
    int id = 1;
    for (int j = 0; j < p.marker_rows; ++j)
        for (int i = 0; i < p.marker_columns; ++i, ++id) {
            const double u = -350 + 700.0 * i / std::max(1, p.marker_columns - 1);
            const double v = -125 + 250.0 * j / std::max(1, p.marker_rows - 1);
            geometry.add_full(u, v, plate_z(u, v), 0, true, id);
            layer.mu.push_back(u);
            layer.mv.push_back(v);
            double x, y;
            cam.project(u, v, x, y);
            standard.add_xy(x, y, true, id);
            double ox = x, oy = y, wx = x + p.shift_x, wy = y + p.shift_y;
            cam.distort(ox, oy);
            cam.distort(wx, wy);
            off_marks.add_xy(ox, oy, true, id);
            on_marks.add_xy(wx, wy, true, id);
        }

    // The images: lighting x paint layer x the paint's answer to pressure.
    const traced off = trace_image(cam, nx, ny, 0, 0, true);
    const traced on = trace_image(cam, nx, ny, p.shift_x, p.shift_y, true);
    auto sens_off = [](double, double) { return 1.0; };
    auto sens_on = [&](double u, double v) { return 1 / cal.ratio(pressure_at(p, u, v)); };
    struct source {
        const char *store, *file, *marks;
        const traced *t;
        double level, wave;
        std::function<double(double, double)> response;
        const qor::markersArray *markers;
    };
    std::vector<source> sources = {
        {"wind_off_sens", "off_s.imp", "off_s.mrk", &off, 2000, 3, sens_off, &off_marks},
        {"wind_on_sens", "on_s.imp", "on_s.mrk", &on, 2000, 3, sens_on, &on_marks}};
    if (two_paints) {
        sources.push_back(
            {"wind_off_refe", "off_r.imp", "off_r.mrk", &off, 1500, 5, sens_off, &off_marks});
        sources.push_back(
            {"wind_on_refe", "on_r.imp", "on_r.mrk", &on, 1500, 5, sens_off, &on_marks});
    }
    load_image_writer(in_folder("off_s.imp"));
    for (const source &s : sources) {
        qor::image im = paint_image(s.store, *s.t, nx, ny, layer, s.level, s.wave, s.response);
        if (p.noise > 0)
            add_noise(im, p.noise, p.noise_seed + unsigned(&s - sources.data()));
        im.markers = *s.markers;
        write_image(im, in_folder(s.file), "", true);
        write_markers_xml(in_folder(s.marks), *s.markers);
    }
    write_markers_xml(in_folder("geometry.mrk"), geometry);
    write_markers_xml(in_folder("standard.mrk"), standard);

    // The grid: one structured block over the plate.
    install_grid_dat_format();
    {
        qor::FieldMaster<qor::xyzVec<double>> grid;
        grid.set_nodes_number(0, p.grid_u * p.grid_v);
        grid.set_topology(0, new qor::StructMesh(p.grid_u, p.grid_v));
        for (int j = 0; j < p.grid_v; ++j)
            for (int i = 0; i < p.grid_u; ++i) {
                const double u = -380 + 760.0 * i / (p.grid_u - 1);
                const double v = -140 + 280.0 * j / (p.grid_v - 1);
                grid.node(0, i, j) = qor::xyzVec<double>(u, v, plate_z(u, v));
            }
        qor::ambient_flow<double> flow;
        qor::mesh_features<double> features;
        const plg3d_write_function write = p.grid_writer ? p.grid_writer : grid_dat_format().write;
        write(in_folder(p.grid_file), grid, flow, features, 10, true);
    }

    // Camera, paint, flow and the project with its step parameters.
    qor::cameraFeatures camera = cam.camera;
    write_camera_file(in_folder("camera.cam"), camera);
    qor::paintFeatures paint;
    for (auto &row : paint.gamma)
        std::fill(std::begin(row), std::end(row), 0.0);
    paint.gamma[0][0] = cal.A, paint.gamma[1][0] = cal.B, paint.gamma[2][0] = cal.C;
    paint.default_pressure_unit = "pa";
    paint.default_temperature_unit = "c";
    paint.normalizing_pressure = p.p_ref;
    write_paint_file(in_folder("paint.clb"), paint);

    const qor::kelData saved = get_kel_data();
    qor::kelData &kel = get_kel_data();
    kel = qor::kelData();
    kel.dir = folder;
    kel.file = in_folder(p.name + ".kel");
    kel.test_id = "sample";
    kel.model_id = "plate";
    kel.test_point_id = "1";
    kel.single = !two_paints;
    kel.sens_files.camera_file = in_folder("camera.cam");
    kel.sens_files.wind_off_file = in_folder("off_s.imp");
    kel.sens_files.wind_on_file = in_folder("on_s.imp");
    kel.sens_files.wind_off_mark_file = in_folder("off_s.mrk");
    kel.sens_files.wind_on_mark_file = in_folder("on_s.mrk");
    // The grid resection takes the reference camera for every image, single paint too.
    kel.refe_files.camera_file = in_folder("camera.cam");
    if (two_paints) {
        kel.refe_files.wind_off_file = in_folder("off_r.imp");
        kel.refe_files.wind_on_file = in_folder("on_r.imp");
        kel.refe_files.wind_off_mark_file = in_folder("off_r.mrk");
        kel.refe_files.wind_on_mark_file = in_folder("on_r.mrk");
    }
    kel.paint_file = in_folder("paint.clb");
    kel.image_mark_file = in_folder("standard.mrk");
    kel.mesh_mark_file = in_folder("geometry.mrk");
    kel.mesh_file = in_folder(p.grid_file);
    kel.sens_cam = camera;
    kel.refe_cam = camera;
    kel.paint = paint;
    kel.flow.p_unit = "pa";
    kel.flow.wind_off_p = p.p_ref;
    kel.flow.static_p = p.p_static;
    kel.flow.dynamic_p = p.q;
    kel.flow.t_unit = "c";
    kel.flow.wind_off_t = kel.flow.wind_on_t = 20;
    kel.bcon_Alignment = kel.bcon_Resim = kel.bcon_Convert = kel.bcon_Resection = true;
    kel.bcon_Distortion = p.corner_distortion > 0;
    kel.cc_p = kel.cc_pp = kel.cc_cp = 1;
    kel.cc_t = 0;
    kel.resect_type = 0;
    kel.resect_err = false;
    kel.al_immediate = false;
    kel.al_notrans = true; // "Polynomial": the wind-on images are warped onto wind off
    try {
        write_kel_data(kel.file);
    } catch (...) {
        get_kel_data() = saved;
        throw;
    }
    scene_truth truth;
    truth.project = kel.file;
    get_kel_data() = saved;

    // The truth in the wind-off, distortion-free image and at the nodes.
    truth.width = nx, truth.height = ny;
    const traced plain = trace_image(cam, nx, ny, 0, 0, false);
    truth.pressure = float_store(nx, ny);
    truth.p_pstat = float_store(nx, ny);
    truth.cp = float_store(nx, ny);
    truth.painted = bool_store(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const std::size_t k = std::size_t(y) * nx + x;
            const double pr = pressure_at(p, plain.u[k], plain.v[k]);
            truth.pressure(x, y) = float(pr);
            truth.p_pstat(x, y) = float(pr / p.p_static);
            truth.cp(x, y) = float((pr - p.p_static) / p.q);
            truth.painted(x, y) = plain.hit[k] != 0;
        }
    truth.inner = shrink(truth.painted, 3);
    for (int j = 0; j < p.grid_v; ++j)
        for (int i = 0; i < p.grid_u; ++i) {
            const double u = -380 + 760.0 * i / (p.grid_u - 1);
            const double v = -140 + 280.0 * j / (p.grid_v - 1);
            double x, y;
            cam.project(u, v, x, y);
            const double pr = pressure_at(p, u, v);
            truth.node_x.push_back(x);
            truth.node_y.push_back(y);
            truth.node_pressure.push_back(pr);
            truth.node_p_pstat.push_back(pr / p.p_static);
            truth.node_cp.push_back((pr - p.p_static) / p.q);
        }
    return truth;
}

} // namespace samples
