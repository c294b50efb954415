#include "ostra/section_sampling.h"

#include "ostra/wall_surfaces.h"

#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;
using scalar_field = qor::Field<double, qor::xyzVec<double>>;
using vec = qor::xyzVec<double>;

// The plane's frame: x is the distance from the plane, (y, z) the place in it.
struct plane_frame {
    vec p0;
    double c1, s1, c2, s2;

    void apply(double qx, double qy, double qz, double &x, double &y, double &z) const {
        const double dx = qx - p0.x, dy = qy - p0.y, dz = qz - p0.z;
        const double x1 = c1 * dx - s1 * dz;
        z = s1 * dx + c1 * dz;
        x = c2 * x1 + s2 * dy;
        y = c2 * dy - s2 * x1;
    }
};

double sign(double t) { return t < 0 ? -1.0 : 1.0; }

bool find_plane(const master_t &m, plane_frame &frame) {
    if (m.blocks_number() == 0 || m.nodes_number(0) == 0)
        return false;
    const vec p0 = m.nodes[0].data[0];
    const vec *p1 = nullptr;
    int b1 = -1, i1 = -1;
    for (int b = 0; b < m.blocks_number() && !p1; ++b)
        for (int i = 0; i < m.nodes_number(b); ++i) {
            const vec &q = m.nodes[b].data[i];
            if (q.x != p0.x || q.y != p0.y || q.z != p0.z) {
                p1 = &q, b1 = b, i1 = i;
                break;
            }
        }
    if (!p1)
        return false;
    const double bx = p1->x - p0.x, by = p1->y - p0.y, bz = p1->z - p0.z;
    double nx = 0, ny = 0, nz = 0;
    bool found = false;
    for (int b = 0; b < m.blocks_number() && !found; ++b)
        for (int i = m.nodes_number(b) - 1; i >= 0; --i) {
            if ((b == 0 && i == 0) || (b == b1 && i == i1))
                continue;
            const vec &q = m.nodes[b].data[i];
            const double ax = q.x - p0.x, ay = q.y - p0.y, az = q.z - p0.z;
            nx = ay * bz - az * by;
            ny = az * bx - ax * bz;
            nz = ax * by - ay * bx;
            if ((std::abs(nx) >= 1e-13 || std::abs(ny) >= 1e-13 || std::abs(nz) >= 1e-13) &&
                ax * ax + ay * ay + az * az >= 1e-13 && bx * bx + by * by + bz * bz >= 1e-13) {
                found = true;
                break;
            }
        }
    if (!found)
        return false;
    if (nx < 0 || (nx == 0 && ny < 0))
        nx = -nx, ny = -ny, nz = -nz;
    const double pi = std::acos(-1.0);
    const double r = std::sqrt(nx * nx + nz * nz);
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    double a1, a2;
    if (nx != 0) {
        a1 = -sign(nz) * std::acos(std::abs(nx) / r);
        a2 = sign(ny) * std::acos(r / length);
    } else if (ny == 0) {
        a1 = pi / 2, a2 = 0;
    } else if (nz == 0) {
        a1 = 0, a2 = pi / 2;
    } else {
        a1 = -sign(nz) * pi / 2;
        a2 = sign(ny) * std::acos(std::abs(nz) / length);
    }
    frame = {p0, std::cos(a1), std::sin(a1), std::cos(a2), std::sin(a2)};
    return true;
}

struct cut_point {
    double y, z, s;
    std::size_t values; // first of its values in the shared list
};

double distance2(double cy, double cz, double y, double z) {
    const double dy = cy - y, dz = cz - z;
    return dy * dy + dz * dz;
}

// Everything the scatter needs: the cut points, the surface nodes in the
// plane (all blocks, in order) and the sums of every node.
struct sampling {
    std::size_t variables = 0;
    std::vector<cut_point> cuts;
    std::vector<float> cut_values;
    std::vector<double> ny, nz;
    std::vector<double> sums, weights, same_sums;
    std::vector<int> counts, same_counts;

