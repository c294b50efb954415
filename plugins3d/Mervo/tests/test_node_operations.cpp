// The node operations, their walk over the eligible nodes, and the making and
// removing of functions.
#include "mervo/node_operations.h"
#include "mervo_fixtures.h"

#include "api/field_selection.h"
#include "ui/frame.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace {

using namespace mervo;
using namespace mervo_test;

constexpr double M = -1e10;

TEST(NodeOperations_Ops, every_operation_and_its_no_value_rules) {
    // The columns are a plain case, then A, B and C missing in turn, then zeros, then values whose
    // product overflows, and last a negative B with a fractional C.
    const double inf = HUGE_VAL;
    // A, B, C of each column.
    const double in[][3] = {
        {6, 2, 3}, {M, 2, 3}, {6, M, 3}, {6, 2, M}, {6, 0, 0}, {1e308, 1e308, 1e308}, {6, -8, 0.5}};
    // The rows show the rules. A missing operand leaves A as it was, except that "A = B" copies
    // the missing mark. Operations that update A keep a missing A missing. Overflowing products,
    // division by zero and roots of negatives give the mark, while an overflowing sum stays
    // infinite: 1e308 + 1e308 is inf, 1e308 * 1e308 is M.
    const struct {
        node_operation op;
        const char *name;
        double out[7];
    } rows[] = {
        {op_assign, "A = B", {2, 2, M, 2, 0, 1e308, -8}},
        {op_add_to, "A += B", {8, M, 6, 8, 6, inf, -2}},
        {op_subtract_from, "A -=B", {4, M, 6, 4, 6, 0, 14}},
        {op_multiply_by, "A *= B", {12, M, 6, 12, 0, M, -48}},
        {op_divide_by, "A /= B", {3, M, 6, 3, M, 1, -0.75}},
        {op_sum, "A = B +C", {5, 5, 6, 6, 0, inf, -7.5}},
        {op_difference, "A = B - C", {-1, -1, 6, 6, 0, 0, -8.5}},
        {op_product, "A = B * C", {6, 6, 6, 6, 0, M, -4}},
        {op_quotient, "A = B / C", {2.0 / 3, 2.0 / 3, 6, 6, M, 1, -16}},
        {op_power, "A = B ** C", {8, 8, 6, 6, 1, M, M}},
        {op_sqrt, "A = sqrt(B)", {std::sqrt(2.0), std::sqrt(2.0), 6, std::sqrt(2.0), 0, 1e154, M}},
        {op_atan,
         "A = atan(B)",
         {std::atan(2.0), std::atan(2.0), 6, std::atan(2.0), 0, std::atan(1e308), std::atan(-8.0)}},
    };
    for (const auto &r : rows)
        for (int k = 0; k < 7; ++k) {
            // A fresh copy for each case, because the operation writes its result into its first
            // argument.
            double a = in[k][0];
            r.op(a, in[k][1], in[k][2]);
            EXPECT_DOUBLE_EQ(a, r.out[k]) << r.name << " column " << k;
        }
    // A is present here and still becomes missing, since the root of -4 does not exist.
    double a = 1;
    op_sqrt(a, -4, 0);
    EXPECT_EQ(a, M);
}

// Three blocks of 3 x 2 nodes, with Q on blocks 0 and 2 only and the family of block 2 hidden. The
// member shown is built from m, so it has to be declared after it.
struct NodeOperations_Apply : testing::Test {
    master_t m = blocks(3, 3, 2, {0, 2});
    shown_families shown{m, {2}};
    void TearDown() override { reset_state(); }

    // An empty name for B means the constant b_value. C is the constant 1 unless a test says
    // otherwise, so most calls need to name just A and B.
    void apply(node_operation op, const std::string &a, const std::string &b, double b_value,
               const std::string &c = "", bool c_constant = true) {
        apply_to_nodes(op, m, a, b, c, b.empty(), c_constant, b_value, 1.0);
    }
};

TEST_F(NodeOperations_Apply, selection_hidden_families_and_missing_data) {
    // Block 2 is hidden and block 1 lacks Q, so both copies must still match after the first
    // operation.
    const auto hidden_p = values_of(m, "P", 2), p1 = values_of(m, "P", 1);
    // C from a function without data on block 1: that block is skipped even
    // for "A = B", which does not read C.
    apply(op_assign, "P", "", 7, "Q", false);
    EXPECT_EQ(values_of(m, "P", 0), std::vector<double>(6, 7));
    EXPECT_EQ(values_of(m, "P", 1), p1);
    EXPECT_EQ(values_of(m, "P", 2), hidden_p);

    // With a selection only the selected nodes change.
    add_selection(m);
    // Node 4 of block 1 is the single selected node: its 14 becomes 114 and its neighbours stay.
    // Block 0 has no selected node and is left alone.
    qor::select_node(m, 1, 4);
    apply(op_add_to, "P", "", 100);
    EXPECT_EQ(values_of(m, "P", 0), std::vector<double>(6, 7));
    EXPECT_EQ(values_of(m, "P", 1), (std::vector<double>{10, 11, 12, 13, 114, 15}));
    EXPECT_EQ(values_of(m, "P", 2), hidden_p);

    // A, B or C naming nothing, or a field that is not of doubles, changes nothing.
    const auto p0 = values_of(m, "P", 0);
    apply(op_assign, "none", "", 1);
    apply(op_assign, "P", "none", 0);
    apply(op_assign, "P", "$_selection", 0);
    apply(op_assign, "$_selection", "", 1);
    EXPECT_EQ(values_of(m, "P", 0), p0);
    // The selection flags were named as the target too, and must still mark node 4 alone.
    EXPECT_EQ(flag_bytes(m, 1), (std::vector<int>{0, 0, 0, 0, 1, 0}));
}

