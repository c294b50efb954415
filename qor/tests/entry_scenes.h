#pragma once
// Scenes for the processing entries: two facing plates with named fields, a
// camera looking at a marked plate, small images with dots.
#include "camera_scene.h"

#include "api/field_data.h"
#include "api/image.h"
#include "daxo/field_data.h"

#include <random>
#include <string>
#include <vector>

namespace qor_test {

using vec = qor::xyzVec<double>;
using master_t = qor::FieldMaster<vec>;
using dfield = qor::Field<double, vec>;

// Two facing 2 x 2 plates one apart (normals towards each other), the normals
// "$_N" and a field of each name with values 1 .. 8 in node order.
inline void facing_plates(master_t &m, const std::vector<std::string> &names) {
    qor::get_field_data().families[qor::base_family_name()].shown = true;
    for (int b = 0; b < 2; ++b) {
        m.set_nodes_number(b, 4);
        m.set_topology(b, new qor::StructMesh(2, 2));
        for (int j = 0; j < 4; ++j)
            m.nodes[b].data[j] = vec(j % 2, j / 2, b);
    }
    auto *n = m.add_vector_field();
    n->set_name("$_N");
    const int kn = m.field_index("$_N");
    for (int b = 0; b < 2; ++b) {
        m.allocate_field_block(kn, b);
        for (int j = 0; j < 4; ++j)
            n->blocks[b].data[j] = vec(0, 0, b == 0 ? 1 : -1);
    }
    for (const std::string &name : names) {
        auto *f = m.add_double_field();
        f->set_name(name);
        const int k = m.field_index(name);
        for (int b = 0; b < 2; ++b) {
            m.allocate_field_block(k, b);
            for (int j = 0; j < 4; ++j)
                f->blocks[b].data[j] = 1 + b * 4 + j;
        }
    }
}

inline std::vector<double> field_values(master_t &m, const std::string &name) {
    std::vector<double> out;
    const int k = m.field_index(name);
    if (k < 0)
        return out;
    auto *f = dynamic_cast<dfield *>(m.field_at(k));
    for (int b = 0; b < m.blocks_number(); ++b)
        for (int j = 0; j < m.nodes_number(b); ++j)
            out.push_back(f->blocks[b].data[j]);
    return out;
}

// An image of the given size and name, values from `seed` in 50 .. 150, no
// background, every pixel in the ROI.
inline qor::image *random_image(int nx, int ny, const std::string &name, unsigned seed) {
    auto *im = new qor::image(nx, ny);
    im->fill_background(false);
    im->fill_roi(true);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> v(50, 150);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            im->data()(x, y) = v(rng);
    im->data().name = name;
    return im;
}

// An image of value 100 with dark square dots of side 3 at the given centres.
inline qor::image *dotted_image(int nx, int ny, const std::string &name,
                                const std::vector<std::pair<int, int>> &dots) {
    auto *im = new qor::image(nx, ny);
    im->fill_background(false);
    im->fill_roi(true);
    im->fill_data(100);
    for (auto [cx, cy] : dots)
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                im->data()(x, y) = 10;
    im->data().name = name;
    return im;
}

// The field data of a marked, cambered plate seen by the scene's camera: mesh
// markers, standard image markers and a grid of 5 x 3 nodes.
struct resection_data {
    camera_test::camera_scene scene{8, 5};
    qor::field_data<double> &fd = qor::get_field_data();

    resection_data() {
        fd.reset();
        fd.families[qor::base_family_name()].shown = true;
        fd.features.LengthUnit = "mm";
        fd.mesh_markers = new qor::markersArray(scene.model_markers());
        fd.mesh_markers->length_unit = "mm";
        fd.image_markers = new qor::markersArray(scene.image_markers());
        fd.master.set_nodes_number(0, 15);
        for (int j = 0; j < 15; ++j)
            fd.master.nodes[0].data[j] = vec(-300 + 150 * (j % 5), -100 + 100 * (j / 5), 20);
    }
    ~resection_data() { fd.reset(); }
    resection_data(const resection_data &) = delete;
    resection_data &operator=(const resection_data &) = delete;
    // An image the camera saw: the scene's markers, values rising along x and y.
    qor::image *seen(const std::string &name, bool with_markers = true) const {
        auto *im = new qor::image(2048, 1536);
        im->fill_background(false);
        im->fill_roi(true);
        for (int y = 0; y < im->ny; ++y)
            for (int x = 0; x < im->nx; ++x)
                im->data()(x, y) = float(x + 3 * y);
        im->data().name = name;
        if (with_markers)
            im->markers = scene.image_markers();
        return im;
    }
};

} // namespace qor_test
