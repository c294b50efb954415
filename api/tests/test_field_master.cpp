/*
 * Exercises the master that keeps nodes, topologies, block families and fields in step under one
 * block index. The tests create blocks by setting node numbers, topologies or field blocks, then
 * check what growing, erasing, resizing and copying do to each of these parts and who deletes a
 * mesh. A second group computes node normals into a vector field named $_N and compares them with
 * values worked out by hand. Small helpers build named fields, point sets and meshes, and one
 * compares the file, line and code that a thrown error carries.
 */
#include "api/field_master.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;
using vector_field = qor::Field<V, V>;
using tri = qor::UnstructMeshElement<3>;
using quad = qor::UnstructMeshElement<4>;

// A structured mesh that reports its deletion.
struct watched_mesh : qor::StructMesh {
    // Points to a flag in the test, because the mesh is gone by the time the flag is read. The
    // flag must outlive the master that owns the mesh.
    bool* deleted;
    explicit watched_mesh(bool* flag) : StructMesh(1, 1), deleted(flag) {}
    ~watched_mesh() override { *deleted = true; }
};

// Callers name just the error type E; F is deduced from the lambda. Another exception type passes
// through and fails the test in the framework, while an action that throws nothing reaches
// ADD_FAILURE.
template <class E, class F>
void expect_error(F action, const char* file, int line, int code) {
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const E& e) {
        EXPECT_STREQ(e.file, file);
        EXPECT_EQ(e.line, line);
        EXPECT_EQ(e.code, code);
    }
}

// The field belongs to the master, so callers use the returned pointer to fill in values and do
// not delete it.
scalar_field* add_named(master_t& m, const char* name) {
    auto* f = m.add_double_field();
    f->set_name(name);
    return f;
}

// The node number must be set before the points are written, since that call creates the block and
// gives its array the right length.
void set_nodes(master_t& m, int b, const std::vector<V>& points) {
    m.set_nodes_number(b, int(points.size()));
    for (size_t j = 0; j < points.size(); ++j)
        m.nodes[b].data[j] = points[j];
}

// Gives the names in field order, so one comparison checks both which fields exist and how they
// are arranged.
std::vector<std::string> names(const master_t& m) {
    std::vector<std::string> out;
    for (auto* f : m.fields)
        out.push_back(f->name());
    return out;
}

// The refused calls come first and the counts are read after them: still 2 blocks and 2
// topologies, as set_nodes_number(1, 2) left them, so a bad index changes nothing.
TEST(Api_FieldMaster, ensure_block_and_topology_errors) {
    master_t m;
    m.set_nodes_number(1, 2);
    add_named(m, "p");
    expect_error<qor::IndexError>([&] { m.ensure_block(-1); }, "field", 643, 1);
    expect_error<qor::IndexError>([&] { m.set_nodes_number(-1, 3); }, "field", 643, 1);
    expect_error<qor::IndexError>([&] { m.allocate_field_block(0, -2); }, "field", 643, 1);
    bool deleted = false;
    expect_error<qor::IndexError>([&] { m.set_topology(-1, new watched_mesh(&deleted)); }, "field",
                                  643, 1);
    EXPECT_TRUE(deleted); // handed over, so not leaked
    EXPECT_EQ(m.blocks_number(), 2);
    EXPECT_EQ(m.topologies.size(), 2u);
    EXPECT_EQ(m.fields[0]->has_data(0), false);

    // Block 0 exists without a topology, 2 is past the end and -1 is negative; the three cases
    // give the same StateError, so callers get no null pointer.
    expect_error<qor::StateError>([&] { m.topology(0); }, "field", 870, 8);
    expect_error<qor::StateError>([&] { m.topology(2); }, "field", 870, 8);
    expect_error<qor::StateError>([&] { m.topology(-1); }, "field", 870, 8);
    m.set_topology(1, new qor::StructMesh(2, 1));
    EXPECT_EQ(m.topology(1)->size(), (std::pair{2, 1}));
}

