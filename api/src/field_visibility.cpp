/*
 * Decides whether blocks of a field hide a point from the viewer. Two routes answer the same
 * question: the FieldMaster method walks the cells of the blocks on every call, while
 * visibility_tree copies their triangles once and then skips those whose boxes the sight line
 * misses. Both take cells from block_cells, split them with for_each_triangle and leave the
 * verdict to triangle_hides, with a tolerance scaled by field_box_size. The tree is a snapshot, so
 * it must be built again after nodes or topologies change.
 */
#include "api/field_visibility.h"

#include "api/ray_triangle.h"
#include "grid_access.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace qor {

namespace {

using V = xyzVec<double>;

void put(const V &v, double out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

// Corner indices are checked against the node count here, so callers index the node array without
// a test of their own. A block with no usable topology gives an empty list, not an error.
std::vector<block_cell> block_cells(const visibility_master &master, int b) {
    std::vector<block_cell> cells;
    TopologyBase *t = grid::topology_of(master, b);
    if (!t || b >= master.nodes.count())
        return cells;
    const int nodes = master.nodes_number(b);
    if (StructMesh *s = t->as_struct()) {
        if (!grid::grid_fits(*s, nodes) || s->ni < 2 || s->nj < 2)
            return cells;
        cells.reserve(size_t(s->ni - 1) * size_t(s->nj - 1));
        for (int j = 0; j + 1 < s->nj; ++j)
            for (int i = 0; i + 1 < s->ni; ++i) {
                // Corners go round the cell, so neighbours in the list share an edge: with ni = 4,
                // i = 1, j = 2 they are 9, 10, 14, 13.
                const int n = i + j * s->ni;
                cells.push_back({{n, n + 1, n + 1 + s->ni, n + s->ni}, 4});
            }
        return cells;
    }
    grid::elements list;
    if (!list.load(t->as_unstruct()))
        return cells;
    cells.reserve(size_t(list.count));
    for (int e = 0; e < list.count; ++e) {
        const int *k = list[e];
        // One bad element is dropped alone; the rest of the block still counts.
        if (!list.inside(k, nodes))
            continue;
        block_cell c;
        c.count = list.corners;
        for (int j = 0; j < c.count; ++j)
            c.corner[size_t(j)] = k[j];
        cells.push_back(c);
    }
    return cells;
}

// The diagonal of the box around the nodes of all blocks: sides 3, 4 and 12 give 13.
double field_box_size(const visibility_master &master) {
    double lo[3] = {std::numeric_limits<double>::infinity(), lo[0], lo[0]};
    double hi[3] = {-lo[0], -lo[0], -lo[0]};
    bool any = false;
    for (int b = 0; b < master.nodes.count(); ++b) {
        const auto &block = master.nodes[b];
        for (int n = 0; n < block.size; ++n) {
            double p[3];
            put(block.data[n], p);
            for (int k = 0; k < 3; ++k) {
                // A NaN coordinate compares false and leaves the bound as it was; this depends on
                // the bound being the first argument.
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
            any = true;
        }
    }
    // Without nodes the box is still inside out and the formula would give infinity.
    if (!any)
        return 0.0;
    return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                     (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

// The vector u points away from the viewer, so a meeting hides p when it lies on the side against
// u. With p at the origin and u = (0, 0, -1), a meeting at (0, 0, 2) gives -2 and hides; one at
// (0, 0, -2) gives 2 and does not. Meetings closer than the tolerance are passed over, or the
// elements p itself lies on would hide it.
bool triangle_hides(const double a[3], const double b[3], const double c[3], const V &u, const V &p,
                    double tolerance) {
    double D[3], O[3], X[3];
    put(u, D);
    put(p, O);
    if (ray_hits_triangle(a, b, c, D, O, X) == 0)
        return false;
    const V h = V(X[0], X[1], X[2]) - p;
    return h.dot(u) < 0 && !(h.length() < tolerance);
}

// Block excluded is not tested; a negative number excludes none. Box size and cells are worked out
// afresh on each call, so the tree suits many points better.
template <class Vec>
bool FieldMaster<Vec>::is_point_visible(int excluded, const Vec &u, const Vec &p,
                                        bool enabled) const {
    if (!enabled)
        return true;
    const double tolerance = visibility_tolerance * field_box_size(*this);
    for (int b = 0; b < blocks_number(); ++b) {
        if (b == excluded)
            continue;
        const V *nodes = this->nodes[b].data;
        for (const block_cell &c : block_cells(*this, b)) {
            bool hidden = false;
            for_each_triangle(c, [&](int i, int j, int k) {
                double A[3], B[3], C[3];
                put(nodes[i], A);
                put(nodes[j], B);
                put(nodes[k], C);
                // The callback cannot stop the walk over the cell, so the short circuit spares the
                // remaining triangles the test.
                hidden = hidden || triangle_hides(A, B, C, u, p, tolerance);
            });
            if (hidden)
                return false;
        }
    }
    return true;
}

template bool FieldMaster<V>::is_point_visible(int, const V &, const V &, bool) const;

// The order matters: pad_ needs the largest coordinate of all triangles, and build needs pad_ for
// its boxes.
visibility_tree::visibility_tree(const visibility_master &master) {
    const double size = field_box_size(master);
    tolerance_ = visibility_tolerance * size;
    double largest = 0.0;
    for (int b = 0; b < master.blocks_number(); ++b) {
        const V *nodes = master.nodes[b].data;
        for (const block_cell &c : block_cells(master, b))
            for_each_triangle(c, [&](int i, int j, int k) {
                triangle t;
                put(nodes[i], t.v[0]);
                put(nodes[j], t.v[1]);
                put(nodes[k], t.v[2]);
                t.block = b;
                for (const auto &v : t.v)
                    for (double x : {v[0], v[1], v[2]})
                        largest = std::max(largest, std::abs(x));
                tri_.push_back(t);
            });
    }
    // Meetings lie on their triangle up to rounding: boxes grow by more than that.
    pad_ = tolerance_ + 1e-12 * largest;
    if (!tri_.empty()) {
        // Only an estimate: 40 triangles reserve 22 nodes but make 31.
        nodes_.reserve(2 * tri_.size() / 4 + 2);
        build(0, int(tri_.size()));
    }
}

// Builds the node over tri_[first, first + count) and returns its index. A leaf has count above 0
// and first in tri_; an inner node has count 0 and first holds its right child's index.
int visibility_tree::build(int first, int count) {
    const int at = int(nodes_.size());
    // The slot is taken before the children so that the left one lands at at + 1. It is filled by
    // index later, since the recursion may move the vector's storage.
    nodes_.push_back({});
    node n;
    for (int k = 0; k < 3; ++k) {
        n.lo[k] = std::numeric_limits<double>::infinity();
        n.hi[k] = -n.lo[k];
    }
    for (int i = first; i < first + count; ++i)
        for (const auto &v : tri_[size_t(i)].v)
            for (int k = 0; k < 3; ++k) {
                n.lo[k] = std::min(n.lo[k], v[k] - pad_);
                n.hi[k] = std::max(n.hi[k], v[k] + pad_);
            }
    if (count <= 4) {
        n.first = first;
        n.count = count;
        nodes_[size_t(at)] = n;
        return at;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (n.hi[k] - n.lo[k] > n.hi[axis] - n.lo[axis])
            axis = k;
    // Three times the centroid coordinate; the factor does not change the order.
    auto centre = [axis](const triangle &t) { return t.v[0][axis] + t.v[1][axis] + t.v[2][axis]; };
    // Splitting by number, 9 into 4 and 5, leaves neither side empty, so the recursion ends even
    // when all centres coincide.
    const int half = count / 2;
    std::nth_element(tri_.begin() + first, tri_.begin() + first + half,
                     tri_.begin() + first + count,
                     [&](const triangle &a, const triangle &b) { return centre(a) < centre(b); });
    build(first, half); // the left child follows its parent
    n.first = build(first + half, count - half);
    n.count = 0;
    nodes_[size_t(at)] = n;
    return at;
}

bool visibility_tree::is_point_visible(int excluded, const V &u, const V &p, bool enabled) const {
    if (!enabled || nodes_.empty())
        return true;
    // The half-line from p toward the viewer, p - s u for s >= 0.
    const double o[3] = {p.x, p.y, p.z};
    const double d[3] = {-u.x, -u.y, -u.z};
    auto crosses = [&](const node &n) {
        // Intersects the ranges of s in which the line is between each pair of faces. Ranges 2 to
        // 5 and 6 to 8 leave s0 = 6 above s1 = 5, a miss. Starting s0 at 0 drops boxes behind p.
        double s0 = 0.0, s1 = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 3; ++k) {
            // Dividing by zero would give NaN for a point exactly on a face, so only the position
            // is compared.
            if (d[k] == 0.0) {
                if (o[k] < n.lo[k] || o[k] > n.hi[k])
                    return false;
                continue;
            }
            double a = (n.lo[k] - o[k]) / d[k], b = (n.hi[k] - o[k]) / d[k];
            if (a > b)
                std::swap(a, b);
            s0 = std::max(s0, a);
            s1 = std::min(s1, b);
            if (s0 > s1)
                return false;
        }
        return true;
    };
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const node &n = nodes_[size_t(at)];
        if (!crosses(n))
            continue;
        if (n.count == 0) {
            stack.push_back(n.first);
            stack.push_back(at + 1);
            continue;
        }
        for (int i = n.first; i < n.first + n.count; ++i) {
            const triangle &t = tri_[size_t(i)];
            // The tree holds every block's triangles, so exclusion is decided here and one tree
            // serves any excluded block.
            if (t.block != excluded && triangle_hides(t.v[0], t.v[1], t.v[2], u, p, tolerance_))
                return false;
        }
    }
    return true;
}

} // namespace qor
