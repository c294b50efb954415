#include "samples/paint_scene.h"

#include "scene_geometry.h"
#include "scene_paint.h"
#include "scene_project.h"
#include "scene_sensor.h"

#include "api/image.h"
#include "api/marker_files.h"
#include "daxo/format_managers.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>

namespace samples {

namespace {

using namespace detail;

// The turn's axis: mostly along the span, a little about the chord and the
// plate's normal, as a model bends and pitches under load.
constexpr double turn_axis[3] = {1, 0.35, 0.45};
// The reference sensor behind the beam splitter.
constexpr double splitter_turn = 0.15, splitter_x = 0.37, splitter_y = -0.23;

// Lighting over the lab (pixels), the same for both paints: the easy sample's.
double light_at(double x, double y, int nx, int ny) {
    const double sx = x / nx - 0.4, sy = y / ny - 0.6;
    return 0.75 + 0.25 * std::exp(-2 * (sx * sx + sy * sy));
}

// What a paint gives back where it lies on the plate, at full light: a smooth
// layer (or its texture) darkened by the markers.
struct paint_layer {
    const marker_set *markers = nullptr;
    const paint_texture *texture = nullptr;
    double level = 0, wave = 0;

    double at(double u, double v) const {
        const double layer =
            texture ? texture->at(u, v) : 1 + 0.1 * std::cos(wave * u / half_span + v / half_chord);
        return level * layer * markers->factor(u, v);
    }
};

// The easy sample's image: the lab's light on the paint, a background mask off the plate.
qor::image easy_image(const traced &t, int nx, int ny, const paint_layer &layer,
                      const std::function<double(double, double)> &response) {
    qor::image im(nx, ny);
    im.clear_values();
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const std::size_t k = std::size_t(y) * nx + x;
            float value = 0;
            if (t.hit[k])
                value = float(light_at(x, y, nx, ny) * layer.at(t.u[k], t.v[k]) *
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
        qor::register_plugins("*.2dio", nullptr);
}

qor::image image_of(const float_store &values) {
    qor::image im(values.size[0], values.size[1]);
    im.clear_values();
    im.data() = values;
    return im;
}

// One source image of the test: which sensor records it, the model's pose,
// the paint and its answer to pressure.
struct source {
    const char *store, *stem;
    int sensor; // 0 the sensitive paint's, 1 the reference's
    bool wind_on;
    const paint_layer *layer;
    std::function<double(double, double)> response;
};

// The marker layout: columns by rows over the plate; the realistic test
// spreads them over the plate inside a margin from its edges and jitters each
// place by the seed, never past the margin, so that rows and columns stay apart.
std::vector<std::pair<double, double>> marker_places(const scene_params &p, double mm_per_px) {
    std::vector<std::pair<double, double>> out;
    const int nu = std::max(1, p.marker_columns - 1), nv = std::max(1, p.marker_rows - 1);
    const bool jittered = p.marker_size > 0;
    const double margin = 25 + 3 * p.marker_size * mm_per_px;
    // The jitter of up to 0.15 spacings either way fits inside the margin.
    const double du = jittered ? 2 * (half_span - margin) / (nu + 0.3) : 700.0 / nu;
    const double dv = jittered ? 2 * (half_chord - margin) / (nv + 0.3) : 250.0 / nv;
    const double u0 = -du * nu / 2, v0 = -dv * nv / 2;
    for (int j = 0; j < p.marker_rows; ++j)
        for (int i = 0; i < p.marker_columns; ++i) {
            double u = u0 + du * i, v = v0 + dv * j;
            if (jittered) {
                const std::uint64_t k = std::uint64_t(j) * p.marker_columns + i;
                u += 0.3 * du * (hashed_uniform(p.noise_seed * 8 + 1, k) - 0.5);
                v += 0.3 * dv * (hashed_uniform(p.noise_seed * 8 + 2, k) - 0.5);
            }
            out.push_back({u, v});
        }
    return out;
}

} // namespace

scene_params realistic_params() {
    scene_params p;
    p.width = p.height = 1024;
    p.marker_columns = 10, p.marker_rows = 6;
    p.grid_u = 61, p.grid_v = 21;
    p.rigid_motion = true;
    p.shift_x = 1.6, p.shift_y = 1.1;
    p.turn = 0.3;
    p.corner_distortion = 3;
    p.marker_size = 5;
    p.find_markers = true;
    p.sensor = true;
    p.texture = true;
    return p;
}

scene_truth make_paint_scene(const std::string &folder, const scene_params &p) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    const int nx = p.width, ny = p.height;
    const view cam(nx, ny, p.corner_distortion);
    const calibration cal(p);
    const bool two_paints = p.paint == "double";
    const bool real = realistic(p);
    auto in_folder = [&](const std::string &name) { return (fs::path(folder) / name).string(); };
    const double mm_px = cam.mm_per_pixel();

