/*
 * Cuts the visible blocks with a quadrilateral and writes one two-point polyline for each cell or
 * element in which two edge crossings are found. FieldMaster::section drives a crossing_walk:
 * set_block and set_sides once per block, then for each element passes, start, edge along the ring
 * until done, and emit. node_sides sorts the nodes beforehand by the planes of the cut's two
 * triangles, so elements well to one side drop out without the full test. Each crossing carries an
 * interpolated position, the normal if wanted, and the values of the fields that are not internal.
 */
#include "api/field_section.h"

#include "api/field_selection.h"
#include "grid_access.h"
#include "segment_tests.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor {

namespace {

using grid::V;

// The crossings of one element or cell, at most two.
class crossing_walk {
public:
    // The cut is kept by reference, so the quad must outlive the walk. values_ has room for
    // exactly two crossings.
    crossing_walk(const segment::quad& cut, double tolerance, int functions)
        : cut_(cut), tolerance_(tolerance), k_(functions), values_(size_t(2 * functions)) {}

    // Per block: node positions, normals (null without), each function's values
    // (null without data), and the index of the named function among them.
    void set_block(const V* p, const V* normals, const double* const* values, int named) {
        // Only pointers are kept, so the arrays must stay valid until the block is done. A
        // negative named leaves parameter_ at 0 for the whole block.
        p_ = p;
        normals_ = normals;
        block_values_ = values;
        named_ = named;
        parameter_ = 0;
    }

    void start() {
        count_ = 0;
        geometry_.clear();
    }
    bool done() const { return count_ == 2; }

    // Each node's side of the quadrilateral's two planes (0: too near to
    // tell); null: every edge takes the full test.
    void set_sides(const signed char* first, const signed char* second) {
        first_side_ = first;
        second_side_ = second;
    }

    // Every corner well on one side of both planes: no edge of the element
    // can cross.
    bool passes(const int* corners, int n) const {
        if (!first_side_)
            return false;
        // The two planes are judged separately: +1 for all corners on the first and -1 on the
        // second still passes. A change of side within one plane, or a 0, keeps the element for
        // the edge tests.
        const signed char f = first_side_[corners[0]], g = second_side_[corners[0]];
        if (f == 0 || g == 0)
            return false;
        for (int m = 1; m < n; ++m)
            if (first_side_[corners[m]] != f || second_side_[corners[m]] != g)
                return false;
        return true;
    }

    void edge(int a, int b) {
        // Both ends well on one side of both planes: the full test's first
        // step would find no crossing inside the edge.
        if (first_side_ && first_side_[a] != 0 && first_side_[a] == first_side_[b] &&
            second_side_[a] != 0 && second_side_[a] == second_side_[b])
            return;
        const segment::point pa = segment::of(p_[a]);
        double t = 0;
        // The direction is the full edge from a to b, so t is 0 at a and 1 at b and serves
        // directly as the weight for values, position and normal.
        const segment::line edge = {pa, segment::minus(segment::of(p_[b]), pa)};
        if (!segment::meets_inside(cut_, edge, t, tolerance_))
            return;
        // count_ picks the half of values_ to fill, so edge must not be called once done is true:
        // a third crossing would write past the end.
        double* v = values_.data() + size_t(count_) * size_t(k_);
        for (int k = 0; k < k_; ++k) {
            const double* f = block_values_[k];
            // One undefined end makes the value undefined, since blending with -1e10 would give a
            // meaningless number. Otherwise f[a] = 2, f[b] = 6 and t = 0.25 give 3.
            if (!f || f[a] < -8e9 || f[b] < -8e9)
                v[k] = -1e10;
            else
                v[k] = f[a] + t * (f[b] - f[a]);
        }
        if (named_ >= 0)
            parameter_ = v[named_];
        const V x = p_[a] + (p_[b] - p_[a]) * t;
        if (normals_)
            geometry_.push_back(x, normals_[a] + (normals_[b] - normals_[a]) * t, parameter_);
        else
            geometry_.push_back(x, parameter_);
        ++count_;
    }

    void emit(const std::vector<std::string>& names, std::vector<FieldPolyline>& output) const {
        // Call only when done is true, as both halves of values_ are read. With k_ = 3, function 1
        // lies at index 1 for the first crossing and at 4 for the second.
        std::vector<std::vector<double>> lists(static_cast<size_t>(k_));
        for (int k = 0; k < k_; ++k)
            lists[size_t(k)] = {values_[size_t(k)], values_[size_t(k_ + k)]};
        output.emplace_back(geometry_, names, lists);
    }

private:
    const segment::quad& cut_;
    double tolerance_;
    int k_;
    std::vector<double> values_; // the functions' values at the first, then the second crossing
    const V* p_ = nullptr;
    const V* normals_ = nullptr;
    const double* const* block_values_ = nullptr;
    int named_ = -1;
    double parameter_ = 0;
    int count_ = 0;
    Polyline geometry_;
    const signed char* first_side_ = nullptr;
    const signed char* second_side_ = nullptr;
};

// Which side of the plane through q0 with normal n each node lies on: +1 or -1
// beyond a margin far wider than the rounding of the edge test's own plane
// step, 0 within it.
class node_sides {
public:
    node_sides(const segment::point& q0, const segment::point& n, const segment::point* corners)
        : q0_(q0), n_(n) {
        for (int k = 0; k < 4; ++k)
            corner_size_ = std::max(corner_size_, size_of(corners[k]));
    }
    // The result points into a buffer that the next call overwrites, so the two planes need a
    // node_sides each.
    const signed char* of(const V* p, int count) {
        double size = corner_size_;
        for (int i = 0; i < count; ++i)
            size = std::max(size, size_of(segment::of(p[i])));
        // s has the length of n as a factor, so the margin needs it too. With length 2 and a
        // largest coordinate of 100 the margin is 2e-6: s = 5e-6 gives 1, s = -1e-6 gives 0. If n
        // is zero, every node gets 0 and the edges take the full test.
        const double margin = 1e-8 * segment::length(n_) * size;
        sides_.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            const double s = segment::dot(n_, segment::minus(segment::of(p[i]), q0_));
            sides_[size_t(i)] = s > margin ? 1 : s < -margin ? -1 : 0;
        }
        return sides_.data();
    }

private:
    static double size_of(const segment::point& p) {
        return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    }
    segment::point q0_, n_;
    double corner_size_ = 0;
    std::vector<signed char> sides_;
};

} // namespace

