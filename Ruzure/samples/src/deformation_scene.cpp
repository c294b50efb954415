// The synthetic deformation project: plate, cameras, images, marker files,
// camera files, project file and truth.
#include "samples/deformation_scene.h"

#include "algorithms/camera/camera_model.h"
#include "api/camera_features.h"
#include "api/generic_error.h"
#include "api/image.h"
#include "api/marker_files.h"
#include "api/qor_ini_file.h"
#include "daxo/format_managers.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace samples {

namespace {

// The picture, scene_sensor and scene_camera all take their size from here. The centre 768, 512
// given to the latter two is half of it and has to follow any change.
constexpr int width = 1536, height = 1024;
constexpr double disc_radius = 3.0;
const char *const camera_names[2] = {"left", "right"};

} // namespace

// The rotation turns about x, then y, then z, and is packed with the translation into two rational
// rows: x is (a0 + a1 X + a2 Y + a3 Z) / (a4 + a5 X + a6 Y + Z), and y likewise from b. Dividing
// every term by r9 leaves the ratios unchanged and makes the last coefficient 1. So r9 must not be
// zero; for the two scene cameras it is about 0.94.
camera_model pinhole_camera(double about_x, double about_y, double about_z) {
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

const reference_sensor scene_sensor{6e-6, 6e-6, width, height, width, height, 768.0, 512.0};

namespace {

const double to_radians = 3.14159265358979323846 / 180;

// The two cameras are turned 20 degrees to opposite sides about y. Any k other than 0 gives the
// right camera.
camera_model camera_of(int k) {
    return k == 0 ? pinhole_camera(0.1, 20 * to_radians, 0.05)
                  : pinhole_camera(-0.05, -20 * to_radians, -0.03);
}

// Uniform in [lo, hi) from the engine's own bits, the same on every library.
double uniform(std::mt19937 &engine, double lo, double hi) {
    // The engine yields 32-bit values, so dividing by 2^32 stays just below 1. Each call takes one
    // value, so an added, dropped or moved call changes everything drawn later from the same seed.
    return lo + (hi - lo) * (double(engine()) / 4294967296.0);
}

// The plate of 800 x 300 units, cambered and twisted, the markers on a
// jittered grid of `columns` a row.
std::vector<std::array<double, 3>> plate(int n, std::mt19937 &engine) {
    // A multiple of 8 gets rows of 8; other counts get a grid near the plate's 8 to 3 shape. So 24
    // markers make 8 columns and 3 rows, while 10 make ceil(5.16) = 6 columns and 2 rows, the last
    // one short.
    const int columns = n % 8 == 0 ? 8 : int(std::ceil(std::sqrt(n * 8.0 / 3)));
    const int rows = (n + columns - 1) / columns;
    std::vector<std::array<double, 3>> p;
    for (int i = 0; i < n; ++i) {
        const int c = i % columns, r = i / columns;
        // Cell centres plus jitter: with 8 columns the centres start at -332.5 and lie 95 apart,
        // so a jitter of 15 cannot make neighbours change places. u is drawn before v, and that
        // order is part of what a seed yields.
        double u = -380 + 760.0 * (c + 0.5) / columns + uniform(engine, -15, 15);
        double v = -140 + 280.0 * (r + 0.5) / rows + uniform(engine, -10, 10);
        // The camber is 60 at the middle and 0 at u = 400 or -400; the twist grows with u * v. For
        // u = 200, v = 75 the height is 45 + 20 = 65.
        p.push_back({u, v, 60 * (1 - u * u / 160000) + 0.2 * u * v / 150});
    }
    return p;
}

// Bending along the span, up to 3 units at the tips, and a rigid shift of 0.5.
std::array<double, 3> deformation_at(const std::array<double, 3> &p) {
    // s runs from -1 to 1 along the span. At p[0] = 400 the displacement is 0.5, 0.1, 3.5; at the
    // other tip only y differs, with 0.9.
    const double s = p[0] / 400;
    return {0.5, 0.5 - 0.4 * s, 0.5 + 3.0 * s * s};
}

void write_text(const std::string &path, const std::string &text) {
    // Binary mode keeps each newline a single byte on Windows too.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        qor::raise<qor::FileError>("deformation_scene", __LINE__);
}

std::string fixed(double v) {
    char buffer[64];
    // Adding 0.0 turns a negative zero into a plain one, which prints without a sign. to_chars
    // ignores the locale, so the decimal mark stays a point.
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v + 0.0, std::chars_format::fixed, 6);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

// The numbers start at 1 in the order of px, as those of the geometry markers do, so equal numbers
// mean the same point of the plate.
qor::markersArray markers_2d(const std::vector<std::array<double, 2>> &px) {
    qor::markersArray m;
    for (std::size_t i = 0; i < px.size(); ++i)
        m.add_xy(px[i][0], px[i][1], true, int(i) + 1);
    return m;
}

// Flat, or dark supersampled discs on a smooth background with a little noise.
qor::image picture(const std::vector<std::array<double, 2>> &px, bool painted,
                   std::mt19937 &engine) {
    qor::image im(width, height);
    im.data().name = "written";
    // A painted picture draws one noise value a pixel, row by row, and a flat one draws none. The
    // loop order therefore decides the noise, and painting shifts every later draw.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            im.data()(x, y) =
                painted
                    ? float(2000 + 300.0 * x / width + 200.0 * y / height + uniform(engine, -3, 3))
                    : 1000.0f;
    if (!painted)
        return im;
    constexpr int S = 8; // subsamples a side
    for (const auto &c : px) {
        // The box holds the whole disc with a pixel to spare: a centre at 100.3 gives columns 96
        // to 105. The loops below clip it to the picture, so a disc outside simply paints nothing.
        const int x0 = int(std::floor(c[0] - disc_radius - 1)),
                  x1 = int(std::ceil(c[0] + disc_radius + 1));
        const int y0 = int(std::floor(c[1] - disc_radius - 1)),
                  y1 = int(std::ceil(c[1] + disc_radius + 1));
        for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x) {
                double dark = 0;
                for (int j = 0; j < S; ++j)
                    for (int i = 0; i < S; ++i) {
                        // Pixel centres lie at whole coordinates, so the eight samples of a pixel
                        // run from -0.4375 to 0.4375 around x. A shift here would move the drawn
                        // discs off the marker positions.
                        const double sx = x + (i + 0.5) / S - 0.5 - c[0];
                        const double sy = y + (j + 0.5) / S - 0.5 - c[1];
                        const double r2 = (sx * sx + sy * sy) / (disc_radius * disc_radius);
                        // Each sample weighs 1 at the disc's centre and falls to 0 at its edge, so
                        // the rim fades out without a step.
                        dark += r2 < 1 ? 1 - r2 : 0;
                    }
                // The disc takes up to 80 % of the light, most at its centre,
                // so that its darkest point is its centre.
                im.data()(x, y) *= float(1 - 0.8 * dark / double(S * S));
            }
    }
    return im;
}

} // namespace

