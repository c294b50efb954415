/*
 * Selects or unselects blocks or nodes of a field by an outline given as lines in space, one per
 * outline point. The shape decides the test: pointer and line intersect cell triangles or edges,
 * while the other shapes test nodes for lying inside the outline. Pointer, line and rectangle act
 * on whole blocks, the rest on single nodes. Each geometric test comes before the visibility
 * query, whose direction follows from the eye point where the outline's lines meet, or from one
 * fixed direction when there is none.
 */
#include "orvex/region_selection.h"

#include "api/field_selection.h"
#include "api/field_visibility.h"
#include "api/ray_triangle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

void put(const V &v, double out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The line through o along d meets the triangle; h is where.
bool meets(const V &a, const V &b, const V &c, const V &d, const V &o, V &h) {
    double A[3], B[3], C[3], D[3], O[3], X[3];
    put(a, A);
    put(b, B);
    put(c, C);
    put(d, D);
    put(o, O);
    if (ray_hits_triangle(A, B, C, D, O, X) == 0)
        return false;
    h = V(X[0], X[1], X[2]);
    return true;
}

// A zero vector comes back unchanged, which avoids a division by zero.
V unit(const V &v) {
    const double n = v.length();
    return n > 0 ? v / n : v;
}

// The direction from the viewer through a point of the outline.
class viewing {
  public:
    // Outside the pointer shape a perspective view reads the second ray too, so the caller must
    // supply two. If no eye point is found, the first ray's direction stays in use for every
    // point.
    viewing(const std::vector<qor::Line3> &rays, int shape, bool orthographic) {
        const V d = rays[0].p1 - rays[0].p0;
        fixed_ = d;
        if (orthographic) {
            if (shape != region_shape::pointer && shape != region_shape::line &&
                shape != region_shape::rectangle)
                fixed_ = unit(rays[1].p1 - rays[1].p0);
            return;
        }
        V eye;
        if (shape != region_shape::pointer && region_eye_point(rays[0], rays[1], eye))
            eye_ = eye;
    }
    V at(const V &p) const { return eye_ ? p - *eye_ : fixed_; }

  private:
    V fixed_;
    std::optional<V> eye_;
};

} // namespace

// Intersects the two lines by resolving ray0's direction along b and along a, the line joining the
// far ends; t is the distance back from ray1's far end. Far ends (0,0,10) and (10,0,10) with near
// ends (0,0,1) and (1,0,1) give t of about 14.14 and the eye at the origin.
bool region_eye_point(const qor::Line3 &ray0, const qor::Line3 &ray1, V &eye) {
    const V a = unit(ray1.p1 - ray0.p1);
    const V b = unit(ray1.p1 - ray1.p0);
    const V d0 = ray0.p1 - ray0.p0;
    const double c = a.dot(b);
    // Ray1 runs along the line joining the far ends, so a and b span no plane to solve in.
    if (1 - c * c == 0)
        return false;
    const double k = (d0.dot(b) - d0.dot(a) * c) / (1 - c * c);
    const double t = k * (ray1.p1 - ray0.p1).length() / (k * c - d0.dot(a));
    // Parallel rays bring the divisor to zero, and coinciding far ends give 0/0; neither yields an
    // eye point.
    if (!std::isfinite(t))
        return false;
    eye = ray1.p1 - b * t;
    return true;
}

// Adds up the signed angles the outline turns through as seen from the node. Inside, the sum is a
// full turn either way; outside, the angles cancel. A node at the centre of a square gets four
// right angles, 2 pi in all.
bool region_contains(const std::vector<qor::Line3> &rays, const V &node) {
    const std::size_t n = rays.size();
    if (n == 0)
        return false;
    // The extra element repeats the first ray and closes the outline.
    std::vector<V> toward(n + 1), m(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        const qor::Line3 &r = rays[i % n];
        toward[i] = unit(r.p0 - r.p1);
        const V w = r.p0 - node;
        // Removing the part along the ray leaves the perpendicular offset from node to ray, so the
        // node's depth does not matter.
        m[i] = w - toward[i] * toward[i].dot(w);
    }
    double sum = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        // A zero offset means the node lies on one of the rays, where the angle is undefined and
        // the step adds nothing.
        const double q = m[i - 1].dot(m[i - 1]) * m[i].dot(m[i]);
        if (q == 0)
            continue;
        const V x = m[i - 1].cross(m[i]);
        // Rounding can push the sine of a right angle above 1.
        double a = std::asin(std::clamp(std::sqrt(x.dot(x) / q), 0.0, 1.0));
        // The arcsine stops at a right angle, so a negative dot product marks an obtuse one: 120
        // degrees first comes out as 60.
        if (m[i - 1].dot(m[i]) < 0)
            a = std::numbers::pi - a;
        sum += toward[i].dot(x) >= 0 ? a : -a;
    }
    // Half a turn separates the two outcomes, 0 and 2 pi, with room for rounding.
    return std::abs(sum) > std::numbers::pi;
}

