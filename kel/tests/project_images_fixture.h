#pragma once

// IMP images for the project tests, written through the IMP plug-in of the
// program folder, and a made-up grid format installed in the field format
// manager whose reader adds two structured blocks with the field "p".
#include "api/field_data.h"
#include "api/image.h"
#include "api/marker_files.h"
#include "daxo/format_managers.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <memory>
#include <string>

namespace project_images_fixture {

inline void load_imp_plugin() {
    qor::register_plugins("Cadro.2dio", nullptr);
}

// An nx x ny image of the data store name, values 10 * x + y, with n markers.
inline std::unique_ptr<qor::image> make_image(const std::string& name, int markers = 0, int nx = 4,
                                              int ny = 3) {
    auto im = std::make_unique<qor::image>(nx, ny);
    im->clear_values();
    im->data().name = name;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            im->data()(x, y) = float(10 * x + y);
    for (int i = 1; i <= markers; ++i)
        im->markers.add_xy(i, i + 0.5, true, i);
    return im;
}

// The image written as IMP with its markers and an ROI holding only pixel (1, 1).
inline void write_imp(const std::string& path, const std::string& name, int markers,
                      const std::string& marker_file = "", const std::string& roi_file = "") {
    auto im = make_image(name, markers);
    write_image(*im, path, marker_file, true);
    if (!roi_file.empty()) {
        qor::arrayStore<bool, 2> roi(im->nx, im->ny);
        for (std::uint64_t k = 0; k < roi.count; ++k)
            roi.data[k] = false;
        roi(1, 1) = true;
        write_array(roi_file, roi);
    }
}

// ---- the grid format "tgrid" ----

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

inline std::string& last_grid_written() {
    static std::string path;
    return path;
}

inline void read_two_blocks(const std::string&, master_t& master, qor::ambient_flow<double>&,
                            qor::mesh_features<double>& features) {
    for (int n = 0; n < 2; ++n) {
        const int b = master.blocks_number();
        master.resize(b + 1);
        master.set_nodes_number(b, 4);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                master.nodes[b].data[i + 2 * j] = qor::xyzVec<double>(i, j, n);
        master.set_topology(b, new qor::StructMesh(2, 2));
    }
    if (master.field_index("p") < 0)
        master.add_double_field()->set_name("p");
    features.LengthUnit = "mm";
}

inline void write_grid(const std::string& path, master_t&, qor::ambient_flow<double>&,
                       qor::mesh_features<double>&, int, bool) {
    last_grid_written() = path;
}

inline void install_grid_format() {
    plg3dFormatInfo f;
    f.structured = f.unstructured = f.values = f.can_read = f.can_write = true;
    f.extension = "tgrid";
    f.description = "Test grid";
    f.read = read_two_blocks;
    f.write = write_grid;
    qor::install_3dio_formats({f});
    last_grid_written().clear();
}

} // namespace project_images_fixture
