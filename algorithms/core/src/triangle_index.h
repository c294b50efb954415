#pragma once
// The tests of the triangle growth that the plain steps answer by scanning
// every point, edge and triangle, answered from indexes built once per call.
// The answers are the plain scans' own: the same predicates on the same
// values, and the same winner among equal candidates.

#include "algorithms/core/triangle_search.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace algo::detail {

using tri_point = xyVec<double>;
using tri_edge = xyEdge<double>;
using tri_polygon = xyPolygon<double>;

inline constexpr double no_apex = 1e30;

// Every vertex of the listed polygon (3 vertices) is near one of the corners.
inline bool corners_match(const tri_polygon &listed, const tri_point (&c)[3], double tolerance) {
    int count = 0;
    for (int j = 0; j < 3; ++j) {
        const tri_point &v = listed[j];
        if (v.near(c[0], tolerance) || v.near(c[1], tolerance) || v.near(c[2], tolerance))
            ++count;
    }
    return count == 3;
}

// Triangles first .. last - 1 of the list hold one with these corners.
inline bool listed_among(const tri_point (&c)[3], const std::vector<tri_polygon> &triangles,
                         std::size_t first, std::size_t last, double tolerance) {
    for (std::size_t i = first; i < last; ++i)
        if (triangles[i].size() == 3 && corners_match(triangles[i], c, tolerance))
            return true;
    return false;
}

// Side a or side b of the triangle on e properly crosses the listed edge g
// (e itself, within the tolerance, never counts).
inline bool sides_cross(const tri_edge &e, const tri_edge &a, const tri_edge &b, const tri_edge &g,
                        double tolerance) {
    if (edges_equal(g, e, tolerance))
        return false;
    double t;
    return a.crosses(g, t, tolerance) || b.crosses(g, t, tolerance);
}

// The parameter along f (e turned by rot) of the circumcentre of e and q,
// when q lies right of e and the bisectors are not parallel.
inline bool apex_parameter(const tri_edge &e, const tri_edge &f, const tri_point &q,
                           double tolerance, double &t) {
    if (q.side_of(e.org, e.dest) != xy_right)
        return false;
    tri_edge g(e.dest, q);
    g.rot();
    return f.intersect(g, t, tolerance) == xy_crossing;
}

// Points with equal coordinates form one class; each class knows the classes
// near it, the edges that start in it and the new triangles whose first
// vertex lies in it. A grid over the points holds them by cell and each edge
// in every cell its box covers: the apex search visits only cells that meet
// the part of the best circle so far right of the edge, and a crossing test
// only edges whose boxes meet the tested sides. Boxes and circles are widened
// by a margin far above the rounding of the tests at the points' scale.
class triangle_index {
  public:
    // Finite coordinates and a finite tolerance of at least 0.
    static bool suits(const std::vector<tri_point> &points, double tolerance);

    // edges: the edge list (the first edge in it); triangles: the output
    // list, whose entries from first_new on are this call's.
    triangle_index(const std::vector<tri_point> &points, std::vector<tri_edge> &edges,
                   const std::vector<tri_polygon> &triangles, std::size_t first_new,
                   double tolerance);

    // A new front edge: the apex searches that follow are for it.
    void begin_edge() { _searches = 0; }
    // tri_best_apex. The first search for an edge looks through the cells
    // near it; later ones, after a refusal, take the next of all candidates
    // ranked once by parameter and index.
    bool best_apex(const tri_edge &e, const std::vector<tri_point> &points,
                   const std::vector<unsigned char> &allowed, tri_point &apex, int &index,
                   double tolerance);
    // An edge of the list other than e that side a or side b crosses.
    bool crossed(const tri_edge &e, const tri_edge &a, const tri_edge &b, double tolerance);
    // triangle_listed.
    bool listed(const tri_point (&c)[3], double tolerance) const;
    // edge_list_add.
    void add_edge(const tri_point &a, const tri_point &b, double tolerance);
    // Files the triangle at this position of the output list.
    void triangle_added(std::size_t id);

  private:
    struct cell_range {
        int x0, x1, y0, y1;
    };
    struct key_hash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t> &k) const;
    };

    std::size_t class_of(const tri_point &p) const;
    void make_classes(const std::vector<tri_point> &points, double tolerance);
    void make_grid(const std::vector<tri_point> &points);
    int cell_x(double x) const;
    int cell_y(double y) const;
    cell_range cells_of(double x0, double x1, double y0, double y1) const;
    void enter_edge(std::size_t id);
    // Every corner of the cell lies left of a->b by more than the margin.
    bool cell_left_of(int cx, int cy, const tri_edge &e, double margin) const;
    double cell_distance(int cx, int cy, const tri_point &p) const;
    bool nearest_apex(const tri_edge &e, const std::vector<tri_point> &points,
                      const std::vector<unsigned char> &allowed, tri_point &apex, int &index,
                      double tolerance);

    std::vector<tri_edge> &_edges;
    const std::vector<tri_polygon> &_triangles;
    std::size_t _first_new;

    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, int, key_hash> _class;
    std::vector<std::vector<int>> _near, _edges_from, _triangles_from;

    double _x0 = 0, _y0 = 0, _cw = 1, _ch = 1;
    double _scale = 1;                          // size of the coordinates
    double _margin = 0;                         // widening of boxes at that size
    int _g = 1;                                 // cells per side
    std::vector<int> _cell_start, _cell_points; // points by cell, in index order
    std::vector<std::vector<int>> _cell_edges;
    std::vector<std::uint64_t> _edge_seen, _cell_seen;
    std::uint64_t _edge_stamp = 0, _cell_stamp = 0;
    int _searches = 0;
    std::vector<std::pair<double, int>> _ranked; // (parameter, point) of the current edge
    std::size_t _next_ranked = 0;
};

} // namespace algo::detail
