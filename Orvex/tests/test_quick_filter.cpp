// The quick filter on small structured blocks made in code, and its row-wise
// form against the node-by-node form on random blocks.
#include "quick_filter_plain.h"

#include "orvex/quick_filter.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;
constexpr double no_value = -1e10;

// A function "Cp" on every block; a block's values in node order (c + r * ni).
int function_of(master_t &m) {
    // The function is added on first use and then sits at the end of the list, so its index is the
    // size less one. Later calls find it by name and do not add a second.
    int k = m.field_index("Cp");
    if (k < 0) {
        m.add_double_field()->set_name("Cp");
        k = int(m.fields.size()) - 1;
    }
    return k;
}

// Appends a block and returns its number. An empty list of values leaves the block without data
// for the function, which is how the tests make a block the filter has nothing to work on.
int add_grid(master_t &m, int ni, int nj, const std::vector<double> &values) {
    const int b = m.blocks_number();
    m.set_nodes_number(b, ni * nj);
    m.set_topology(b, new qor::StructMesh(ni, nj));
    const int k = function_of(m);
    if (!values.empty()) {
        m.allocate_field_block(k, b);
        auto *f = static_cast<scalar_field *>(m.fields[size_t(k)]);
        for (int i = 0; i < ni * nj; ++i)
            f->value_at(b, i) = values[size_t(i)];
    }
    return b;
}

std::vector<double> values_of(master_t &m, int b) {
    auto *f = static_cast<scalar_field *>(m.fields[size_t(m.field_index("Cp"))]);
    // A block without data gives an empty list. Otherwise the values are copied, so a result kept
    // by a test does not change when the filter runs again.
    if (!f->has_data(b))
        return {};
    return std::vector<double>(f->blocks[b].data, f->blocks[b].data + f->blocks[b].size);
}

// The default limits let all ordinary test values through, yet the lower one lies above the
// no-value mark of -1e10, so marked nodes do not count unless a test lowers it. Method 0 is the
// plain mean, method 1 the Gauss weighting.
QuickFilterParams params(int dx, int dy, int darning, int method = 0, double lo = -1e6,
                         double hi = 1e6) {
    QuickFilterParams p;
    p.windowX = dx;
    p.windowY = dy;
    p.darningPercent = darning;
    p.method = method;
    p.minValue = lo;
    p.maxValue = hi;
    return p;
}

// Runs the filter on a field of its own with a single block, so the caller's values stay as they
// were and can be used for another run.
std::vector<double> filtered(int ni, int nj, const std::vector<double> &values,
                             const QuickFilterParams &p) {
    master_t m;
    add_grid(m, ni, nj, values);
    quick_filter(m, function_of(m), p);
    return values_of(m, 0);
}

TEST(QuickFilter_Window, even_sizes_are_made_odd) {
    // A spike in a row (or column) of ones reaches as far as the window's half.
    struct window_case {
        int dx, dy;
        bool column; // the block stands upright: the rows carry the spike
        int reached; // nodes that change
    };
    // A size of 2 becomes 3 and reaches one node to either side, so 3 nodes change; 100 becomes
    // 101 and reaches 50 to either side. Odd sizes stay: 1 changes the spike alone, 101 does the
    // same as 100. The size across the strip has no effect, as there is one row or column.
    const window_case cases[] = {{2, 2, false, 3},  {3, 2, false, 3},  {100, 2, false, 101},
                                 {2, 2, true, 3},   {2, 3, true, 3},   {2, 100, true, 101},
                                 {101, 2, false, 101}, {1, 2, false, 1}, {4, 2, false, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " x " + std::to_string(c.dy));
        // The spike sits at node 102, so even the widest window, 50 nodes to either side, ends
        // inside the strip and the count is not cut short at an end.
        const int n = 205;
        std::vector<double> row(size_t(n), 1.0);
        row[size_t(n / 2)] = 1001;
        const auto out = c.column ? filtered(1, n, row, params(c.dx, c.dy, 0))
                                  : filtered(n, 1, row, params(c.dx, c.dy, 0));
        int changed = 0;
        for (double v : out)
            changed += v != 1.0;
        // The mean of ones is exactly 1, so a node differs only if the spike lies in its window.
        EXPECT_EQ(changed, c.reached);
    }
}