TEST_F(NodeOperations_Apply, coordinates_are_read_and_moved) {
    apply(op_assign, "Z_coordinate", "", 0);
    EXPECT_EQ(z_of(m, 0), std::vector<double>(6, 0));
    EXPECT_EQ(z_of(m, 1), std::vector<double>(6, 0));
    // The hidden block keeps its height of 2, so hiding protects the geometry as well as the
    // values.
    EXPECT_EQ(z_of(m, 2), std::vector<double>(6, 2));

    apply(op_assign, "P", "X_coordinate", 0);
    EXPECT_EQ(values_of(m, "P", 1), (std::vector<double>{0, 1, 2, 0, 1, 2}));

    // Zi is the node's z before the operation.
    prepare_formula("Zi+1");
    // The prepared formula stays in force, so it can be applied twice. Each run reads the current
    // z and adds 1: 0 becomes 1, then 2.
    apply(op_formula, "Z_coordinate", "", 1);
    EXPECT_EQ(z_of(m, 0), std::vector<double>(6, 1));
    EXPECT_EQ(z_of(m, 2), std::vector<double>(6, 2));
    apply(op_formula, "Z_coordinate", "", 1);
    EXPECT_EQ(z_of(m, 1), std::vector<double>(6, 2));

    // A function whose name only begins like a coordinate's is a function.
    const int old = add_scalar(m, "X_coordinate_old");
    for (int b = 0; b < 3; ++b)
        set_values(m, old, b, std::vector<double>(6, -3));
    apply(op_assign, "X_coordinate_old", "", 5);
    EXPECT_EQ(values_of(m, "X_coordinate_old", 0), std::vector<double>(6, 5));
    // Node 1 still has x = 1, so the 5 went into the function and not into the coordinate.
    EXPECT_EQ(m.nodes[0].data[1].x, 1);
}

TEST_F(NodeOperations_Apply, formula_fails_only_where_its_domain_ends) {
    // P on block 0 is 0, 1, ..., 5.
    prepare_formula("log(A-2)*B");
    // Q on block 0 is 0, -1, ..., -5. Nodes 0 to 2 take the logarithm of a number not above zero
    // and become missing, and node 4 gives log(2) * -4, about -2.77.
    apply(op_formula, "P", "Q", 0, "", true);
    const std::vector<double> p0 = values_of(m, "P", 0);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(p0[size_t(k)], k <= 2 ? M : std::log(k - 2.0) * -k) << k;
    // Block 1 has no Q: skipped.
    EXPECT_EQ(values_of(m, "P", 1), (std::vector<double>{10, 11, 12, 13, 14, 15}));
}

