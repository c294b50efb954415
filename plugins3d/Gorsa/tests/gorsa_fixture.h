#pragma once

// Grids, files and the messages shown, for the FLD and APT tests.
#include "field_fixture.h"
#include "gorsa/io_gorsa.h"
#include "shown_messages.h"
#include "varnok_test/temp_folder.h"

#include <string>
#include <vector>

namespace gorsa_fixture {

using namespace field_fixture;

// A 4 x 3 structured block, a triangle block and a 2 x 2 structured block, with
// "Cp" everywhere, "p0" on block 0 only, "wind on" and the normals "$_N".
inline master_t mixed_master() {
    master_t m;
    plane(m, 0, 4, 3, V(0, 0, 0.5), V(1, 0, 0), V(0, 1, 0));
    elements<3>(m, 1, {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)}, {{0, 1, 2}});
    plane(m, 2, 2, 2, V(5, 5, 5), V(0.25, 0, 0), V(0, 0.5, 0));
    const int cp = add_scalar(m, "Cp"), p0 = add_scalar(m, "p0"), on = add_scalar(m, "wind on");
    for (int b = 0; b < 3; ++b) {
        std::vector<double> values, other;
        for (int k = 0; k < m.nodes_number(b); ++k) {
            values.push_back(0.5 * k - b);
            other.push_back(100 + k + 10 * b);
        }
        set_values(m, cp, b, values);
        set_values(m, on, b, other);
        if (b == 0)
            set_values(m, p0, b, other);
    }
    m.compute_normals();
    return m;
}

} // namespace gorsa_fixture