TEST(Api_FieldMaster, set_nodes_number_creates_blocks_and_renews_field_values) {
    master_t m;
    // Naming block 3 first creates blocks 0 to 3, the lower ones without nodes and with a null
    // topology.
    m.set_nodes_number(3, 10);
    ASSERT_EQ(m.blocks_number(), 4);
    EXPECT_EQ(m.topologies.size(), 4u);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(m.nodes_number(b), 0);
        EXPECT_EQ(m.topologies[size_t(b)], nullptr);
    }
    ASSERT_EQ(m.nodes_number(3), 10);
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(m.nodes[3].data[j], V(0, 0, 0));

    auto* with = add_named(m, "with");
    auto* without = add_named(m, "without");
    // Gives values to the first field only, so the steps below can tell a field with data on block
    // 3 from one without.
    m.allocate_field_block(0, 3);
    ASSERT_EQ(with->blocks[3].size, 10);
    m.set_nodes_number(3, 4);
    m.nodes[3].data[0] = V(1, 2, 3);
    // Going from 10 nodes to 4 and back renews the block: the point written in between is lost,
    // and the field with values is sized to 10 again. The field without values stays without,
    // though it still has an entry for each block.
    m.set_nodes_number(3, 10);
    EXPECT_EQ(m.nodes[3].data[0], V(0, 0, 0));
    EXPECT_EQ(with->blocks[3].size, 10);
    EXPECT_FALSE(without->has_data(3));
    EXPECT_EQ(without->blocks.count(), 4);

    m.allocate_field_block(1, 5); // creates the blocks on the way
    EXPECT_EQ(m.blocks_number(), 6);
    EXPECT_FALSE(without->has_data(5)); // a block without nodes holds no values
}

TEST(Api_FieldMaster, set_topology_keeps_the_same_object_and_deletes_another) {
    master_t m;
    bool first_deleted = false, second_deleted = false;
    auto* first = new watched_mesh(&first_deleted);
    m.set_topology(2, first);
    EXPECT_EQ(m.blocks_number(), 3);
    // Setting the same pointer again must be harmless. Deleting the old topology without comparing
    // first would leave the master with a dangling pointer.
    m.set_topology(2, first);
    EXPECT_FALSE(first_deleted);
    EXPECT_EQ(m.topology(2), first);
    m.set_topology(2, new watched_mesh(&second_deleted));
    EXPECT_TRUE(first_deleted);
    EXPECT_FALSE(second_deleted);
    // The flag is read while the master still exists, so the deletion comes from the resize and
    // not from the destructor.
    m.resize(0);
    EXPECT_TRUE(second_deleted);
}

TEST(Api_FieldMaster, erase_block_moves_later_blocks_down_and_resize_drops_the_rest) {
    master_t m;
    auto* p = add_named(m, "p");
    for (int b = 0; b < 3; ++b) {
        // Block b gets b + 1 nodes at x = b, a mesh of b + 1 by 1, its own family and the value 10
        // * b, so each part tells which block it came from.
        set_nodes(m, b, std::vector<V>(size_t(b + 1), V(b, 0, 0)));
        m.set_topology(b, new qor::StructMesh(b + 1, 1));
        m.set_block_family(b, "family" + std::to_string(b));
        m.allocate_field_block(0, b);
        p->blocks[b].data[0] = 10 * b;
    }
    // Keeps the address to show that the erasure moves the pointer down from index 2 to 1 and does
    // not copy the mesh.
    qor::TopologyBase* last = m.topologies[2];
    m.erase_block(1);
    ASSERT_EQ(m.blocks_number(), 2);
    // The former block 2 now answers at index 1 in each part: 3 nodes, x = 2, family2 and value
    // 20. A part that was not shifted would still show block 1.
    EXPECT_EQ(m.nodes_number(1), 3);
    EXPECT_EQ(m.nodes[1].data[2], V(2, 0, 0));
    EXPECT_EQ(m.topology(1), last);
    EXPECT_EQ(m.block_family(1), "family2");
    EXPECT_EQ(p->blocks.count(), 2);
    EXPECT_EQ(p->blocks[1].data[0], 20);
    EXPECT_EQ(m.block_family(0), "family0");

    m.resize(1);
    EXPECT_EQ(m.blocks_number(), 1);
    EXPECT_EQ(m.topologies.size(), 1u);
    EXPECT_EQ(p->blocks.count(), 1);
    EXPECT_EQ(m.nodes_number(0), 1);
}