    void contribute(std::size_t k, const cut_point &c, double d2) {
        contribute(k, c, d2, 1 / std::sqrt(d2));
    }
    // With w = 1 / sqrt(d2) already known.
    void contribute(std::size_t k, const cut_point &c, double d2, double w) {
        const float *v = cut_values.data() + c.values;
        if (d2 == 0) {
            for (std::size_t f = 0; f < variables; ++f)
                same_sums[k * variables + f] += v[f];
            ++same_counts[k];
            return;
        }
        for (std::size_t f = 0; f < variables; ++f)
            sums[k * variables + f] += w * v[f];
        weights[k] += w;
        ++counts[k];
    }
    double d2(const cut_point &c, std::size_t k) const { return distance2(c.y, c.z, ny[k], nz[k]); }
};

void scatter_plain(sampling &s) {
    const std::size_t n = s.ny.size();
    for (const cut_point &c : s.cuts) {
        const double radius = 2.25 * c.s;
        bool any = false;
        std::size_t nearest = 0;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < n; ++k) {
            const double d2 = s.d2(c, k);
            if (d2 < radius) {
                s.contribute(k, c, d2);
                any = true;
            } else if (d2 < best) {
                best = d2;
                nearest = k;
            }
        }
        if (!any && n > 0)
            s.contribute(nearest, c, best);
    }
}