// The values repeat those of scene_sensor and the focal length in pinhole_camera. They have to
// agree, because the pictures are projected with those and the camera file is written from these.
qor::cameraFeatures scene_camera(const std::string &name) {
    qor::cameraFeatures c;
    c.camera_name = name;
    c.focus = 0.016;
    c.dx = c.dy = 6e-6;
    c.ncx = c.nfx = width;
    c.ncy = c.nfy = height;
    c.cx = 768;
    c.cy = 512;
    c.a2 = c.a4 = 0;
    return c;
}

// The same seed gives the plate that make_deformation_scene starts from, before that one passes
// its positions through the geometry file.
std::vector<std::array<double, 3>> plate_markers(int n, unsigned seed) {
    std::mt19937 engine(seed);
    return plate(n, engine);
}

std::vector<std::array<double, 2>> model_pixels(const camera_model &model,
                                                const std::vector<std::array<double, 3>> &points) {
    const int n = int(points.size());
    std::vector<double> X(points.size()), Y(points.size()), Z(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        X[i] = points[i][0];
        Y[i] = points[i][1];
        Z[i] = points[i][2];
    }
    std::vector<double> x(points.size()), y(points.size());
    project_points(scene_sensor, X, Y, Z, n, model, x, y);
    std::vector<std::array<double, 2>> out;
    // The projection counts rows from the bottom, the picture and marker files from the top, so y
    // is turned over: a projected y of 0 becomes row 1023.
    for (int i = 0; i < n; ++i)
        out.push_back({x[std::size_t(i)], scene_sensor.ncy - 1 - y[std::size_t(i)]});
    return out;
}

std::vector<std::array<double, 2>> scene_pixels(int camera,
                                                const std::vector<std::array<double, 3>> &points) {
    return model_pixels(camera_of(camera), points);
}

