// Destruct Mesh: structured and element blocks re-meshed, the block choice of
// both commands, the errors, and the one-topology form against the whole-copy
// form it replaces.
#include "klaro/destruct_mesh.h"
#include "klaro/redirect_normal.h"
#include "klaro_fixtures.h"

#include "api/field_selection.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace klaro_test;
using corners = std::vector<std::vector<int>>;

// In the 3 x 2 grid node (i, j) has index i + 3j, so cell (0, 0) has corners 0, 1, 4, 3 and its
// two triangles share the diagonal from 0 to 4. The 2 x 3 grid would show ni and nj exchanged. A
// grid one node wide has no cells, yet it still becomes an element topology with the asked corner
// count and no elements.
TEST(Klaro_DestructMesh, structured_blocks_become_elements_of_the_faces_size) {
    const struct {
        int ni, nj, faces;
        corners expected;
    } cases[] = {
        {3, 2, 3, {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}}},
        {3, 2, 4, {{0, 1, 4, 3}, {1, 2, 5, 4}}},
        {2, 3, 3, {{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}}},
        {1, 4, 3, {}},
        {5, 1, 4, {}},
    };
    for (const auto &c : cases) {
        master_t m = structured_blocks(1, c.ni, c.nj);
        shown_blocks shown(m);
        // Re-meshing replaces the topology alone, so coordinates and field values must come out
        // bit for bit the same.
        const std::string before = geometry_state(m, 0);
        klaro::destruct_mesh(m, c.faces, -1);
        auto *u = m.topology(0)->as_unstruct();
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->size().second, c.faces);
        EXPECT_EQ(corners_of(m, 0), c.expected) << c.ni << " x " << c.nj;
        EXPECT_EQ(geometry_state(m, 0), before);
    }
}