TEST(QuickFilter_Block, smooths_fills_clamps_and_drops_as_the_darning_says) {
    // A zero is a hole. With darning 0 node 0 becomes (1 + 2 + 4) / 3, the hole left out of both
    // the sum and the count; with darning 100 the hole becomes 40 / 8 = 5 and the others keep
    // their values.
    const std::vector<double> holed = {1, 2, 3, 4, 0, 6, 7, 8, 9}; // 3 x 3, centre hole
    // Node 0 is a zero above the block's minimum of -8, so it counts in its own window: (0 - 1 - 3
    // - 4) / 4 = -2. Of the window's 9 cells 5 lie off the block, about 55.6 percent, so the
    // corner is filled at darning 56 and gets the no-value mark at 55.
    const std::vector<double> corner = {0, -1, -2, -3, -4, -5, -6, -7, -8};
    struct filter_case {
        const char *what;
        int ni, nj;
        std::vector<double> values;
        QuickFilterParams p;
        std::vector<double> expected;
        int node = -1; // only this node's value, when not -1
    };
    // In the clamping case the 1 lies below the Min of 1.5 and is dropped, and the 10 counts as 5.
    // Node 1 is then (2 + 5) / 2 = 3.5, node 2 (2 + 5 + 3) / 3, node 3 (5 + 3 + 4) / 3 = 4. Limits
    // act on what goes into the mean, so a dropped node still gets a value from its neighbours, as
    // node 0 gets 2.
    const filter_case cases[] = {
        {"darning 0 averages every valued node, the hole stays",
         3,
         3,
         holed,
         params(2, 2, 0),
         {7.0 / 3, 16.0 / 5, 11.0 / 3, 22.0 / 5, 0, 28.0 / 5, 19.0 / 3, 34.0 / 5, 23.0 / 3}},
        {"darning 100 fills the hole only", 3, 3, holed, params(2, 2, 100),
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"darning 100: a hole with no counting cell gets no value",
         4,
         1,
         {0, 0, 0, 5},
         params(2, 2, 100),
         {no_value, no_value, 5, 5}},
        {"corner hole, its four cells counting: filled at 56", 3, 3, corner,
         params(2, 2, 56, 0, -10), {-2}, 0},
        {"corner hole, its four cells counting: no value at 55", 3, 3, corner,
         params(2, 2, 55, 0, -10), {no_value}, 0},
        {"above Max clamped, at or below Min dropped",
         5,
         1,
         {1, 2, 10, 3, 4},
         params(2, 2, 0, 0, 1.5, 5),
         {2, 3.5, 10.0 / 3, 4, 3.5}},
        {"a constant block, flat", 4, 3, std::vector<double>(12, 7.0), params(2, 2, 0),
         std::vector<double>(12, 7.0)},
        // A power of two, so that the weighted mean is exact.
        {"a constant block, Gauss, darning 50", 4, 3, std::vector<double>(12, 4.0),
         params(4, 2, 50, 1), std::vector<double>(12, 4.0)},
        {"a window with nothing counting gives no value",
         3,
         1,
         {4, 4, 4},
         params(2, 2, 0, 0, 5),
         {no_value, no_value, no_value}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The results are compared without tolerance, which works because the expected means are
        // written as the same division of sum by count.
        const auto out = filtered(c.ni, c.nj, c.values, c.p);
        if (c.node < 0)
            EXPECT_EQ(out, c.expected);
        else
            EXPECT_EQ(out[size_t(c.node)], c.expected[0]);
    }
}

// The hole test weighs what is missing against the whole weight table, not the
// cell count: a centre hole among ones is filled at darning 50.
TEST(QuickFilter_Block, gauss_hole_test_weighs_against_the_whole_table) {
    std::vector<double> ones(25, 1.0);
    // The middle of a 5 x 5 block, so the whole window, made 5 x 5 from 4 x 4, fits and the hole
    // is the one thing missing from it.
    ones[12] = 0;
    EXPECT_EQ(filtered(5, 5, ones, params(4, 4, 50, 1, 0.5)), std::vector<double>(25, 1.0));
    // The hole misses a weight of 1 of about 10.85: filled from darning 10 on.
    EXPECT_EQ(filtered(5, 5, ones, params(4, 4, 10, 1, 0.5))[12], 1.0);
    // The centre's share is 1 / 10.85, about 9.2 percent: more than 9, less than 10. By cell count
    // it would be 1 in 25, or 4 percent, and darning 9 would fill it.
    EXPECT_EQ(filtered(5, 5, ones, params(4, 4, 9, 1, 0.5))[12], no_value);
}

// A value equal to the threshold counts, unless it is a hole or a no-value mark.
TEST(QuickFilter_Block, value_equal_to_lo_counts_unless_a_hole) {
    struct equal_case {
        const char *what;
        std::vector<double> values;
        double min;
        std::vector<double> expected;
    };
    // The lower limit in force is the larger of Min and the block's own minimum, so the smallest
    // value often equals it. {2, 4, 6} gives 3, 4, 5 with the 2 counted. In {0, 4, 6} the zero
    // equals the limit and is left out: node 1 is (4 + 6) / 2 = 5. In {-2, 0, 2} the zero lies
    // above the limit and counts, so node 0 is -1.
    const equal_case cases[] = {
        {"Min on the block's smallest value", {2, 4, 6}, 2, {3, 4, 5}},
        {"the block's minimum above Min", {2, 4, 6}, -100, {3, 4, 5}},
        {"a hole at the block's minimum", {0, 4, 6}, -1, {0, 5, 5}},
        {"a no-value mark at the block's minimum", {no_value, 4, 6}, -1e20, {4, 5, 5}},
        {"a hole above a negative minimum counts", {-2, 0, 2}, -10, {-1, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(filtered(3, 1, c.values, params(2, 2, 0, 0, c.min)), c.expected);
    }
}

TEST(QuickFilter_Block, count_passes_each_over_the_previous_values) {
    std::mt19937 rng(87);
    std::uniform_real_distribution<double> value(-3, 3);
    std::vector<double> values(7 * 5);
    // About one node in five is a hole, and the limits of 2.5 lie inside the range of 3, so
    // filling, dropping and clamping all have work to do.
    for (double &v : values)
        v = rng() % 5 == 0 ? 0 : value(rng);
    for (int method : {0, 1}) {
        QuickFilterParams p = params(2, 4, 40, method, -2.5, 2.5);
        std::vector<double> once = values;
        // Each run starts from the output of the one before, holes already filled and marks
        // already set, and three passes in one call must give the same.
        for (int k = 0; k < 3; ++k)
            once = filtered(7, 5, once, p);
        p.passCount = 3;
        EXPECT_EQ(filtered(7, 5, values, p), once);
        // Guards the comparison above: if further passes changed nothing, it would hold without
        // proving anything.
        EXPECT_NE(once, filtered(7, 5, values, params(2, 4, 40, method, -2.5, 2.5)));
    }
}

// A window of one column weighs along the column as its centre.
TEST(QuickFilter_Block, one_column_window_weighs_its_centre_one) {
    // Column 0 holds 1, 4, 7 and column 1 holds 2, 5, 8. Node 0 has no row before it, so 1 weighs
    // one and 4 weighs exp(-1); node 3 is the middle of its column and has a neighbour at exp(-1)
    // on both sides.
    QuickFilterParams p = params(1, 3, 0, 1);
    const auto out = filtered(2, 3, {1, 2, 4, 5, 7, 8}, p);
    const double e = std::exp(-1.0);
    EXPECT_DOUBLE_EQ(out[0], (1 + e * 4) / (1 + e));
    EXPECT_DOUBLE_EQ(out[3], (e * 2 + 5 + e * 8) / (1 + 2 * e));
    // A window of a single cell has just its centre, so the values come back unchanged.
    p.windowY = 1;
    EXPECT_EQ(filtered(2, 3, {1, 2, 4, 5, 7, 8}, p), (std::vector<double>{1, 2, 4, 5, 7, 8}));
}

TEST(QuickFilter_Field, passes_over_what_it_cannot_filter) {
    // Five blocks share one function: a plain grid, a triangle, a grid without data, a grid whose
    // mesh does not fit, and a plain grid again.
    master_t m;
    const std::vector<double> kept = {5, 1, 9, 2, 8, 3};
    add_grid(m, 3, 2, kept);
    // A triangle block with values.
    m.set_nodes_number(1, 3);
    m.set_topology(1, new qor::UnstructMeshElement<3>(1, 0));
    m.topologies[1]->as_unstruct()->set(0, 1, 1);
    m.topologies[1]->as_unstruct()->set(0, 2, 2);
    const int k = function_of(m);
    m.allocate_field_block(k, 1);
    for (int i = 0; i < 3; ++i)
        static_cast<scalar_field *>(m.fields[size_t(k)])->value_at(1, i) = kept[size_t(i)];
    add_grid(m, 3, 2, {});                   // no data
    add_grid(m, 3, 2, kept);                 // filtered
    // The mesh now claims 16 nodes while the block holds 6 values, so walking it would read beyond
    // the data.
    m.set_topology(3, new qor::StructMesh(4, 4)); // a grid larger than its values
    add_grid(m, 3, 2, kept);                 // filtered
    quick_filter(m, k, params(2, 2, 0));
    // The last block comes out like the first, so the blocks passed over in between do not end the
    // run.
    EXPECT_EQ(values_of(m, 0), values_of(m, 4));
    EXPECT_NE(values_of(m, 0), kept);
    EXPECT_EQ(values_of(m, 1), std::vector<double>(kept.begin(), kept.begin() + 3));
    EXPECT_TRUE(values_of(m, 2).empty());
    EXPECT_EQ(values_of(m, 3), kept);
    // Windows of no column or row, and functions that are not there.
    const std::vector<double> now = values_of(m, 0);
    // A window of zero or negative size would hold no cell; the call must return with the values
    // as they are.
    for (const QuickFilterParams &p : {params(0, 2, 0), params(2, 0, 0), params(-3, 2, 0)})
        quick_filter(m, k, p);
    quick_filter(m, -1, params(2, 2, 0));
    // One past the last function, to go with the -1 before the first.
    quick_filter(m, k + 1, params(2, 2, 0));
    EXPECT_EQ(values_of(m, 0), now);
}

// The row-wise sums against the node-by-node walk, bit for bit.
TEST(QuickFilter_Field, row_sums_equal_the_plain_walk_on_random_blocks) {
    // A fixed seed, so a difference found once can be found again.
    std::mt19937 rng(20261220);
    // Single nodes, single rows and columns and long strips, with windows up to 41 that overhang
    // most of them on both sides, so the sums are tested where they start and end at the block's
    // edges.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {13, 9}, {31, 17}, {4, 50}, {16, 3}};
    const int windows[] = {1, 2, 3, 5, 8, 41};
    std::uniform_real_distribution<double> value(-50, 50);
    int compared = 0, differ = 0;
    for (int trial = 0; trial < 60; ++trial) {
        master_t a;
        for (const auto &[ni, nj] : sizes) {
            std::vector<double> v(size_t(ni * nj));
            for (double &x : v) {
                // Two values in ten are holes and one in ten is a no-value mark.
                const unsigned kind = rng() % 10;
                x = kind < 2 ? 0 : kind == 2 ? no_value : value(rng);
            }
            add_grid(a, ni, nj, v);
        }
        // Copied before either filter runs, so both start from the same values.
        master_t b = a;
        // Darning runs from 0 to 100 in steps of 25, at times 6 more, so values above 100 occur.
        // Min lies between -70 and 30 and Max between -30 and 70; they can cross, and both forms
        // must still agree.
        QuickFilterParams p = params(windows[rng() % 6], windows[rng() % 6],
                                     int(rng() % 5) * 25 + int(rng() % 2) * 6, int(rng() % 2),
                                     value(rng) - 20, value(rng) + 20);
        p.passCount = 1 + int(rng() % 2);
        quick_filter(a, 0, p);
        orvex_test::quick_filter_plain(b, 0, p);
        for (int blk = 0; blk < a.blocks_number(); ++blk) {
            const auto fa = values_of(a, blk), fb = values_of(b, blk);
            // The seven blocks hold 907 nodes, so 60 trials compare 54420 values. Differences are
            // counted rather than reported one by one, which keeps a failing run readable.
            for (size_t i = 0; i < fa.size(); ++i, ++compared)
                differ += fa[i] != fb[i];
        }
    }
    std::printf("quick filter: %d node values compared with the plain walk, %d differ\n",
                compared, differ);
    EXPECT_EQ(differ, 0);
}

} // namespace
