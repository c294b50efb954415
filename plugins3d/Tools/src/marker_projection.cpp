/*
 * Puts a marker on the surface and interpolates a scalar field there. FieldOnMarker chooses a
 * line, along the normal of the nearest node when the whole point is given or along the unknown
 * axis when two coordinates are, then collects the line's hits and keeps one. Collecting has two
 * steps: a cheap filter (near_line, or the boxes of a prebuilt surface_index) lists candidate
 * triangles, and hits_among runs triangle_test on them until no new hit turns up. Both filters
 * keep block and scan order, which fixes the order of the hits.
 */
#include "tools/marker_projection.h"

#include "api/field_selection.h"
#include "api/ray_triangle.h"
#include "daxo/messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tools {

namespace {

// Stands for "no data" at a node and is compared exactly, so a value merely close to it counts as
// data.
constexpr double absent = -1e10;

bool finite(const V &p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Exact equality is enough because the same triangle and line give the same point again. Hits that
// differ by rounding, as may happen on an edge shared by two triangles, stay separate.
bool listed(const std::vector<V> &hits, const V &p) {
    for (const V &h : hits)
        if (h.x == p.x && h.y == p.y && h.z == p.z)
            return true;
    return false;
}

// One block's search; answers true when a hit was accepted.
class triangle_test {
  public:
    triangle_test(const std::vector<V> &hits, const V &point, const V &direction, bool facing)
        : hits_(hits), facing_(facing) {
        o_[0] = point.x, o_[1] = point.y, o_[2] = point.z;
        d_[0] = direction.x, d_[1] = direction.y, d_[2] = direction.z;
        direction_ = direction;
    }

    // The corners index the arrays given to block(), which therefore has to be called before the
    // first test.
    bool operator()(int a, int b, int c) {
        const V &A = p_[a], &B = p_[b], &C = p_[c];
        const double v1[3] = {A.x, A.y, A.z}, v2[3] = {B.x, B.y, B.z}, v3[3] = {C.x, C.y, C.z};
        double x[3];
        if (ray_hits_triangle(v1, v2, v3, d_, o_, x) == 0)
            return false;
        const V X(x[0], x[1], x[2]);
        // Refusing a listed point lets the scan move on to the next triangle, and it is what ends
        // the repeated search in hits_among.
        if (!finite(X) || listed(hits_, X))
            return false;
        if (v_[a] == absent || v_[b] == absent || v_[c] == absent)
            return false;
        const double d0 = (X - A).length(), d1 = (X - B).length(), d2 = (X - C).length();
        double value;
        V normal;
        // On a corner the weight 1 / distance would be infinite and the mean NaN, so that corner's
        // own value and normal are taken.
        if (d0 == 0) {
            value = v_[a], normal = n_[a];
        } else if (d1 == 0) {
            value = v_[b], normal = n_[b];
        } else if (d2 == 0) {
            value = v_[c], normal = n_[c];
        } else {
            // Inverse distance weights: distances 1, 2 and 2 give weights 1, 0.5 and 0.5, so
            // corner values 10, 20 and 30 make (10 + 10 + 15) / 2 = 17.5.
            const double w0 = 1 / d0, w1 = 1 / d1, w2 = 1 / d2, sum = w0 + w1 + w2;
            value = (v_[a] * w0 + v_[b] * w1 + v_[c] * w2) / sum;
            normal = (n_[a] * w0 + n_[b] * w1 + n_[c] * w2) / sum;
        }
        // Negating <= refuses a NaN product too, which a plain > 0 test would let through. A
        // normal at right angles to the line passes.
        if (facing_ && !(normal.dot(direction_) <= 0))
            return false;
        hit = X;
        hit_value = value;
        return true;
    }

    void block(const V *p, const double *v, const V *n) { p_ = p, v_ = v, n_ = n; }

    V hit;
    double hit_value = 0;

  private:
    // Held by reference, so the list has to outlive the test.
    const std::vector<V> &hits_;
    bool facing_;
    double o_[3], d_[3];
    V direction_;
    const V *p_ = nullptr;
    const double *v_ = nullptr;
    const V *n_ = nullptr;
};

// Stops at the first triangle for which test answers true. Callers that want the whole block pass
// a test that answers false.
template <class Test> bool scan_block(master_t &master, int b, Test &test) {
    const int count = master.nodes_number(b);
    qor::TopologyBase *t = master.topology(b);
    if (qor::StructMesh *grid = t->as_struct()) {
        const int ni = grid->ni, nj = grid->nj;
        // The product is formed in long long so that it cannot overflow int. A grid that claims
        // more nodes than the block holds is skipped.
        if (ni < 2 || nj < 2 || (long long)ni * nj > count)
            return false;
        for (int j = 0; j <= nj - 2; ++j)
            for (int i = 0; i <= ni - 2; ++i) {
                // The cell is cut along n00 to n11. With ni = 4, i = 1 and j = 2 the nodes are n00
                // = 9, n10 = 10, n01 = 13 and n11 = 14.
                const int n00 = i + j * ni, n10 = n00 + 1, n01 = n00 + ni, n11 = n01 + 1;
                if (test(n00, n10, n11) || test(n00, n01, n11))
                    return true;
            }
    } else if (qor::UnstructMeshBase *list = t->as_unstruct()) {
        return for_each_element(*list, count, [&test](const int *c, int corners) {
            // A four-cornered element is cut from corner 0 to corner 2, and the second half is
            // tried if the first gives no hit.
            return test(c[0], c[1], c[2]) || (corners == 4 && test(c[0], c[3], c[2]));
        });
    }
    return false;
}

void show(bool verbose, const char *text) {
    if (verbose)
        qor::message(text);
}

// The nearest node so far: the first of the smallest squared distance wins.
struct nearest_so_far {
    double best = std::numeric_limits<double>::infinity();
    bool found = false;
    V normal;

    void consider(const V *nodes, const V *normals, int first, int last, const V &p) {
        for (int k = first; k < last; ++k) {
            const V d = nodes[k] - p;
            const double s = d.dot(d);
            if (s < best || !found) {
                best = s;
                normal = normals[k];
                found = true;
            }
        }
    }
};

// The node nearest to p over the blocks where the normals hold data, shown or
// hidden; false when there is none.
bool nearest_node(master_t &master, vector_field &normals, const V &p, V &normal) {
    nearest_so_far near;
    for (int b = 0; b < master.blocks_number(); ++b)
        if (const V *n = block_values(&normals, master, b))
            near.consider(master.nodes[b].data, n, 0, master.nodes_number(b), p);
    normal = near.normal;
    return near.found;
}

// A triangle of block `block` that the line may meet.
struct line_triangle {
    int block, a, b, c;
};

// Keeps the triangles whose corners, seen along the line, do not all lie
// clearly on one side of it. The margin is far wider than the rounding the
// exact test admits, so no triangle it could accept is left out.
class near_line {
  public:
    near_line(const V &point, const V &direction, std::vector<line_triangle> &out)
        : o_(point), out_(out) {
        // The direction may have any length but zero. u_ and v_ span the plane across the line, so
        // a node's two dot products with them tell how far it lies off the line.
        const V d = direction / direction.length();
        const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
        // The axis on which the direction is smallest is far from parallel to it, so the cross
        // product cannot vanish. For d = (0, 0, 1) this is the X axis.
        const V other = ax <= ay && ax <= az ? V(1, 0, 0) : ay <= az ? V(0, 1, 0) : V(0, 0, 1);
        u_ = d.cross(other).normalized();
        v_ = d.cross(u_);
    }

    // One margin for the block, from its node farthest from the point.
    void block(int b, const V *p, int count) {
        block_ = b;
        seen_.resize(size_t(count));
        double far = 0;
        for (int k = 0; k < count; ++k) {
            const V r = p[k] - o_;
            seen_[size_t(k)] = {r.dot(u_), r.dot(v_)};
            // std::max keeps its first argument when the other is NaN, so a NaN node cannot make
            // the margin NaN.
            far = std::max(far, std::max(std::fabs(r.x), std::max(std::fabs(r.y), std::fabs(r.z))));
        }
        // The margin grows with the block's reach from the point: 1000 gives 2e-6.
        tol_ = 2e-9 * far;
    }

    bool operator()(int a, int b, int c) {
        const auto &A = seen_[size_t(a)], &B = seen_[size_t(b)], &C = seen_[size_t(c)];
        const double t = tol_;
        // NaN corners compare false everywhere and are kept.
        if ((A[0] > t && B[0] > t && C[0] > t) || (A[0] < -t && B[0] < -t && C[0] < -t) ||
            (A[1] > t && B[1] > t && C[1] > t) || (A[1] < -t && B[1] < -t && C[1] < -t))
            return false;
        // Kept triangles are only noted here. The answer is false for them as well, so that
        // scan_block goes on to the end of the block.
        out_.push_back({block_, a, b, c});
        return false;
    }

  private:
    V o_, u_, v_;
    std::vector<line_triangle> &out_;
    int block_ = 0;
    double tol_ = 0;
    std::vector<std::array<double, 2>> seen_;
};

} // namespace

namespace {

// Every hit among the candidates, searched again from the first after each.
void hits_among(master_t &master, scalar_field &function, vector_field &normals,
                const std::vector<line_triangle> &candidates, const V &point, const V &direction,
                bool facing_only, std::vector<V> &points, std::vector<double> &values) {
    // Each round adds one point and starts over with the longer list, so n hits take n + 1 rounds.
    for (;;) {
        triangle_test test(points, point, direction, facing_only);
        int current = -1;
        bool found = false;
        for (const line_triangle &t : candidates) {
            // Candidates come grouped by block, so the arrays are switched only where the block
            // changes; -1 forces the first switch.
            if (t.block != current) {
                current = t.block;
                // No null check is needed while the fields stay as they were, since triangles are
                // listed only from blocks that had both stores.
                test.block(master.nodes[current].data, block_values(&function, master, current),
                           block_values(&normals, master, current));
            }
            if (test(t.a, t.b, t.c)) {
                found = true;
                break;
            }
        }
        if (!found)
            return;
        // Both lists grow together, so one index serves a point and its value.
        points.push_back(test.hit);
        values.push_back(test.hit_value);
    }
}

double reach(const V &p) {
    return std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z)));
}

