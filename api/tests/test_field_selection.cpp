/*
 * Checks which blocks count as visible and how the per-node flags of the "$_selection" field are
 * set, cleared, inverted and summed up. Visibility joins two things: the label a block carries in
 * its master and the family map that the whole process shares, so the tests fill that map before
 * they ask. Testing visibility can itself change a master, since an empty label turns into the
 * base family's name; several tests therefore look at the label after a call.
 */
#include "api/field_selection.h"
#include "daxo/field_data.h"
#include "field_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

struct family_entry {
    const char* name;
    bool shown;
};

// One call of block_is_visible with the families known at that time. label_after differs from
// label just where an empty label is replaced by the base name.
struct visibility_case {
    const char* what;
    std::string label;
    std::vector<family_entry> families;
    bool visible;
    std::string label_after;
};

// A block is shown when its label is found in the map with shown set. A missing family hides the
// block just as shown = false does, so "wing" against a map holding "Wing" is hidden.
const visibility_case cases[] = {
    {"empty label, no families", "", {}, false, "*Base*"},
    {"empty label, base shown", "", {{"*Base*", true}}, true, "*Base*"},
    {"empty label, base hidden", "", {{"*Base*", false}}, false, "*Base*"},
    {"named family shown", "wing", {{"wing", true}, {"*Base*", false}}, true, "wing"},
    {"named family hidden", "wing", {{"wing", false}}, false, "wing"},
    {"names compare byte for byte", "wing", {{"Wing", true}}, false, "wing"},
    {"absent family", "tail", {{"wing", true}}, false, "tail"},
};

TEST(Api_FieldSelection, block_is_visible_reads_the_process_families) {
    auto& families = qor::get_field_data().families;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        families.clear();
        for (const auto& f : c.families)
            families[f.name].shown = f.shown;
        master_t m;
        m.set_nodes_number(1, 2);
        m.set_block_family(1, c.label);
        EXPECT_EQ(qor::block_is_visible(1, m), c.visible);
        EXPECT_EQ(m.block_family(1), c.label_after);
        EXPECT_EQ(families.size(), c.families.size()); // looked up, never inserted
        EXPECT_EQ(m.block_family(0), ""); // other blocks untouched
    }
    families.clear();
}

TEST(Api_FieldSelection, base_label_stays_and_blocks_outside_are_hidden) {
    auto& families = qor::get_field_data().families;
    families.clear();
    master_t m;
    m.set_nodes_number(0, 1);
    EXPECT_FALSE(qor::block_is_visible(0, m));
    families[qor::base_family_name()].shown = true;
    EXPECT_TRUE(qor::block_is_visible(0, m));
    EXPECT_EQ(m.block_family(0), "*Base*");
    // Indices outside the master answer false here, unlike the selection functions below, which
    // raise an IndexError for them.
    EXPECT_FALSE(qor::block_is_visible(1, m));
    EXPECT_FALSE(qor::block_is_visible(-1, m));
    families.clear();
}

} // namespace

// The selection over the "$_selection" flags.
namespace {

using namespace field_fixture;

// Block 0 "wing" (shown, 2 x 2 nodes), block 1 "tail" (hidden, 3 x 1 nodes).
class Api_FieldSelectionFlags : public ::testing::Test {
protected:
    families_guard families{{"wing", true}, {"tail", false}};
    master_t m;

    void SetUp() override {
        plane(m, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), "wing");
        plane(m, 1, 3, 1, V(0, 0, 1), V(1, 0, 0), V(0, 1, 0), "tail");
        add_selection(m);
    }
    // Writes raw bytes over a block's flags, so a test can store values other than 0 and 1. The
    // block must have its flags allocated already and at least as many nodes as bytes are given,
    // since nothing here checks the length.
    void set_bytes(int b, std::vector<unsigned char> bytes) {
        auto* f = static_cast<flag_field*>(m.find_field("$_selection"));
        std::memcpy(f->blocks[b].data, bytes.data(), bytes.size());
    }
};

// line is the number the raised error must report, which tells apart checks that throw the same
// type. op is a plain function pointer, so the lambdas in the tables can't capture and get their
// master as the argument.
struct failing_op {
    const char* what;
    void (*op)(master_t&);
    int line;
};

// The number is 30 throughout because the field is looked up before any index is examined: on a
// master without blocks, index 0 is out of range too, yet the missing field is what gets reported.
const failing_op without_field[] = {
    {"selection_field", [](master_t& m) { qor::selection_field(m); }, 30},
    {"select_node", [](master_t& m) { qor::select_node(m, 0, 0); }, 30},
    {"select_block", [](master_t& m) { qor::select_block(m, 0); }, 30},
    {"unselect_node", [](master_t& m) { qor::unselect_node(m, 0, 0); }, 30},
    {"unselect_block", [](master_t& m) { qor::unselect_block(m, 0); }, 30},
    {"is_node_selected", [](master_t& m) { qor::is_node_selected(m, 0, 0); }, 30},
    {"block_selection_state", [](master_t& m) { qor::block_selection_state(m, 0); }, 30},
    {"selection_state", [](master_t& m) { qor::selection_state(m); }, 30},
    {"select_all", [](master_t& m) { qor::select_all(m); }, 30},
    {"unselect_all", [](master_t& m) { qor::unselect_all(m); }, 30},
    {"invert_selection", [](master_t& m) { qor::invert_selection(m); }, 30},
};

