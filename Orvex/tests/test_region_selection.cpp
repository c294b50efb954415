/*
 * Selects blocks and nodes through outlines given as rays from the screen and tests the visibility
 * answers this rests on. A small camera turns screen points into rays and a five-block scene
 * receives them; a test sets the flags, calls the selection and reads the flags back. Later tests
 * build geometry in which rounding matters, or random scenes, and compare the tree of triangles
 * with the plain scan. Blocks and nodes have to be complete before such a tree is built from them.
 */
#include "orvex/region_selection.h"

#include "api/field_selection.h"
#include "api/field_visibility.h"

#include "field_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace field_fixture;

// The screen is the plane z = 0 seen from z > 0: a screen point (x, y) is the
// ray through (x, y, 0), from above the scene to below it.
struct camera {
    bool orthographic;
    // Above the middle of the front square, so that the square covers most of the one behind it in
    // perspective as well.
    V eye{0.5, 0.5, 10};
    // In perspective the ray starts a twentieth of the way from the eye to the plane and ends at
    // twice the distance. From a height of 10 that runs from z = 9.5 to z = -10, so it passes
    // through every block of the scene.
    qor::Line3 ray(double x, double y) const {
        if (orthographic)
            return {V(x, y, 10), V(x, y, -10)};
        const V through(x, y, 0);
        return {eye + (through - eye) * 0.05, eye + (through - eye) * 2.0};
    }
    // Keeps the order of the points, since the order is what makes them an outline.
    std::vector<qor::Line3> rays(const std::vector<std::pair<double, double>> &points) const {
        std::vector<qor::Line3> out;
        for (const auto &[x, y] : points)
            out.push_back(ray(x, y));
        return out;
    }
};

// Block 0 "front": a 5 x 5 structured unit square at z = 0. Block 1 "back": the
// same square at z = -1 as four quadrilaterals. Block 2 "side": a 3 x 3 square
// at x 2..3. Block 3 "ghost" (hidden family) at y 2..3. Block 4 "tetra": a
// closed tetrahedron whose lowest node lies under its top face.
struct scene {
    master_t m;
    scene() {
        // Five nodes 0.25 apart make a side of 1.
        plane(m, 0, 5, 5, V(0, 0, 0), V(0.25, 0, 0), V(0, 0.25, 0), "front");
        std::vector<V> back;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                back.push_back(V(0.5 * i, 0.5 * j, -1));
        // The corners of a quadrilateral are listed going round it: 0, 1, 4, 3 and not row by row.
        elements<4>(m, 1, back, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}, "back");
        plane(m, 2, 3, 3, V(2, 0, 0), V(0.5, 0, 0), V(0, 0.5, 0), "side");
        plane(m, 3, 2, 2, V(0, 2, 0), V(1, 0, 0), V(0, 1, 0), "ghost");
        // Node 3 at (4.5, 0.4, -1) is the lowest; the first triangle, 0 1 2, is the top face above
        // it.
        elements<3>(m, 4, {V(4, 0, 0), V(5, 0, 0), V(4.5, 1, 0), V(4.5, 0.4, -1)},
                    {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}}, "tetra");
        add_selection(m);
    }
    // The blocks whose every node is set, and the single nodes set.
    std::set<int> whole_blocks() {
        std::set<int> out;
        for (int b = 0; b < m.blocks_number(); ++b)
            if (qor::block_selection_state(m, b) == 1)
                out.insert(b);
        return out;
    }
    std::set<int> nodes_set(int b) {
        std::set<int> out;
        for (int n = 0; n < m.nodes_number(b); ++n)
            if (qor::is_node_selected(m, b, n))
                out.insert(n);
        return out;
    }
    // The starting point for unselecting. It sets the hidden family's nodes too, directly and
    // without going through the region code.
    void set_every_flag() {
        for (int b = 0; b < m.blocks_number(); ++b)
            for (int n = 0; n < m.nodes_number(b); ++n)
                qor::select_node(m, b, n);
    }
};

