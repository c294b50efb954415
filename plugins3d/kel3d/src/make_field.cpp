/*
 * Computes a result field from intensity fields, node by node, as a make_field_plan directs. For
 * each visible block, make_field gathers the inputs, forms a corrected intensity ratio, runs it
 * through the calibration polynomial and writes the requested quantity. Constants in the plan
 * serve where no correction field is used; otherwise factor and coefficients are recomputed per
 * node. A block lacking a required input is filled with no_value. The remaining functions find,
 * create and list fields by name.
 */
#include "kel3d/make_field.h"

#include "api/field_selection.h"
#include "api/units.h"
#include "daxo/messages.h"
#include "kel/project_record.h"
#include "qor/psp_calibration.h"

#include <cmath>

namespace kel3d {

namespace {

using scalar_field = qor::Field<double, qor::xyzVec<double>>;

// The field's values on block b, or null when it holds none there (or fewer or
// more values than the block has nodes).
const double *values_on(const grid_t &grid, int k, int b) {
    if (!qor::field_has_data_at(grid.fields, k, b))
        return nullptr;
    const auto &block = static_cast<const scalar_field *>(grid.fields[size_t(k)])->blocks[b];
    if (block.size != grid.nodes_number(b))
        return nullptr;
    return block.data;
}

// x is the ratio scaled by F, and p the polynomial's value: a pressure, or a temperature for that
// kind. With A = 1, B = 2, C = 0, F = 1 and R = 1.5, p is 4; for P_static = 2 and q = 4, cp is
// 0.5. p, P_static and q must share one unit. The ratio kind returns R before F is applied.
double node_value(const make_field_plan &plan, double R, double F, double A, double B, double C) {
    const double x = F * R;
    const double p = C * x * x + B * x + A;
    switch (plan.kind) {
    case result_kind::cp:
        return (p - plan.P_static) / plan.q;
    case result_kind::p_pstat:
        return p / plan.P_static;
    case result_kind::pressure:
        return p * plan.out_scale;
    case result_kind::temperature:
        return convert_temperature(p, plan.temperature_from, plan.temperature_to);
    case result_kind::ratio:
        break;
    }
    return R;
}

} // namespace

// Gives the first scalar match, or -1. A field of the same name with another element type is
// passed over.
int scalar_field_index(const grid_t &grid, const std::string &name) {
    for (size_t k = 0; k < grid.fields.size(); ++k)
        if (grid.fields[k]->name() == name &&
            grid.fields[k]->element() == qor::field_element::scalar)
            return int(k);
    return -1;
}

// Reuses a scalar field of this name. A vector field of that name is not reused, so a new scalar
// is appended and its index is the last one.
int result_field(grid_t &grid, const std::string &name) {
    const int k = scalar_field_index(grid, name);
    if (k >= 0)
        return k;
    grid.add_double_field()->set_name(name);
    return int(grid.fields.size()) - 1;
}

bool has_field(const grid_t &grid, const std::string &name) {
    return grid.field_index(name) >= 0;
}

// Only user functions are listed. The entries are filled in before the name is set and the
// selection made.
void fill_field_combo(ComboBoxName &combo, const grid_t &grid, const std::string &name) {
    combo.clear();
    for (size_t k = 0; k < grid.fields.size(); ++k)
        if (qor::is_user_function(grid, int(k)))
            combo.add(grid.fields[k]->name());
    combo.fill();
    combo.set_name(name);
    combo.select_current();
}

void make_field(grid_t &grid, int result, const make_field_plan &plan) {
    qor::message_flood_guard once;
    // The constant parts of a rejected node: no ratio can be formed.
    const bool no_pressures = std::fabs(plan.q) <= 1e-10 || std::fabs(plan.P_static) <= 1e-10;
    for (int b = 0; b < grid.blocks_number(); ++b) {
        if (!qor::block_is_visible(b, grid))
            continue;
        const int n = grid.nodes_number(b);
        const double *on = values_on(grid, plan.sens_on, b);
        const double *off = plan.use_sens_off ? values_on(grid, plan.sens_off, b) : nullptr;
        const double *r_on = plan.use_reference ? values_on(grid, plan.refe_on, b) : nullptr;
        const double *r_off = plan.use_reference ? values_on(grid, plan.refe_off, b) : nullptr;
        const double *t_f = plan.use_factor_field ? values_on(grid, plan.factor_field, b) : nullptr;
        const double *t_c =
            plan.use_coefficient_field ? values_on(grid, plan.coefficient_field, b) : nullptr;
        // Each requested correction must have values on this block; those not requested are left
        // out of the test.
        const bool valid = on && (!plan.use_sens_off || off) &&
                           (!plan.use_reference || (r_on && r_off)) &&
                           (!plan.use_factor_field || t_f) && (!plan.use_coefficient_field || t_c);
        auto *field = static_cast<scalar_field *>(grid.fields[size_t(result)]);
        // Existing storage of the right size is reused. This matters if the result is also an
        // input: its n values are already there, so its pointer stays good, and each node is read
        // before it is written.
        if (!field->has_data(b) || field->blocks[b].size != n)
            grid.allocate_field_block(result, b);
        double *out = field->blocks[b].data;
        if (!valid) {
            std::fill(out, out + n, no_value);
            continue;
        }
        double F = plan.F, A = plan.A, B = plan.B, C = plan.C;
        for (int i = 0; i < n; ++i) {
            double I = plan.reference_default;
            if (plan.use_reference) {
                // An unusable reference pair leaves the ratio at 1, meaning no correction, instead
                // of rejecting the node. A NaN fails the comparisons and ends here too.
                I = 1;
                if (r_off[i] > no_value && r_on[i] > no_value && std::fabs(r_off[i]) > 1e-10)
                    I = r_on[i] / r_off[i];
            }
            double J = plan.sens_off_default;
            if (plan.use_sens_off)
                J = off[i] > no_value ? off[i] : 1;
            const double K = on[i];
            // The wind-on intensity is the divisor, so a missing or near-zero one rejects the
            // node. A NaN passes this test but is caught by the isfinite check below.
            if (K <= no_value || std::fabs(K) <= 1e-10 || no_pressures) {
                out[i] = no_value;
                continue;
            }
            // Wind-off over wind-on, corrected by the reference: J = 2000, K = 1000 and I = 900 /
            // 1000 give R = 1.8.
            const double R = J * I / K;
            if (plan.use_factor_field)
                F = psp_ratio_factor(t_f[i], *plan.paint, plan.factor_target);
            if (plan.use_coefficient_field)
                psp_coefficients(t_c[i], *plan.paint, A, B, C);
            double v = node_value(plan, R, F, A, B, C);
            if (!std::isfinite(v))
                v = no_value;
            else if (plan.clamp)
                v = v > plan.hi ? plan.hi : v < plan.lo ? plan.lo : v;
            out[i] = v;
        }
    }
}

} // namespace kel3d
