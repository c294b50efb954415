// Writes a synthetic paint project into a folder: the images, markers, camera,
// paint calibration, flow conditions, the grid (Tecplot form) and the project
// file, with the truth beside them: truth_Pressure.imp, truth_P_Pstat.imp and
// truth_Cp.imp (background outside the judged region), with camera noise
// truth_<card>_noise.imp (each pixel's noise), truth_grid.dat (the grid with
// the true fields, each node's pixel "Column" and "Row", and "Judged") and
// truth.txt (what the test point is made of).
//
// By default the easy sample: the wind-on image moved as a whole, every
// image's markers given, an ideal sensor. --realistic makes a test point as a
// new user meets it; the options after it change one thing each.
#include "avrel/io_avrel.h"
#include "samples/paint_scene.h"

#include "api/field.h"
#include "api/field_master.h"
#include "api/generic_error.h"
#include "api/image.h"
#include "daxo/image_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Returns 2 so that main can hand the result straight on; a bad command line then differs from a
// failed run, which exits with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: make_sample FOLDER [--realistic] [--size N | --size WxH] [--markers N]\n"
                 "         [--paint double|single] [--name STEM] [--noise COUNTS] [--seed N]\n"
                 "         [--motion PX] [--turn DEG] [--distortion PX] [--marker-size PX]\n"
                 "         [--settings-for PX] [--find-markers on|off] [--sensor on|off]\n"
                 "         [--texture on|off] [--camera-noise on|off] [--format imp|spe]\n");
    return 2;
}

// One number gives a square: "1024" is 1024 x 1024, while "800x600" is 800 wide and 600 high.
// Missing digits read as 0, below the least side of 64, so "" and "800x" are refused without a
// test of their own. w and h are overwritten even when the size is refused, so the caller must
// stop then.
bool parse_size(const std::string &text, int &w, int &h) {
    char *end = nullptr;
    w = int(std::strtol(text.c_str(), &end, 10));
    h = w;
    if (*end == 'x')
        h = int(std::strtol(end + 1, &end, 10));
    return *end == 0 && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
}

// Both limits are inclusive. Empty text needs its own test: strtod gives 0 for it and leaves end
// on the terminator, which would pass wherever 0 is in range. out is written even on failure, so
// main reads into a scratch number and copies it only on success.
bool parse_number(const std::string &text, double lo, double hi, double &out) {
    char *end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && out >= lo && out <= hi;
}

// out keeps its value unless the text is exactly "on" or "off".
bool parse_switch(const std::string &text, bool &out) {
    if (text != "on" && text != "off")
        return false;
    out = text == "on";
    return true;
}

// The background is the judged mask inverted, and read_values in sample_truth.cpp inverts it back,
// so the two must change together. judged is read at each pixel of values and must cover the same
// size.
void write_truth_image(const std::string &path, const char *name, const float_store &values,
                       const bool_store &judged) {
    const int nx = values.size[0], ny = values.size[1];
    qor::image im(nx, ny);
    im.clear_values();
    im.data().name = name;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            im.data()(x, y) = values(x, y);
            im.bkgr()(x, y) = !judged(x, y);
        }
    write_image(im, path, "", true);
}

// The project's grid with the truth at its nodes.
void write_truth_grid(const std::string &grid_path, const std::string &path,
                      const samples::scene_truth &t) {
    // The nodes come from the grid file the scene has already written, so this must run after
    // make_paint_scene, and the truth's node vectors must follow that file's node order.
    qor::FieldMaster<qor::xyzVec<double>> grid;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    read_tecplot(grid_path, grid, flow, features);
    const int n = int(t.node_x.size());
    std::vector<double> judged(t.node_x.size(), 0.0);
    for (int k = 0; k < n; ++k) {
        // A node belongs to its nearest pixel: column 12.4 falls in pixel 12, and -0.4 still in
        // pixel 0. The bounds come first so that t.judged is not asked about a pixel outside the
        // image.
        const int x = int(std::lround(t.node_x[k])), y = int(std::lround(t.node_y[k]));
        judged[k] = x >= 0 && y >= 0 && x < t.width && y < t.height && t.judged(x, y) ? 1 : 0;
    }
    // read_sample_truth finds the three cards, "Column" and "Row" by these names, so renaming one
    // of them breaks the reading; it works out the judged nodes afresh instead of using "Judged".
    const struct {
        const char *name;
        const std::vector<double> &values;
    } fields[] = {{"Pressure", t.node_pressure}, {"P_Pstat", t.node_p_pstat}, {"Cp", t.node_cp},
                  {"Column", t.node_x},          {"Row", t.node_y},           {"Judged", judged}};
    for (const auto &f : fields) {
        qor::Field<double, qor::xyzVec<double>> *field = grid.add_double_field();
        field->field_name = f.name;
        // The field must have its name before this line, because field_index looks it up by that
        // name, and its block must be allocated before the loop fills it.
        grid.allocate_field_block(grid.field_index(f.name), 0);
        for (int k = 0; k < n; ++k)
            field->blocks[0].data[k] = f.values[std::size_t(k)];
    }
    write_tecplot(path, grid, flow, features, 10, true);
}

