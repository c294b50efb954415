// Writes a synthetic paint project into a folder: the images, markers, camera,
// paint calibration, flow conditions, the grid (Tecplot form) and the project
// file, with the truth beside them: truth_Pressure.imp, truth_P_Pstat.imp and
// truth_Cp.imp (background outside the inner painted region) and
// truth_grid.dat (the grid with the true fields and "Inner" per node).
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
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: make_sample FOLDER [--size N | --size WxH] [--markers N] "
                         "[--paint double|single] [--name STEM] [--noise COUNTS] [--seed N]\n");
    return 2;
}

bool parse_size(const std::string &text, int &w, int &h) {
    char *end = nullptr;
    w = int(std::strtol(text.c_str(), &end, 10));
    h = w;
    if (*end == 'x')
        h = int(std::strtol(end + 1, &end, 10));
    return *end == 0 && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
}

void write_truth_image(const std::string &path, const char *name, const float_store &values,
                       const bool_store &inner) {
    const int nx = values.size[0], ny = values.size[1];
    qor::image im(nx, ny);
    im.clear_values();
    im.data().name = name;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            im.data()(x, y) = values(x, y);
            im.bkgr()(x, y) = !inner(x, y);
        }
    write_image(im, path, "", true);
}

// The project's grid with the truth at its nodes.
void write_truth_grid(const std::string &grid_path, const std::string &path,
                      const samples::scene_truth &t) {
    qor::FieldMaster<qor::xyzVec<double>> grid;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    read_tecplot(grid_path, grid, flow, features);
    const int n = int(t.node_x.size());
    std::vector<double> inner(t.node_x.size(), 0.0);
    for (int k = 0; k < n; ++k) {
        const int x = int(std::lround(t.node_x[k])), y = int(std::lround(t.node_y[k]));
        inner[k] = x >= 0 && y >= 0 && x < t.width && y < t.height && t.inner(x, y) ? 1 : 0;
    }
    const struct {
        const char *name;
        const std::vector<double> &values;
    } fields[] = {{"Pressure", t.node_pressure},
                  {"P_Pstat", t.node_p_pstat},
                  {"Cp", t.node_cp},
                  {"Inner", inner}};
    for (const auto &f : fields) {
        qor::Field<double, qor::xyzVec<double>> *field = grid.add_double_field();
        field->field_name = f.name;
        grid.allocate_field_block(grid.field_index(f.name), 0);
        for (int k = 0; k < n; ++k)
            field->blocks[0].data[k] = f.values[std::size_t(k)];
    }
    write_tecplot(path, grid, flow, features, 10, true);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argv[1][0] == '-')
        return usage();
    const std::string folder = argv[1];
    samples::scene_params p;
    p.name = "sample";
    p.width = p.height = 1024;
    p.marker_columns = 10, p.marker_rows = 6;
    p.grid_u = 61, p.grid_v = 21;
    p.grid_writer = write_tecplot;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string v = argv[++i];
        if (a == "--size") {
            if (!parse_size(v, p.width, p.height))
                return usage();
        } else if (a == "--markers") {
            // Columns by rows, about 5 : 3 like the plate.
            const int n = std::atoi(v.c_str());
            if (n < 6 || n > 400)
                return usage();
            p.marker_rows = std::max(2, int(std::lround(std::sqrt(n * 0.6))));
            p.marker_columns = std::max(3, n / p.marker_rows);
        } else if (a == "--paint" && (v == "double" || v == "single")) {
            p.paint = v;
            // One paint has no reference image to follow the model's motion.
            if (v == "single")
                p.shift_x = p.shift_y = 0;
        } else if (a == "--noise" && std::atof(v.c_str()) >= 0) {
            p.noise = std::atof(v.c_str());
        } else if (a == "--seed") {
            p.noise_seed = unsigned(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--name" && !v.empty()) {
            p.name = v;
        } else {
            return usage();
        }
    }
    try {
        const samples::scene_truth t = samples::make_paint_scene(folder, p);
        write_truth_image(folder + "/truth_Pressure.imp", "Pressure", t.pressure, t.inner);
        write_truth_image(folder + "/truth_P_Pstat.imp", "P_Pstat", t.p_pstat, t.inner);
        write_truth_image(folder + "/truth_Cp.imp", "Cp", t.cp, t.inner);
        write_truth_grid(folder + "/" + p.grid_file, folder + "/truth_grid.dat", t);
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
