// Range, mean and deviation of a field function over the visible blocks.
#include "api/field_master.h"
#include "api/field_selection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qor {

namespace {

using master_t = FieldMaster<xyzVec<double>>;

// Calls visit(v) for every value of field k on the visible blocks with nodes,
// block by block and node by node. Flags count as 0 and 1; vectors have no
// scalar value. Never reads past the shorter of the node and value arrays.
template <class Visit>
void for_active_values(master_t& master, int k, Visit visit) {
    FieldBase<xyzVec<double>>* field = master.fields[size_t(k)];
    const field_element kind = field->element();
    for (int b = 0; b < master.blocks_number(); ++b) {
        if (!block_is_visible(b, master) || master.nodes_number(b) <= 0 || !field->has_data(b))
            continue;
        if (kind == field_element::scalar) {
            const auto& values = static_cast<Field<double, xyzVec<double>>*>(field)->blocks[b];
            const int n = std::min(master.nodes_number(b), values.size);
            const double* v = values.data;
            for (int j = 0; j < n; ++j)
                visit(v[j]);
        } else if (kind == field_element::flag) {
            const auto& flags = static_cast<Field<bool, xyzVec<double>>*>(field)->blocks[b];
            const int n = std::min(master.nodes_number(b), flags.size);
            const bool* v = flags.data;
            for (int j = 0; j < n; ++j)
                visit(v[j] ? 1.0 : 0.0);
        }
    }
}

} // namespace

template <class V>
bool FieldMaster<V>::function_limits(int k, double& min, double& max) {
    if (k < 0 || k >= int(fields.size()))
        return false;
    double lo = 1e32, hi = -1e32;
    for_active_values(*this, k, [&](double v) {
        if (v > -1e10) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    });
    min = lo;
    max = hi;
    return true;
}

template <class V>
double FieldMaster<V>::function_mean(int k) {
    if (k < 0 || k >= int(fields.size()))
        return -DBL_MAX;
    double sum = 0;
    long long count = 0;
    for_active_values(*this, k, [&](double v) {
        if (v > -1e10) {
            sum += v;
            ++count;
        }
    });
    return count ? sum / double(count) : -DBL_MAX;
}

// The population deviation; values below -1e9 are left out.
template <class V>
double FieldMaster<V>::function_deviation(int k) {
    if (k < 0 || k >= int(fields.size()))
        return -DBL_MAX;
    const double mean = function_mean(k);
    double sum = 0;
    long long count = 0;
    for_active_values(*this, k, [&](double v) {
        if (v >= -1e9) {
            sum += (v - mean) * (v - mean);
            ++count;
        }
    });
    return count ? std::sqrt(sum / double(count)) : -DBL_MAX;
}

template bool master_t::function_limits(int, double&, double&);
template double master_t::function_mean(int);
template double master_t::function_deviation(int);

} // namespace qor