// The surface nodes in cells of the plane, for two questions about one cut
// point: whether any node lies within its radius, and which node is the
// nearest (ties by node order, as the plain scan takes them).
class node_buckets {
  public:
    explicit node_buckets(const sampling &s) {
        const std::size_t n = s.ny.size();
        y0_ = *std::min_element(s.ny.begin(), s.ny.end());
        z0_ = *std::min_element(s.nz.begin(), s.nz.end());
        const double y1 = *std::max_element(s.ny.begin(), s.ny.end());
        const double z1 = *std::max_element(s.nz.begin(), s.nz.end());
        g_ = int(std::clamp(std::ceil(std::sqrt(double(n) / 2)), 1.0, 2048.0));
        hy_ = y1 > y0_ ? (y1 - y0_) / g_ : 1.0;
        hz_ = z1 > z0_ ? (z1 - z0_) / g_ : 1.0;
        start_.assign(std::size_t(g_) * std::size_t(g_) + 1, 0);
        std::vector<std::size_t> cell(n);
        for (std::size_t k = 0; k < n; ++k) {
            cell[k] = this->cell(std::clamp(iy(s.ny[k]), 0, g_ - 1), std::clamp(iz(s.nz[k]), 0, g_ - 1));
            ++start_[cell[k] + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        members_.resize(n);
        sy_.resize(n);
        sz_.resize(n);
        std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t m = fill[cell[k]]++;
            members_[m] = k;
            sy_[m] = s.ny[k];
            sz_[m] = s.nz[k];
        }
    }

    // The cut point's coordinates and radius must be finite.
    bool reaches_any(const cut_point &c) const {
        const double radius = 2.25 * c.s;
        const double r = std::sqrt(radius);
        // One cell more on every side than the radius reaches.
        const int ya = iy(c.y - r) - 1, yb = iy(c.y + r) + 1;
        const int za = iz(c.z - r) - 1, zb = iz(c.z + r) + 1;
        const int j0 = std::max(za, 0), j1 = std::min(zb, g_ - 1);
        if (j0 <= j1)
            for (int i = std::max(ya, 0); i <= std::min(yb, g_ - 1); ++i) {
                const std::size_t end = start_[cell(i, j1) + 1];
                for (std::size_t m = start_[cell(i, j0)]; m < end; ++m)
                    if (distance2(c.y, c.z, sy_[m], sz_[m]) < radius)
                        return true;
            }
        return false;
    }

    // The nearest node and its squared distance; the cut point's coordinates
    // must be finite.
    std::size_t nearest(const cut_point &c, double &best) const {
        const int ci = std::clamp(iy(c.y), 0, g_ - 1), cj = std::clamp(iz(c.z), 0, g_ - 1);
        best = std::numeric_limits<double>::infinity();
        std::size_t chosen = 0;
        bool found = false;
        for (int ring = 0; ring <= g_; ++ring) {
            double ring_bound = std::numeric_limits<double>::infinity();
            auto look = [&](int i, int j) {
                if (i < 0 || j < 0 || i >= g_ || j >= g_)
                    return;
                const double bound = cell_bound(c, i, j);
                ring_bound = std::min(ring_bound, bound);
                if (found && bound > best)
                    return;
                for (std::size_t m = start_[cell(i, j)]; m < start_[cell(i, j) + 1]; ++m) {
                    const double d2 = distance2(c.y, c.z, sy_[m], sz_[m]);
                    if (!found || d2 < best || (d2 == best && members_[m] < members_[chosen]))
                        best = d2, chosen = m, found = true;
                }
            };
            for (int i = ci - ring; i <= ci + ring; ++i) {
                look(i, cj - ring);
                if (ring > 0)
                    look(i, cj + ring);
            }
            for (int j = cj - ring + 1; j <= cj + ring - 1; ++j) {
                look(ci - ring, j);
                look(ci + ring, j);
            }
            if (found && ring_bound > best)
                break;
        }
        return members_[chosen];
    }

  private:
    int iy(double y) const { return index(y, y0_, hy_); }
    int iz(double z) const { return index(z, z0_, hz_); }
    int index(double v, double v0, double h) const {
        const double t = std::floor((v - v0) / h);
        return int(std::clamp(t, -1.0, double(g_)));
    }
    std::size_t cell(int i, int j) const { return std::size_t(i) * std::size_t(g_) + std::size_t(j); }

    // Squared distance from the point to the cell widened by one cell each way.
    double cell_bound(const cut_point &c, int i, int j) const {
        const double ylo = y0_ + (i - 1) * hy_, yhi = y0_ + (i + 2) * hy_;
        const double zlo = z0_ + (j - 1) * hz_, zhi = z0_ + (j + 2) * hz_;
        const double dy = c.y < ylo ? ylo - c.y : (c.y > yhi ? c.y - yhi : 0);
        const double dz = c.z < zlo ? zlo - c.z : (c.z > zhi ? c.z - zhi : 0);
        return (dy * dy + dz * dz) * (1 - 1e-9);
    }

    double y0_, z0_, hy_, hz_;
    int g_;
    std::vector<std::size_t> start_, members_;
    std::vector<double> sy_, sz_;
};

// Below this magnitude no squared distance of the plane overflows.
constexpr double largest_coordinate = 1e150;

bool bounded(double v) { return std::abs(v) <= largest_coordinate; }

// Lists in cut order, one per cell of a coarse grid over the surface nodes:
// each cut point that reaches a node is listed in every cell its radius can
// touch, or, when it covers much of the grid, once among the wide ones that
// every cell reads.
class cut_cells {
  public:
    cut_cells(const sampling &s, const std::vector<char> &reaches) {
        const std::size_t n = s.ny.size();
        y0_ = *std::min_element(s.ny.begin(), s.ny.end());
        z0_ = *std::min_element(s.nz.begin(), s.nz.end());
        const double wy = *std::max_element(s.ny.begin(), s.ny.end()) - y0_;
        const double wz = *std::max_element(s.nz.begin(), s.nz.end()) - z0_;
        // Cells about half the usual radius wide, holding a few nodes at least,
        // and wide enough that rounding never moves a node by a whole cell.
        std::vector<double> radii;
        for (std::size_t c = 0; c < s.cuts.size(); ++c)
            if (reaches[c] && std::isfinite(s.cuts[c].s))
                radii.push_back(std::sqrt(2.25 * s.cuts[c].s));
        double h = 0;
        if (!radii.empty()) {
            std::nth_element(radii.begin(), radii.begin() + std::ptrdiff_t(radii.size() / 2), radii.end());
            h = radii[radii.size() / 2] / 2;
        }
        h = std::max({h, 4 * std::sqrt(wy * wz / double(n)),
                      1e-12 * std::max({std::abs(y0_), std::abs(z0_), wy, wz})});
        gy_ = cells_along(wy, h);
        gz_ = cells_along(wz, h);
        hy_ = wy > 0 ? wy / gy_ : 1.0;
        hz_ = wz > 0 ? wz / gz_ : 1.0;
        const std::size_t cells = std::size_t(gy_) * std::size_t(gz_);

        node_start_.assign(cells + 1, 0);
        std::vector<std::size_t> node_cell(n);
        for (std::size_t k = 0; k < n; ++k) {
            node_cell[k] = std::size_t(index(s.ny[k], y0_, hy_, gy_)) * std::size_t(gz_) +
                           std::size_t(index(s.nz[k], z0_, hz_, gz_));
            ++node_start_[node_cell[k] + 1];
        }
        for (std::size_t c = 1; c <= cells; ++c)
            node_start_[c] += node_start_[c - 1];
        nodes_.resize(n);
        std::vector<std::size_t> fill(node_start_.begin(), node_start_.end() - 1);
        for (std::size_t k = 0; k < n; ++k)
            nodes_[fill[node_cell[k]]++] = k;

        // The cells each cut point's radius can touch; the widest go to the
        // wide list so that the lists stay within a budget.
        std::vector<box> boxes(s.cuts.size());
        std::vector<std::size_t> covered;
        for (std::size_t c = 0; c < s.cuts.size(); ++c) {
            if (!reaches[c])
                continue;
            boxes[c] = reach(s.cuts[c]);
            if (boxes[c].cells() * 2 > cells)
                boxes[c].wide = true;
            else
                covered.push_back(boxes[c].cells());
        }
        const std::size_t budget = std::max<std::size_t>(64 * s.cuts.size(), std::size_t(1) << 22);
        std::size_t limit = cells;
        std::sort(covered.begin(), covered.end());
        std::size_t total = 0;
        for (std::size_t v : covered) {
            total += v;
            if (total > budget) {
                limit = v;
                break;
            }
        }
        cut_start_.assign(cells + 1, 0);
        for (std::size_t c = 0; c < s.cuts.size(); ++c) {
            if (!reaches[c])
                continue;
            box &b = boxes[c];
            b.wide = b.wide || b.cells() >= limit;
            if (b.wide)
                continue;
            for (int i = b.y0; i <= b.y1; ++i)
                for (int j = b.z0; j <= b.z1; ++j)
                    ++cut_start_[cell(i, j) + 1];
        }
        for (std::size_t c = 1; c <= cells; ++c)
            cut_start_[c] += cut_start_[c - 1];
        cuts_.resize(cut_start_[cells]);
        fill.assign(cut_start_.begin(), cut_start_.end() - 1);
        for (std::size_t c = 0; c < s.cuts.size(); ++c) {
            if (!reaches[c])
                continue;
            const box &b = boxes[c];
            if (b.wide) {
                wide_.push_back(c);
                continue;
            }
            for (int i = b.y0; i <= b.y1; ++i)
                for (int j = b.z0; j <= b.z1; ++j)
                    cuts_[fill[cell(i, j)]++] = c;
        }
    }