void select_in_region(master_t &field, const std::vector<qor::Line3> &rays, int shape,
                      bool only_visible, bool select, bool orthographic) {
    // Leaves before the field's selection is touched.
    if (rays.size() < 2)
        return;
    qor::add_cleared_selection(field);
    const std::vector<qor::Line3> outline = rays;
    const V d = outline[0].p1 - outline[0].p0;
    const viewing view(outline, shape, orthographic);
    // One hierarchy for every visibility question of this selection.
    std::optional<qor::visibility_tree> tree;
    if (only_visible)
        tree.emplace(field);
    auto visible = [&](int excluded, const V &u, const V &p) {
        return !tree || tree->is_point_visible(excluded, u, p, true);
    };
    auto apply_block = [&](int b) {
        if (select)
            qor::select_block(field, b);
        else
            qor::unselect_block(field, b);
    };

    const int blocks = field.blocks_number();
    if (shape == region_shape::pointer) {
        for (int b = 0; b < blocks; ++b) {
            const V *p = field.nodes[b].data;
            bool taken = false;
            for (const qor::block_cell &c : qor::block_cells(field, b)) {
                qor::for_each_triangle(c, [&](int i, int j, int k) {
                    V h;
                    // The callback cannot stop the triangle walk, so once a hit is found the short
                    // circuit skips the remaining tests.
                    taken =
                        taken || (meets(p[i], p[j], p[k], d, outline[0].p0, h) && visible(b, d, h));
                });
                if (taken)
                    break;
            }
            if (taken)
                apply_block(b);
        }
    } else if (shape == region_shape::line) {
        const V n0 = outline[0].p0, f0 = outline[0].p1, n1 = outline[1].p0, f1 = outline[1].p1;
        // The two rays bound a four-sided sheet, split along the diagonal n0-f1 into two triangles
        // that edges are cut against.
        const V cut[2][3] = {{n0, f0, f1}, {n0, f1, n1}};
        for (int b = 0; b < blocks; ++b) {
            const V *p = field.nodes[b].data;
            auto edge_taken = [&](const V &a, const V &e) {
                const V along = a - e;
                // Repeated corners give an edge without direction, which cannot be intersected.
                if (along.x == 0 && along.y == 0 && along.z == 0)
                    return false;
                for (const auto &t : cut) {
                    V h;
                    // The triangle test takes the edge as an endless line; the dot product keeps
                    // hits between its ends, the ends included. With ends at 0 and 4, a hit at 1
                    // gives -3 and counts, one at 5 gives 5 and does not.
                    if (meets(t[0], t[1], t[2], along, a, h) && (e - h).dot(a - h) <= 0 &&
                        visible(b, view.at(h), h))
                        return true;
                }
                return false;
            };
            bool taken = false;
            for (const qor::block_cell &c : qor::block_cells(field, b)) {
                // The modulo joins the last corner to the first, so the closing edge is tested
                // too.
                for (int k = 0; k < c.count && !taken; ++k)
                    taken =
                        edge_taken(p[c.corner[size_t(k)]], p[c.corner[size_t((k + 1) % c.count)]]);
                if (taken)
                    break;
            }
            if (taken)
                apply_block(b);
        }
    } else if (shape == region_shape::rectangle) {
        for (int b = 0; b < blocks; ++b) {
            const V *p = field.nodes[b].data;
            for (int n = 0; n < field.nodes_number(b); ++n)
                if (region_contains(outline, p[n]) && visible(b, view.at(p[n]), p[n])) {
                    // One visible node inside is enough for the whole block, so the remaining
                    // nodes are skipped.
                    apply_block(b);
                    break;
                }
        }
    } else {
        for (int b = 0; b < blocks; ++b) {
            const V *p = field.nodes[b].data;
            for (int n = 0; n < field.nodes_number(b); ++n)
                if (region_contains(outline, p[n]) && visible(-1, view.at(p[n]), p[n])) {
                    if (select)
                        qor::select_node(field, b, n);
                    else
                        qor::unselect_node(field, b, n);
                }
        }
    }
}
