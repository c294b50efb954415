/*
 * Tests copying and cutting mesh blocks by node selection, and the file path handed over in a
 * clipboard record. The fixture builds a source with a grid block and a triangle block whose
 * fields cover different blocks. Tests mark nodes, then copy into a second master or erase from
 * the source, and compare names, values and topology. The selection field must exist before nodes
 * are marked or selected blocks are cut.
 */
#include "api/field_copy.h"
#include "api/field_selection.h"
#include "api/field_xml.h"
#include "field_fixture.h"
#include "varnok_test/temp_folder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace field_fixture;
using tri = qor::UnstructMeshElement<3>;

// An element list of five corners, as another module might make one.
struct five_corners : qor::UnstructMeshBase {
    TopologyBase* clone() const override { return new five_corners; }
    void assign(const TopologyBase&) override {}
    // The five corners of the single element fall on nodes 0, 1, 2, 0, 1, so the indices are valid
    // and only the corner count is unusual.
    int index(int, int j) const override { return j % 3; }
    int index(std::pair<int, int> ij) const override { return ij.second % 3; }
    std::pair<int, int> size() const override { return {1, 5}; }
    void resize(std::pair<int, int>) override {}
    int nodes_number() const override { return 3; }
    void set(int, int, int) override {}
    void set(std::pair<int, int>, int) override {}
    void push_filled() override {}
    void erase(int) override {}
    void pop() override {}
};

std::vector<std::string> names(const master_t& m) {
    std::vector<std::string> out;
    for (auto* f : m.fields)
        out.push_back(f->name());
    return out;
}

// The cast is unchecked: T must be the element type of the named field, and the field must exist.
// A block without data gives an empty vector.
template <class T>
std::vector<T> values_of(const master_t& m, const std::string& name, int b) {
    const auto* f = static_cast<const qor::Field<T, V>*>(m.find_field(name));
    if (!f->has_data(b))
        return {};
    return std::vector<T>(f->blocks[b].data, f->blocks[b].data + f->blocks[b].size);
}

// Block 0 "wing": 2 x 2 grid; block 1 "tail": two triangles over four nodes.
// "p" on both, "q" on block 1 only, "r" on block 0 only; normals; flags.
class Api_FieldCopy : public ::testing::Test {
protected:
    families_guard families{{"wing", true}, {"tail", true}};
    master_t s;

    void SetUp() override {
        plane(s, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), "wing");
        elements<3>(s, 1, {V(0, 0, 1), V(1, 0, 1), V(1, 1, 2), V(0, 1, 1)},
                    {{0, 1, 2}, {0, 2, 3}}, "tail");
        set_values(s, add_scalar(s, "p"), 0, {1, 2, 3, 4});
        // Index 0 is "p", the first field added. The normals and the flags come last, and the
        // tests below rely on this order of names.
        set_values(s, 0, 1, {5, 6, 7, 8});
        set_values(s, add_scalar(s, "q"), 1, {-1, -2, -3, -4});
        set_values(s, add_scalar(s, "r"), 0, {9, 9, 9, 9});
        s.compute_normals();
        add_selection(s);
    }
};