    int columns() const { return gy_; }
    int rows() const { return gz_; }
    std::size_t cell(int i, int j) const { return std::size_t(i) * std::size_t(gz_) + std::size_t(j); }

    // The nodes of a cell, in node order.
    const std::size_t *nodes_begin(std::size_t cell) const { return nodes_.data() + node_start_[cell]; }
    const std::size_t *nodes_end(std::size_t cell) const { return nodes_.data() + node_start_[cell + 1]; }

    // The cut points that may reach a node of the cell, in cut order.
    void candidates(std::size_t cell, std::vector<std::size_t> &out) const {
        out.clear();
        std::merge(cuts_.begin() + std::ptrdiff_t(cut_start_[cell]),
                   cuts_.begin() + std::ptrdiff_t(cut_start_[cell + 1]), wide_.begin(), wide_.end(),
                   std::back_inserter(out));
    }

  private:
    struct box {
        int y0 = 0, y1 = -1, z0 = 0, z1 = -1;
        bool wide = false;
        std::size_t cells() const { return std::size_t(y1 - y0 + 1) * std::size_t(z1 - z0 + 1); }
    };

    static int cells_along(double w, double h) {
        return w > 0 && h > 0 ? int(std::clamp(std::ceil(w / h), 1.0, 2048.0)) : 1;
    }
    static int index(double v, double v0, double h, int g) {
        return int(std::clamp(std::floor((v - v0) / h), 0.0, double(g - 1)));
    }