    // The model's pose at wind on and the sensors' frames.
    const pose still;
    const pose on_pose = p.rigid_motion ? wind_on_pose(cam, p.shift_x, p.shift_y, turn_axis[0],
                                                       turn_axis[1], turn_axis[2], p.turn)
                                        : still;
    const double image_shift_x = p.rigid_motion ? 0 : p.shift_x;
    const double image_shift_y = p.rigid_motion ? 0 : p.shift_y;
    const sensor_frame first;
    const sensor_frame behind_splitter =
        p.sensor && two_paints ? sensor_frame(nx, ny, splitter_turn, splitter_x, splitter_y)
                               : sensor_frame();
    const sensor_frame *frames[2] = {&first, &behind_splitter};

    // Where a plate point is recorded by a sensor, wind off or on.
    auto recorded_at = [&](double u, double v, int sensor, bool wind_on, double &x, double &y) {
        cam.project(wind_on ? on_pose : still, u, v, x, y);
        if (wind_on)
            x += image_shift_x, y += image_shift_y;
        cam.distort(x, y);
        frames[sensor]->from_first(x, y);
    };

    // Markers: the plate's geometry, the standard (distortion-free, wind off)
    // positions and the recorded ones of each image.
    marker_set markers;
    qor::markersArray geometry, standard, recorded[2][2];
    scene_truth truth;
    truth.motion_least = 1e300, truth.motion_most = 0;
    int id = 1;
    for (const auto &[u, v] : marker_places(p, mm_px)) {
        geometry.add_full(u, v, plate_z(u, v), 0, true, id);
        markers.add(u, v);
        double x, y;
        cam.project(u, v, x, y);
        standard.add_xy(x, y, true, id);
        for (int s = 0; s < 2; ++s)
            for (int on = 0; on < 2; ++on) {
                recorded_at(u, v, s, on != 0, x, y);
                recorded[s][on].add_xy(x, y, true, id);
            }
        const marker &off = recorded[0][0].markers.back(), &moved = recorded[0][1].markers.back();
        const double motion = std::hypot(moved.x - off.x, moved.y - off.y);
        truth.motion_least = std::min(truth.motion_least, motion);
        truth.motion_most = std::max(truth.motion_most, motion);
        ++id;
    }
    if (p.marker_size > 0)
        markers.dots(p.marker_size / 2 * mm_px, 0.35 * mm_px, 0.8);
    else
        markers.soft_spots(1.5 * 800.0 / (0.75 * nx));

    // The paints: the sensitive one answers pressure, the reference one does
    // not; their textures share the layer's thickness.
    const std::uint64_t seed = p.noise_seed;
    const paint_texture sens_texture(30 * mm_px, 80 * mm_px, 0.03, seed * 4 + 1);
    const paint_texture refe_texture(30 * mm_px, 80 * mm_px, 0.03, seed * 4 + 2);
    const paint_layer sens{&markers, p.texture ? &sens_texture : nullptr, 2000, 3};
    const paint_layer refe{&markers, p.texture ? &refe_texture : nullptr, 1500, 5};
    auto unchanged = [](double, double) { return 1.0; };
    auto sens_on = [&](double u, double v) { return 1 / cal.ratio(pressure_at(p, u, v)); };
    std::vector<source> sources = {{"wind_off_sens", "off_s", 0, false, &sens, unchanged},
                                   {"wind_on_sens", "on_s", 0, true, &sens, sens_on}};
    if (two_paints) {
        sources.push_back({"wind_off_refe", "off_r", 1, false, &refe, unchanged});
        sources.push_back({"wind_on_refe", "on_r", 1, true, &refe, unchanged});
    }

