#pragma once

// The cells and triangles of a block as the selection tools walk them, and a
// bounding-volume hierarchy over every triangle of a master that answers
// FieldMaster::is_point_visible for many points at the cost of one build.
#include "api/field_master.h"

#include <array>
#include <vector>

namespace qor {

using visibility_master = FieldMaster<xyzVec<double>>;

// An element of an unstructured block (3 or 4 corners) or a cell of a
// structured one (n(i, j), n(i + 1, j), n(i + 1, j + 1), n(i, j + 1)), in order.
// Elements with a corner outside the block's nodes are left out.
struct block_cell {
    std::array<int, 4> corner{};
    int count = 0;
};
std::vector<block_cell> block_cells(const visibility_master &master, int block);

// The cell's triangles: (c0, c1, c2), and (c0, c3, c2) for four corners.
template <class F> void for_each_triangle(const block_cell &c, F &&f) {
    f(c.corner[0], c.corner[1], c.corner[2]);
    if (c.count == 4)
        f(c.corner[0], c.corner[3], c.corner[2]);
}

// The length of the diagonal of the box around every block's nodes; 0 without
// nodes.
double field_box_size(const visibility_master &master);

// A meeting nearer than this share of the box size does not hide a point: the
// triangles touching a node would otherwise hide it by rounding.
constexpr double visibility_tolerance = 1e-9;

class visibility_tree {
  public:
    explicit visibility_tree(const visibility_master &master);
    // The same answer as master.is_point_visible.
    bool is_point_visible(int excluded, const xyzVec<double> &u, const xyzVec<double> &p,
                          bool enabled) const;
    int triangles() const { return int(tri_.size()); }

  private:
    struct triangle {
        double v[3][3];
        int block;
    };
    struct node {
        double lo[3], hi[3];
        // A leaf holds `count` triangles from `first`; an inner node (count 0) has
        // its left child next to it and its right one at `first`.
        int first, count;
    };
    int build(int first, int count);

    std::vector<triangle> tri_;
    std::vector<node> nodes_;
    double tolerance_ = 0.0;
    double pad_ = 0.0;
};

// Whether the line through p along u meets the triangle at h hiding p: h on the
// viewer's side, farther than `tolerance` from p.
bool triangle_hides(const double a[3], const double b[3], const double c[3],
                    const xyzVec<double> &u, const xyzVec<double> &p, double tolerance);

} // namespace qor