    // Every node whose squared distance the test takes for less than the
    // radius lies within r' of the cut point along each axis: r' covers the
    // rounding of that test and of the cell numbers, which only grow with the
    // coordinate. An infinite radius reaches everything.
    box reach(const cut_point &c) const {
        box b;
        const double radius = 2.25 * c.s;
        if (!std::isfinite(radius)) {
            b.y0 = 0, b.y1 = gy_ - 1, b.z0 = 0, b.z1 = gz_ - 1;
            b.wide = true;
            return b;
        }
        const double r = std::sqrt(radius) * (1 + 1e-12) + 1e-14 * (std::abs(c.y) + std::abs(c.z));
        b.y0 = index(c.y - r, y0_, hy_, gy_);
        b.y1 = index(c.y + r, y0_, hy_, gy_);
        b.z0 = index(c.z - r, z0_, hz_, gz_);
        b.z1 = index(c.z + r, z0_, hz_, gz_);
        return b;
    }

    double y0_, z0_, hy_, hz_;
    int gy_, gz_;
    std::vector<std::size_t> node_start_, nodes_, cut_start_, cuts_, wide_;
};

// One thread's buffers for the gather: the candidates of a cell side by
// side with their values, the cell's nodes in a few groups of neighbours,
// the candidates that can reach a group, and for one node those that reach
// it with their squared distances and weights.
struct gather_buffers {
    std::vector<std::size_t> list, took, group_nodes, group_start, kq;
    std::vector<double> cy, cz, cr, d2, took_d2, w, ky, kz, kr;
    std::vector<float> values;
    double ylo = 0, yhi = 0, zlo = 0, zhi = 0;

    // The nodes in up to 4 x 4 groups of about six by their place in the
    // cell; any grouping gives the same sums.
    void group(const sampling &s, const std::size_t *begin, const std::size_t *end) {
        const std::size_t n = std::size_t(end - begin);
        const int m = std::clamp(int(std::sqrt(double(n) / 6)), 1, 4);
        box(s, begin, end);
        auto place = [&](double v, double lo, double hi) {
            return hi > lo ? std::clamp(int((v - lo) / (hi - lo) * m), 0, m - 1) : 0;
        };
        std::vector<std::size_t> &start = group_start;
        start.assign(std::size_t(m * m) + 1, 0);
        took.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = begin[i];
            took[i] = std::size_t(place(s.ny[k], ylo, yhi) * m + place(s.nz[k], zlo, zhi));
            ++start[took[i] + 1];
        }
        for (std::size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        group_nodes.resize(n);
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            group_nodes[fill[took[i]]++] = begin[i];
    }

    // Copies the candidates that may reach a node of the group side by side:
    // one is left out only when even the squared distance to the nodes' box,
    // with room for its rounding, is not below its radius, so every node's own
    // test would fail too. Answers how many are kept.
    std::size_t keep_reaching(const sampling &s, std::size_t first, std::size_t last) {
        box(s, group_nodes.data() + first, group_nodes.data() + last);
        const std::size_t count = cy.size();
        kq.resize(count), ky.resize(count), kz.resize(count), kr.resize(count);
        d2.resize(count), took.resize(count), took_d2.resize(count), w.resize(count);
        std::size_t kept = 0;
        for (std::size_t q = 0; q < count; ++q) {
            const double dy = cy[q] < ylo ? ylo - cy[q] : (cy[q] > yhi ? cy[q] - yhi : 0);
            const double dz = cz[q] < zlo ? zlo - cz[q] : (cz[q] > zhi ? cz[q] - zhi : 0);
            const double apart = (dy * dy + dz * dz) * (1 - 1e-9);
            kq[kept] = q, ky[kept] = cy[q], kz[kept] = cz[q], kr[kept] = cr[q];
            kept += !(apart >= cr[q] && cr[q] > 1e-280);
        }
        return kept;
    }

