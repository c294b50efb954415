/*
 * Grows a triangulation outwards from a first edge. Front edges are taken from the head: the point
 * to the right with the smallest apex parameter becomes the third corner, unless a side would
 * cross a listed edge or the triangle is already listed, in which case the next best is tried. An
 * accepted triangle enters its sides in the edge list and toggles them in the front, and growth
 * ends when the front is empty. One search loop serves two interchangeable books, plain scans or
 * the index, and TriAngleSearch picks one per call after shifting negative coordinates up.
 */
#include "algorithms/core/triangle_search.h"

#include "triangle_index.h"

#include <vector>

namespace {

using point = xyVec<double>;
using edge = xyEdge<double>;
using triangle = xyPolygon<double>;
using algo::detail::apex_parameter;
using algo::detail::listed_among;
using algo::detail::no_apex;
using algo::detail::sides_cross;

// The search for one front edge. The book answers what the points, edges and
// triangles so far allow, and records the two sides of the accepted triangle.
template <class Book>
bool find_apex_with(Book &book, const std::vector<point> &points, const edge &e, point &apex,
                    double tolerance, std::vector<unsigned char> &allowed) {
    const std::size_t n = points.size();
    if (n < 3)
        return false;
    allowed.assign(n, 1);
    book.begin_edge();
    std::size_t rejections = 0;
    for (;;) {
        point p;
        int k = -1;
        if (!book.best_apex(e, points, allowed, p, k, tolerance))
            return false;
        bool refused = false;
        if (book.crossed(e, edge(p, e.org), edge(e.dest, p), tolerance)) {
            ++rejections;
            // A cleared flag keeps best_apex from returning the same point again, so the loop
            // makes progress with each refusal.
            allowed[std::size_t(k)] = 0;
            refused = true;
        }
        // With 4 points, two candidates refused for both reasons bring the count to 4, and a third
        // ends the search here whatever its own tests say.
        if (rejections >= n)
            return false;
        const point corners[3] = {e.org, e.dest, p};
        if (book.listed(corners, tolerance)) {
            // A candidate refused for both reasons counts twice.
            ++rejections;
            allowed[std::size_t(k)] = 0;
            refused = true;
        }
        if (refused)
            continue;
        // The two calls store e.org->p and p->e.dest, reversed from their arguments, so the new
        // triangle lies left of both and the open side is on the right.
        book.add_edge(p, e.org, tolerance);
        book.add_edge(e.dest, p, tolerance);
        apex = p;
        return true;
    }
}

// The plain scans of every point, edge and triangle.
struct plain_book {
    std::vector<edge> &edges;
    const std::vector<triangle> &triangles;

    bool best_apex(const edge &e, const std::vector<point> &points,
                   const std::vector<unsigned char> &allowed, point &apex, int &index,
                   double tolerance) const {
        return tri_best_apex(e, points, allowed, apex, index, tolerance);
    }
    bool crossed(const edge &e, const edge &a, const edge &b, double tolerance) const {
        for (const edge &g : edges)
            if (sides_cross(e, a, b, g, tolerance))
                return true;
        return false;
    }
    bool listed(const point (&c)[3], double tolerance) const {
        return listed_among(c, triangles, 0, triangles.size(), tolerance);
    }
    void add_edge(const point &a, const point &b, double tolerance) {
        edge_list_add(edges, a, b, tolerance);
    }
    void begin_edge() {}
    void triangle_added(std::size_t) {}
};

} // namespace

void shift_to_positive(std::vector<point> &points, double &min_x, double &min_y) {
    min_x = 1e30;
    min_y = 1e30;
    for (const point &p : points) {
        if (p.x < min_x)
            min_x = p.x;
        if (p.y < min_y)
            min_y = p.y;
    }
    // An axis moves only when its minimum is negative: x values -3 and 2 become 0 and 5. The
    // minimum is reported either way, and unshift_point repeats the same test to undo the shift.
    for (point &p : points) {
        if (min_x < 0)
            p.x -= min_x;
        if (min_y < 0)
            p.y -= min_y;
    }
}

void unshift_point(point &p, double min_x, double min_y) {
    if (min_x < 0)
        p.x += min_x;
    if (min_y < 0)
        p.y += min_y;
}