    // The sensors; the easy sample's is ideal and noiseless.
    const sensor_model sensors[2] = {sensor_model(nx, ny, p.sensor, p.camera_noise, seed * 2 + 1),
                                     sensor_model(nx, ny, p.sensor, p.camera_noise, seed * 2 + 2)};
    // The realistic images take a camera's counts: a full light of 12000 on
    // the sensitive paint, a dim wall behind the model.
    const double counts = real ? 6 : 1;
    auto wall = [&](int x, int) { return counts * 2000 * 0.05 * (0.8 + 0.4 * x / nx); };

    const std::string ext = "." + p.image_extension;
    project_files files;
    files.folder = folder;
    files.two_paints = two_paints;
    load_image_writer(in_folder("off_s" + ext));
    std::vector<traced> views(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const source &s = sources[i];
        trace_request r{&cam, s.wind_on ? &on_pose : &still, frames[s.sensor], nx, ny};
        if (s.wind_on)
            r.shift_x = image_shift_x, r.shift_y = image_shift_y;
        views[i] = trace_image(r);
        const traced &t = views[i];
        qor::image im;
        if (!real) {
            im = easy_image(t, nx, ny, *s.layer, s.response);
            if (p.noise > 0)
                add_noise(im, p.noise, p.noise_seed + unsigned(i));
        } else {
            im = image_of(sensors[s.sensor].image(
                [&](int x, int y) {
                    const std::size_t k = std::size_t(y) * nx + x;
                    if (!t.hit[k])
                        return wall(x, y);
                    return counts * light_on_plate(t.u[k], t.v[k]) * s.layer->at(t.u[k], t.v[k]) *
                           s.response(t.u[k], t.v[k]);
                },
                i + 1));
        }
        im.data().name = s.store;
        const std::string file = in_folder(std::string(s.stem) + ext);
        std::string &name = s.sensor ? (s.wind_on ? files.on_r : files.off_r)
                                     : (s.wind_on ? files.on_s : files.off_s);
        name = file;
        const qor::markersArray &marks = recorded[s.sensor][s.wind_on ? 1 : 0];
        if (!p.find_markers) {
            im.markers = marks;
            const std::string mark_file = in_folder(std::string(s.stem) + ".mrk");
            write_markers_xml(mark_file, marks);
            (s.sensor ? (s.wind_on ? files.marks_on_r : files.marks_off_r)
                      : (s.wind_on ? files.marks_on_s : files.marks_off_s)) = mark_file;
        }
        write_image(im, file, "", true);
    }
    write_markers_xml(in_folder("geometry.mrk"), geometry);
    write_markers_xml(in_folder("standard.mrk"), standard);

    // Dark frames and flat fields, and the cameras that name the flat fields.
    qor::cameraFeatures cameras[2] = {cam.camera, cam.camera};
    files.camera_s = files.camera_r = in_folder("camera.cam");
    if (p.sensor) {
        const char *tags[2] = {"_s", "_r"};
        for (int s = 0; s < (two_paints ? 2 : 1); ++s) {
            qor::image dark = image_of(sensors[s].dark_frame(10 + s));
            dark.data().name = "dark";
            (s ? files.dark_r : files.dark_s) = in_folder(std::string("dark") + tags[s] + ext);
            write_image(dark, s ? files.dark_r : files.dark_s, "", true);
            qor::image flat = image_of(sensors[s].flat_field(20 + s));
            flat.data().name = "flat";
            const std::string flat_file = in_folder(std::string("flat") + tags[s] + ext);
            write_image(flat, flat_file, "", true);
            cameras[s].flat_file = flat_file;
        }
        if (two_paints) {
            // The optical centre as the second sensor sees it.
            frames[1]->from_first(cameras[1].cx, cameras[1].cy);
            files.camera_r = in_folder("camera_r.cam");
        }
    }