TEST(Orvex_RegionSelection, shapes_take_what_they_meet_visibly_and_unselect_with_ctrl) {
    // The ghost family is switched off, so its block is in the field but not on display.
    const families_guard families{
        {"front", true}, {"back", true}, {"side", true}, {"ghost", false}, {"tetra", true}};
    using pts = std::vector<std::pair<double, double>>;
    struct region_case {
        const char *what;
        int shape;
        pts outline;
        std::set<int> visible_blocks, all_blocks; // taken with and without only visible
    };
    // The outlines are chosen around x and y 0 to 1, where front and back lie over one another, so
    // most cases there differ in whether block 1 is taken. The rectangle from x = 0.9 to 2.2 meets
    // the last column of the front square and the first of the side square, and that is enough for
    // both blocks whole.
    const region_case cases[] = {
        {"pointer: only the first ray",
         region_shape::pointer,
         {{0.3, 0.3}, {2.5, 0.5}},
         {0},
         {0, 1}},
        {"pointer on the hidden family", region_shape::pointer, {{0.5, 2.5}, {2.5, 0.5}}, {3}, {3}},
        {"line crossing the back block only behind the front one",
         region_shape::line,
         {{-0.5, 0.4}, {0.8, 0.4}},
         {0},
         {0, 1}},
        {"line over the side block", region_shape::line, {{2.2, -0.5}, {2.3, 1.5}}, {2}, {2}},
        {"rectangle over one column of nodes takes whole blocks",
         region_shape::rectangle,
         {{0.9, 0.1}, {0.9, 0.9}, {2.2, 0.9}, {2.2, 0.1}},
         {0, 2},
         {0, 1, 2}},
        {"rectangle over the hidden family",
         region_shape::rectangle,
         {{-0.1, 1.9}, {-0.1, 3.1}, {1.1, 3.1}, {1.1, 1.9}},
         {3},
         {3}},
    };
    for (bool orthographic : {true, false})
        for (const auto &c : cases)
            for (bool only_visible : {true, false})
                for (bool select : {true, false}) {
                    // A fresh scene for each of the 48 combinations, so that no flag is carried
                    // over.
                    scene s;
                    if (!select)
                        s.set_every_flag();
                    const camera cam{orthographic};
                    select_in_region(s.m, cam.rays(c.outline), c.shape, only_visible, select,
                                     orthographic);
                    std::set<int> taken = only_visible ? c.visible_blocks : c.all_blocks;
                    // Selecting leaves a hidden family's block alone.
                    if (select)
                        taken.erase(3);
                    std::set<int> expected;
                    // Selecting from nothing leaves the taken blocks set; unselecting from
                    // everything leaves the others. For the first rectangle with only visible,
                    // where blocks 0 and 2 are taken, that means {0, 2} and then {1, 3, 4}.
                    for (int b = 0; b < s.m.blocks_number(); ++b)
                        if ((taken.count(b) != 0) == select)
                            expected.insert(b);
                    const std::string what = std::string(c.what) +
                                             (orthographic ? ", orthographic" : ", perspective") +
                                             (only_visible ? ", only visible" : ", all") +
                                             (select ? ", select" : ", unselect");
                    EXPECT_EQ(s.whole_blocks(), expected) << what;
                }
}

TEST(Orvex_RegionSelection, free_form_takes_single_nodes_and_hides_far_sides) {
    const families_guard families{
        {"front", true}, {"back", true}, {"side", true}, {"ghost", false}, {"tetra", true}};
    for (bool orthographic : {true, false}) {
        const camera cam{orthographic};
        // Above the tetrahedron's lowest node.
        const camera over{orthographic, V(4.6, 0.45, 10)};
        for (bool only_visible : {true, false}) {
            scene s;
            // The outline holds the tetrahedron alone; the other blocks end at x = 3, short of its
            // left side at 3.5.
            select_in_region(s.m, over.rays({{3.5, -0.5}, {5.5, -0.5}, {5.5, 1.5}, {3.5, 1.5}}),
                             region_shape::free_form, only_visible, true, orthographic);
            // The lowest node lies under the top face of its own block.
            const std::set<int> expected =
                only_visible ? std::set<int>{0, 1, 2} : std::set<int>{0, 1, 2, 3};
            EXPECT_EQ(s.nodes_set(4), expected) << orthographic << only_visible;
            for (int b = 0; b < 4; ++b)
                EXPECT_TRUE(s.nodes_set(b).empty());
        }
        // A bow tie crossing itself: both lobes wind by a whole turn, in opposite
        // senses; the wedges between them do not.
        scene s;
        // The lines cross in the middle of the front square. The left lobe holds the node at
        // (0.25, 0.5) and the right one that at (0.75, 0.5), while (0.5, 0.25) and (0.5, 0.75) lie
        // in the wedges. A test that asks for a positive turn would lose one of the lobes.
        select_in_region(s.m, cam.rays({{-0.1, -0.1}, {1.1, 1.1}, {1.1, -0.1}, {-0.1, 1.1}}),
                         region_shape::free_form, true, true, orthographic);
        const auto front = s.nodes_set(0);
        // Nodes run along i first, five to a row, so node(1, 2) is 11 and node(3, 2) is 13.
        auto node = [](int i, int j) { return i + 5 * j; };
        EXPECT_TRUE(front.count(node(1, 2)) && front.count(node(3, 2))) << orthographic;
        EXPECT_FALSE(front.count(node(2, 1)) || front.count(node(2, 3))) << orthographic;
        EXPECT_TRUE(s.nodes_set(1).empty()); // behind the front square
        // CTRL: the same outline unselects.
        select_in_region(s.m, cam.rays({{-0.1, -0.1}, {1.1, 1.1}, {1.1, -0.1}, {-0.1, 1.1}}),
                         region_shape::free_form, true, false, orthographic);
        // Both lobes have to be cleared in this scene, where the call before set them, so the two
        // calls must agree on which nodes are inside.
        EXPECT_TRUE(s.nodes_set(0).empty());
    }
}

