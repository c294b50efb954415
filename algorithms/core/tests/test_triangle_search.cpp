/*
 * Checks a triangulation of a point set at two levels: whole runs with known results, and the
 * separate steps such a run needs. Those steps shift the points, pick a first edge, choose an apex
 * on an edge's right side, and keep a front, an edge list and a triangle list up to date. Expected
 * corners are compared exactly and in order, so the sequence in which triangles are found is part
 * of what is fixed. The random tests take a plain search as the reference and require the
 * identical sequence from the indexed one.
 */
#include "algorithms/core/triangle_search.h"

#include "plain_triangles.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

using vec = xyVec<double>;
using edge = xyEdge<double>;
using polygon = xyPolygon<double>;
using corners = std::array<double, 6>;

// The step tests move points by 1e-11, a tenth of this, to show that such a shift still counts as
// the same point.
constexpr double tol = 1e-10;

// Flattens triangles to numbers, so that == compares each coordinate exactly. Vertices 0 to 2 are
// read without a size check, so a polygon passed in needs at least three.
std::vector<corners> corners_of(const std::vector<polygon> &triangles) {
    std::vector<corners> out;
    for (const polygon &t : triangles)
        out.push_back({t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y});
    return out;
}

std::vector<corners> triangulate(const std::vector<vec> &points) {
    std::vector<polygon> out;
    TriAngleSearch(points, tol, out);
    return corners_of(out);
}

TEST(Algorithms_TriAngleSearch, square_and_centred_square) {
    // The first edge starts at (0, 0) and its end moves left from (2, 0) over (2, 2) to (0, 2).
    // Both other corners then lie on one circle with that edge, and the earlier one, (2, 0),
    // becomes the apex. Small integers survive the shift and its undoing exactly, so no tolerance
    // is needed here.
    EXPECT_EQ(triangulate({{0, 0}, {2, 0}, {2, 2}, {0, 2}}),
              (std::vector<corners>{{0, 0, 0, 2, 2, 0}, {2, 0, 0, 2, 2, 2}}));
    // From the centre the end moves through (0, 0), (2, 0), (2, 2) and (0, 2), each left of the
    // one before. The fan therefore opens with (1, 1) -> (0, 2) and goes round clockwise.
    EXPECT_EQ(triangulate({{1, 1}, {0, 0}, {2, 0}, {2, 2}, {0, 2}}),
              (std::vector<corners>{
                  {1, 1, 0, 2, 2, 2}, {1, 1, 2, 2, 2, 0}, {1, 1, 2, 0, 0, 0}, {1, 1, 0, 0, 0, 2}}));
}

TEST(Algorithms_TriAngleSearch, too_few_or_collinear_points_append_nothing) {
    const std::vector<vec> cases[] = {
        {}, {{1, 1}}, {{0, 0}, {3, 4}}, {{0, 0}, {1, 1}, {2, 2}}, {{5, 0}, {1, 0}, {3, 0}, {1, 0}}};
    for (const auto &points : cases) {
        // A triangle already in the output must survive: the search appends and does not clear,
        // even when it finds nothing.
        const vec earlier[3] = {{-9, -9}, {9, 9}, {9, -9}};
        std::vector<polygon> out{polygon(earlier, 3)};
        TriAngleSearch(points, tol, out);
        EXPECT_EQ(corners_of(out), (std::vector<corners>{{-9, -9, 9, 9, 9, -9}})) << points.size();
    }
}

TEST(Algorithms_TriAngleSearch, negative_coordinates_come_back_in_the_input_frame) {
    const vec earlier[3] = {{-1, -1}, {-3, -1}, {-1, -4}};
    std::vector<polygon> out{polygon(earlier, 3)};
    // The square of the first test moved by (-5, -7). Only new triangles may be shifted back, or
    // the earlier one would move too.
    TriAngleSearch({{-5, -7}, {-3, -7}, {-3, -5}, {-5, -5}}, tol, out);
    EXPECT_EQ(corners_of(out), (std::vector<corners>{{-1, -1, -3, -1, -1, -4}, // not shifted
                                                     {-5, -7, -5, -5, -3, -7},
                                                     {-3, -7, -5, -5, -3, -5}}));
}