// Whether the line may pass through the box widened by far more than the
// line test's rounding.
bool line_near_box(const V &o, const V &d, const surface_index::run &r) {
    if (r.open)
        return true;
    // With a point reach of 100 and a box reach of 900 the margin is 2e-6.
    const double margin = 2e-9 * (reach(o) + std::max(reach(r.lo), reach(r.hi)));
    const double O[3] = {o.x, o.y, o.z}, D[3] = {d.x, d.y, d.z};
    const double lo[3] = {r.lo.x - margin, r.lo.y - margin, r.lo.z - margin};
    const double hi[3] = {r.hi.x + margin, r.hi.y + margin, r.hi.z + margin};
    // Starting from minus to plus infinity covers the line both ways, so a box behind the point is
    // kept too.
    double t0 = -std::numeric_limits<double>::infinity(), t1 = -t0;
    for (int i = 0; i < 3; ++i) {
        // A line parallel to these two planes keeps its coordinate, so it must already lie between
        // them; dividing by zero is avoided.
        if (D[i] == 0) {
            if (O[i] < lo[i] || O[i] > hi[i])
                return false;
            continue;
        }
        double ta = (lo[i] - O[i]) / D[i], tb = (hi[i] - O[i]) / D[i];
        if (ta > tb)
            std::swap(ta, tb);
        // The line is inside the box while it is between all three pairs of planes. From 0 with
        // step 2, planes at 4 and 6 give 2 to 3. A NaN bound leaves t0 or t1 unchanged.
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return !(t0 > t1);
}

// The smallest squared distance from p to the box, never above that of a
// node inside it.
double box_distance(const V &p, const surface_index::run &r) {
    // Distance 0 keeps nearest_indexed from skipping a run whose box does not bound all its nodes.
    if (r.open)
        return 0;
    auto axis = [](double v, double lo, double hi) {
        // Inside the range the axis adds nothing; v = 7 against 2 to 5 gives d = 2 and adds 4.
        const double d = v < lo ? lo - v : v > hi ? v - hi : 0;
        return d * d;
    };
    return axis(p.x, r.lo.x, r.hi.x) + axis(p.y, r.lo.y, r.hi.y) + axis(p.z, r.lo.z, r.hi.z);
}

void widen(surface_index::run &r, const V &p) {
    // A box cannot bound a NaN or infinite place, so the run is marked open and the box tests let
    // it through.
    if (!finite(p)) {
        r.open = true;
        return;
    }
    r.lo = V(std::min(r.lo.x, p.x), std::min(r.lo.y, p.y), std::min(r.lo.z, p.z));
    r.hi = V(std::max(r.hi.x, p.x), std::max(r.hi.y, p.y), std::max(r.hi.z, p.z));
}

// Nodes or triangles per box: longer runs mean fewer boxes to test but looser ones.
constexpr int run_length = 32;

bool nearest_indexed(master_t &master, const surface_index &index, const V &p, V &normal) {
    nearest_so_far near;
    // A run is skipped only when its box is strictly farther than the best node. Runs follow the
    // order of nearest_node, so ties go to the same node.
    for (const surface_index::run &r : index.node_runs)
        if (!(near.found && box_distance(p, r) > near.best))
            near.consider(master.nodes[r.block].data, index.normals.blocks[r.block].data, r.first,
                          r.last, p);
    normal = near.normal;
    return near.found;
}

void hits_indexed(master_t &master, const surface_index &index, const V &point, const V &direction,
                  bool facing_only, std::vector<V> &points, std::vector<double> &values) {
    std::vector<line_triangle> candidates;
    for (const surface_index::run &r : index.triangle_runs)
        if (line_near_box(point, direction, r))
            for (int k = r.first; k < r.last; ++k) {
                const surface_index::triangle &t = index.triangles[size_t(k)];
                candidates.push_back({t.block, t.a, t.b, t.c});
            }
    hits_among(master, index.function, index.normals, candidates, point, direction, facing_only,
               points, values);
}

} // namespace