edge first_edge(const std::vector<point> &points) {
    if (points.size() < 2) {
        const point p = points.empty() ? point(0, 0) : points[0];
        return edge(p, p);
    }
    std::size_t m = 1;
    for (std::size_t i = 2; i < points.size(); ++i) {
        // Apexes are sought only right of an edge, so the end moves to points on the left: for (0,
        // 0), (1, 0), (1, 1) it moves to (1, 1), which leaves (1, 0) on the right. A point between
        // the ends also becomes the new end, so the edge does not run through it.
        const xy_side s = points[i].side_of(points[0], points[m]);
        if (s == xy_left || s == xy_between)
            m = i;
    }
    return edge(points[0], points[m]);
}

bool tri_best_apex(const edge &e, const std::vector<point> &points,
                   const std::vector<unsigned char> &allowed, point &apex, int &index,
                   double tolerance) {
    index = -1;
    if (points.empty() || allowed.size() != points.size())
        return false;
    edge f = e;
    f.rot();
    double best = no_apex;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double t;
        // The strict comparison keeps the earliest point among equal parameters; the index has to
        // reproduce this choice.
        if (allowed[i] && apex_parameter(e, f, points[i], tolerance, t) && t < best) {
            best = t;
            apex = points[i];
            index = int(i);
        }
    }
    return best < no_apex;
}

bool find_apex(std::vector<edge> &edge_list, const std::vector<point> &points,
               const std::vector<triangle> &triangles, const edge &e, point &apex,
               double tolerance) {
    // Success appends the two sides to edge_list; adding the triangle to its list is left to the
    // caller.
    plain_book book{edge_list, triangles};
    std::vector<unsigned char> allowed;
    return find_apex_with(book, points, e, apex, tolerance, allowed);
}

void edge_front_toggle(std::vector<edge> &front, const point &a, const point &b, double tolerance) {
    // An a->b in the front has its open side where the new triangle now lies, so it is closed and
    // removed; otherwise b->a joins as a new open side.
    for (auto it = front.begin(); it != front.end(); ++it)
        if (it->org.near(a, tolerance) && it->dest.near(b, tolerance)) {
            front.erase(it);
            return;
        }
    front.emplace_back(b, a);
}

void edge_list_add(std::vector<edge> &edge_list, const point &a, const point &b, double tolerance) {
    // Unlike the front, this list never drops an edge, because crossing tests need the closed ones
    // as well.
    for (const edge &f : edge_list)
        if (f.org.near(a, tolerance) && f.dest.near(b, tolerance))
            return;
    edge_list.emplace_back(b, a);
}

bool triangle_listed(const triangle &t, const std::vector<triangle> &triangles, double tolerance) {
    if (t.size() != 3)
        return false;
    const point c[3] = {t[0], t[1], t[2]};
    return listed_among(c, triangles, 0, triangles.size(), tolerance);
}

void TriAngleSearch(std::vector<point> points, double tolerance, std::vector<triangle> &triangles) {
    if (points.size() < 3)
        return;
    double min_x, min_y;
    shift_to_positive(points, min_x, min_y);
    const edge first = first_edge(points);
    std::vector<edge> front{first}, edges{first};
    const std::size_t first_new = triangles.size();
    std::vector<unsigned char> allowed;
    auto grow = [&](auto &book) {
        while (!front.empty()) {
            // A copy, because the erase below moves the next edge into its place.
            const edge e = front.front();
            front.erase(front.begin());
            point p;
            if (!find_apex_with(book, points, e, p, tolerance, allowed))
                continue;
            const point corners[3] = {e.org, e.dest, p};
            edge_front_toggle(front, p, e.org, tolerance);
            edge_front_toggle(front, e.dest, p, tolerance);
            triangles.emplace_back(corners, 3);
            book.triangle_added(triangles.size() - 1);
        }
    };
    if (algo::detail::triangle_index::suits(points, tolerance)) {
        // Built after the shift because classes are keyed by exact coordinates; for the same
        // reason growth must finish before the corners are shifted back.
        algo::detail::triangle_index book(points, edges, triangles, first_new, tolerance);
        grow(book);
    } else {
        plain_book book{edges, triangles};
        grow(book);
    }
    // Only this call's triangles: earlier ones are the caller's and stay as they are.
    for (std::size_t i = first_new; i < triangles.size(); ++i)
        for (int v = 0; v < triangles[i].size(); ++v)
            unshift_point(triangles[i][v], min_x, min_y);
}