TEST(Orvex_RegionSelection, mended_the_centre_of_a_rotated_square_outline_is_inside) {
    // Right-angled pairs of perpendiculars: the sine is 1 and rounding goes above.
    int above_one = 0, tried = 0;
    // Away from the origin, so that the differences taken from it are themselves rounded.
    const V centre(0.3, -0.7, 0);
    for (int k = 0; k < 360; ++k) {
        // One degree further each time; the small offset keeps the corners off the axes, where
        // sines and cosines would be almost exact and rounding would hardly show.
        const double a = k * std::numbers::pi / 180 + 0.0123;
        std::vector<qor::Line3> rays;
        for (int c = 0; c < 4; ++c) {
            const double t = a + c * std::numbers::pi / 2;
            const V p = centre + V(std::cos(t), std::sin(t), 0) * 1.7;
            rays.push_back({V(p.x, p.y, 5), V(p.x, p.y, -5)});
        }
        for (int c = 0; c < 4; ++c) {
            const V m0 = rays[size_t(c)].p0 - centre, m1 = rays[size_t((c + 1) % 4)].p0 - centre;
            const V m0p(m0.x, m0.y, 0), m1p(m1.x, m1.y, 0);
            const V x = m0p.cross(m1p);
            // The sine of the angle between neighbouring corners seen from the centre, as the
            // length of the cross product over the product of the lengths. It is 1 by geometry,
            // but rounding can lift it above, and an arc sine of that is not a number. The count
            // is printed to show how often this happens; the test does not depend on it.
            above_one += std::sqrt(x.dot(x) / (m0p.dot(m0p) * m1p.dot(m1p))) > 1.0;
        }
        ++tried;
        // The four corners each add a quarter turn, so the centre is inside whatever the angle of
        // the square.
        EXPECT_TRUE(region_contains(rays, centre)) << k;
    }
    std::printf("rotated squares: %d of %d right-angled pairs had a sine above 1\n", above_one,
                tried * 4);
}

