/*
 * Compares the triangulation of a block of loose nodes with a slow reference. The block's nodes
 * are projected on a fitted plane, triangulated there, and the planar corners matched back to node
 * indices. The reference runs the same planar search on projections worked out by hand and matches
 * by a plain scan, so the tests cover the choice of axes and the indexed matching, not the planar
 * search itself.
 */
#include "api_convert/scattered_triangulation.h"

#include "algorithms/core/triangle_search.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using corners = std::vector<std::array<int, 3>>;

master_t block_of(const std::vector<V> &nodes) {
    // Block 0 gets its node count first, because the copy writes straight into the array sized by
    // that call.
    master_t m;
    m.set_nodes_number(0, int(nodes.size()));
    std::copy(nodes.begin(), nodes.end(), m.nodes[0].data);
    return m;
}

corners listed(const std::vector<qor::xyzVec<int>> &t) {
    corners out;
    for (const auto &c : t)
        out.push_back({c.x, c.y, c.z});
    return out;
}

// The first point within the tolerance, scanning from index 0.
bool linear_match(const std::vector<xyVec<double>> &points,
                  const std::vector<xyPolygon<double>> &planar, corners &out) {
    for (const auto &t : planar) {
        std::array<int, 3> c{};
        for (int k = 0; k < 3; ++k) {
            c[size_t(k)] = -1;
            for (std::size_t i = 0; i < points.size(); ++i)
                if (std::fabs(points[i].x - t[k].x) <= 1e-10 &&
                    std::fabs(points[i].y - t[k].y) <= 1e-10) {
                    c[size_t(k)] = int(i);
                    break;
                }
            // Triangles matched before the failing one stay in `out`. The random test compares the
            // lists after a failure too, so the indexed version must leave the same partial
            // result.
            if (c[size_t(k)] < 0)
                return false;
        }
        out.push_back(c);
    }
    return true;
}

// The triangles of the planar points as the block's would be, for a cloud
// whose plane and axes are known.
corners expected(const std::vector<xyVec<double>> &points) {
    std::vector<xyPolygon<double>> planar;
    TriAngleSearch(points, 1e-10, planar);
    corners out;
    EXPECT_TRUE(linear_match(points, planar, out));
    return out;
}

TEST(ScatteredTriangulation_Block, flat_clouds_project_on_their_axes) {
    // z = const: height Z, normal (0, 0, -1), u = -(x - cx), v = y - cy;
    // x = const: height X, u = -(y - cy), v = z - cz.
    const std::vector<V> flat_z = {V(0, 0, 5), V(2, 0, 5), V(0, 1, 5), V(2, 1, 5), V(1, 3, 5)};
    // The centre is the mean of the nodes, not the middle of their extent: y gives (0 + 0 + 1 + 1
    // + 3) / 5 = 1, where the middle would be 1.5.
    std::vector<xyVec<double>> uv;
    for (const V &p : flat_z)
        uv.emplace_back(-(p.x - 1), p.y - 1);
    std::vector<qor::xyzVec<int>> t;
    ASSERT_TRUE(triangulate_scattered_block(block_of(flat_z), 0, t));
    EXPECT_FALSE(t.empty());
    EXPECT_EQ(listed(t), expected(uv));

    // Moving x to y and y to z turns the cloud onto a plane of constant x with the same planar
    // coordinates, so `uv` serves again.
    std::vector<V> flat_x;
    for (const V &p : flat_z)
        flat_x.emplace_back(7, p.x, p.y);
    t.clear();
    ASSERT_TRUE(triangulate_scattered_block(block_of(flat_x), 0, t));
    EXPECT_EQ(listed(t), expected(uv));

    V c, raw, n;
    ASSERT_TRUE(fit_plane({0, 2, 0, 2, 1}, {0, 0, 1, 1, 3}, {5, 5, 5, 5, 5}, c, raw, n, 1e-30));
    EXPECT_EQ(c, V(1, 1, 5));
    EXPECT_EQ(raw, V(0, 0, -1));
    EXPECT_EQ(n, V(0, 0, -1));
}

TEST(ScatteredTriangulation_Block, clouds_that_give_no_triangles) {
    struct row {
        const char *name;
        std::vector<V> nodes;
        bool made;
    };
    // Both x = y clouds lie in the same upright plane. Their x and y extents are 4; with a z
    // extent of 1 no triangles come out, with 9 they do.
    const std::vector<row> rows = {
        {"collinear", {V(0, 0, 0), V(1, 1, 1), V(2, 2, 2), V(3, 3, 3)}, false},
        {"one node", {V(1, 2, 3)}, false},
        {"two nodes", {V(1, 2, 3), V(2, 2, 3)}, false},
        {"x = y, small z extent", {V(0, 0, 0), V(4, 4, 0), V(1, 1, 1), V(3, 3, 1)}, false},
        {"x = y, large z extent", {V(0, 0, 0), V(4, 4, 0), V(1, 1, 9), V(3, 3, 9)}, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<qor::xyzVec<int>> t;
        EXPECT_EQ(triangulate_scattered_block(block_of(r.nodes), 0, t), r.made);
        EXPECT_EQ(!t.empty(), r.made);
    }
    std::vector<qor::xyzVec<int>> t;
    // A master without any block must give false rather than read block 0.
    EXPECT_FALSE(triangulate_scattered_block(master_t(), 0, t));
}

TEST(ScatteredTriangulation_Block, near_projections_take_the_lower_index) {
    // Nodes 1 and 3 lie 5e-11 apart, inside the 1e-10 tolerance, so a corner at either place
    // matches node 1 first and index 3 must not appear.
    const std::vector<V> nodes = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 5e-11, 0), V(1, 1, 0)};
    std::vector<qor::xyzVec<int>> t;
    ASSERT_TRUE(triangulate_scattered_block(block_of(nodes), 0, t));
    ASSERT_FALSE(t.empty());
    for (const auto &c : t)
        for (int k : {c.x, c.y, c.z})
            EXPECT_NE(k, 3);
}

TEST(ScatteredTriangulation_Match, the_index_finds_what_the_linear_scan_finds) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> cell(0, 6);
    // Jitter reaches beyond the 1e-10 tolerance, so some corners match nothing and the failing
    // path is exercised as well.
    std::uniform_real_distribution<double> jitter(-1.5e-10, 1.5e-10);
    // Odd rounds space the x cells 1e-10 apart, about one tolerance, so several points compete for
    // a corner; even rounds space them 0.1 apart.
    for (int round = 0; round < 50; ++round) {
        std::vector<xyVec<double>> points;
        for (int i = 0; i < 60; ++i)
            points.emplace_back(cell(random) * 1e-10 * (round % 2 ? 1 : 1e9) + jitter(random),
                                cell(random) + jitter(random) * (i % 3));
        std::vector<xyPolygon<double>> planar;
        for (int k = 0; k < 40; ++k) {
            xyVec<double> v[3];
            for (auto &c : v) {
                // Each corner starts from a real point and is moved by a fresh jitter, so its
                // nearest point need not be the first one in range.
                c = points[size_t(random() % points.size())];
                c.x += jitter(random);
                c.y += jitter(random);
            }
            planar.emplace_back(v, 3);
        }
        corners linear;
        const bool linear_ok = linear_match(points, planar, linear);
        std::vector<qor::xyzVec<int>> indexed;
        EXPECT_EQ(match_triangle_nodes(points, planar, indexed), linear_ok);
        EXPECT_EQ(listed(indexed), linear);
    }
}

} // namespace
