/*
 * Checks the two mesh shapes behind TopologyBase: the structured grid, whose node indices are
 * computed, and the element list, whose corners are stored. A table compares sizes, node counts
 * and indices through the base class; further tests cover casts, cloning, assignment and editing
 * of elements. The last one covers the helpers for a vector of raw pointers, which delete the
 * entries they replace or drop.
 */
#include "api/topology.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using qor::StructMesh;
using qor::TopologyBase;
using tri = qor::UnstructMeshElement<3>;
using quad = qor::UnstructMeshElement<4>;

// Builds a mesh with one element for each corner triple. The caller owns the result; fill is the
// value given to elements added later.
tri* triangles(std::vector<std::array<int, 3>> corners, int fill = -1) {
    auto* t = new tri(int(corners.size()), fill);
    for (size_t e = 0; e < corners.size(); ++e)
        for (int j = 0; j < 3; ++j)
            t->set(int(e), j, corners[e][size_t(j)]);
    return t;
}

struct topology_case {
    const char* what;
    // Makes a new object for the row, which the test loop owns and deletes through the base
    // pointer.
    std::function<TopologyBase*()> make;
    std::pair<int, int> size;
    int nodes;
    std::vector<std::array<int, 3>> indices; // i, j, node index
};

// A grid index is i + j * width: (2, 3) in 10 x 4 gives 2 + 3 * 10 = 32. An element mesh counts
// its highest corner plus one, so corners up to 5 give 6 nodes; with no elements, or only -1
// corners, the count is 1.
const topology_case cases[] = {
    {"structured 10 x 4", [] { return new StructMesh(10, 4); }, {10, 4}, 40,
     {{2, 3, 32}, {0, 0, 0}, {9, 3, 39}}},
    {"structured from a pair", [] { return new StructMesh(std::pair{3, 2}); }, {3, 2}, 6,
     {{1, 1, 4}}},
    {"no elements", [] { return new tri(0, -1); }, {0, 3}, 1, {}},
    {"two triangles", [] { return triangles({{0, 5, 2}, {3, 1, 4}}); }, {2, 3}, 6,
     {{0, 1, 5}, {1, 2, 4}}},
    {"negative corners never count", [] { return new quad(2, -1); }, {2, 4}, 1,
     {{1, 3, -1}}},
    {"triangles resized from 2 to 4 with fill -1",
     [] {
         // The two added elements hold only -1 and do not raise the node count, which stays 3 + 1
         // = 4.
         TopologyBase* t = triangles({{0, 1, 2}, {2, 1, 3}});
         t->resize({4, 3});
         return t;
     },
     {4, 3}, 4, {{1, 2, 3}, {2, 0, -1}, {2, 1, -1}, {2, 2, -1}, {3, 0, -1}, {3, 2, -1}}},
    {"triangles resized down", [] {
         // Dropping the second element also drops corner 7, so the count falls from 8 to 2 + 1 =
         // 3.
         TopologyBase* t = triangles({{0, 1, 2}, {2, 1, 7}});
         t->resize({1, 3});
         return t;
     },
     {1, 3}, 3, {{0, 2, 2}}},
};

TEST(Api_Topology, sizes_node_counts_and_indices) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TopologyBase> t(c.make());
        EXPECT_EQ(t->size(), c.size);
        EXPECT_EQ(t->nodes_number(), c.nodes);
        for (const auto& [i, j, k] : c.indices) {
            EXPECT_EQ(t->index(i, j), k) << i << ", " << j;
            EXPECT_EQ(t->index(std::pair{i, j}), k) << i << ", " << j;
        }
    }
}

TEST(Api_Topology, casts_clones_and_assignment) {
    StructMesh grid(3, 2);
    tri mesh(1, 7);
    EXPECT_EQ(grid.as_struct(), &grid);
    EXPECT_EQ(grid.as_unstruct(), nullptr);
    EXPECT_EQ(mesh.as_unstruct(), &mesh);
    EXPECT_EQ(mesh.as_struct(), nullptr);

    // A clone is independent and keeps the fill.
    std::unique_ptr<TopologyBase> copy(mesh.clone());
    mesh.set(0, 0, 1);
    EXPECT_EQ(copy->index(0, 0), 7);
    // The appended element takes the fill 7 copied from the original, which the index check below
    // confirms.
    static_cast<tri&>(*copy).push_filled();
    EXPECT_EQ(copy->size(), (std::pair{2, 3}));
    EXPECT_EQ(copy->index(1, 2), 7);

    // Assignment through the base takes the other's shape.
    TopologyBase& base = grid;
    base = StructMesh(5, 6);
    EXPECT_EQ(grid.size(), (std::pair{5, 6}));
    // A grid made from an element mesh takes its size pair: one triangle gives 1 x 3.
    StructMesh from_elements(mesh);
    EXPECT_EQ(from_elements.size(), (std::pair{1, 3}));

    tri other(3, 9);
    TopologyBase& mesh_base = mesh;
    // The fill is taken over as well as the elements, changing from 7 to 9.
    mesh_base = other;
    EXPECT_EQ(mesh.size(), (std::pair{3, 3}));
    EXPECT_EQ(mesh.fill, 9);
    mesh_base = quad(5, 0); // another corner count: unchanged
    EXPECT_EQ(mesh.size(), (std::pair{3, 3}));
}

TEST(Api_Topology, element_erase_pop_and_set_by_pair) {
    std::unique_ptr<tri> t(triangles({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}));
    // Later elements move down by one, so the old element 1 with corners 3, 4, 5 is now element 0.
    t->erase(0);
    EXPECT_EQ(t->index(0, 0), 3);
    t->set(std::pair{1, 2}, 42);
    EXPECT_EQ(t->index(1, 2), 42);
    t->pop();
    t->pop();
    t->pop(); // nothing left to pop
    EXPECT_EQ(t->size(), (std::pair{0, 3}));
}

TEST(Api_Topology, list_operations_own_their_entries) {
    std::vector<TopologyBase*> list;
    auto* first = new StructMesh(2, 2);
    // Setting past the end grows the list to index + 1 entries, with null in the gaps. From here
    // the list owns the object.
    qor::set_topology_at(list, 2, first);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(list[2], first);
    // Deleting the old entry without comparing pointers first would leave the list holding a dead
    // object.
    qor::set_topology_at(list, 2, first); // the same object stays
    EXPECT_EQ(list[2], first);
    qor::set_topology_at(list, 2, new tri(1, 0)); // the other one is deleted
    EXPECT_NE(list[2]->as_unstruct(), nullptr);
    qor::set_topology_at(list, -1, new tri(1, 0)); // no entry: deleted
    EXPECT_EQ(list.size(), 3u);

    qor::clear_topology_at(list, 2);
    EXPECT_EQ(list[2], nullptr);
    // Clearing an entry that is already null, or an index past the end, must be harmless.
    qor::clear_topology_at(list, 2);
    qor::clear_topology_at(list, 7);

    qor::set_topology_at(list, 1, new StructMesh(1, 1));
    qor::resize_topologies(list, 5);
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(list[4], nullptr);
    qor::resize_topologies(list, 1); // deletes the structured entry
    EXPECT_EQ(list.size(), 1u);
    // The vector does not delete what its pointers refer to, so a list must be emptied through the
    // helper.
    qor::resize_topologies(list, 0);
}

} // namespace