// One engine serves the whole scene: first the plate, then for each camera the off and the on
// state, each with its marker jitter before its picture noise. Reordering these steps changes the
// files a seed produces.
deformation_scene make_deformation_scene(const std::string &folder,
                                         const deformation_scene_params &params) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    // The plugins are loaded only when no writer for the picture format is registered yet.
    if (!qor::get_2dio()->format_for(".imp", qor::Plug2DIO::use::write))
        qor::register_plugins("*.2dio", nullptr);
    const auto at = [&](const std::string &name) { return (fs::path(folder) / name).string(); };
    std::mt19937 engine(params.seed);
    deformation_scene scene;
    // A count of zero or less still gives a plate of one marker.
    scene.positions = plate(std::max(params.markers, 1), engine);
    // The positions as the geometry file keeps them are the truth's.
    qor::markersArray geometry;
    for (std::size_t i = 0; i < scene.positions.size(); ++i) {
        const auto &p = scene.positions[i];
        geometry.add_full(p[0], p[1], p[2], 0, true, int(i) + 1);
    }
    write_markers_xml(at("model.mrk"), geometry);
    read_markers_xml(at("model.mrk"), geometry);
    // Displacements, pixels and truth below all start from the values read back, so whatever the
    // file's number format drops is missing from all of them alike. Markers are matched by index,
    // so the file has to keep the order of writing.
    for (std::size_t i = 0; i < scene.positions.size(); ++i) {
        const marker &g = geometry.markers[i];
        scene.positions[i] = {g.x, g.y, g.z};
    }

    std::vector<std::array<double, 3>> moved;
    for (const auto &p : scene.positions) {
        const std::array<double, 3> d = deformation_at(p);
        scene.displacements.push_back(d);
        moved.push_back({p[0] + d[0], p[1] + d[1], p[2] + d[2]});
    }

    scene.project_file = at(params.name + ".imd");
    std::string imd = "[test]\ntest_id=" + params.name + "\nmodel_id=plate\n";
    for (int k = 0; k < 2; ++k) {
        const std::string name = camera_names[k];
        scene.cameras.push_back(name);
        if (!write_camera_file(at(name + ".cam"), scene_camera(name)))
            qor::raise<qor::FileError>("deformation_scene", __LINE__);
        const auto off = scene_pixels(k, scene.positions);
        const auto on = scene_pixels(k, moved);
        write_markers_xml(at(name + "_pattern.mrk"), markers_2d(off));
        // Holds only a reference to the pixels; off and on outlive the loop that uses it.
        struct wind {
            const char *suffix;
            const std::vector<std::array<double, 2>> &px;
        };
        for (const wind &w : {wind{"_off", off}, wind{"_on", on}}) {
            // Only the marker file gets the jitter. The picture is drawn at the true pixels, so in
            // a painted scene the listed markers lie up to 0.7 pixel from the disc centres on each
            // axis, while the pattern file keeps the exact places.
            std::vector<std::array<double, 2>> given = w.px;
            if (params.painted)
                for (auto &g : given) {
                    g[0] += uniform(engine, -0.7, 0.7);
                    g[1] += uniform(engine, -0.7, 0.7);
                }
            write_markers_xml(at(name + w.suffix + ".mrk"), markers_2d(given));
            write_image(picture(w.px, params.painted, engine), at(name + w.suffix + ".imp"), "",
                        true);
        }
        const std::string files = "camera_name=" + name + "\ncamera_file=" + name +
                                  ".cam\nmesh_mark_file=model.mrk\nimage_mark_file=" + name +
                                  "_pattern.mrk\n";
        // The wind-off picture doubles as the calibration picture. The .dat file is named in both
        // sections but not created here; it is the result a calibration run has to supply.
        imd += "\n[calibration_camera" + std::to_string(k + 1) + "]\n" + files +
               "calibration_map=" + name + "_off.imp\ncalibration_mark_file=" + name +
               "_off.mrk\ncalibration_data_file=" + name + ".dat\n";
        imd += "\n[calculation_camera" + std::to_string(k + 1) + "]\n" + files +
               "wind_off_map=" + name + "_off.imp\nwind_off_mark_file=" + name +
               "_off.mrk\nwind_on_map=" + name + "_on.imp\nwind_on_mark_file=" + name +
               "_on.mrk\ncalibration_data_file=" + name + ".dat\n";
    }
    write_text(scene.project_file, imd);

    std::string truth = "    X0       Y0       Z0           dX       dY       dZ          |dR|\n";
    for (std::size_t i = 0; i < scene.positions.size(); ++i) {
        const auto &p = scene.positions[i];
        const auto &d = scene.displacements[i];
        // Positions are printed as a float holds them, displacements in full double. At the middle
        // of the span the displacement is 0.5 on each axis, so the last column reads 0.866025.
        truth += fixed(float(p[0])) + " " + fixed(float(p[1])) + " " + fixed(float(p[2])) + "   " +
                 fixed(d[0]) + " " + fixed(d[1]) + " " + fixed(d[2]) + "   " +
                 fixed(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])) + "\n";
    }
    write_text(at("truth_deformation.dat"), truth);
    return scene;
}

} // namespace samples