TEST(Algorithms_TriAngleSearch, named_steps) {
    std::vector<vec> pts{{3, -2}, {-1, 5}, {0, 0}};
    double mx, my;
    // The minima are taken per coordinate, here x from the second point and y from the first, so
    // (3, -2) becomes (3 + 1, -2 + 2) = (4, 0).
    shift_to_positive(pts, mx, my);
    EXPECT_EQ(mx, -1.0);
    EXPECT_EQ(my, -2.0);
    EXPECT_EQ(pts[0], vec(4, 0));
    unshift_point(pts[1], mx, my);
    EXPECT_EQ(pts[1], vec(-1, 5));
    std::vector<vec> none;
    shift_to_positive(none, mx, my);
    // Without points the minimum keeps its starting value, so a caller must not use it as an
    // offset.
    EXPECT_EQ(mx, 1e30);

    // First edge: later points left of it or on it take its end.
    const edge e1 = first_edge({{0, 0}, {2, 0}, {1, 1}, {3, -1}});
    EXPECT_EQ(e1.org, vec(0, 0));
    EXPECT_EQ(e1.dest, vec(1, 1));
    EXPECT_EQ(first_edge({{0, 0}, {4, 0}, {2, 0}}).dest, vec(2, 0));
    EXPECT_EQ(first_edge({{7, 7}}).dest, vec(7, 7));

    // Front: the first edge near a -> b goes, else b -> a is appended.
    const vec a(0, 0), b(1, 0), c(0, 1);
    std::vector<edge> front{edge(a, b), edge(b, c), edge(a, b)};
    // The start is 1e-11 off and still matches. Just one of the two a -> b edges goes, and the
    // order of the rest is kept.
    edge_front_toggle(front, vec(1e-11, 0), b, tol);
    ASSERT_EQ(front.size(), 2u);
    EXPECT_EQ(front[0].org, b);
    EXPECT_EQ(front[1].org, a);
    // The front holds b -> c but not c -> b, so the call appends a second b -> c; direction
    // matters and repeats are not filtered.
    edge_front_toggle(front, c, b, tol);
    ASSERT_EQ(front.size(), 3u);
    EXPECT_EQ(front[2].org, b);
    EXPECT_EQ(front[2].dest, c);

    // Edge list: b -> a is added unless a -> b is listed (so b -> a may repeat).
    std::vector<edge> list{edge(a, b)};
    edge_list_add(list, a, b, tol);
    EXPECT_EQ(list.size(), 1u);
    edge_list_add(list, b, a, tol);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].org, a);
    EXPECT_EQ(list[1].dest, b);
}

