#pragma once

// Grids and files for the Tecplot tests.
#include "avrel/io_avrel.h"
#include "field_fixture.h"
#include "varnok_test/temp_folder.h"

#include <regex>
#include <string>

namespace avrel_fixture {

using namespace field_fixture;

// The file that write_tecplot makes, its date checked and masked.
inline std::string written(master_t& m, int precision = 6, bool scientific = false) {
    varnok_test::temp_folder dir;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    write_tecplot(dir / "f.dat", m, flow, features, precision, scientific);
    std::string text = varnok_test::read_file(dir / "f.dat");
    const std::regex date("^TITLE = \"\\d\\d/\\d\\d/\\d\\d\"\n");
    EXPECT_TRUE(std::regex_search(text, date)) << text.substr(0, 40);
    return std::regex_replace(text, date, "TITLE = \"MM/DD/YY\"\n");
}

inline void read_back(const std::string& path, master_t& m) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    read_tecplot(path, m, flow, features);
}

// A 4 x 3 structured block, a block of two triangles and one quadrilateral,
// with "Cp" everywhere, "p/p0" on the triangles only and "wind on" on the
// structured and quadrilateral blocks; value(k) gives the k-th number.
template <class Value> master_t mixed_master(Value value) {
    master_t m;
    int k = 0;
    auto next = [&] { return value(k++); };
    plane(m, 0, 4, 3, V(next(), next(), next()), V(next(), 0, 0), V(0, 1, 0));
    elements<3>(m, 1, {V(0, 0, next()), V(1, 0, 0), V(0, 1, 0), V(1, 1, next())},
                {{0, 1, 2}, {2, 1, 3}});
    elements<4>(m, 2, {V(next(), 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0)}, {{0, 1, 3, 2}});
    const int cp = add_scalar(m, "Cp"), ratio = add_scalar(m, "p/p0"),
              on = add_scalar(m, "wind on");
    for (int b = 0; b < 3; ++b) {
        std::vector<double> values;
        for (int j = 0; j < m.nodes_number(b); ++j)
            values.push_back(next());
        set_values(m, cp, b, values);
        if (b == 1)
            set_values(m, ratio, b, values);
        else
            set_values(m, on, b, values);
    }
    return m;
}

} // namespace avrel_fixture