// The runs and triangles are a snapshot of node places, visibility and topology, so the index has
// to be built again when one of these changes.
surface_index::surface_index(master_t &master, scalar_field &f, vector_field &n)
    : function(f), normals(n) {
    for (int b = 0; b < master.blocks_number(); ++b) {
        if (!block_values(&n, master, b))
            continue;
        const V *p = master.nodes[b].data;
        // A block of 70 nodes gives runs 0 to 32, 32 to 64 and 64 to 70, the end not included.
        for (int first = 0; first < master.nodes_number(b); first += run_length) {
            run r;
            r.block = b, r.first = first;
            r.last = std::min(first + run_length, master.nodes_number(b));
            r.lo = r.hi = p[first];
            for (int k = first; k < r.last; ++k)
                widen(r, p[k]);
            node_runs.push_back(r);
        }
        // Hidden blocks have already given their node runs, because the nearest node may lie in
        // one, but they give no triangles.
        if (!qor::block_is_visible(b, master) || !block_values(&f, master, b))
            continue;
        auto add = [this, b](int a, int c1, int c2) {
            triangles.push_back({b, a, c1, c2});
            return false;
        };
        scan_block(master, b, add);
    }
    for (int first = 0; first < int(triangles.size()); first += run_length) {
        run r;
        // A triangle run may pass from one block into the next, so r.block is not set and each
        // triangle's own block is used below.
        r.first = first;
        r.last = std::min(first + run_length, int(triangles.size()));
        const V *p = master.nodes[triangles[size_t(first)].block].data;
        r.lo = r.hi = p[triangles[size_t(first)].a];
        for (int k = first; k < r.last; ++k) {
            const triangle &t = triangles[size_t(k)];
            const V *q = master.nodes[t.block].data;
            widen(r, q[t.a]);
            widen(r, q[t.b]);
            widen(r, q[t.c]);
        }
        triangle_runs.push_back(r);
    }
}