TEST(Api_FieldMaster, node_and_node_index_follow_the_topology) {
    master_t m;
    set_nodes(m, 0, std::vector<V>(6));
    // On a grid of 3 by 2, node (i, j) has the index i + 3 * j: (2, 1) gives 5, (1, 1) gives 4,
    // (2, 0) gives 2 and (0, 1) gives 3.
    m.set_topology(0, new qor::StructMesh(3, 2));
    m.node(0, 2, 1) = V(7, 8, 9);
    EXPECT_EQ(m.nodes[0].data[5], V(7, 8, 9));
    EXPECT_EQ(m.node_index(0, 1, 1), (std::pair{0, 4}));
    EXPECT_EQ(m.node_index(0, std::pair{2, 0}), (std::pair{0, 2}));
    EXPECT_EQ(m.node_index(qor::node_ref{0, 0, 1}), (std::pair{0, 3}));
}

TEST(Api_FieldMaster, field_lookup_counts_and_erasure) {
    master_t m;
    EXPECT_EQ(m.field_index("Cp"), -1);
    EXPECT_EQ(m.find_field("Cp"), nullptr);
    add_named(m, "Cp");
    m.add_vector_field()->set_name("$_N");
    m.add_bool_field()->set_name("$_selection");
    EXPECT_EQ(m.user_field_count(), 0); // no blocks
    m.set_nodes_number(0, 2);
    // Names that begin with $_ are internal and not counted, which leaves Cp out of the three
    // fields.
    EXPECT_EQ(m.user_field_count(), 1);
    EXPECT_TRUE(qor::is_user_function(m, 0));
    EXPECT_FALSE(qor::is_user_function(m, 1));

    // Duplicate names are allowed. The lookup returns the first match, index 0, and respects case,
    // so cp is not found.
    auto* second_cp = add_named(m, "Cp");
    add_named(m, "$"); // too short to be internal
    EXPECT_EQ(m.user_field_count(), 3);
    EXPECT_EQ(m.field_index("Cp"), 0);
    EXPECT_EQ(m.field_index("cp"), -1);
    EXPECT_EQ(m.find_field("$_N"), m.fields[1]);
    EXPECT_EQ(m.fields[1]->element(), qor::field_element::vector);
    EXPECT_EQ(m.fields[2]->element(), qor::field_element::flag);
    EXPECT_EQ(m.field_at(3), second_cp);
    for (auto* f : m.fields) {
        EXPECT_EQ(f->master, &m);
        EXPECT_FALSE(f->has_data(0));
    }

    // Later fields move down by one, so the second Cp goes from index 3 to 2 and becomes the first
    // match. Indices taken before the call no longer fit.
    m.erase_field(0);
    EXPECT_EQ(names(m), (std::vector<std::string>{"$_N", "$_selection", "Cp", "$"}));
    EXPECT_EQ(m.field_index("Cp"), 2);
    // Four fields are left, so -1 and 4 lie just outside the range on either side; both answer
    // false and raise no error.
    EXPECT_FALSE(qor::field_has_data_at(m.fields, -1, 0));
    EXPECT_FALSE(qor::field_has_data_at(m.fields, 4, 0));
    m.allocate_field_block(2, 0);
    EXPECT_TRUE(qor::field_has_data_at(m.fields, 2, 0));

    // Built without a master. Attaching it sets the master and brings its block count to 1, and
    // from then on the master owns it.
    auto* outside = new scalar_field(nullptr, "outside");
    m.attach_field(outside);
    EXPECT_EQ(outside->master, &m);
    EXPECT_EQ(outside->blocks.count(), 1);
    m.clear_fields();
    EXPECT_TRUE(m.fields.empty());
}