TEST(Algorithms_TriAngleSearch, triangle_listed_counts_listed_vertices) {
    const vec t0[3] = {{0, 0}, {1, 0}, {0, 1}};
    // Against q2 the listed vertices (0, 0), (1, 0) and (1, 0) each find a partner, which makes
    // three matches although (5, 5) has none. Counting the query's vertices instead would give two
    // and change the answer.
    const vec twice[3] = {{0, 0}, {1, 0}, {1, 0}};
    const vec quad[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    struct Case {
        std::vector<polygon> listed;
        polygon query;
        bool found;
        const char *what;
    };
    const vec q1[3] = {{0, 1}, {0, 0}, {1, 0}};
    const vec q2[3] = {{0, 0}, {1, 0}, {5, 5}};
    const vec q3[3] = {{0, 0}, {1, 0}, {0, 1 + 1e-11}};
    const Case cases[] = {
        {{polygon(t0, 3)}, polygon(q1, 3), true, "any vertex order"},
        {{polygon(t0, 3)}, polygon(q3, 3), true, "within the tolerance"},
        {{polygon(t0, 3)}, polygon(q2, 3), false, "one vertex elsewhere"},
        {{polygon(twice, 3)}, polygon(q2, 3), true, "each listed vertex counted once"},
        {{polygon(quad, 4)}, polygon(t0, 3), false, "listed polygon not a triangle"},
        {{polygon(t0, 3)}, polygon(quad, 4), false, "query not a triangle"},
        {{}, polygon(t0, 3), false, "empty list"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(triangle_listed(c.query, c.listed, tol), c.found) << c.what;
}

TEST(Algorithms_TriAngleSearch, best_apex_takes_the_first_of_equal_circles) {
    const std::vector<vec> pts{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // Right of this upward edge lie (2, 0) and (2, 2), both on the circle about (1, 1), so only
    // their order in pts decides.
    const edge e(pts[0], pts[3]);
    std::vector<unsigned char> allowed(4, 1);
    vec apex;
    // Starts at a value no result can have, so that the checks show the index is written, as -1 on
    // failure too.
    int index = 7;
    ASSERT_TRUE(tri_best_apex(e, pts, allowed, apex, index, tol));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(apex, pts[1]);
    allowed[1] = 0;
    ASSERT_TRUE(tri_best_apex(e, pts, allowed, apex, index, tol));
    EXPECT_EQ(index, 2);
    // Flags 0 and 3 are still set, yet the edge's own ends are no candidates.
    allowed[2] = 0;
    EXPECT_FALSE(tri_best_apex(e, pts, allowed, apex, index, tol));
    EXPECT_EQ(index, -1);
    allowed.push_back(1);
    EXPECT_FALSE(tri_best_apex(e, pts, allowed, apex, index, tol));
    EXPECT_FALSE(tri_best_apex(e, {}, {}, apex, index, tol));
}

TEST(Algorithms_TriAngleSearch, find_apex_refuses_crossing_sides_and_listed_triangles) {
    const std::vector<vec> pts{{0, 0}, {0, 2}, {2, 1}, {5, 1}};
    const edge e(pts[0], pts[1]);
    // The nearer candidate (2, 1) is refused; (5, 1) is taken and its sides recorded.
    const edge blocking(vec(1.5, 0.5), vec(1.5, 1.5));
    const vec near_triangle[3] = {pts[0], pts[1], pts[2]};
    struct Case {
        std::vector<edge> edges;
        std::vector<polygon> triangles;
        const char *what;
    };
    const Case cases[] = {
        {{e, blocking}, {}, "a side crosses a drawn edge"},
        {{e}, {polygon(near_triangle, 3)}, "the triangle is listed"},
    };
    for (const Case &c : cases) {
        std::vector<edge> edges = c.edges;
        vec apex;
        ASSERT_TRUE(find_apex(edges, pts, c.triangles, e, apex, tol)) << c.what;
        EXPECT_EQ(apex, pts[3]) << c.what;
        // Exactly two more edges: a refused candidate must leave none behind. They run from the
        // edge's start to the apex and on to its end.
        ASSERT_EQ(edges.size(), c.edges.size() + 2) << c.what;
        EXPECT_EQ(edges[edges.size() - 2].org, pts[0]);
        EXPECT_EQ(edges[edges.size() - 2].dest, pts[3]);
        EXPECT_EQ(edges.back().org, pts[3]);
        EXPECT_EQ(edges.back().dest, pts[1]);
    }
    std::vector<edge> edges{e};
    vec apex;
    EXPECT_FALSE(find_apex(edges, {pts[0], pts[1]}, {}, e, apex, tol));
    EXPECT_FALSE(find_apex(edges, {pts[0], pts[1], {-1, 1}}, {}, e, apex, tol)) << "none right";
}

// Random points, integer grid points (many equal circles), duplicates and
// collinear runs, in a shuffled order.
std::vector<vec> random_set(std::mt19937 &rng, int n) {
    std::uniform_real_distribution<double> coord(-50.0, 400.0);
    std::uniform_int_distribution<int> grid(-5, 40), kind(0, 9), step(-3, 3);
    std::vector<vec> pts;
    while (int(pts.size()) < n) {
        const int k = kind(rng);
        // Of ten kinds, four give free points, three grid points, two repeats and one a run. A
        // repeat drawn while the set is still empty falls through to the run.
        if (k < 4)
            pts.emplace_back(coord(rng), coord(rng));
        else if (k < 7)
            pts.emplace_back(10.0 * grid(rng), 10.0 * grid(rng));
        else if (k < 9 && !pts.empty())
            pts.push_back(pts[std::uniform_int_distribution<std::size_t>(0, pts.size() - 1)(rng)]);
        else {
            const vec o(10.0 * grid(rng), 10.0 * grid(rng));
            // A step of (0, 0) is possible and turns the run into up to six copies of one point.
            const vec d(step(rng), step(rng));
            for (int i = 0; i < 6 && int(pts.size()) < n; ++i)
                pts.push_back(o + (7.0 * i) * d);
        }
    }
    std::shuffle(pts.begin(), pts.end(), rng);
    return pts;
}

TEST(Algorithms_TriAngleSearch, indexed_search_equals_the_plain_steps_on_random_sets) {
    std::mt19937 rng(41);
    for (int round = 0; round < 30; ++round) {
        const int n = std::uniform_int_distribution<int>(20, 300)(rng);
        const std::vector<vec> pts = random_set(rng, n);
        std::vector<polygon> plain, fast;
        plain_triangles::search(pts, tol, plain);
        TriAngleSearch(pts, tol, fast);
        // Order counts as well as content: a tie broken differently in one search shows up here,
        // at the first round where they part.
        ASSERT_EQ(corners_of(fast), corners_of(plain)) << "round " << round << " n " << n;
        ASSERT_FALSE(fast.empty());
        for (const polygon &t : fast) {
            // The apex lies right of the first two vertices, never on a twin of them.
            const vec u = t[1] - t[0], v = t[2] - t[0];
            // For the square's first triangle u = (0, 2) and v = (2, 0) give 0 * 0 - 2 * 2 = -4. A
            // flat triangle would give 0 and fail.
            EXPECT_LT(u.x * v.y - u.y * v.x, 0.0);
            EXPECT_FALSE(t[2] == t[0] || t[2] == t[1]);
        }
    }
}

// Grid points and twins a hair apart with no tolerance: some lie on an edge's
// line up to rounding, classify right by a hair and get parameters that
// rounding decides, so an index that skips them by their place would differ.
TEST(Algorithms_TriAngleSearch, indexed_search_equals_the_plain_steps_on_points_a_hair_apart) {
    std::mt19937 rng(43);
    std::uniform_int_distribution<int> grid(-20, 60);
    for (int round = 0; round < 12; ++round) {
        const int n = std::uniform_int_distribution<int>(100, 300)(rng);
        std::vector<vec> pts;
        // The x offsets cycle through 0, 1e-11 and 2e-11, so points on the same grid place become
        // near twins.
        for (int k = 0; k < n; ++k)
            pts.emplace_back(grid(rng) + 1e-11 * (k % 3), grid(rng) * 0.5);
        // Both tolerances are below the 1e-11 offset; with the 1e-10 used elsewhere the twins
        // would merge and the rounding cases vanish.
        for (double tolerance : {0.0, 1e-14}) {
            std::vector<polygon> plain, fast;
            plain_triangles::search(pts, tolerance, plain);
            TriAngleSearch(pts, tolerance, fast);
            ASSERT_EQ(corners_of(fast), corners_of(plain))
                << "round " << round << " tolerance " << tolerance;
        }
    }
}

} // namespace