// Block 0 has 4 nodes and block 1 has 3, so node 4 and node 3 are the first indices past the end.
// Block and node failures carry different numbers, such as 40 and 41 for select_node.
const failing_op bad_indices[] = {
    {"select_node block -1", [](master_t& m) { qor::select_node(m, -1, 0); }, 40},
    {"select_node block 2", [](master_t& m) { qor::select_node(m, 2, 0); }, 40},
    {"select_node node 4", [](master_t& m) { qor::select_node(m, 0, 4); }, 41},
    {"select_node node -1", [](master_t& m) { qor::select_node(m, 1, -1); }, 41},
    {"select_block 2", [](master_t& m) { qor::select_block(m, 2); }, 49},
    {"unselect_node block 5", [](master_t& m) { qor::unselect_node(m, 5, 0); }, 73},
    {"unselect_node node 3", [](master_t& m) { qor::unselect_node(m, 1, 3); }, 74},
    {"unselect_block -1", [](master_t& m) { qor::unselect_block(m, -1); }, 82},
    {"is_node_selected block 2", [](master_t& m) { qor::is_node_selected(m, 2, 0); }, 130},
    {"is_node_selected node 3", [](master_t& m) { qor::is_node_selected(m, 1, 3); }, 131},
    {"block_selection_state 7", [](master_t& m) { qor::block_selection_state(m, 7); }, 139},
};

TEST_F(Api_FieldSelectionFlags, errors_come_before_any_change) {
    for (const auto& c : without_field) {
        SCOPED_TRACE(c.what);
        master_t bare; // blocks without the flag field, and none at all
        plane(bare, 0, 2, 1, V(), V(1, 0, 0), V(0, 1, 0));
        expect_error<qor::IndexError>([&] { c.op(bare); }, "field_selection", c.line, 1);
        EXPECT_EQ(bare.block_family(0), ""); // not even the visibility test ran
        EXPECT_EQ(bare.fields.size(), 0u);
        master_t empty;
        expect_error<qor::IndexError>([&] { c.op(empty); }, "field_selection", c.line, 1);
    }

    // A field with the right name but of the scalar kind is refused too, under its own number 32
    // rather than the 30 of a missing field.
    master_t wrong_kind;
    plane(wrong_kind, 0, 2, 1, V(), V(1, 0, 0), V(0, 1, 0));
    add_scalar(wrong_kind, "$_selection");
    expect_error<qor::IndexError>([&] { qor::select_all(wrong_kind); }, "field_selection", 32, 1);

    set_bytes(0, {0, 1, 0, 1});
    set_bytes(1, {1, 0, 0});
    for (const auto& c : bad_indices) {
        SCOPED_TRACE(c.what);
        expect_error<qor::IndexError>([&] { c.op(m); }, "field_selection", c.line, 1);
        EXPECT_EQ(flag_bytes(m, 0), (std::vector<int>{0, 1, 0, 1}));
        EXPECT_EQ(flag_bytes(m, 1), (std::vector<int>{1, 0, 0}));
    }
}

TEST_F(Api_FieldSelectionFlags, blocks_without_nodes_raise_149_when_read) {
    m.set_nodes_number(2, 0);
    m.set_nodes_number(3, 2); // after the empty block: never reached
    qor::select_node(m, 0, 1); // block 0 partly selected before the empty one
    expect_error<qor::IndexError>([&] { qor::block_selection_state(m, 2); }, "field_selection",
                                  149, 1);
    expect_error<qor::IndexError>([&] { qor::selection_state(m); }, "field_selection", 149, 1);
    EXPECT_EQ(qor::block_selection_state(m, 0), 2);
}