// The batched walk of Execute gives what a node-by-node reduction gives, with
// a selection, coordinates, hidden families and blocks of odd sizes.
TEST(NodeOperations_ApplyFormula, batches_equal_the_reduction_node_by_node) {
    // A fixed seed, so a failure can be repeated with the same values.
    std::mt19937 rng(91);
    std::uniform_real_distribution<double> u(-3, 3);
    master_t m;
    const int a = add_scalar(m, "A1"), b = add_scalar(m, "B1");
    // These give 1073, 1, 900 and 17 nodes, so both long blocks and very short ones are walked.
    const int sizes[][2] = {{37, 29}, {1, 1}, {300, 3}, {17, 1}};
    for (int k = 0; k < 4; ++k) {
        plane(m, k, sizes[k][0], sizes[k][1], V(u(rng), u(rng), u(rng)), V(0.1, 0, 0.05),
              V(0, 0.1, 0.01));
        std::vector<double> av, bv;
        for (int n = 0; n < m.nodes_number(k); ++n) {
            // Nodes 0, 97, 194 and so on have no value, which mixes missing values with good ones
            // inside a batch.
            av.push_back(n % 97 == 0 ? M : u(rng));
            bv.push_back(u(rng));
        }
        set_values(m, a, k, av);
        set_values(m, b, k, bv);
    }
    // Block 3 is hidden. Of the others, block 0 has each third node selected, block 2 is selected
    // whole and block 1 not at all.
    shown_families shown(m, {3});
    add_selection(m);
    for (int n = 0; n < m.nodes_number(0); n += 3)
        qor::select_node(m, 0, n);
    qor::select_block(m, 2);
    for (const char *formula :
         {"sqrt(A*A+B*B)", "A*exp(-B/C)+Zi", "log(A)+pow(B,Xi)-atan2(Yi,Zi)", "A/(B-B)"}) {
        for (const char *target : {"A1", "Y_coordinate"}) {
            // Fresh copies for each formula and target, so that one result does not become the
            // input of the next.
            master_t batched = m, plain = m;
            // Prepared once for both walks: they must read the same formula and differ only in how
            // they evaluate it.
            prepare_formula(formula);
            apply_to_nodes(op_formula, batched, target, "B1", "", false, true, 0, 0.5);
            apply_to_nodes(op_formula_by_reduction, plain, target, "B1", "", false, true, 0, 0.5);
            for (int k = 0; k < 4; ++k) {
                // The field and the y coordinate are compared for either target, so a stray write
                // to the one that is not the target shows as well.
                const auto x = values_of(batched, "A1", k), y = values_of(plain, "A1", k);
                for (size_t n = 0; n < x.size(); ++n) {
                    // Compares bit patterns: 0 and -0 count as different, and a NaN equals itself
                    // if its bits agree, which a plain comparison of doubles would not give.
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(x[n]),
                              std::bit_cast<std::uint64_t>(y[n]))
                        << formula << " block " << k << " node " << n;
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(batched.nodes[k].data[n].y),
                              std::bit_cast<std::uint64_t>(plain.nodes[k].data[n].y));
                }
            }
        }
    }
    reset_state();
}

// Over a million nodes the run shows a bar by blocks; headless it prints its
// whole percentages.
TEST(NodeOperations_ApplyProgress, a_bar_by_blocks_over_a_million_nodes) {
    varnok_test::ui_script script;
    ui::frame_window frame(100);
    ASSERT_TRUE(frame.load_frame());
    ui::set_main_window(&frame);
    // Two blocks of 500,000 nodes make exactly a million, which shows no bar. With 501 the total
    // is 1,002,000 and the bar appears, so the limit itself is excluded.
    for (int side : {500, 501}) {
        master_t m;
        const int p = add_scalar(m, "P");
        for (int b = 0; b < 2; ++b) {
            m.set_nodes_number(b, 1000 * side);
            // The values are not set, since "A = B" does not read A.
            m.allocate_field_block(p, b);
        }
        shown_families shown(m);
        testing::internal::CaptureStderr();
        apply_to_nodes(op_assign, m, "P", "", "", true, true, 2, 1);
        const std::string err = testing::internal::GetCapturedStderr();
        // The two blocks are equal, so finishing the first gives 50 percent and the second 100.
        EXPECT_EQ(err.find("progress 50%") != std::string::npos, side == 501) << err;
        EXPECT_EQ(err.find("progress 100%") != std::string::npos, side == 501) << err;
        EXPECT_EQ(values_of(m, "P", 1), std::vector<double>(size_t(1000 * side), 2));
    }
    // The frame is a local, so the pointer to it has to be withdrawn before it is destroyed.
    ui::set_main_window(nullptr);
}

TEST(NodeOperations_Fields, create_and_delete) {
    master_t m = blocks(2, 2, 2, {1});
    add_selection(m);
    const auto flags = flag_bytes(m, 0);
    // Q exists already, so it keeps index 1. Its values are replaced by the no-value mark, and
    // block 0, where it had no data, gets some.
    create_field("Q", m);
    EXPECT_EQ(m.field_index("Q"), 1);
    EXPECT_EQ(values_of(m, "Q", 0), std::vector<double>(4, M));
    EXPECT_EQ(values_of(m, "Q", 1), std::vector<double>(4, M));
    create_field("New", m);
    // The selection field took index 2, so the new one comes at 3.
    EXPECT_EQ(m.field_index("New"), 3);
    EXPECT_EQ(values_of(m, "New", 1), std::vector<double>(4, M));
    // Creating a field under the selection's name must not overwrite the flags or add a second
    // field.
    create_field("$_selection", m);
    EXPECT_EQ(flag_bytes(m, 0), flags);
    EXPECT_EQ(m.fields.size(), 4u);

    // Coordinates are not fields, so they cannot be deleted. The return value tells the caller
    // whether anything was removed.
    EXPECT_FALSE(delete_field("X_coordinate", m));
    EXPECT_FALSE(delete_field("", m));
    EXPECT_EQ(m.fields.size(), 4u);
    EXPECT_TRUE(delete_field("P", m));
    EXPECT_EQ(m.field_index("P"), -1);

    // Without blocks there is nothing to hold values, so no field is made.
    master_t empty;
    create_field("Q", empty);
    EXPECT_TRUE(empty.fields.empty());
}

} // namespace