    install_grid_dat_format();
    write_scene_grid(in_folder(p.grid_file), p);
    const qor::cameraFeatures &refe_camera = two_paints ? cameras[1] : cameras[0];
    truth.project = write_scene_project(p, files, cameras[0], refe_camera, cal);

    // The truth in the wind-off, distortion-free image and at the nodes.
    truth.width = nx, truth.height = ny;
    const traced plain = trace_image({&cam, &still, &first, nx, ny, 0, 0, false});
    truth.pressure = float_store(nx, ny);
    truth.p_pstat = float_store(nx, ny);
    truth.cp = float_store(nx, ny);
    truth.painted = bool_store(nx, ny);
    for_rows(ny, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::size_t k = std::size_t(y) * nx + x;
                const double pr = pressure_at(p, plain.u[k], plain.v[k]);
                truth.pressure(x, y) = float(pr);
                truth.p_pstat(x, y) = float(pr / p.p_static);
                truth.cp(x, y) = float((pr - p.p_static) / p.q);
                truth.painted(x, y) = plain.hit[k] != 0;
            }
    });
    truth.inner = shrink(truth.painted, 3);
    truth.judged = truth.inner;
    if (real) {
        // Away from the outline, and from the markers that the fill-up paints over.
        truth.judged = shrink(truth.painted, 5);
        const double keep = 2 * std::max(p.marker_size, 2.5) + 1;
        const int reach = int(std::ceil(keep));
        for (const marker &m : standard.markers)
            for (int y = int(m.y) - reach; y <= int(m.y) + reach; ++y)
                for (int x = int(m.x) - reach; x <= int(m.x) + reach; ++x)
                    if (x >= 0 && y >= 0 && x < nx && y < ny &&
                        std::hypot(x - m.x, y - m.y) <= keep)
                        truth.judged(x, y) = false;
    }
    if (p.camera_noise) {
        // Each card's noise from the noise of its images, carried through the
        // ratio and the calibration at the plate point of each pixel.
        truth.pressure_noise = float_store(nx, ny);
        truth.p_pstat_noise = float_store(nx, ny);
        truth.cp_noise = float_store(nx, ny);
        auto card_noise = [&](int x, int y) {
            const std::size_t k = std::size_t(y) * nx + x;
            double relative = 0;
            const double u = plain.u[k], v = plain.v[k];
            for (const source &s : sources) {
                double px, py;
                recorded_at(u, v, s.sensor, s.wind_on, px, py);
                const int ix = std::clamp(int(std::lround(px)), 0, nx - 1);
                const int iy = std::clamp(int(std::lround(py)), 0, ny - 1);
                const sensor_model &sensor = sensors[s.sensor];
                const double light = (plain.hit[k] ? counts * light_on_plate(u, v) *
                                                         s.layer->at(u, v) * s.response(u, v)
                                                   : wall(ix, iy)) *
                                     sensor.response(ix, iy);
                relative += (sensor.variance(light, ix, iy) + sensor.dark_frame_variance(ix, iy)) /
                                (light * light) +
                            sensor.flat_relative_variance(ix, iy);
            }
            const double R = cal.ratio(truth.pressure(x, y));
            const double sigma = cal.slope(R) * R * std::sqrt(relative);
            truth.pressure_noise(x, y) = float(sigma);
            truth.p_pstat_noise(x, y) = float(sigma / p.p_static);
            truth.cp_noise(x, y) = float(sigma / p.q);
        };
        for_rows(ny, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < nx; ++x)
                    card_noise(x, y);
        });
    }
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