TEST_F(Api_FieldSelectionFlags, hidden_blocks_keep_their_flags_except_for_unselect) {
    qor::select_node(m, 1, 0); // a hidden node can be selected directly
    EXPECT_TRUE(qor::is_node_selected(m, 1, 0));
    qor::select_block(m, 1);
    EXPECT_EQ(flag_bytes(m, 1), (std::vector<int>{1, 0, 0}));

    qor::select_all(m);
    EXPECT_EQ(flag_bytes(m, 0), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(flag_bytes(m, 1), (std::vector<int>{1, 0, 0}));

    // Clearing reaches hidden blocks as well, so the flag on node 0 of block 1 goes too, although
    // select_all passed that block by.
    qor::unselect_all(m);
    EXPECT_EQ(flag_bytes(m, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(flag_bytes(m, 1), (std::vector<int>{0, 0, 0}));

    qor::select_block(m, 0);
    qor::unselect_node(m, 0, 2);
    EXPECT_EQ(flag_bytes(m, 0), (std::vector<int>{1, 1, 0, 1}));
    qor::select_node(m, 1, 2);
    qor::unselect_block(m, 1);
    EXPECT_EQ(flag_bytes(m, 1), (std::vector<int>{0, 0, 0}));
}

// A byte other than 0 reads as selected, and inverting writes plain 0 or 1. The 7 in block 0
// therefore goes to 0 and then to 1, so two inversions give 0, 1, 1, 0 and not the starting bytes.
TEST_F(Api_FieldSelectionFlags, invert_twice_restores_zero_and_one_and_settles_other_bytes) {
    set_bytes(0, {0, 1, 7, 0});
    set_bytes(1, {7, 1, 0});
    EXPECT_TRUE(qor::is_node_selected(m, 0, 2));
    EXPECT_EQ(qor::block_selection_state(m, 1), 2);
    qor::invert_selection(m);
    EXPECT_EQ(flag_bytes(m, 0), (std::vector<int>{1, 0, 0, 1}));
    qor::invert_selection(m);
    EXPECT_EQ(flag_bytes(m, 0), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(flag_bytes(m, 1), (std::vector<int>{7, 1, 0})); // hidden
}

// State 0 means nothing selected, 1 fully selected and 2 partly. For the master, a full block
// beside an empty one still gives 1, not 2; a single flag among the 3 nodes of block 1 then turns
// the result to 2, although that block is hidden.
TEST_F(Api_FieldSelectionFlags, states_of_blocks_and_master) {
    EXPECT_EQ(qor::selection_state(m), 0);
    qor::select_block(m, 0);
    EXPECT_EQ(qor::block_selection_state(m, 0), 1);
    EXPECT_EQ(qor::block_selection_state(m, 1), 0);
    EXPECT_EQ(qor::selection_state(m), 1);
    qor::select_node(m, 1, 1);
    EXPECT_EQ(qor::block_selection_state(m, 1), 2);
    EXPECT_EQ(qor::selection_state(m), 2);
    qor::unselect_all(m);
    EXPECT_EQ(qor::selection_state(m), 0);

    master_t no_blocks;
    add_selection(no_blocks);
    EXPECT_EQ(qor::selection_state(no_blocks), 0);
}

// Runs once without the field and once with flags 1, 0 on block 0 only. The existing flags must
// survive while a block without flags gets zeros; "Cp" takes index 0, so the selection field is
// expected at 1 in both runs.
TEST(Api_FieldSelection, add_cleared_selection_fills_only_blocks_without_flags) {
    for (bool field_there : {false, true}) {
        SCOPED_TRACE(field_there ? "field there" : "no field");
        master_t m;
        plane(m, 0, 2, 1, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
        plane(m, 1, 3, 1, V(0, 0, 1), V(1, 0, 0), V(0, 1, 0));
        add_scalar(m, "Cp");
        if (field_there) {
            auto* f = m.add_bool_field();
            f->set_name("$_selection");
            f->set_block(0, 2);
            f->blocks[0].data[0] = true;
            f->blocks[0].data[1] = false;
        }
        qor::add_cleared_selection(m);
        qor::add_cleared_selection(m); // a second call changes nothing
        EXPECT_EQ(m.fields.size(), 2u);
        ASSERT_EQ(m.field_index("$_selection"), 1);
        EXPECT_EQ(flag_bytes(m, 0), (std::vector<int>{field_there ? 1 : 0, 0}));
        EXPECT_EQ(flag_bytes(m, 1), (std::vector<int>{0, 0, 0}));
    }
}

TEST_F(Api_FieldSelectionFlags, a_block_without_flags_reads_unselected_until_written) {
    plane(m, 2, 2, 1, V(5, 0, 0), V(1, 0, 0), V(0, 1, 0), ""); // no flags on it
    EXPECT_FALSE(m.find_field("$_selection")->has_data(2));
    EXPECT_FALSE(qor::is_node_selected(m, 2, 1));
    EXPECT_EQ(qor::block_selection_state(m, 2), 0);
    EXPECT_EQ(qor::selection_state(m), 0);
    EXPECT_FALSE(m.find_field("$_selection")->has_data(2));

    // The first write creates the block's flags as zeros and then sets node 1, which gives 0, 1;
    // the reads above must not allocate anything.
    qor::select_node(m, 2, 1);
    EXPECT_EQ(flag_bytes(m, 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(m.block_family(2), ""); // select_node never tests visibility
    qor::select_all(m); // the base family is not in the map: hidden, but named now
    EXPECT_EQ(m.block_family(2), "*Base*");
    EXPECT_EQ(flag_bytes(m, 2), (std::vector<int>{0, 1}));
}

} // namespace
