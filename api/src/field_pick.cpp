/*
 * Finds what a line segment meets in the mesh: blocks, the closest node, or an interpolated field
 * value at the nearest surface hit. intersect_ray, nearest_node and pick_value walk the visible
 * blocks. intersect_ray first drops blocks whose bounding box is missed, and pick_blocks passes
 * its hits on to the block selection. pick_value runs one value_picker over all the blocks, so the
 * best hit carries over from block to block, and then hands the winning triangle to
 * interpolate_in_triangle.
 */
#include "api/field_pick.h"

#include "api/field_selection.h"
#include "grid_access.h"
#include "segment_tests.h"

#include <cmath>

namespace qor {

namespace {

using grid::master_t;
using grid::V;
using segment::point;

// Values below this count as undefined. The limit lies well above the marker -1e10, so a marker
// that lost some precision is still recognised.
constexpr double undefined_below = -8e9;
constexpr double no_value = -1e10;

bool undefined(double v) { return v < undefined_below; }

// The nearest hit of pick_value: its triangle and corner values.
struct value_hit {
    double distance = 1e33;
    double t = 0;
    const V* corner[3] = {};
    double values[3] = {};
};

// Keeps the nearest hit over all the triangles given to it. Call structured or unstructured per
// block, then read best if found is set. best points at the corners, so the node arrays must stay
// in place until then.
class value_picker {
public:
    value_picker(const Line3& segment, bool skip) : line_(segment::of(segment)), skip_(skip) {}

    // Tests one triangle; a hit inside the segment nearer than the best so far
    // replaces it. Values of an undefined element arrive as -1e10 in the first
    // two corners.
    bool test(const V& a, const V& b, const V& c, double va, double vb, double vc, bool defined) {
        double t = 0;
        const segment::triangle tri(segment::of(a), segment::of(b), segment::of(c));
        if (!segment::meets_inside(tri, line_, t, 0))
            return false;
        const point x = {line_.d.x * t, line_.d.y * t, line_.d.z * t};
        const double d = segment::length(x);
        // d is measured from the segment's start, so hits of different blocks compare directly. On
        // a tie the earlier triangle stays.
        if (d < best.distance) {
            best.distance = d;
            best.t = t;
            best.corner[0] = &a;
            best.corner[1] = &b;
            best.corner[2] = &c;
            // Two marked corners are enough, as interpolate_in_triangle gives -1e10 if any corner
            // is undefined. A quad with values 1, 2, 3, -1e10 needs this: its first triangle alone
            // would look defined.
            best.values[0] = defined ? va : no_value;
            best.values[1] = defined ? vb : no_value;
            best.values[2] = vc;
            found = true;
        }
        // True for a farther hit too: callers use it to leave out the cell's other triangle, not
        // to learn whether best changed.
        return true;
    }

    // Splits each cell along the diagonal from n00 to n11. With ni = 4, the cell at i = 1, j = 1
    // has n00 = 5, n10 = 6, n11 = 10 and n01 = 9. If ni or nj is below 2 there are no cells.
    void structured(const StructMesh& s, const V* p, const double* v) {
        const int ni = s.ni, nj = s.nj;
        for (int j = 0; j + 1 < nj; ++j) {
            const size_t row = size_t(j) * size_t(ni);
            for (int i = 0; i + 1 < ni; ++i) {
                const size_t n00 = row + size_t(i), n10 = n00 + 1, n11 = n10 + size_t(ni),
                             n01 = n00 + size_t(ni);
                bool defined = true;
                if (undefined(v[n00]) || undefined(v[n10]) || undefined(v[n11])) {
                    if (skip_)
                        continue;
                    defined = false;
                }
                if (test(p[n00], p[n10], p[n11], v[n00], v[n10], v[n11], defined))
                    continue;
                if (undefined(v[n00]) || undefined(v[n11]) || undefined(v[n01]))
                    continue; // skipped, or marked undefined: nothing more is tested
                if (defined)
                    test(p[n00], p[n11], p[n01], v[n00], v[n11], v[n01], true);
            }
        }
    }