void collect_surface_hits(master_t &master, scalar_field &function, vector_field &normals,
                          const V &point, const V &direction, bool facing_only,
                          std::vector<V> &points, std::vector<double> &values) {
    std::vector<line_triangle> candidates;
    near_line filter(point, direction, candidates);
    for (int b = 0; b < master.blocks_number(); ++b) {
        if (!qor::block_is_visible(b, master) || !block_values(&function, master, b) ||
            !block_values(&normals, master, b))
            continue;
        // Must come before the scan: it projects the nodes that the filter reads and sets the
        // margin.
        filter.block(b, master.nodes[b].data, master.nodes_number(b));
        scan_block(master, b, filter);
    }
    hits_among(master, function, normals, candidates, point, direction, facing_only, points,
               values);
}

// One step of the search, without a filter. The caller adds the hit to hits before asking again,
// or the same point comes back; when the answer is false, hit and value are left alone.
bool next_surface_hit(master_t &master, scalar_field &function, vector_field &normals,
                      const std::vector<V> &hits, const V &point, const V &direction, V &hit,
                      double &value, bool facing_only) {
    triangle_test test(hits, point, direction, facing_only);
    for (int b = 0; b < master.blocks_number(); ++b) {
        if (!qor::block_is_visible(b, master))
            continue;
        const double *v = block_values(&function, master, b);
        const V *n = block_values(&normals, master, b);
        if (!v || !n)
            continue;
        test.block(master.nodes[b].data, v, n);
        if (scan_block(master, b, test)) {
            hit = test.hit;
            value = test.hit_value;
            return true;
        }
    }
    return false;
}

