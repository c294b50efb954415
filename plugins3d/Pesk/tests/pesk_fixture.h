#pragma once

// Grids, files and the messages shown, for the Scattering_3D tests.
#include "field_fixture.h"
#include "pesk/io_pesk.h"
#include "shown_messages.h"
#include "varnok_test/temp_folder.h"

#include <string>
#include <vector>

namespace pesk_fixture {

using namespace field_fixture;

inline void read(const std::string &path, master_t &m) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    read_scattering(path, m, flow, features);
}

inline void write(const std::string &path, master_t &m, int precision = 6,
                  bool scientific = false) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    write_scattering(path, m, flow, features, precision, scientific);
}

// A 4 x 3 structured block, a triangle and a quadrilateral block, with "Cp"
// everywhere, "p0" on block 0 only and "wind on".
inline master_t mixed_master() {
    master_t m;
    plane(m, 0, 4, 3, V(0, 0, 0.5), V(1, 0, 0), V(0, 1, 0));
    elements<3>(m, 1, {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)}, {{0, 1, 2}});
    elements<4>(m, 2, {V(5, 5, 5), V(6, 5, 5), V(5, 6, 5), V(6, 6, 5)}, {{0, 1, 3, 2}});
    add_mixed_fields(m);
    return m;
}

} // namespace pesk_fixture
