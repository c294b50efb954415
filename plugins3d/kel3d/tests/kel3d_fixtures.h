#pragma once

// The plug-in's tests: settings of the test's own, the headless script, a
// clean project with a paint and test conditions set in code, and grids of
// plane blocks whose families are shown or hidden for one test.
#include "field_fixture.h"

#include "api/field_data.h"
#include "kel/kel_globals.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kel3d_test {

using namespace field_fixture;

// Block b's family is "b<b>"; the families in `hidden` are not shown.
struct shown_blocks {
    families_guard guard{std::initializer_list<std::pair<const char *, bool>>{}};
    explicit shown_blocks(master_t &m, const std::set<int> &hidden = {}) {
        auto &families = qor::get_field_data().families;
        for (int b = 0; b < m.blocks_number(); ++b) {
            m.set_block_family(b, "b" + std::to_string(b));
            families["b" + std::to_string(b)].shown = hidden.count(b) == 0;
        }
    }
};

// A linear calibration p = A + B x in the given units.
inline void linear_paint(qor::paintFeatures &paint, double A, double B, const char *p_unit,
                         const char *t_unit) {
    paint.reset();
    for (auto &row : paint.gamma)
        for (double &g : row)
            g = 0;
    paint.gamma[0][0] = A;
    paint.gamma[1][0] = B;
    paint.default_pressure_unit = p_unit;
    paint.default_temperature_unit = t_unit;
}

inline void flow_conditions(double p_off, double p_static, double q, const char *p_unit,
                            double t_off, double t_on, const char *t_unit) {
    qor::flowFeatures &flow = get_flow();
    flow.reset();
    flow.wind_off_p = p_off;
    flow.static_p = p_static;
    flow.dynamic_p = q;
    flow.p_unit = p_unit;
    flow.wind_off_t = t_off;
    flow.wind_on_t = t_on;
    flow.t_unit = t_unit;
}

// Block b: nodes x nodes of a plane z = b, with the named fields constant.
inline void add_fields(qor::field_data<double> &data, int blocks, int nodes,
                       const std::vector<std::pair<std::string, double>> &fields) {
    for (int b = 0; b < blocks; ++b)
        plane(data.master, b, nodes, nodes, V(0, 0, b), V(1, 0, 0), V(0, 1, 0));
    for (const auto &[name, value] : fields) {
        const int k = add_scalar(data.master, name);
        for (int b = 0; b < blocks; ++b)
            set_values(data.master, k, b, std::vector<double>(size_t(nodes * nodes), value));
    }
}

inline std::vector<double> values(const qor::field_data<double> &data, const std::string &name,
                                  int b) {
    std::vector<double> out;
    const int k = data.master.field_index(name);
    if (k < 0 || !data.master.fields[size_t(k)]->has_data(b))
        return out;
    const auto &block = static_cast<scalar_field *>(data.master.fields[size_t(k)])->blocks[b];
    out.assign(block.data, block.data + block.size);
    return out;
}

class kel3d_fixture : public testing::Test {
  protected:
    void SetUp() override { clear_kel(); }
    void TearDown() override { clear_kel(); }

    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;
};

} // namespace kel3d_test