    void unstructured(const grid::elements& list, const V* p, int count, const double* v) {
        for (int e = 0; e < list.count; ++e) {
            const int* k = list[e];
            if (!list.inside(k, count))
                continue;
            bool defined = true;
            // All corners decide together, so an undefined fourth corner makes the first triangle
            // of a quad undefined too.
            for (int j = 0; j < list.corners; ++j)
                defined = defined && !undefined(v[k[j]]);
            if (!defined && skip_)
                continue;
            if (test(p[k[0]], p[k[1]], p[k[2]], v[k[0]], v[k[1]], v[k[2]], defined))
                continue;
            if (list.corners == 4 && defined)
                test(p[k[0]], p[k[2]], p[k[3]], v[k[0]], v[k[2]], v[k[3]], true);
        }
    }

    value_hit best;
    bool found = false;

private:
    segment::line line_;
    bool skip_;
};

} // namespace

xyzVec<double> node_normal(const FieldMaster<xyzVec<double>>& master, int i, int j) {
    // nearest_node assumes the same default normal for blocks without normals, so both must change
    // together.
    const V* normals = node_normals(master, i);
    return normals ? normals[j] : V(0, 0, 1);
}

const xyzVec<double>* node_normals(const FieldMaster<xyzVec<double>>& master, int i) {
    const int k = master.field_index("$_N");
    return k < 0 ? nullptr : grid::vector_values(master.fields[size_t(k)], master, i);
}

// Cheap filter for intersect_ray: the segment is tested against six faces instead of every element
// of the block.
bool block_box_hit(const FieldMaster<xyzVec<double>>& master, int block, const Line3& segment) {
    double lo[3] = {1e32, 1e32, 1e32}, hi[3] = {-1e32, -1e32, -1e32};
    const V* p = master.nodes[block].data;
    const int n = master.nodes_number(block);
    for (int j = 0; j < n; ++j) {
        const double c[3] = {p[j].x, p[j].y, p[j].z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = c[a] < lo[a] ? c[a] : lo[a];
            hi[a] = c[a] > hi[a] ? c[a] : hi[a];
        }
    }
    const double x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    // For a flat grid at z = 0, z0 equals z1: the last two faces coincide, and the four side faces
    // collapse to lines.
    const point faces[6][4] = {
        {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}},
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
    };
    const segment::line line = segment::of(segment);
    for (const auto& f : faces) {
        double t = 0;
        if (segment::quad(f[0], f[1], f[2], f[3]).intersect(line, t, 1e-9) == meets)
            return true;
    }
    return false;
}

// Appends one entry per element hit, so a block can occur several times; blocks[i] belongs to
// parameters[i]. Entries come in block and element order, not by distance. The vectors are not
// cleared, and the result tells whether this call added anything.
template <class Vec>
bool FieldMaster<Vec>::intersect_ray(const Line3& segment, std::vector<int>& blocks,
                                     std::vector<double>& parameters) {
    const size_t before = blocks.size();
    const segment::line line = segment::of(segment);
    grid::elements list;
    auto hit = [&](int b, const segment::quad& q) {
        double t = 0;
        if (segment::meets_inside(q, line, t, 0)) {
            blocks.push_back(b);
            parameters.push_back(t);
        }
    };
    for (int b = 0; b < blocks_number(); ++b) {
        if (!block_is_visible(b, *this) || !block_box_hit(*this, b, segment))
            continue;
        TopologyBase* topo = grid::topology_of(*this, b);
        const V* p = nodes[b].data;
        const int count = nodes[b].size;
        if (!topo)
            continue;
        if (const StructMesh* s = topo->as_struct()) {
            if (!grid::grid_fits(*s, count))
                continue;
            const int ni = s->ni;
            for (int j = 0; j + 1 < s->nj; ++j) {
                const V* r0 = p + size_t(j) * size_t(ni);
                const V* r1 = r0 + ni;
                for (int i = 0; i + 1 < ni; ++i)
                    hit(b, segment::quad(segment::of(r0[i]), segment::of(r0[i + 1]),
                                         segment::of(r1[i + 1]), segment::of(r1[i])));
            }
        } else if (list.load(topo->as_unstruct())) {
            for (int e = 0; e < list.count; ++e) {
                const int* k = list[e];
                if (!list.inside(k, count))
                    continue;
                if (list.corners == 3) {
                    double t = 0;
                    const segment::triangle tri(segment::of(p[k[0]]), segment::of(p[k[1]]),
                                                segment::of(p[k[2]]));
                    if (segment::meets_inside(tri, line, t, 0)) {
                        blocks.push_back(b);
                        parameters.push_back(t);
                    }
                } else {
                    hit(b, segment::quad(segment::of(p[k[0]]), segment::of(p[k[1]]),
                                         segment::of(p[k[2]]), segment::of(p[k[3]])));
                }
            }
        }
    }
    return blocks.size() > before;
}

