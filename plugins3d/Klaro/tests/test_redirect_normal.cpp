// Redirect Normal: mirrored rows of structured blocks, reversed corners of
// element blocks, the selection and normals carried with their nodes, and
// twice giving back every block exactly.
#include "klaro/redirect_normal.h"
#include "klaro_fixtures.h"

#include "api/field_selection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace klaro_test;

// The field must exist and hold scalars, since neither is checked before the cast.
std::vector<double> scalar_values(master_t &m, const std::string &name, int b) {
    auto *f = static_cast<scalar_field *>(m.find_field(name));
    return std::vector<double>(f->blocks[b].data, f->blocks[b].data + f->blocks[b].size);
}

TEST(Klaro_RedirectNormal, structured_rows_are_mirrored_with_their_values) {
    // An odd row keeps its middle value, an even row moves them all, and a row of one node has
    // nothing to swap because ni / 2 is 0.
    const struct {
        int ni;
        std::vector<double> values, expected;
    } cases[] = {
        {5, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
        {4, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {1, {7}, {7}},
    };
    for (const auto &c : cases) {
        master_t m;
        plane(m, 0, c.ni, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
        const int k = add_scalar(m, "T");
        std::vector<double> rows = c.values;
        // The second row is ten times the first, so values carried into the wrong row would show.
        for (double v : c.values)
            rows.push_back(10 * v);
        set_values(m, k, 0, rows);
        shown_blocks shown(m);
        klaro::redirect_normals(m);
        std::vector<double> expected = c.expected;
        for (double v : c.expected)
            expected.push_back(10 * v);
        EXPECT_EQ(scalar_values(m, "T", 0), expected);
        // Coordinates move the same way: node (i, j) now lies at x = ni - 1 - i.
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < c.ni; ++i)
                EXPECT_EQ(m.nodes[0].data[i + j * c.ni].x, c.ni - 1 - i);
        EXPECT_NE(m.topology(0)->as_struct(), nullptr);
    }
}

TEST(Klaro_RedirectNormal, element_blocks_reverse_their_corners_and_keep_their_nodes) {
    const std::vector<V> nodes{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    master_t m;
    elements<3>(m, 0, nodes, {{0, 1, 2}, {1, 4, 2}});
    elements<4>(m, 1, nodes, {{0, 1, 2, 3}});
    const int k = add_scalar(m, "Cp");
    set_values(m, k, 0, {1, 2, 3, 4, 5});
    set_values(m, k, 1, {6, 7, 8, 9, 10});
    m.compute_normals();
    shown_blocks shown(m);
    // Taken after compute_normals, so the final comparison covers the normals as well.
    const std::string g0 = geometry_state(m, 0), g1 = geometry_state(m, 1);
    klaro::redirect_normals(m);
    // Corner 0 stays in place, so triangle 1, 4, 2 becomes 1, 2, 4, and in the quadrilateral only
    // corners 1 and 3 change places.
    EXPECT_EQ(corners_of(m, 0), (std::vector<std::vector<int>>{{0, 2, 1}, {1, 2, 4}}));
    EXPECT_EQ(corners_of(m, 1), (std::vector<std::vector<int>>{{0, 3, 2, 1}}));
    EXPECT_EQ(scalar_values(m, "Cp", 0), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m.nodes[1].data[2].x, 1);
    // Only "$_N" differs, negated; twice gives everything back.
    klaro::redirect_normals(m);
    EXPECT_EQ(geometry_state(m, 0), g0);
    EXPECT_EQ(geometry_state(m, 1), g1);
}

// Random structured blocks of odd sizes and element blocks, with a user
// function, flags of a user's own, the selection and the normals.
TEST(Klaro_RedirectNormal, twice_gives_back_every_block_exactly) {
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        // ni lies in 2 to 9 and nj in 1 to 6. With two or more nodes in a row the mirrored Cp
        // values always differ from the old ones, which the check for a change relies on.
        master_t m = structured_blocks(3, 2 + int(random() % 8), 1 + int(random() % 6));
        std::vector<V> nodes;
        for (int n = 0; n < 7; ++n)
            nodes.emplace_back(double(random() % 100) / 7, double(random() % 100) / 9, 0.5);
        elements<3>(m, 3, nodes, {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}});
        elements<4>(m, 4, nodes, {{0, 1, 2, 3}, {3, 4, 5, 6}});
        add_selection(m);
        // Each block gets a selected node, because under a selection a block without one would be
        // skipped and fail the check for a change.
        for (int b = 0; b < 5; ++b)
            qor::select_node(m, b, int(random() % unsigned(m.nodes_number(b))));
        m.compute_normals();
        auto *own = m.add_bool_field();
        own->set_name("$_other");
        m.allocate_field_block(int(m.fields.size()) - 1, 0);
        for (int n = 0; n < own->blocks[0].size; ++n)
            own->blocks[0].data[n] = n == 0;
        shown_blocks shown(m);
        std::vector<std::string> before;
        for (int b = 0; b < 5; ++b)
            before.push_back(block_state(m, b));
        klaro::redirect_normals(m);
        // Without this check a command that did nothing would pass the comparison after the second
        // call.
        for (int b = 0; b < 5; ++b)
            EXPECT_NE(block_state(m, b), before[size_t(b)]) << b;
        // The selection was mirrored along with the nodes, so each block still holds a selected
        // node and is chosen again. Negating a normal twice restores its exact bits.
        klaro::redirect_normals(m);
        for (int b = 0; b < 5; ++b)
            EXPECT_EQ(block_state(m, b), before[size_t(b)]) << "round " << round << ", block " << b;
    }
}

// The selection stays on the point the user chose, the normals stay on their
// points and turn round, as the normals of the reversed block are.
TEST(Klaro_RedirectNormal, mended_selection_and_normals_follow_their_nodes) {
    const int ni = 6, nj = 4;
    master_t m = structured_blocks(1, ni, nj);
    add_selection(m);
    m.compute_normals();
    auto *other = m.add_bool_field();
    other->set_name("$_other");
    m.allocate_field_block(int(m.fields.size()) - 1, 0);
    // Only node 0 is set; had this field been mirrored too, the flag would have moved to node 5.
    for (int n = 0; n < ni * nj; ++n)
        other->blocks[0].data[n] = n == 0;
    qor::select_node(m, 0, 0 + 2 * ni); // (0, 2)
    const V chosen = m.nodes[0].data[2 * ni];
    shown_blocks shown(m);
    // This points at the live field, which is mirrored in place, so it shows the new normals after
    // the call; the vector below keeps the old ones.
    const auto *normals = static_cast<vector_field *>(m.find_field("$_N"));
    const std::vector<V> before(normals->blocks[0].data, normals->blocks[0].data + ni * nj);

    klaro::redirect_normals(m);
    // Node (0, 2), index 12, moves to (5, 2), index 17.
    const int mirrored = (ni - 1) + 2 * ni;
    EXPECT_TRUE(qor::is_node_selected(m, 0, mirrored));
    EXPECT_FALSE(qor::is_node_selected(m, 0, 2 * ni));
    EXPECT_EQ(m.nodes[0].data[mirrored], chosen);
    EXPECT_EQ(flag_bytes(m, 0).size(), size_t(ni * nj));
    EXPECT_TRUE(other->blocks[0].data[0]); // the other system fields stay by index

    // Normals are computed afresh on a copy, so those left by the command stay in m for the
    // comparison.
    master_t recomputed(m);
    recomputed.compute_normals();
    const auto *fresh = static_cast<vector_field *>(recomputed.find_field("$_N"));
    double worst = 0;
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) {
            const V &now = normals->blocks[0].data[i + j * ni];
            // Node (i, j) now holds what lay at (5 - i, j), so the old normal is looked up at the
            // mirrored index.
            const V &was = before[size_t(ni - 1 - i + j * ni)];
            EXPECT_EQ(now, was * -1.0);
            const V d = now - fresh->blocks[0].data[i + j * ni];
            worst = std::max({worst, std::abs(d.x), std::abs(d.y), std::abs(d.z)});
        }
    // The negation above is compared exactly, but fresh normals are worked out from nodes in
    // mirrored order and may differ by rounding, hence a bound on the largest component
    // difference.
    EXPECT_LT(worst, 1e-12);
}

} // namespace
