/*
 * Copies one scalar function of the viewer's data onto the nodes of an AVUS grid by comparing
 * coordinates. boundary_nodes supplies a list of grid nodes, and both carry functions look up, for
 * each listed node, the viewer nodes at the same place and store the value found.
 * carry_values_plain compares every pair, while carry_values gets the same result through a sorted
 * list. Grid nodes without a match keep the value they had.
 */
#include "ostra/ostra_operations.h"

#include <algorithm>
#include <cmath>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;
using scalar_field = qor::Field<double, qor::xyzVec<double>>;

constexpr double tolerance = 1e-5;

bool matches(const qor::xyzVec<float> &g, const qor::xyzVec<double> &v) {
    // Each axis is compared by itself, so the tolerance is a box and not a sphere. A NaN
    // coordinate makes its comparison false and never matches.
    return std::abs(double(g.x) - v.x) <= tolerance && std::abs(double(g.y) - v.y) <= tolerance &&
           std::abs(double(g.z) - v.z) <= tolerance;
}

const scalar_field *function_field(const master_t &master, int function) {
    if (function < 0 || function >= int(master.fields.size()))
        return nullptr;
    // Null also when the function is not a scalar field of doubles; value_at then refuses each
    // node and values stays unchanged.
    return dynamic_cast<const scalar_field *>(master.field_at(function));
}

bool value_at(const scalar_field *f, int b, int i, double &v) {
    if (!f || !f->has_data(b) || i >= f->blocks[b].size)
        return false;
    v = f->blocks[b].data[i];
    return true;
}

} // namespace

std::vector<std::int32_t> boundary_nodes(const avus_faces &faces) {
    std::vector<std::int32_t> out;
    // A negative cell number on either side marks a boundary face. Neighbouring faces share nodes,
    // hence the sort and removal of repeats afterwards.
    for (const avus_face &f : faces)
        if (f.left_cell < 0 || f.right_cell < 0)
            out.insert(out.end(), f.nodes.begin(), f.nodes.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void carry_values_plain(const std::vector<std::int32_t> &grid_nodes, const avus_nodes &nodes,
                        const master_t &master, int function, std::vector<float> &values) {
    const scalar_field *f = function_field(master, function);
    for (std::int32_t k : grid_nodes) {
        // Node numbers start at 1: node k has its coordinates in nodes[k] but its value in
        // values[k - 1]. Numbers outside either array are skipped.
        if (k < 1 || std::size_t(k) >= nodes.size() || std::size_t(k) > values.size())
            continue;
        for (int b = 0; b < master.blocks_number(); ++b)
            for (int i = 0; i < master.nodes_number(b); ++i) {
                double v;
                // No break here, so a later match overwrites an earlier one; carry_values has to
                // reproduce this.
                if (matches(nodes[std::size_t(k)], master.nodes[b].data[i]) && value_at(f, b, i, v))
                    values[std::size_t(k) - 1] = float(v);
            }
    }
}

// The viewer's nodes sorted by x; a grid node looks only at those within a
// window a little wider than the tolerance, and the last in block and node
// order of the matches decides.
void carry_values(const std::vector<std::int32_t> &grid_nodes, const avus_nodes &nodes,
                  const master_t &master, int function, std::vector<float> &values) {
    const scalar_field *f = function_field(master, function);
    struct entry {
        double x;
        std::size_t order;
        int b, i;
    };
    std::vector<entry> sorted;
    std::size_t order = 0;
    for (int b = 0; b < master.blocks_number(); ++b)
        for (int i = 0; i < master.nodes_number(b); ++i, ++order)
            if (!std::isnan(master.nodes[b].data[i].x)) // matches nothing
                sorted.push_back({master.nodes[b].data[i].x, order, b, i});
    // NaN was kept out above because it would break the ordering that std::sort requires. Equal x
    // may come out in any sequence, which is harmless since order remembers the original place.
    std::sort(sorted.begin(), sorted.end(),
              [](const entry &a, const entry &c) { return a.x < c.x; });
    for (std::int32_t k : grid_nodes) {
        if (k < 1 || std::size_t(k) >= nodes.size() || std::size_t(k) > values.size())
            continue;
        const auto &g = nodes[std::size_t(k)];
        const double x = g.x;
        auto it = std::lower_bound(sorted.begin(), sorted.end(), x - 2 * tolerance,
                                   [](const entry &e, double v) { return e.x < v; });
        const entry *chosen = nullptr;
        double chosen_value = 0;
        for (; it != sorted.end() && it->x <= x + 2 * tolerance; ++it) {
            double v;
            // Matches arrive by x, not by order: of places 5, 3 and 8 the last is taken. A match
            // without a value does not displace one that has it.
            if ((!chosen || it->order > chosen->order) && matches(g, master.nodes[it->b].data[it->i]) &&
                value_at(f, it->b, it->i, v)) {
                chosen = &*it;
                chosen_value = v;
            }
        }
        if (chosen)
            values[std::size_t(k) - 1] = float(chosen_value);
    }
}
