#pragma once

// The node loop of Make Field P and Make Field T: intensity fields on the grid
// combined node by node into a ratio and, through a paint calibration, into a
// pressure coefficient, pressure ratio, pressure or temperature. -1e10 marks a
// node without a value, in the inputs and in the result.
#include "api/combo_box_name.h"
#include "api/field_master.h"
#include "api/xyz_vec.h"

#include <string>

namespace qor {
struct paintFeatures;
}

namespace kel3d {

using grid_t = qor::FieldMaster<qor::xyzVec<double>>;

constexpr double no_value = -1e10;

enum class result_kind { cp, p_pstat, pressure, ratio, temperature };

// Everything the loop needs, fixed before it starts. Field indices are -1 when
// no scalar field carries the chosen name.
struct make_field_plan {
    int sens_on = -1;
    int sens_off = -1;
    int refe_on = -1;
    int refe_off = -1;
    int factor_field = -1;      // per-node input of the factor
    int coefficient_field = -1; // per-node input of A, B, C
    bool use_reference = false;
    bool use_sens_off = false;
    bool use_factor_field = false;
    bool use_coefficient_field = false;
    // What an unused field stands for: J and I.
    double sens_off_default = 1;
    double reference_default = 1;
    // The calibration and the factor's target (P_off for pressure, T_off for
    // temperature), in the paint's units.
    const qor::paintFeatures *paint = nullptr;
    double factor_target = 0;
    double F = 1, A = 0, B = 1, C = 0;
    double q = 0;
    double P_static = 0;
    result_kind kind = result_kind::ratio;
    // A pressure leaves as p * out_scale, a temperature converted from the
    // paint's unit into the project's.
    double out_scale = 1;
    std::string temperature_from;
    std::string temperature_to;
    bool clamp = false; // auto Min/Max off
    double lo = 0;
    double hi = 0;
};

// The first field of exactly that name holding doubles; -1 when there is none.
int scalar_field_index(const grid_t &grid, const std::string &name);
// The double field of that name, added when there is none.
int result_field(grid_t &grid, const std::string &name);
// Fills the result field over the visible blocks; hidden blocks stay as they
// are. The calibration's messages show once for the whole loop.
void make_field(grid_t &grid, int result, const make_field_plan &plan);

// The grid's user fields, once each ignoring case, in field order; the given
// name selected (the first entry when none is listed).
void fill_field_combo(ComboBoxName &combo, const grid_t &grid, const std::string &name);
// A field of exactly that name exists.
bool has_field(const grid_t &grid, const std::string &name);

} // namespace kel3d