// Hidden blocks are not reached, since intersect_ray leaves them out. A miss leaves the selection
// as it was.
void pick_blocks(FieldMaster<xyzVec<double>>& master, const Line3& segment, bool nearest_only,
                 bool select) {
    std::vector<int> blocks;
    std::vector<double> parameters;
    if (!master.intersect_ray(segment, blocks, parameters))
        return;
    auto apply = [&](int b) {
        if (select)
            select_block(master, b);
        else
            unselect_block(master, b);
    };
    if (!nearest_only) {
        // A block hit in several elements is handled several times, with the same flags as after
        // the first time.
        for (int b : blocks)
            apply(b);
        return;
    }
    // With <= the later of equal hits wins: parameters 0.5, 0.2, 0.2 choose index 2. There is at
    // least one entry here, because intersect_ray returned true.
    size_t chosen = 0;
    for (size_t h = 1; h < parameters.size(); ++h)
        if (parameters[h] <= parameters[chosen])
            chosen = h;
    apply(blocks[chosen]);
}

// Measures to the infinite line through the segment, so nodes beyond its ends count too. Only
// distances below tolerance are accepted, and the first of equally near nodes is kept. On failure
// block and node are both -1.
template <class Vec>
bool FieldMaster<Vec>::nearest_node(double tolerance, const Line3& segment, int& block, int& node,
                                    bool facing_only) {
    block = -1;
    node = -1;
    const point d = segment::minus(segment::of(segment.p1), segment::of(segment.p0));
    const double length = segment::length(d);
    if (length < 1e-10)
        return false; // every node would be at the marker distance -1e10
    const point p1 = segment::of(segment.p1);
    const int kn = facing_only ? field_index("$_N") : -1;
    double best = 3.4028234663852886e38;
    for (int b = 0; b < blocks_number(); ++b) {
        if (!block_is_visible(b, *this))
            continue;
        const V* p = nodes[b].data;
        const int count = nodes[b].size;
        const V* normals = kn < 0 ? nullptr : grid::vector_values(fields[size_t(kn)], *this, b);
        // The default normal (0, 0, 1) faces the viewer only when d.z < 0.
        if (facing_only && !normals && d.z >= 0)
            continue;
        for (int j = 0; j < count; ++j) {
            // Distance by cross product. For p0 = (0, 0, 0), p1 = (0, 0, 2) and a node at (3, 4,
            // 1) the product is (8, -6, 0), of length 10, and 10 / 2 = 5.
            const double dist =
                segment::length(segment::cross(d, segment::minus(p1, segment::of(p[j])))) / length;
            // The negated form also refuses a NaN distance, which a test for dist >= tolerance
            // would let through.
            if (!(dist < tolerance && dist < best))
                continue;
            // A node faces the viewer when its normal points against d. This must come before best
            // is updated, or a nearer node facing away would shut out a valid one.
            if (facing_only && normals && segment::dot(segment::of(normals[j]), d) >= 0)
                continue;
            block = b;
            node = j;
            best = dist;
        }
    }
    return block != -1;
}