// Process-wide switch. While it is true, section leaves out the side test and gives every edge the
// full test; section reads it once per call.
bool& section_plain_form() {
    static bool plain = false;
    return plain;
}

template <class Vec>
bool FieldMaster<Vec>::section(const std::string& name, const Quad3& cut, double tolerance,
                               std::vector<FieldPolyline>& output, bool with_normals) {
    output.clear();
    const int k_named = field_index(name);
    if (blocks_number() == 0 || fields.empty() || k_named < 0)
        return false;
    const int k_normals = field_index("$_N");
    if (with_normals && k_normals < 0)
        return false;

    // user maps the walk's function numbers to fields, with names in the same order. If field 0 is
    // internal and name is field 2, user is {1, 2} and named is 1. An internal field as name
    // leaves named at -1, and the points then get parameter 0.
    std::vector<int> user;
    std::vector<std::string> names;
    int named = -1;
    for (size_t k = 0; k < fields.size(); ++k) {
        if (is_internal_name(fields[k]->name()))
            continue;
        if (int(k) == k_named)
            named = int(user.size());
        user.push_back(int(k));
        names.push_back(fields[k]->name());
    }

    const segment::quad quad(segment::of(cut[0]), segment::of(cut[1]), segment::of(cut[2]),
                             segment::of(cut[3]));
    crossing_walk walk(quad, tolerance, int(user.size()));
    const segment::point corners[4] = {segment::of(cut[0]), segment::of(cut[1]),
                                       segment::of(cut[2]), segment::of(cut[3])};
    node_sides first_sides(corners[0], segment::triangle_normal(corners[0], corners[1], corners[2]),
                           corners);
    node_sides second_sides(corners[0],
                            segment::triangle_normal(corners[0], corners[2], corners[3]), corners);
    const bool sided = !section_plain_form();
    std::vector<const double*> values(user.size());
    grid::elements list;
    for (int b = 0; b < blocks_number(); ++b) {
        if (!block_is_visible(b, *this))
            continue;
        const V* normals = nullptr;
        if (with_normals) {
            normals = grid::vector_values(fields[size_t(k_normals)], *this, b);
            if (!normals) {
                output.clear(); // false always means no section
                return false;
            }
        }
        // Refilled before the block is walked, because the walk reads through this array. A null
        // entry becomes -1e10 at each crossing.
        for (size_t u = 0; u < user.size(); ++u)
            values[u] = grid::scalar_values(fields[size_t(user[u])], *this, b);
        walk.set_block(nodes[b].data, normals, values.data(), named);
        if (sided)
            walk.set_sides(first_sides.of(nodes[b].data, nodes[b].size),
                           second_sides.of(nodes[b].data, nodes[b].size));

        TopologyBase* topo = grid::topology_of(*this, b);
        const int count = nodes[b].size;
        if (!topo)
            continue;
        if (const StructMesh* s = topo->as_struct()) {
            if (!grid::grid_fits(*s, count))
                continue;
            const int ni = s->ni;
            for (int j = 0; j + 1 < s->nj; ++j)
                for (int i = 0; i + 1 < ni; ++i) {
                    const int n00 = i + j * ni, n10 = n00 + 1, n11 = n10 + ni, n01 = n00 + ni;
                    const int ring[5] = {n00, n10, n11, n01, n00};
                    if (walk.passes(ring, 4))
                        continue;
                    walk.start();
                    for (int m = 0; m < 4 && !walk.done(); ++m)
                        walk.edge(ring[m], ring[m + 1]);
                    // Fewer than two crossings give nothing. The walk stops at the second, so a
                    // cell crossed on four edges gives only the line between the first two.
                    if (walk.done())
                        walk.emit(names, output);
                }
        } else if (list.load(topo->as_unstruct())) {
            const int n = list.corners;
            for (int e = 0; e < list.count; ++e) {
                const int* k = list[e];
                // inside must come first, because passes uses the corners as indexes into the side
                // arrays.
                if (!list.inside(k, count) || walk.passes(k, n))
                    continue;
                walk.start();
                for (int m = 0; m < n && !walk.done(); ++m)
                    walk.edge(k[m], k[(m + 1) % n]);
                if (walk.done())
                    walk.emit(names, output);
            }
        }
    }
    return !output.empty();
}

template bool FieldMaster<xyzVec<double>>::section(const std::string&, const Quad3&, double,
                                                   std::vector<FieldPolyline>&, bool);

} // namespace qor