TEST(Klaro_DestructMesh, quadrilaterals_are_cut_from_corner_0_to_2_and_the_rest_stays) {
    const std::vector<V> nodes{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    master_t m;
    elements<4>(m, 0, nodes, {{0, 1, 2, 3}, {1, 4, 5, 2}});
    elements<4>(m, 1, nodes, {{0, 1, 2, 3}});
    elements<3>(m, 2, nodes, {{0, 1, 2}, {2, 4, 5}});
    const int cp = add_scalar(m, "Cp");
    for (int b = 0; b < 3; ++b)
        set_values(m, cp, b, {1, 2, 3, 4, 5, 6});
    // Made after the blocks, because it gives a family only to the blocks that exist when it is
    // built.
    shown_blocks shown(m);
    const std::string quads = block_state(m, 1), triangles = block_state(m, 2);
    const std::string geometry = geometry_state(m, 0);

    // A block index limits the call to that block. Here quadrilateral 1, 4, 5, 2 is cut into 1, 4,
    // 5 and 1, 5, 2.
    klaro::destruct_mesh(m, 3, 0);
    EXPECT_EQ(corners_of(m, 0), (corners{{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}}));
    // These three calls must change nothing: remesh_block makes no topology for quadrilaterals
    // asked for 4, nor for triangles whatever the size, and then keeps the old one.
    klaro::destruct_mesh(m, 4, 1);
    klaro::destruct_mesh(m, 3, 2);
    klaro::destruct_mesh(m, 4, 2);
    EXPECT_EQ(block_state(m, 1), quads);
    EXPECT_EQ(block_state(m, 2), triangles);
    EXPECT_EQ(geometry_state(m, 0), geometry);
}

// Selection only in block 2, none at all, a hidden block selected, all hidden:
// both commands change exactly the chosen blocks.
TEST(Klaro_BlockChoice, both_commands_work_on_the_chosen_blocks_only) {
    // The field alone does not make a selection: when it is present without a selected node, every
    // visible block changes, as it does without the field. A selected node in a hidden block still
    // counts as a selection, so in the second case no other block changes in its place.
    const struct {
        const char *name;
        std::set<int> hidden, selected;
        bool with_selection_field;
        std::set<int> changed;
    } cases[] = {
        {"selected in block 2", {}, {2}, true, {2}},
        {"selected in hidden block 2", {2}, {2}, true, {}},
        {"selected in blocks 1 and 3, 3 hidden", {3}, {1, 3}, true, {1}},
        {"nothing selected", {1}, {}, true, {0, 2, 3}},
        {"no selection field", {0}, {}, false, {1, 2, 3}},
        {"all hidden", {0, 1, 2, 3}, {}, true, {}},
    };
    for (const auto &c : cases)
        for (int command = 0; command < 2; ++command) {
            master_t m = structured_blocks(4, 3, 3);
            shown_blocks shown(m, c.hidden);
            if (c.with_selection_field)
                add_selection(m);
            // Node 4 is the centre (1, 1) of the 3 x 3 grid, which mirroring leaves where it is. A
            // redirected block still shows a change through its coordinates and Cp.
            for (int b : c.selected)
                qor::select_node(m, b, 4);
            std::vector<std::string> before;
            for (int b = 0; b < 4; ++b)
                before.push_back(block_state(m, b));
            if (command == 0)
                klaro::destruct_mesh(m, 4, -1);
            else
                klaro::redirect_normals(m);
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(block_state(m, b) != before[size_t(b)], c.changed.count(b) == 1)
                    << c.name << ", command " << command << ", block " << b;
        }
}

// With a block given, destruct_mesh tests visibility itself and not through block_chosen, so this
// path needs its own case. Visible block 0 shows that the same form of call does re-mesh.
TEST(Klaro_DestructMesh, a_given_hidden_block_is_left_alone) {
    master_t m = structured_blocks(2, 3, 2);
    shown_blocks shown(m, {1});
    klaro::destruct_mesh(m, 3, 1);
    EXPECT_NE(m.topology(1)->as_struct(), nullptr);
    klaro::destruct_mesh(m, 3, 0);
    EXPECT_EQ(m.topology(0)->as_struct(), nullptr);
}

// A wrong size is refused before the loop over the blocks, while a missing topology is met only
// when the loop reaches its block. Blocks already done are not restored.
TEST(Klaro_DestructMesh, errors_stop_before_or_after_the_blocks_done) {
    master_t m = structured_blocks(3, 3, 2);
    shown_blocks shown(m);
    const std::string first = block_state(m, 0);
    {
        varnok_test::log_capture log;
        EXPECT_TRUE(varnok_test::throws<qor::IndexError>([&] { klaro::destruct_mesh(m, 5, -1); },
                                                         "field_proc", 111, "Index error!"));
        EXPECT_EQ(block_state(m, 0), first);
        bool logged = false;
        for (const std::string &t : log.texts())
            logged = logged || t.find("Index error! in:field_proc:111") != std::string::npos;
        EXPECT_TRUE(logged);
    }
    // Block 1 loses its topology: block 0 is done, block 2 is not reached.
    qor::clear_topology_at(m.topologies, 1);
    EXPECT_TRUE(varnok_test::throws<qor::StateError>([&] { klaro::destruct_mesh(m, 4, -1); },
                                                     "field", 870, "State error!"));
    EXPECT_EQ(m.topology(0)->as_struct(), nullptr);
    EXPECT_NE(m.topology(2)->as_struct(), nullptr);
    // This call also stops at block 1, but only after block 0, by now made of quadrilaterals, has
    // had its corners reversed.
    EXPECT_TRUE(varnok_test::throws<qor::StateError>([&] { klaro::redirect_normals(m); }, "field",
                                                     870, "State error!"));
}

// The whole-master copy read back for each block, as the command was first
// written, against the new topologies made from the block's own topology.
void plain_destruct(master_t &m, int faces, int b) {
    // Reads go to the snapshot and the result goes into m. Neither visibility nor selection is
    // looked at here, so the caller decides which blocks are converted.
    master_t snapshot(m);
    qor::TopologyBase *old = snapshot.topology(b);
    if (auto *s = old->as_struct()) {
        const int ni = s->ni, nj = s->nj;
        const int cells = (ni - 1) * (nj - 1);
        if (faces == 3) {
            auto *t = new qor::UnstructMeshElement<3>(ni > 1 && nj > 1 ? 2 * cells : 0, 0);
            // The inner loop moves e on by two, because each cell fills triangles e and e + 1.
            int e = 0;
            for (int j = 0; j < nj - 1; ++j)
                for (int i = 0; i < ni - 1; ++i, e += 2) {
                    // The grid numbers its own nodes here, whereas destruct_mesh works out i + j *
                    // ni, so equal results also confirm that numbering.
                    const int p = s->index(i, j);
                    t->set(e, 0, p), t->set(e, 1, p + 1), t->set(e, 2, p + ni + 1);
                    t->set(e + 1, 0, p), t->set(e + 1, 1, p + ni + 1), t->set(e + 1, 2, p + ni);
                }
            qor::set_topology_at(m.topologies, b, t);
        } else {
            auto *t = new qor::UnstructMeshElement<4>(ni > 1 && nj > 1 ? cells : 0, 0);
            int e = 0;
            for (int j = 0; j < nj - 1; ++j)
                for (int i = 0; i < ni - 1; ++i, ++e) {
                    const int p = s->index(i, j);
                    t->set(e, 0, p), t->set(e, 1, p + 1), t->set(e, 2, p + ni + 1),
                        t->set(e, 3, p + ni);
                }
            qor::set_topology_at(m.topologies, b, t);
        }
    } else if (old->size().second == 4 && faces == 3) {
        // Quadrilateral e gives triangles 2e and 2e + 1, both starting at corner 0. Other element
        // blocks, and quadrilaterals asked for 4, pass both branches and keep their topology.
        const int count = old->size().first;
        auto *t = new qor::UnstructMeshElement<3>(2 * count, 0);
        for (int e = 0; e < count; ++e) {
            t->set(2 * e, 0, old->index(e, 0)), t->set(2 * e, 1, old->index(e, 1)),
                t->set(2 * e, 2, old->index(e, 2));
            t->set(2 * e + 1, 0, old->index(e, 0)), t->set(2 * e + 1, 1, old->index(e, 2)),
                t->set(2 * e + 1, 2, old->index(e, 3));
        }
        qor::set_topology_at(m.topologies, b, t);
    }
}

TEST(Klaro_DestructMesh, equals_the_whole_copy_form_on_random_grids) {
    // The fixed seed repeats the same grids on every run, so a failure can be reproduced.
    std::mt19937 random(20261219);
    for (int round = 0; round < 40; ++round) {
        // ni lies in 1 to 9 and nj in 1 to 7, which lets grids without cells occur; faces is 3 or
        // 4.
        const int ni = 1 + int(random() % 9), nj = 1 + int(random() % 7),
                  faces = 3 + int(random() % 2);
        master_t m = structured_blocks(2, ni, nj);
        std::vector<std::array<int, 4>> quads;
        // The bound is drawn again before each pass. It is at least 1, so the first pass always
        // runs, and at most 13, so the block gets from 1 to 13 quadrilaterals.
        for (int e = 0; e < 1 + int(random() % 13); ++e)
            quads.push_back(
                {int(random() % 6), int(random() % 6), int(random() % 6), int(random() % 6)});
        // Six nodes match the corner range 0 to 5. A corner may repeat within a quadrilateral,
        // which does not matter here because cutting only copies indices.
        elements<4>(m, 2, std::vector<V>(6), quads);
        // Copied before destruct_mesh runs, so that both forms start from the same blocks. It
        // needs no families shown, since plain_destruct does not ask for visibility.
        master_t plain(m);
        shown_blocks shown(m);
        klaro::destruct_mesh(m, faces, -1);
        for (int b = 0; b < 3; ++b) {
            plain_destruct(plain, faces, b);
            EXPECT_EQ(block_state(m, b), block_state(plain, b))
                << ni << " x " << nj << " faces " << faces;
        }
    }
}

} // namespace