TEST(Api_FieldMaster, assign_makes_an_independent_copy_in_the_same_order) {
    // The source mixes what a copy has to handle: a grid, a triangle mesh, a block without
    // topology, and a field with values on block 1 only.
    master_t source;
    set_nodes(source, 0, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0)});
    source.set_topology(0, new qor::StructMesh(2, 2));
    source.set_block_family(0, "wing");
    set_nodes(source, 1, {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)});
    auto* t = new tri(1, -1);
    for (int j = 0; j < 3; ++j)
        t->set(0, j, j);
    source.set_topology(1, t);
    source.set_block_family(1, "tail");
    auto* p = add_named(source, "p");
    source.allocate_field_block(0, 1);
    for (int j = 0; j < 3; ++j)
        p->blocks[1].data[j] = 0.5 * j;
    // Must run before block 2 is added, because a block without a topology makes compute_normals
    // throw.
    source.compute_normals();
    source.set_nodes_number(2, 1); // no topology: copied as none

    master_t copy;
    // This field has to disappear: assign replaces the contents of its target and does not add to
    // them.
    add_named(copy, "old");
    copy.assign(source);
    ASSERT_EQ(copy.blocks_number(), 3);
    EXPECT_EQ(names(copy), (std::vector<std::string>{"p", "$_N"}));
    EXPECT_EQ(copy.block_family(0), "wing");
    EXPECT_EQ(copy.block_family(1), "tail");
    EXPECT_NE(copy.topology(0), source.topology(0));
    EXPECT_EQ(copy.topology(0)->size(), (std::pair{2, 2}));
    EXPECT_EQ(copy.topology(1)->index(0, 2), 2);
    EXPECT_EQ(copy.topologies[2], nullptr);
    auto* copy_p = static_cast<scalar_field*>(copy.fields[0]);
    EXPECT_FALSE(copy_p->has_data(0));
    EXPECT_EQ(copy_p->blocks[1].data[2], 1.0);
    EXPECT_EQ(copy_p->blocks.count(), 3);
    // A copied field that still referred to the source would be left dangling once the source is
    // gone.
    EXPECT_EQ(copy_p->master, &copy);
    EXPECT_EQ(static_cast<vector_field*>(copy.fields[1])->blocks[1].data[0], V(0, 0, 1));

    // Changes a value, a node, a family and a triangle corner in the source. The copy keeps 1.0,
    // (1, 1, 0), wing and corner 2, so none of this storage is shared.
    p->blocks[1].data[2] = 99;
    source.nodes[0].data[3] = V(5, 5, 5);
    source.set_block_family(0, "changed");
    t->set(0, 2, 0);
    EXPECT_EQ(copy_p->blocks[1].data[2], 1.0);
    EXPECT_EQ(copy.nodes[0].data[3], V(1, 1, 0));
    EXPECT_EQ(copy.block_family(0), "wing");
    EXPECT_EQ(copy.topology(1)->index(0, 2), 2);

    master_t constructed(copy), assigned;
    assigned = copy;
    // Self-assignment must leave the contents intact; clearing the target before reading the
    // source would lose the blocks and fields checked below.
    assigned = assigned;
    EXPECT_EQ(names(constructed), names(copy));
    EXPECT_EQ(assigned.blocks_number(), 3);
    EXPECT_EQ(static_cast<scalar_field*>(assigned.fields[0])->blocks[1].data[2], 1.0);
}

// Normals --------------------------------------------------------------------

std::vector<V> normals_of(master_t& m, int b) {
    m.compute_normals();
    auto* n = static_cast<vector_field*>(m.find_field("$_N"));
    // Copies the values out, so the result stays valid when the field is computed again or the
    // master is gone.
    return std::vector<V>(n->blocks[b].data, n->blocks[b].data + n->blocks[b].size);
}