TEST_F(Api_FieldCopy, the_selected_block_arrives_whole_and_unselected) {
    // One marked node is enough to copy the whole block. The flags arrive cleared, so the copy
    // does not start out selected.
    qor::select_node(s, 1, 2);
    master_t d;
    qor::copy_blocks(d, s, false);
    ASSERT_EQ(d.blocks_number(), 1);
    EXPECT_EQ(names(d), (std::vector<std::string>{"p", "q", "r", "$_N", "$_selection"}));
    EXPECT_EQ(std::vector<V>(d.nodes[0].data, d.nodes[0].data + 4),
              std::vector<V>(s.nodes[1].data, s.nodes[1].data + 4));
    auto* t = dynamic_cast<tri*>(d.topology(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->elements, (std::vector<std::array<int, 3>>{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(t->fill, -1);
    EXPECT_EQ(values_of<double>(d, "p", 0), (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(values_of<double>(d, "q", 0), (std::vector<double>{-1, -2, -3, -4}));
    EXPECT_FALSE(d.find_field("r")->has_data(0)); // made, without data
    EXPECT_EQ(values_of<V>(d, "$_N", 0), values_of<V>(s, "$_N", 1));
    EXPECT_EQ(flag_bytes(d, 0), (std::vector<int>{0, 0, 0, 0}));
    // The family is not carried over: the source block belongs to "tail", its copy to none.
    EXPECT_EQ(d.block_family(0), "");

    // The structured block into a master that has "q" already, with a block.
    master_t e;
    plane(e, 0, 2, 1, V(), V(1, 0, 0), V(0, 1, 0));
    set_values(e, add_scalar(e, "q"), 0, {40, 41});
    // Fields are matched by name. "q" is already there and gets a further block, while the missing
    // ones are added behind it in the source's order.
    qor::copy_block(e, s, 1);
    qor::copy_block(e, s, 0);
    EXPECT_EQ(names(e), (std::vector<std::string>{"q", "p", "r", "$_N", "$_selection"}));
    EXPECT_EQ(values_of<double>(e, "q", 0), (std::vector<double>{40, 41}));
    EXPECT_EQ(values_of<double>(e, "q", 1), (std::vector<double>{-1, -2, -3, -4}));
    // "q" has no data on the source's block 0, so its copy at index 2 has none either.
    EXPECT_FALSE(e.find_field("q")->has_data(2));
    EXPECT_EQ(values_of<double>(e, "r", 2), (std::vector<double>{9, 9, 9, 9}));
    auto* grid = e.topology(2)->as_struct();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->size(), std::make_pair(2, 2));
}

TEST_F(Api_FieldCopy, bad_blocks_and_element_sizes_leave_the_destination_as_it_was) {
    master_t d;
    // The source has blocks 0 and 1; an index outside that range is ignored without an error, and
    // not even empty fields are made.
    qor::copy_block(d, s, 2);
    qor::copy_block(d, s, -1);
    EXPECT_EQ(d.blocks_number(), 0);
    EXPECT_TRUE(d.fields.empty());

    s.set_topology(1, new five_corners);
    qor::copy_block(d, s, 0);
    // The unsupported element size is detected before the destination is touched, so it still has
    // the one block and five fields from the copy above.
    expect_error<qor::IndexError>([&] { qor::copy_block(d, s, 1); }, "field_selection", 482);
    EXPECT_EQ(d.blocks_number(), 1);
    EXPECT_EQ(d.fields.size(), 5u);

    // With every block, block 0 is appended before block 1 raises.
    expect_error<qor::IndexError>([&] { qor::copy_blocks(d, s, true); }, "field_selection", 482);
    EXPECT_EQ(d.blocks_number(), 2);
}

TEST_F(Api_FieldCopy, copy_all_or_the_blocks_holding_a_selected_node) {
    // d is not emptied between the calls, since copying appends: none, then two, then one more at
    // index 2.
    master_t d;
    qor::copy_blocks(d, s, false); // nothing selected
    EXPECT_EQ(d.blocks_number(), 0);
    qor::copy_blocks(d, s, true);
    EXPECT_EQ(d.blocks_number(), 2);
    qor::select_node(s, 0, 3);
    qor::copy_blocks(d, s, false);
    ASSERT_EQ(d.blocks_number(), 3);
    EXPECT_EQ(values_of<double>(d, "p", 2), (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(Api_FieldCopy, cut_removes_selected_blocks_then_unused_fields) {
    qor::select_node(s, 1, 0); // one node is enough
    // With block 1 gone, "q" has no data left and is removed. "r" stays because its values are on
    // block 0.
    qor::erase_selected_blocks(s);
    ASSERT_EQ(s.blocks_number(), 1);
    EXPECT_EQ(s.block_family(0), "wing");
    EXPECT_EQ(names(s), (std::vector<std::string>{"p", "r", "$_N", "$_selection"}));

    qor::select_all(s);
    qor::erase_selected_blocks(s);
    EXPECT_EQ(s.blocks_number(), 0);
    EXPECT_TRUE(s.fields.empty()); // the internal fields too

    master_t bare;
    plane(bare, 0, 2, 1, V(), V(1, 0, 0), V(0, 1, 0));
    // Without a selection field the cut cannot tell what is selected and raises an error instead
    // of doing nothing.
    expect_error<qor::IndexError>([&] { qor::erase_selected_blocks(bare); }, "field_selection", 30);
}

TEST_F(Api_FieldCopy, cut_stops_at_a_block_without_nodes_keeping_what_it_erased) {
    plane(s, 2, 2, 1, V(), V(1, 0, 0), V(0, 1, 0), "wing");
    s.set_nodes_number(3, 3);
    s.set_block_family(3, "wing");
    qor::select_all(s);
    // The nodes are removed after select_all, so the cut meets an empty block while it runs.
    // Blocks are erased from the last to the first, which keeps the lower indices valid: 3 goes,
    // then 2 raises, and 0 to 2 remain.
    s.set_nodes_number(2, 0);
    expect_error<qor::IndexError>([&] { qor::erase_selected_blocks(s); }, "field_selection", 149);
    EXPECT_EQ(s.blocks_number(), 3); // block 3 went before block 2 stopped the cut
}

TEST(Api_FieldCopyClipboard, the_record_names_the_transfer_file_in_the_settings_folder) {
    varnok_test::temp_folder home;
    varnok_test::env_guard env("VARNOK_HOME", home.path().c_str());
    char record[qor::clipboard_record_size];
    // The filler shows which bytes the call writes. The path starts at byte 256 and ends with a
    // zero; the bytes before it and behind that zero keep their x.
    std::memset(record, 'x', sizeof record);

    ASSERT_TRUE(qor::clipboard_file_path(record, "Orvex"));
    const std::string path = home.path() + "/Orvex.xyz";
    EXPECT_EQ(std::string(record + 256), path);
    EXPECT_EQ(std::string(record, 256), std::string(256, 'x'));
    EXPECT_EQ(record[256 + path.size() + 1], 'x');

    // An extension in the given name is replaced, so "Orvex.bin" leads to the same file as
    // "Orvex".
    ASSERT_TRUE(qor::clipboard_file_path(record, "Orvex.bin"));
    EXPECT_EQ(std::string(record + 256), path);
    ASSERT_TRUE(qor::clipboard_file_path(record));
    EXPECT_EQ(std::string(record + 256), home.path() + "/api_test_field_copy.xyz");

    // Copy's transfer file can be written where the record says.
    families_guard families{{"*Base*", true}};
    master_t s, d;
    plane(s, 0, 2, 2, V(), V(1, 0, 0), V(0, 1, 0));
    add_selection(s);
    qor::select_block(s, 0);
    qor::copy_blocks(d, s, false);
    qor::write_field_xml(record + 256, d, qor::ambient_flow<double>(),
                         qor::mesh_features<double>(), 6, std::ios_base::fixed);
    EXPECT_NE(varnok_test::read_file(record + 256).find("BlockXYZ"), std::string::npos);
}

TEST(Api_FieldCopyClipboard, a_path_that_does_not_fit_writes_nothing) {
    struct fit_case {
        size_t home_length; // the settings folder adds '/', the name "Orvex.xyz" 9 more
        bool fits;
    };
    // From byte 256 to 511 there is room for 255 characters and the closing zero. A folder of 245
    // plus '/' plus the 9 of "Orvex.xyz" makes exactly 255; a folder of 246 is one too long.
    for (const fit_case c : {fit_case{245, true}, fit_case{246, false}, fit_case{400, false}}) {
        SCOPED_TRACE(c.home_length);
        std::string home = "/tmp/";
        home += std::string(c.home_length - home.size(), 'h');
        varnok_test::env_guard env("VARNOK_HOME", home.c_str());
        char record[qor::clipboard_record_size];
        std::memset(record, 'x', sizeof record);
        EXPECT_EQ(qor::clipboard_file_path(record, "Orvex"), c.fits);
        if (c.fits) {
            EXPECT_EQ(std::string(record + 256), home + "/Orvex.xyz");
            // In the longest case that fits, the closing zero takes the last byte.
            EXPECT_EQ(record[511], '\0');
        } else {
            // On failure the record is left as it was, with no shortened path that could name
            // another file.
            EXPECT_EQ(std::string(record, sizeof record), std::string(sizeof record, 'x'));
        }
    }
}

} // namespace