// point_out is written as soon as there is a hit, even if the interpolation then fails and the
// result is false.
template <class Vec>
bool FieldMaster<Vec>::pick_value(const std::string& name, const Line3& segment, double tolerance,
                                  Vec& point_out, double& value, bool skip_undefined) {
    if (blocks_number() == 0 || fields.empty())
        return false;
    const int k = field_index(name);
    if (k < 0)
        return false;
    value_picker picker(segment, skip_undefined);
    grid::elements list;
    for (int b = 0; b < blocks_number(); ++b) {
        if (!block_is_visible(b, *this))
            continue;
        const double* v = grid::scalar_values(fields[size_t(k)], *this, b);
        // One visible block without scalar values for this field ends the whole pick, even after a
        // hit in an earlier block.
        if (!v)
            return false;
        TopologyBase* topo = grid::topology_of(*this, b);
        if (!topo)
            continue;
        if (const StructMesh* s = topo->as_struct()) {
            if (grid::grid_fits(*s, nodes[b].size))
                picker.structured(*s, nodes[b].data, v);
        } else if (list.load(topo->as_unstruct())) {
            picker.unstructured(list, nodes[b].data, nodes[b].size, v);
        }
    }
    if (!picker.found)
        return false;
    const value_hit& h = picker.best;
    point_out = segment.point_at(h.t);
    const Triangle3 tri = {*h.corner[0], *h.corner[1], *h.corner[2]};
    return interpolate_in_triangle(tri, point_out, h.values, tolerance, value, skip_undefined);
}

// Gives 0 for an unknown name, a field that is not scalar or a block without data, so the result
// alone does not tell these from a stored 0. node must be a valid index in the block.
double value_at(const FieldMaster<xyzVec<double>>& master, int block, int node,
                const std::string& name) {
    const int k = master.field_index(name);
    if (k < 0)
        return 0;
    const FieldBase<V>* f = master.fields[size_t(k)];
    if (f->element() != field_element::scalar || !f->has_data(block))
        return 0;
    return static_cast<const Field<double, V>*>(f)->blocks[block].data[node];
}

// Treats the values as heights: each corner is lifted along the normal by its value, and the line
// through p along the normal meets the lifted triangle at the height wanted. For corners (0, 0,
// 0), (1, 0, 0), (0, 1, 0) with values 0, 1, 2 and p = (0.25, 0.25, 0), that height is 0.75.
bool interpolate_in_triangle(const Triangle3& triangle, const xyzVec<double>& p,
                             std::span<const double> values, double tolerance, double& value,
                             bool skip_undefined) {
    if (values.size() != 3)
        return false;
    const double v0 = values[0], v1 = values[1], v2 = values[2];
    if (!skip_undefined && (undefined(v0) || undefined(v1) || undefined(v2))) {
        value = no_value;
        return true;
    }
    // Equal values need no geometry, so this also answers for a triangle without a usable normal.
    if (std::fabs(v0 - v1) < 1e-15 && std::fabs(v0 - v2) < 1e-15) {
        value = v0;
        return true;
    }
    const V n = triangle_normal(triangle);
    const Triangle3 lifted = {triangle[0] + n * v0, triangle[1] + n * v1, triangle[2] + n * v2};
    double b = -1e33;
    for (double v : {v0, v1, v2}) {
        // An undefined corner gets this far only when skip_undefined is set; failing keeps -1e10
        // from being blended into the result.
        if (undefined(v))
            return false;
        b = v > b ? v : b;
    }
    if (b == 0)
        b = 1; // corners such as 0, -1, -2 still span a line
    const Line3 s(p - n * b, p + n * b);
    double t = 0;
    if (s.intersect_triangle(lifted, t, 0) != meets)
        return false;
    const V q = s.point_at(t);
    const double nc[3] = {n.x, n.y, n.z}, qc[3] = {q.x, q.y, q.z}, pc[3] = {p.x, p.y, p.z};
    // q - p is the value times n, so one component is enough. Taking one larger than tolerance
    // avoids dividing by nearly 0: with n = (0, 0, 1) and tolerance 1e-6, x and y are passed over
    // and z is used.
    for (int c = 0; c < 3; ++c)
        if (std::fabs(nc[c]) > tolerance) {
            value = (qc[c] - pc[c]) / nc[c];
            return true;
        }
    return false;
}

// The member templates are defined in this source file, so other files can link only to the
// versions instantiated here; another Vec type needs its own lines.
template bool FieldMaster<xyzVec<double>>::intersect_ray(const Line3&, std::vector<int>&,
                                                         std::vector<double>&);
template bool FieldMaster<xyzVec<double>>::nearest_node(double, const Line3&, int&, int&, bool);
template bool FieldMaster<xyzVec<double>>::pick_value(const std::string&, const Line3&, double,
                                                      xyzVec<double>&, double&, bool);

} // namespace qor