void expect_near(const V& a, const V& b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

// Nodes lie in the plane z = 2 with i running fastest. With i along x, the cross product of the i
// and j directions is +z; swapping the axes turns it to -z.
master_t plane_grid(int ni, int nj, bool i_along_x) {
    master_t m;
    m.set_nodes_number(0, ni * nj);
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            m.nodes[0].data[i + j * ni] = i_along_x ? V(i, j, 2) : V(j, i, 2);
    m.set_topology(0, new qor::StructMesh(ni, nj));
    return m;
}

// Each inner list holds the corner nodes of one element. The indices are not checked here, so a
// test can name nodes outside the block. The caller passes the mesh on to a master, which then
// owns it.
template <class Mesh>
Mesh* elements(std::vector<std::vector<int>> corners) {
    auto* t = new Mesh(int(corners.size()), -1);
    for (size_t e = 0; e < corners.size(); ++e)
        for (size_t j = 0; j < corners[e].size(); ++j)
            t->set(int(e), int(j), corners[e][j]);
    return t;
}

TEST(Api_FieldMaster, normals_of_grids_and_elements) {
    // The length of (0, 3, 1) is the square root of 10, so s scales it to a unit vector.
    const double s = 1 / std::sqrt(10.0);
    struct normal_case {
        const char* what;
        std::vector<V> points;
        // Allocated with the table and taken over by the master in the loop below, so each one may
        // be used only once.
        qor::TopologyBase* topology;
        std::vector<V> expected;
    };
    const V up(0, 0, 1), none(0, 0, 0);
    // The edge cross products of the two triangles are (0, 0, 1) and (0, 3, 0), each twice its
    // area in length. Their plain sum, (0, 3, 1), is therefore already weighted by area.
    const V shared(0, 3 * s, s);
    normal_case cases[] = {
        {"triangle in the xy plane", {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)},
         elements<tri>({{0, 1, 2}}), {up, up, up}},
        {"quadrilateral, diagonals crossed", {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)},
         elements<quad>({{0, 1, 2, 3}}), {up, up, up, up}},
        // Areas 0.5 and 1.5: the shared nodes 0 and 1 get (0, 3, 1) normalised.
        {"shared nodes weigh by area", {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 3)},
         elements<tri>({{0, 1, 2}, {0, 3, 1}}), {shared, shared, up, V(0, 1, 0)}},
        {"corners outside the block add nothing (mended)",
         {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(5, 5, 5)},
         elements<tri>({{0, 1, 2}, {0, 1, 4}, {3, 1000000, 0}, {-1, -1, -1}}),
         {up, up, up, none}},
        {"a grid larger than its nodes adds nothing (mended)", {V(0, 0, 0), V(1, 0, 0)},
         new qor::StructMesh(2, 2), {none, none}},
        {"a grid without columns adds nothing", {V(0, 0, 0), V(1, 0, 0)},
         new qor::StructMesh(0, 5), {none, none}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        master_t m;
        set_nodes(m, 0, c.points);
        m.set_topology(0, c.topology);
        std::vector<V> got = normals_of(m, 0);
        // Stops the case on a wrong size, so that the loop below cannot index past the end of the
        // expected values.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t j = 0; j < got.size(); ++j)
            expect_near(got[j], c.expected[j]);
    }

    // On a flat grid, corner, edge and inner nodes must agree. The sign follows the order of the
    // indices, so swapping the axes reverses each normal.
    for (bool i_along_x : {true, false}) {
        master_t m = plane_grid(4, 3, i_along_x);
        for (const V& n : normals_of(m, 0))
            expect_near(n, i_along_x ? up : V(0, 0, -1));
    }
}

TEST(Api_FieldMaster, normals_reuse_their_field_and_need_every_topology) {
    master_t m = plane_grid(3, 3, true);
    add_named(m, "p");
    m.compute_normals();
    // The second run must refill the existing field; otherwise $_N would be listed twice.
    m.compute_normals();
    EXPECT_EQ(names(m), (std::vector<std::string>{"p", "$_N"}));

    // The start value shows whether out is written. Node 4 is the middle of the 3 by 3 grid, at 1
    // + 1 * 3.
    V out(7, 7, 7);
    m.structured_normal(0, 4, out);
    expect_near(out, V(0, 0, 1));
    // Block 1 holds triangles and not a grid, so structured_normal leaves out as it was and raises
    // no error.
    m.set_nodes_number(1, 3);
    m.set_topology(1, elements<tri>({{0, 1, 2}}));
    out = V(7, 7, 7);
    m.structured_normal(1, 0, out);
    EXPECT_EQ(out, V(7, 7, 7));

    // One block without a topology is enough for compute_normals to throw, although the other two
    // have theirs.
    m.set_nodes_number(2, 1);
    expect_error<qor::StateError>([&] { m.compute_normals(); }, "field", 870, 8);
    expect_error<qor::StateError>([&] { m.structured_normal(2, 0, out); }, "field", 870, 8);
}

} // namespace