// A smooth height field of odd size seen from above, in two blocks whose seam
// nodes differ by rounding: every node is visible.
TEST(Orvex_RegionSelection, mended_nodes_are_not_hidden_by_the_triangles_that_touch_them) {
    master_t m;
    std::mt19937 rng(86);
    std::uniform_real_distribution<double> jitter(-0.01, 0.01), ulps(-4, 4);
    // Column 18 belongs to both blocks: the first has columns 0 to 18 and the second 18 to 36, 19
    // each.
    const int ni = 37, nj = 23, seam = 18;
    std::vector<V> grid;
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) {
            // The jitter keeps the grid irregular, so that nodes do not fall on round coordinates.
            const double x = 0.137 * i + jitter(rng), y = 0.211 * j + jitter(rng);
            grid.push_back(V(x, y, 0.3 * std::sin(x) * std::cos(1.3 * y)));
        }
    for (int b = 0; b < 2; ++b) {
        const int first = b == 0 ? 0 : seam, count = b == 0 ? seam + 1 : ni - seam;
        m.set_nodes_number(b, count * nj);
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < count; ++i) {
                V p = grid[size_t(first + i + j * ni)];
                if (b == 1 && i == 0) // the other block's copy of the seam
                    p = p + V(ulps(rng), ulps(rng), ulps(rng)) * 2.2e-16;
                m.nodes[b].data[i + j * count] = p;
            }
        m.set_topology(b, new qor::StructMesh(count, nj));
    }
    // Built once the nodes and meshes of both blocks are in place.
    const qor::visibility_tree tree(m);
    int hidden_plain = 0, hidden_tree = 0, hidden_unmended = 0, nodes = 0;
    for (int k = 0; k < 3; ++k) {
        // Three directions, all steeply downwards: the first leans to negative x and y, the last
        // to positive.
        const V u = V(0.3 * k - 0.35, 0.15 * k - 0.2, -1.0).normalized();
        for (int b = 0; b < 2; ++b)
            for (int n = 0; n < m.nodes_number(b); ++n) {
                const V p = m.nodes[b].data[n];
                ++nodes;
                // Block -1 means that no block is left out, so the triangles around the node
                // itself are tested against it too.
                hidden_plain += !m.is_point_visible(-1, u, p, true);
                hidden_tree += !tree.is_point_visible(-1, u, p, true);
                bool hit = false;
                for (int c = 0; c < 2 && !hit; ++c)
                    for (const auto &cell : qor::block_cells(m, c))
                        qor::for_each_triangle(cell, [&](int i, int j, int l) {
                            const V *q = m.nodes[c].data;
                            const double A[3] = {q[i].x, q[i].y, q[i].z};
                            const double B[3] = {q[j].x, q[j].y, q[j].z};
                            const double C[3] = {q[l].x, q[l].y, q[l].z};
                            // The same question with a tolerance of 0, going over all triangles of
                            // both blocks until one hides the node.
                            hit = hit || qor::triangle_hides(A, B, C, u, p, 0.0);
                        });
                hidden_unmended += hit;
            }
    }
    std::printf("height field %d x %d in two blocks, 3 directions: of %d nodes hidden without "
                "tolerance %d, with it %d (hierarchy %d)\n",
                ni, nj, nodes, hidden_unmended, hidden_plain, hidden_tree);
    // Shows that this surface does provoke the rounding: if no node were hidden without tolerance,
    // the two zero counts below would prove nothing.
    EXPECT_GT(hidden_unmended, 0);
    EXPECT_EQ(hidden_plain, 0);
    EXPECT_EQ(hidden_tree, 0);
}

TEST(Orvex_RegionSelection, perspective_viewing_direction_follows_each_end_ray) {
    std::mt19937 rng(1086);
    std::uniform_real_distribution<double> coord(-3, 3);
    double worst = 0;
    for (int k = 0; k < 200; ++k) {
        // The eye is at a height of 7 to 13 and the targets between -3 and 3, so they stay at
        // least 4 apart and the directions are well defined.
        const V eye(coord(rng), coord(rng), 10 + coord(rng));
        const V a(coord(rng), coord(rng), coord(rng)), b(coord(rng), coord(rng), coord(rng));
        // The ray starts a little way from the eye and not in it, so the eye has to be found by
        // extending both rays backwards to where they meet.
        auto ray = [&](const V &through) {
            return qor::Line3{eye + (through - eye) * 0.013, eye + (through - eye) * 3.7};
        };
        const qor::Line3 r0 = ray(a), r1 = ray(b);
        V e;
        ASSERT_TRUE(region_eye_point(r0, r1, e));
        // Relative to the distance from the origin; the added 1 keeps the divisor away from 0.
        worst = std::max(worst, (e - eye).length() / (eye.length() + 1));
        // At each end the viewing direction P - E is the end ray's own direction.
        for (const auto &r : {r0, r1}) {
            // A point 0.4 of the way along the ray. Seen from the eye found, it must lie in the
            // ray's direction, so the product of the two unit vectors is 1.
            const V p = r.p0 + (r.p1 - r.p0) * 0.4;
            const V u = (p - e).normalized(), d = (r.p1 - r.p0).normalized();
            EXPECT_NEAR(u.dot(d), 1.0, 1e-9);
        }
    }
    std::printf("eye point from two rays: worst relative error %.3g over 200 cameras\n", worst);
    EXPECT_LT(worst, 1e-9);
    // Parallel rays have no eye point.
    V e;
    // Two vertical rays one unit apart, as an orthographic view gives: the function reports
    // failure and a caller has to get its viewing direction in another way.
    EXPECT_FALSE(region_eye_point({V(0, 0, 1), V(0, 0, -1)}, {V(1, 0, 1), V(1, 0, -1)}, e));
}