// False means the question could not be put: a field is missing, no block has normals, or fewer
// than two coordinates are known. A marker that finds no surface becomes inactive, with answer
// true and value 0.
bool FieldOnMarker(master_t &master, const std::string &function_name, marker &m, bool x_known,
                   bool y_known, bool z_known, double deflection, bool normalVisible, double &value,
                   bool verbose, const surface_index *index) {
    value = 0;
    if (!m.active)
        return true;
    scalar_field *f = find_scalar(master, function_name);
    vector_field *normals = find_vector(master, "$_N");
    if (!f || !normals) {
        show(verbose, "Specified field is absent");
        return false;
    }
    const V place(m.x, m.y, m.z);
    std::vector<V> points;
    std::vector<double> values;
    size_t chosen = 0;
    if (x_known && y_known && z_known) {
        V normal;
        if (!(index ? nearest_indexed(master, *index, place, normal)
                    : nearest_node(master, *normals, place, normal))) {
            show(verbose, "Fatal error in 'FieldOnMarker' procedure");
            return false;
        }
        // A zero normal gives no line to follow, and near_line would divide by its length.
        if (!finite(place) || !finite(normal) || normal == V()) {
            m.active = false;
            return true;
        }
        // The indexed search reads the fields the index was built from, not f, so the index must
        // belong to function_name. Surfaces facing either way count here.
        if (index)
            hits_indexed(master, *index, place, normal, false, points, values);
        else
            collect_surface_hits(master, *f, *normals, place, normal, false, points, values);
        if (points.empty()) {
            m.active = false;
            return true;
        }
        double best = 0;
        for (size_t k = 0; k < points.size(); ++k) {
            const V d = points[k] - place;
            if (k == 0 || d.dot(d) < best)
                best = d.dot(d), chosen = k;
        }
        // Compared as squares: a deflection of 0.5 turns the marker off when the nearest hit has
        // best above 0.25. The marker keeps its coordinates then.
        if (best > deflection * deflection) {
            show(verbose, "Deflextion has small value");
            m.active = false;
            return true;
        }
    } else {
        V line, axis;
        int along;
        if (x_known && y_known)
            line = V(m.x, m.y, 0), axis = V(0, 0, 1), along = 2;
        else if (x_known && z_known)
            line = V(m.x, 0, m.z), axis = V(0, 1, 0), along = 1;
        else if (y_known && z_known)
            line = V(0, m.y, m.z), axis = V(1, 0, 0), along = 0;
        else {
            show(verbose, "You have one or less marker coordinates only");
            return false;
        }
        if (!finite(line)) {
            m.active = false;
            return true;
        }
        // Together with the facing test, this keeps surfaces whose normal does not point down the
        // axis when normalVisible is set, and those whose normal does not point up it otherwise.
        const V direction = normalVisible ? -axis : axis;
        if (index)
            hits_indexed(master, *index, line, direction, true, points, values);
        else
            collect_surface_hits(master, *f, *normals, line, direction, true, points, values);
        if (points.empty()) {
            m.active = false;
            return true;
        }
        auto coordinate = [along](const V &p) { return along == 0 ? p.x : along == 1 ? p.y : p.z; };
        for (size_t k = 1; k < points.size(); ++k) {
            const double c = coordinate(points[k]), best = coordinate(points[chosen]);
            // Takes the outermost hit on the side looked from: of hits at 1 and 3, normalVisible
            // picks 3 and otherwise 1 is picked. On a tie the earlier hit stays.
            if (normalVisible ? c > best : c < best)
                chosen = k;
        }
    }
    value = values[chosen];
    // All three coordinates are replaced by the hit, the known ones included.
    m.x = points[chosen].x;
    m.y = points[chosen].y;
    m.z = points[chosen].z;
    return true;
}

} // namespace tools