  private:
    void box(const sampling &s, const std::size_t *begin, const std::size_t *end) {
        ylo = zlo = std::numeric_limits<double>::infinity();
        yhi = zhi = -ylo;
        for (const std::size_t *at = begin; at != end; ++at) {
            ylo = std::min(ylo, s.ny[*at]), yhi = std::max(yhi, s.ny[*at]);
            zlo = std::min(zlo, s.nz[*at]), zhi = std::max(zhi, s.nz[*at]);
        }
    }
};

// The cut points each node is nearest to (those that reach no node), in cut
// order.
struct nearest_cuts {
    std::vector<std::size_t> start, cuts;
    std::vector<double> d2; // of each cut point to its nearest node
};

// Node k's sums over the t taken candidates, the sums of V variables held
// in registers.
template <int V> void add_fixed(sampling &s, std::size_t k, const gather_buffers &g, std::size_t t) {
    double sum[V], same[V];
    for (int f = 0; f < V; ++f)
        sum[f] = s.sums[k * V + std::size_t(f)], same[f] = s.same_sums[k * V + std::size_t(f)];
    double weight = s.weights[k];
    int count = s.counts[k], same_count = s.same_counts[k];
    const std::size_t *took = g.took.data();
    const double *d2 = g.took_d2.data(), *w = g.w.data();
    const float *values = g.values.data();
    for (std::size_t e = 0; e < t; ++e) {
        const float *v = values + took[e] * V;
        if (d2[e] == 0) {
            for (int f = 0; f < V; ++f)
                same[f] += v[f];
            ++same_count;
        } else {
            for (int f = 0; f < V; ++f)
                sum[f] += w[e] * v[f];
            weight += w[e];
            ++count;
        }
    }
    for (int f = 0; f < V; ++f)
        s.sums[k * V + std::size_t(f)] = sum[f], s.same_sums[k * V + std::size_t(f)] = same[f];
    s.weights[k] = weight;
    s.counts[k] = count;
    s.same_counts[k] = same_count;
}

// Node k's sums: the t taken candidates and the cut points the node is
// nearest to, in cut order.
void add_taken(sampling &s, std::size_t k, const gather_buffers &g, std::size_t t,
               const nearest_cuts &near) {
    std::size_t n = near.start[k];
    const std::size_t n_end = near.start[k + 1];
    if (n == n_end)
        switch (s.variables) {
        case 1: return add_fixed<1>(s, k, g, t);
        case 2: return add_fixed<2>(s, k, g, t);
        case 3: return add_fixed<3>(s, k, g, t);
        case 4: return add_fixed<4>(s, k, g, t);
        case 5: return add_fixed<5>(s, k, g, t);
        case 6: return add_fixed<6>(s, k, g, t);
        case 7: return add_fixed<7>(s, k, g, t);
        case 8: return add_fixed<8>(s, k, g, t);
        default: break;
        }
    auto add_nearest = [&](std::size_t before) {
        for (; n < n_end && near.cuts[n] < before; ++n)
            s.contribute(k, s.cuts[near.cuts[n]], near.d2[near.cuts[n]]);
    };
    for (std::size_t e = 0; e < t; ++e) {
        const std::size_t cut = g.list[g.took[e]];
        add_nearest(cut);
        s.contribute(k, s.cuts[cut], g.took_d2[e], g.w[e]);
    }
    add_nearest(std::numeric_limits<std::size_t>::max());
}

// The plain scatter's sums, node by node: a cut point that reaches no node
// is first given its nearest one, then every node takes, in cut order, the
// cut points of its cell's list that reach it and those it is nearest to.
// The cut points with a coordinate that is not finite reach nothing and go
// to the first node at an infinite distance, as in the plain scan. Nodes are
// shared among threads by columns of cells; each node's sums are its own.
bool scatter_gathered(sampling &s) {
    const std::size_t n = s.ny.size(), cuts = s.cuts.size();
    for (std::size_t k = 0; k < n; ++k)
        if (!bounded(s.ny[k]) || !bounded(s.nz[k]))
            return false;
    const node_buckets buckets(s);
    std::vector<char> reaches(cuts, 0);
    std::vector<std::size_t> nearest(cuts, 0);
    nearest_cuts near;
    near.d2.assign(cuts, std::numeric_limits<double>::infinity());
    constexpr int chunk = 1024;
    algo::detail::for_rows(
        int((cuts + chunk - 1) / chunk), std::int64_t(chunk) * 64,
        [&](int, int row) {
            const std::size_t end = std::min(cuts, std::size_t(row + 1) * chunk);
            for (std::size_t k = std::size_t(row) * chunk; k < end; ++k) {
                const cut_point &c = s.cuts[k];
                if (!std::isfinite(c.y) || !std::isfinite(c.z))
                    continue; // node 0 at an infinite distance
                const double radius = 2.25 * c.s;
                if (std::isinf(radius) || (radius == radius && buckets.reaches_any(c)))
                    reaches[k] = 1;
                else
                    nearest[k] = buckets.nearest(c, near.d2[k]);
            }
        },
        [](int) {});
    near.start.assign(n + 1, 0);
    for (std::size_t c = 0; c < cuts; ++c)
        if (!reaches[c])
            ++near.start[nearest[c] + 1];
    for (std::size_t k = 1; k <= n; ++k)
        near.start[k] += near.start[k - 1];
    near.cuts.resize(near.start[n]);
    {
        std::vector<std::size_t> fill(near.start.begin(), near.start.end() - 1);
        for (std::size_t c = 0; c < cuts; ++c)
            if (!reaches[c])
                near.cuts[fill[nearest[c]]++] = c;
    }

    const cut_cells cells(s, reaches);
    const std::size_t vars = s.variables;
    algo::detail::for_rows(
        cells.columns(), std::int64_t(cuts) * 64 / cells.columns() + 1,
        [&](int, int i) {
            gather_buffers g;
            for (int j = 0; j < cells.rows(); ++j) {
                const std::size_t cell = cells.cell(i, j);
                if (cells.nodes_begin(cell) == cells.nodes_end(cell))
                    continue;
                cells.candidates(cell, g.list);
                const std::size_t count = g.list.size();
                g.cy.resize(count), g.cz.resize(count), g.cr.resize(count);
                g.values.resize(count * vars);
                for (std::size_t q = 0; q < count; ++q) {
                    const cut_point &c = s.cuts[g.list[q]];
                    g.cy[q] = c.y, g.cz[q] = c.z, g.cr[q] = 2.25 * c.s;
                    std::copy_n(s.cut_values.data() + c.values, vars, g.values.data() + q * vars);
                }
                g.group(s, cells.nodes_begin(cell), cells.nodes_end(cell));
                for (std::size_t group = 0; group + 1 < g.group_start.size(); ++group) {
                    const std::size_t first = g.group_start[group], last = g.group_start[group + 1];
                    if (first == last)
                        continue;
                    const std::size_t kept = g.keep_reaching(s, first, last);
                    for (std::size_t at = first; at < last; ++at) {
                        const std::size_t k = g.group_nodes[at];
                        const double y = s.ny[k], z = s.nz[k];
                        for (std::size_t p = 0; p < kept; ++p)
                            g.d2[p] = distance2(g.ky[p], g.kz[p], y, z);
                        // The candidates that reach the node, kept without a
                        // branch on the test.
                        std::size_t taken = 0;
                        for (std::size_t p = 0; p < kept; ++p) {
                            g.took[taken] = g.kq[p];
                            g.took_d2[taken] = g.d2[p];
                            taken += g.d2[p] < g.kr[p];
                        }
                        for (std::size_t e = 0; e < taken; ++e)
                            g.w[e] = 1 / std::sqrt(g.took_d2[e]);
                        add_taken(s, k, g, taken, near);
                    }
                }
            }
        },
        [](int) {});
    return true;
}

bool sample(master_t &m, const avus_nodes &nodes, const avus_faces &faces,
            const solution_variables &solution, bool plain) {
    std::vector<scalar_field *> fields;
    std::vector<const std::vector<float> *> values;
    for (const auto &[name, list] : solution) {
        auto *f = dynamic_cast<scalar_field *>(m.field_at(variable_field(m, name)));
        if (!f)
            continue; // a flag or vector field of that name is not the variable's
        for (int b = 0; b < m.blocks_number(); ++b)
            if (!f->has_data(b) || f->blocks[b].size != m.nodes_number(b)) {
                m.ensure_block(b);
                f->set_block(b, m.nodes_number(b));
            }
        fields.push_back(f);
        values.push_back(&list);
    }
    auto fill_all = [&](double v) {
        for (scalar_field *f : fields)
            for (int b = 0; b < m.blocks_number(); ++b)
                std::fill(f->blocks[b].data, f->blocks[b].data + f->blocks[b].size, v);
    };
    plane_frame frame;
    if (!find_plane(m, frame)) {
        fill_all(no_sample);
        return false;
    }

    sampling s;
    s.variables = fields.size();
    std::vector<float> gx(nodes.size()), gy(nodes.size()), gz(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        double x, y, z;
        frame.apply(nodes[k].x, nodes[k].y, nodes[k].z, x, y, z);
        gx[k] = float(x), gy[k] = float(y), gz[k] = float(z);
    }
    auto value_at = [&](std::size_t f, std::int32_t node) {
        const auto &list = *values[f];
        const std::size_t i = std::size_t(node) - 1;
        return i < list.size() ? list[i] : 0.0f;
    };
    for (const avus_face &face : faces) {
        const std::size_t count = face.nodes.size();
        if (count == 0)
            continue;
        const std::size_t first = std::size_t(face.nodes[0]);
        double extent = 0;
        for (std::size_t i = 1; i < count; ++i) {
            const std::size_t k = std::size_t(face.nodes[i]);
            const double dx = double(gx[k]) - gx[first], dy = double(gy[k]) - gy[first],
                         dz = double(gz[k]) - gz[first];
            extent = std::max(extent, dx * dx + dy * dy + dz * dz);
        }
        for (std::size_t e = 0; e < count; ++e) {
            const std::int32_t na = face.nodes[e == 0 ? count - 1 : e - 1], nb = face.nodes[e];
            const double xa = gx[std::size_t(na)], xb = gx[std::size_t(nb)];
            if (!((xa <= 0 && 0 < xb) || (xb <= 0 && 0 < xa)))
                continue;
            const double t = xb == xa ? 0 : -xa / (xb - xa);
            const double ya = gy[std::size_t(na)], za = gz[std::size_t(na)];
            s.cuts.push_back({ya + t * (gy[std::size_t(nb)] - ya), za + t * (gz[std::size_t(nb)] - za),
                              extent, s.cut_values.size()});
            for (std::size_t f = 0; f < s.variables; ++f) {
                const float va = value_at(f, na), vb = value_at(f, nb);
                const float difference = vb - va;
                s.cut_values.push_back(float(va + t * difference));
            }
        }
    }
    for (int b = 0; b < m.blocks_number(); ++b)
        for (int i = 0; i < m.nodes_number(b); ++i) {
            const vec &q = m.nodes[b].data[i];
            double x, y, z;
            frame.apply(q.x, q.y, q.z, x, y, z);
            s.ny.push_back(y);
            s.nz.push_back(z);
        }
    const std::size_t n = s.ny.size();
    s.sums.assign(n * s.variables, 0.0);
    s.same_sums.assign(n * s.variables, 0.0);
    s.weights.assign(n, 0.0);
    s.counts.assign(n, 0);
    s.same_counts.assign(n, 0);
    if (plain || n == 0 || !scatter_gathered(s))
        scatter_plain(s);
    std::size_t k = 0;
    for (int b = 0; b < m.blocks_number(); ++b)
        for (int i = 0; i < m.nodes_number(b); ++i, ++k)
            for (std::size_t f = 0; f < s.variables; ++f) {
                double v = no_sample;
                if (s.same_counts[k] > 0)
                    v = s.same_sums[k * s.variables + f] / s.same_counts[k];
                else if (s.counts[k] > 0)
                    v = s.sums[k * s.variables + f] * (1 / s.weights[k]);
                fields[f]->blocks[b].data[i] = v;
            }
    return true;
}

} // namespace

void build_section_plate(const section_plate &plate, master_t &master) {
    const int n = plate.resolution;
    master.resize(1);
    master.set_nodes_number(0, n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = plate.first_min + i * (plate.first_max - plate.first_min) / (n - 1);
            const double w = plate.second_min + j * (plate.second_max - plate.second_min) / (n - 1);
            const double p = plate.position;
            vec &q = master.nodes[0].data[i + j * n];
            if (plate.axis == "X")
                q = vec(p, u, w);
            else if (plate.axis == "Y")
                q = vec(u, p, w);
            else if (plate.axis == "Z")
                q = vec(u, w, p);
            else
                q = vec(0, 0, 0);
        }
    master.set_topology(0, new qor::StructMesh(n, n));
}

bool sample_section(master_t &master, const avus_nodes &nodes, const avus_faces &faces,
                    const solution_variables &solution) {
    return sample(master, nodes, faces, solution, false);
}

bool sample_section_plain(master_t &master, const avus_nodes &nodes, const avus_faces &faces,
                          const solution_variables &solution) {
    return sample(master, nodes, faces, solution, true);
}