// Random scenes: wavy structured blocks of odd sizes and loose triangles.
TEST(Orvex_Visibility, the_hierarchy_answers_as_the_plain_scan) {
    std::mt19937 rng(20261219);
    std::uniform_real_distribution<double> unit01(0, 1), coord(-2, 2);
    int compared = 0, hidden = 0;
    for (int trial = 0; trial < 6; ++trial) {
        master_t m;
        // Two, three or four blocks, structured and loose ones in turn, so each scene has both
        // kinds.
        const int blocks = 2 + trial % 3;
        for (int b = 0; b < blocks; ++b) {
            if (b % 2 == 0) {
                const int ni = 3 + int(unit01(rng) * 9), nj = 2 + int(unit01(rng) * 8);
                const V o(coord(rng), coord(rng), coord(rng));
                m.set_nodes_number(b, ni * nj);
                for (int j = 0; j < nj; ++j)
                    for (int i = 0; i < ni; ++i)
                        m.nodes[b].data[i + j * ni] =
                            o + V(0.31 * i, 0.27 * j, 0.4 * std::sin(i + 0.7 * j + b));
                m.set_topology(b, new qor::StructMesh(ni, nj));
            } else {
                const int count = 5 + int(unit01(rng) * 20);
                std::vector<V> nodes;
                std::vector<std::array<int, 3>> tris;
                for (int t = 0; t < count; ++t) {
                    for (int c = 0; c < 3; ++c) {
                        nodes.push_back(V(coord(rng), coord(rng), coord(rng)));
                    }
                    // Triangles do not share nodes: number t owns nodes 3t to 3t + 2.
                    tris.push_back({3 * t, 3 * t + 1, 3 * t + 2});
                }
                elements<3>(m, b, nodes, tris);
            }
        }
        const qor::visibility_tree tree(m);
        for (int q = 0; q < 400; ++q) {
            // The third part lies between -5 and -1, so the vector has length and can be
            // normalized, and the view is downwards.
            const V u = V(coord(rng), coord(rng), coord(rng) - 3).normalized();
            V p;
            // The three kinds take turns. Nodes and points on a triangle are the hard ones, as
            // they lie on surfaces that must not hide them by rounding; free points are the plain
            // case.
            const int kind = q % 3;
            const int b = int(unit01(rng) * blocks);
            if (kind == 0) { // a node
                p = m.nodes[b].data[int(unit01(rng) * m.nodes_number(b))];
            } else if (kind == 1) { // a point inside a triangle
                const auto cells = qor::block_cells(m, b);
                const auto &c = cells[size_t(unit01(rng) * cells.size())];
                double s = unit01(rng), t = unit01(rng);
                // Folds the far half of the parallelogram back onto the triangle: s = 0.8, t = 0.7
                // becomes 0.2, 0.3. Without it half of the points would lie outside.
                if (s + t > 1) {
                    s = 1 - s;
                    t = 1 - t;
                }
                const V *n = m.nodes[b].data;
                p = n[c.corner[0]] + (n[c.corner[1]] - n[c.corner[0]]) * s +
                    (n[c.corner[2]] - n[c.corner[0]]) * t;
            } else {
                p = V(coord(rng), coord(rng), coord(rng));
            }
            // Once with all blocks and once without the block the point was chosen from, because
            // leaving out a block is a separate path through the search.
            for (int excluded : {-1, b}) {
                const bool plain = m.is_point_visible(excluded, u, p, true);
                // Fatal, so the first disagreement ends the test with the trial and query that
                // lead to it.
                ASSERT_EQ(tree.is_point_visible(excluded, u, p, true), plain)
                    << "trial " << trial << " query " << q << " excluded " << excluded;
                hidden += !plain;
                ++compared;
            }
        }
    }
    std::printf("hierarchy against plain scan: %d answers equal, %d of them hidden\n", compared,
                hidden);
    // With 4800 answers, more than 480 and fewer than 4320 have to be hidden. A scene in which
    // nearly all answers were the same could not tell a working tree from one with a constant
    // answer.
    EXPECT_GT(hidden, compared / 10);
    EXPECT_LT(hidden, compared - compared / 10);
}

} // namespace