void write_summary(const std::string &path, const samples::scene_params &p,
                   const samples::scene_truth &t) {
    std::ofstream out(path);
    out << "# What make_sample made; the figures a conversion is judged by are in the "
           "truth_ files.\n";
    out << "size " << p.width << " x " << p.height << "\n";
    out << "paint " << p.paint << "\n";
    // The markers as laid out, which can be fewer than --markers asked for: 50 gives 4 rows of 12,
    // so 48.
    out << "markers " << p.marker_columns * p.marker_rows << "\n";
    out << "marker motion " << t.motion_least << " to " << t.motion_most << " px\n";
    out << "turn " << p.turn << " degrees\n";
    out << "seed " << p.noise_seed << "\n";
    // A stream that failed to open stays failed through all the lines above, so one test at the
    // end is enough.
    if (!out)
        qor::raise<qor::FileError>(__FILE__, __LINE__, qor::keep_text("cannot write " + path));
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argv[1][0] == '-')
        return usage();
    const std::string folder = argv[1];
    bool realistic = false;
    // Looked for in a pass of its own because it picks the whole set of defaults; the other
    // options then change that set wherever they stand on the command line.
    for (int i = 2; i < argc; ++i)
        realistic = realistic || std::string(argv[i]) == "--realistic";
    samples::scene_params p = realistic ? samples::realistic_params() : samples::scene_params();
    p.name = "sample";
    p.width = p.height = 1024;
    if (!realistic) {
        p.marker_columns = 10, p.marker_rows = 6;
        p.grid_u = 61, p.grid_v = 21;
    }
    p.grid_writer = write_tecplot;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // The one option without a value, so it has to be skipped before the next argument is
        // taken as one.
        if (a == "--realistic")
            continue;
        if (i + 1 >= argc)
            return usage();
        const std::string v = argv[++i];
        double number = 0;
        bool on = false;
        if (a == "--size") {
            if (!parse_size(v, p.width, p.height))
                return usage();
        } else if (a == "--markers") {
            // Columns by rows, about 8 : 3 like the plate, so that both are as far apart.
            const int n = std::atoi(v.c_str());
            if (n < 6 || n > 400)
                return usage();
            // With rows to columns as 3 to 8, rows = sqrt(n * 3 / 8). For 60 that is 4.74, so 5
            // rows and 60 / 5 = 12 columns; for 6 it is 1.5, so 2 rows of 3.
            p.marker_rows = std::max(2, int(std::lround(std::sqrt(n * 0.375))));
            p.marker_columns = std::max(3, n / p.marker_rows);
        } else if (a == "--paint" && (v == "double" || v == "single")) {
            p.paint = v;
        } else if (a == "--noise" && parse_number(v, 0, 1e6, number)) {
            p.noise = number;
        } else if (a == "--seed") {
            p.noise_seed = unsigned(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--name" && !v.empty()) {
            p.name = v;
        } else if (a == "--motion" && parse_number(v, 0, 20, number)) {
            // 0.8 and 0.6 are the sides of a right triangle with hypotenuse 1, so the shift is as
            // long as asked: 5 px moves 4 across and 3 up or down.
            p.shift_x = 0.8 * number, p.shift_y = 0.6 * number;
        } else if (a == "--turn" && parse_number(v, -5, 5, number)) {
            p.turn = number;
        } else if (a == "--distortion" && parse_number(v, 0, 50, number)) {
            p.corner_distortion = number;
        } else if (a == "--marker-size" && parse_number(v, 2, 30, number)) {
            p.marker_size = number;
        } else if (a == "--settings-for" && parse_number(v, 1, 60, number)) {
            p.settings_size = number;
        } else if (a == "--find-markers" && parse_switch(v, on)) {
            p.find_markers = on;
        } else if (a == "--sensor" && parse_switch(v, on)) {
            p.sensor = on;
        } else if (a == "--texture" && parse_switch(v, on)) {
            p.texture = on;
        } else if (a == "--camera-noise" && parse_switch(v, on)) {
            p.camera_noise = on;
        } else if (a == "--format" && (v == "imp" || v == "spe")) {
            p.image_extension = v;
        } else {
            // Reached by an unknown option and also by a known one whose value was refused, since
            // the parsing is part of each condition.
            return usage();
        }
    }
    // The easy sample's light belongs to the lab: one paint has no reference
    // image to follow the model's motion under it.
    if (!realistic && p.paint == "single")
        p.shift_x = p.shift_y = 0;
    try {
        const samples::scene_truth t = samples::make_paint_scene(folder, p);
        const float_store *noise[3] = {&t.pressure_noise, &t.p_pstat_noise, &t.cp_noise};
        const float_store *cards[3] = {&t.pressure, &t.p_pstat, &t.cp};
        const char *names[3] = {"Pressure", "P_Pstat", "Cp"};
        for (int c = 0; c < 3; ++c) {
            write_truth_image(folder + "/truth_" + names[c] + ".imp", names[c], *cards[c],
                              t.judged);
            // Without camera noise the noise store is empty and no file is written;
            // read_sample_truth accepts its absence.
            if (noise[c]->size[0] > 0)
                write_truth_image(folder + "/truth_" + names[c] + "_noise.imp", names[c], *noise[c],
                                  t.judged);
        }
        write_truth_grid(folder + "/" + p.grid_file, folder + "/truth_grid.dat", t);
        write_summary(folder + "/truth.txt", p, t);
        // Printed once the truth files are written, and alone on standard output, so a script can
        // take the line as the project's path.
        std::printf("%s\n", t.project.c_str());
    } catch (const qor::GenericError &e) {
        std::fprintf(stderr, "make_sample: %s\n", e.what);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
