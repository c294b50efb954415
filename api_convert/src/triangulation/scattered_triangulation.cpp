/*
 * Turns the nodes of one block into triangles of node indexes by working in a plane fitted through
 * them. The nodes' coordinates are split into two base axes and a height, a least-squares plane is
 * fitted, and each node is projected to 2D coordinates in that plane. TriAngleSearch triangulates
 * the 2D points and gives corners as coordinates, which are then matched back to the points to
 * recover the indexes. A false result means that a step failed; triangles may by then hold some
 * entries.
 */
#include "api_convert/scattered_triangulation.h"

#include "algorithms/core/triangle_search.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double fit_threshold = 1e-30;
constexpr double match_tolerance = 1e-10;

} // namespace

// Least-squares fit of h - ch = a (p - cp) + b (q - cq), solved from its normal equations by
// Cramer's rule. The points (0,0,0), (1,0,1), (0,1,0) give a = 1, b = 0 and the raw normal (1, 0,
// -1). The outputs are written only on success.
bool fit_plane(const std::vector<double> &p, const std::vector<double> &q,
               const std::vector<double> &h, qor::xyzVec<double> &centroid,
               qor::xyzVec<double> &raw_normal, qor::xyzVec<double> &unit_normal,
               double threshold) {
    const std::size_t n = p.size();
    if (n < 3 || q.size() != n || h.size() != n)
        return false;
    double sp = 0, sq = 0, sh = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sp += p[i];
        sq += q[i];
        sh += h[i];
    }
    const double cp = sp / double(n), cq = sq / double(n), ch = sh / double(n);
    double spp = 0, sqq = 0, spq = 0, sph = 0, sqh = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dp = p[i] - cp, dq = q[i] - cq, dh = h[i] - ch;
        spp += dp * dp;
        sqq += dq * dq;
        spq += dp * dq;
        sph += dp * dh;
        sqh += dq * dh;
    }
    // Zero when the points lie on one line in the p-q base, where no single plane fits.
    const double det = sqq * spp - spq * spq;
    if (std::fabs(det) < threshold)
        return false;
    const double a = (sph * sqq - sqh * spq) / det;
    const double b = (sqh * spp - sph * spq) / det;
    const double m = std::sqrt(a * a + b * b + 1);
    centroid = qor::xyzVec<double>(cp, cq, ch);
    raw_normal = qor::xyzVec<double>(a, b, -1);
    unit_normal = qor::xyzVec<double>(a / m, b / m, -1 / m);
    return true;
}

bool match_triangle_nodes(const std::vector<xyVec<double>> &points,
                          const std::vector<xyPolygon<double>> &planar,
                          std::vector<qor::xyzVec<int>> &triangles) {
    // Points sorted by u: a corner looks only at those in a window a little
    // wider than the tolerance, then applies the exact test and keeps the
    // lowest index, which is what a scan from index 0 finds first.
    std::vector<int> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return points[size_t(a)].x < points[size_t(b)].x ||
               (points[size_t(a)].x == points[size_t(b)].x && a < b);
    });
    auto corner = [&](const xyVec<double> &c) {
        // The second term grows with the coordinate, so that rounding in c.x - window cannot shut
        // out a point the exact test would accept.
        const double window = 2 * match_tolerance + 1e-15 * std::fabs(c.x);
        auto first = std::lower_bound(order.begin(), order.end(), c.x - window,
                                      [&](int i, double u) { return points[size_t(i)].x < u; });
        int best = -1;
        for (auto it = first; it != order.end() && points[size_t(*it)].x <= c.x + window; ++it) {
            const xyVec<double> &p = points[size_t(*it)];
            if (std::fabs(p.x - c.x) <= match_tolerance &&
                std::fabs(p.y - c.y) <= match_tolerance && (best < 0 || *it < best))
                best = *it;
        }
        return best;
    };
    for (const xyPolygon<double> &t : planar) {
        int index[3];
        for (int k = 0; k < 3; ++k) {
            // A polygon with fewer than three corners fails like an unmatched corner. Triangles
            // already appended stay in the output.
            index[k] = k < t.size() ? corner(t[k]) : -1;
            if (index[k] < 0)
                return false;
        }
        triangles.emplace_back(index[0], index[1], index[2]);
    }
    return true;
}

bool triangulate_scattered_block(const qor::FieldMaster<qor::xyzVec<double>> &master, int b,
                                 std::vector<qor::xyzVec<int>> &triangles) {
    if (master.blocks_number() <= 0 || b < 0 || b >= master.blocks_number() ||
        master.nodes_number(b) <= 0)
        return false;
    const int n = master.nodes_number(b);
    const qor::xyzVec<double> *nodes = master.nodes[b].data;
    std::vector<double> x(static_cast<std::size_t>(n)), y(x), z(x);
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (int i = 0; i < n; ++i) {
        const double c[3] = {nodes[i].x, nodes[i].y, nodes[i].z};
        x[size_t(i)] = c[0];
        y[size_t(i)] = c[1];
        z[size_t(i)] = c[2];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    const double ex = std::fabs(hi[0] - lo[0]), ey = std::fabs(hi[1] - lo[1]),
                 ez = std::fabs(hi[2] - lo[2]);
    const double axy = std::fabs(ex * ey), azx = std::fabs(ez * ex), azy = std::fabs(ez * ey);
    // From here on p, q and h stand for the axes, so the fit and the projection need no case for
    // each orientation.
    const std::vector<double> *p = &x, *q = &y, *h = &z;
    if (azy > azx) {
        p = &y, q = &z, h = &x;
    } else if (azx > axy) {
        p = &x, q = &z, h = &y;
    }
    qor::xyzVec<double> c, raw, normal;
    if (!fit_plane(*p, *q, *h, c, raw, normal, fit_threshold))
        return false;
    const double np = normal.x, nq = normal.y, nh = normal.z;
    const double d = std::sqrt(nh * nh + np * np);
    if (d < fit_threshold)
        return false;
    // Two unit vectors at right angles to the normal and to each other, so distances within the
    // plane are kept. The normal (0, 0, -1) gives d = 1, e1 = (-1, 0, 0) and e2 = (0, 1, 0).
    const double e1[3] = {nh / d, 0, -np / d};
    const double e2[3] = {-np * nq / d, d, -nh * nq / d};
    std::vector<xyVec<double>> points;
    points.reserve(size_t(n));
    // One point per node in node order: the index that match_triangle_nodes finds is used as the
    // node index, so no point may be dropped or moved.
    for (int i = 0; i < n; ++i) {
        const double dv[3] = {(*p)[size_t(i)] - c.x, (*q)[size_t(i)] - c.y, (*h)[size_t(i)] - c.z};
        points.emplace_back(e1[0] * dv[0] + e1[1] * dv[1] + e1[2] * dv[2],
                            e2[0] * dv[0] + e2[1] * dv[1] + e2[2] * dv[2]);
    }
    std::vector<xyPolygon<double>> planar;
    TriAngleSearch(points, match_tolerance, planar);
    return match_triangle_nodes(points, planar, triangles);
}
