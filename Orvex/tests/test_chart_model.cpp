/*
 * Feeds small polylines to chart_model and reads back its public arrays, ranges, ticks and labels.
 * A helper builds the polylines, and another sets the value range and then the data, which leaves
 * a computed chart. Some tests go on to change fields and call Recompute or ComputeTicks
 * themselves, to reach states the setters would not give. The numbers expected rest on a plot
 * whose columns run from 50 to 295 and whose rows run from 270 at the bottom up to 50.
 */
#include "orvex/chart_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A polyline along x (y = 2x, z = 3x) with one value list per name.
qor::FieldPolyline line(const std::vector<double> &xs, const std::vector<std::string> &names,
                        const std::vector<std::vector<double>> &values) {
    // The three coordinates differ by a factor, so a test can tell from an abscissa which axis was
    // used.
    qor::Polyline g;
    for (std::size_t i = 0; i < xs.size(); ++i)
        g.push_back({xs[i], 2 * xs[i], 3 * xs[i]}, double(i));
    return qor::FieldPolyline(g, names, values);
}

// The range goes in before the data, so that SetData already computes with it.
chart_model charted(const std::vector<qor::FieldPolyline> &list, double lo, double hi,
                    const std::string &name = "Cp", int axis = 0) {
    chart_model m;
    m.SetValueRange(lo, hi);
    m.SetData(list, axis, name);
    return m;
}

TEST(Orvex_ChartModel, polylines_become_points_with_breaks_and_ranges) {
    const auto m = charted({line({0, 1, 2}, {"Cp"}, {{0.1, 0.2, 0.3}}),
                            line({5, 6, 7, 8}, {"Cp"}, {{0.4, 0.5, 0.6, 0.7}})},
                           0.0, 1.0);
    // Two break rows follow each polyline, the last one included: points at 0..2, breaks at 3 and
    // 4, points at 5..8, breaks at 9 and 10.
    ASSERT_EQ(m.abscissa.size(), 3u + 4u + 4u);
    ASSERT_EQ(m.ordinate.size(), m.abscissa.size());
    EXPECT_EQ(m.gapValue, -1e10);
    for (std::size_t at : {3u, 9u}) {
        // The first break row lies far below the gap value and the second exactly on it; both have
        // abscissa 0.
        EXPECT_EQ(m.abscissa[at], 0.0);
        EXPECT_EQ(m.ordinate[at], -5e13);
        EXPECT_EQ(m.abscissa[at + 1], 0.0);
        EXPECT_EQ(m.ordinate[at + 1], m.gapValue);
    }
    EXPECT_EQ(m.abscissa[6], 6.0);
    EXPECT_EQ(m.ordinate[6], 0.5);
    EXPECT_EQ(m.xRange.min, 0.0);
    EXPECT_EQ(m.xRange.max, 8.0);
    EXPECT_EQ(m.caption, "Cp  ( X )");
    // Break rows lie outside the plot, so no curve joins the two polylines.
    EXPECT_EQ(m.yPixels[3], INT_MIN);
    EXPECT_EQ(m.yPixels[4], INT_MIN);
    EXPECT_EQ(m.yPixels[0], 248); // (50 - 270) * 0.1 + 270 = 248
}

TEST(Orvex_ChartModel, values_ranges_and_breaks_follow_the_requested_range) {
    struct range_case {
        const char *what;
        std::vector<double> xs, values;
        double lo, hi;
        chart_model::value_range x, y;
        std::vector<double> ordinates; // of the points, breaks left out
    };
    // Equal ends are moved 0.05 apart to each side, so 2 becomes 1.95..2.05. With the ends 1e33
    // and -1e33 the upper clamp wins, and both -3 and 7 end at -1e33.
    const range_case cases[] = {
        {"a -1e10 value is a break and does not widen x",
         {1, 2, 9},
         {0.5, 0.6, -1e10},
         0,
         1,
         {1, 2},
         {0, 1},
         {0.5, 0.6, -1e10}},
        {"outside values sit on the range's edges",
         {1, 2, 3},
         {-7, 0.5, 40},
         0,
         1,
         {1, 3},
         {0, 1},
         {0, 0.5, 1}},
        {"equal requested ends widen the ordinate axis",
         {1, 2},
         {2, 2},
         2,
         2,
         {1, 2},
         {1.95, 2.05},
         {2, 2}},
        {"one abscissa widens the abscissa axis",
         {3, 3, 3},
         {0.1, 0.2, 0.3},
         0,
         1,
         {2.95, 3.05},
         {0, 1},
         {0.1, 0.2, 0.3}},
        {"no range known: both axes 0..1, ordinates still clamped",
         {4, 5},
         {-3, 7},
         1e33,
         -1e33,
         {0, 1},
         {0, 1},
         {-1e33, -1e33}},
        {"no entry above the gap leaves x unset",
         {4, 5},
         {-1e10, -2e10},
         0,
         1,
         {1e33, -1e33},
         {0, 1},
         {-1e10, -2e10}},
    };
    for (const auto &c : cases) {
        const auto m = charted({line(c.xs, {"Cp"}, {c.values})}, c.lo, c.hi);
        // The widened ends, such as 2 - 0.05, are not exact in binary, hence the tolerance.
        EXPECT_NEAR(m.xRange.min, c.x.min, 1e-12) << c.what;
        EXPECT_NEAR(m.xRange.max, c.x.max, 1e-12) << c.what;
        EXPECT_NEAR(m.yRange.min, c.y.min, 1e-12) << c.what;
        EXPECT_NEAR(m.yRange.max, c.y.max, 1e-12) << c.what;
        for (std::size_t i = 0; i < c.ordinates.size(); ++i)
            EXPECT_EQ(m.ordinate[i], c.ordinates[i]) << c.what << " point " << i;
    }
}

// The function is looked up by name in the first polyline, and its index is then used for the
// others. A polyline too short for that index gets -5e13 at its points and does not widen the
// abscissa range, which here stays at 1 although x goes on to 3.
TEST(Orvex_ChartModel, unknown_functions_change_nothing_and_short_polylines_break) {
    auto m = charted(
        {line({0, 1}, {"Cp", "T"}, {{0.2, 0.4}, {5, 6}}), line({2, 3}, {"Cp"}, {{0.6, 0.8}})}, 0,
        10, "T");
    EXPECT_EQ(m.ordinate[0], 5.0);
    // The second polyline has no function at the first one's index 1.
    EXPECT_EQ(m.ordinate[4], -5e13);
    EXPECT_EQ(m.ordinate[5], -5e13);
    EXPECT_EQ(m.xRange.max, 1.0);

    // A full copy, to show that Recompute with an unknown name leaves the earlier results
    // standing.
    const auto before = m;
    m.functionName = "Missing";
    m.Recompute();
    EXPECT_EQ(m.ordinate, before.ordinate);
    EXPECT_EQ(m.xPixels, before.xPixels);
    EXPECT_EQ(m.yTicks, before.yTicks);
    EXPECT_EQ(m.caption, before.caption);

    // An empty section changes nothing either.
    m.SetData({}, 2, "Cp");
    // The name given with the empty list is not taken over either.
    EXPECT_EQ(m.functionName, "Missing");
    EXPECT_EQ(m.ordinate, before.ordinate);
}

TEST(Orvex_ChartModel, a_nan_requested_end_counts_as_different) {
    chart_model m;
    m.SetValueRange(0, 1);
    m.SetData({line({0, 1}, {"Cp"}, {{0.2, 0.4}})}, 0, "Cp");
    // A marker that differs from the plotted range: if it survives the next call, that call stored
    // nothing.
    m.requestedRange = {5, 6};
    m.SetValueRange(0, 1); // equals yRange: kept
    EXPECT_EQ(m.requestedRange.min, 5.0);
    m.yLabelsShown = false;
    // NaN compares unequal to everything, itself included, so the call cannot take the early way
    // out. It stores the range and turns the labels back on.
    m.SetValueRange(std::nan(""), 1);
    EXPECT_TRUE(std::isnan(m.requestedRange.min));
    EXPECT_TRUE(m.yLabelsShown);
}

TEST(Orvex_ChartModel, the_axis_changes_the_abscissa_and_the_caption) {
    auto m = charted({line({1, 2}, {"Cp"}, {{0.2, 0.4}})}, 0, 1, "Cp", 2);
    EXPECT_EQ(m.axisName, "Z");
    // On axis 2 the abscissa is z = 3x, so x = 2 gives 6; on Y below it is 2x, giving 4.
    EXPECT_EQ(m.abscissa[1], 6.0);
    EXPECT_EQ(m.caption, "Cp  ( Z )");
    m.axisName = "Y";
    // BuildAbscissa replaces the positions, and Recompute must follow to bring the range and
    // caption into line with them.
    m.BuildAbscissa(chart_model::axis_index_of(m.axisName));
    m.Recompute();
    EXPECT_EQ(m.xRange.max, 4.0);
    EXPECT_EQ(m.caption, "Cp  ( Y )");
}

TEST(Orvex_ChartModel, ticks_and_labels_fall_on_round_values) {
    chart_model m;
    m.xRange = {0, 1};
    m.yRange = {-0.37, 0.466};
    m.ComputeTicks();
    // 50 steps of 0.02 with both ends counted; a label stands on every tenth tick, 49 columns from
    // the next.
    EXPECT_EQ(m.xTicks.size(), 51u);
    const std::vector<std::string> texts{"0", "0.2", "0.4", "0.6", "0.8", "1"};
    const std::vector<int> columns{50, 99, 148, 197, 246, 295};
    ASSERT_EQ(m.xLabels.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(m.xLabels[i].text, texts[i]);
        EXPECT_EQ(m.xLabels[i].position, columns[i]);
    }
    ASSERT_GE(m.yLabels.size(), 5u);
    EXPECT_EQ(m.yLabels[0].text, "-0.32");
    // The value is 0.05 above the range's lower end, of a span of 0.836: 270 - 220 * 0.05 / 0.836
    // = 256.8, cut to 256.
    EXPECT_EQ(m.yLabels[0].position, 256);
    EXPECT_EQ(m.yLabels[4].text, "0");
    EXPECT_EQ(m.yLabels[4].position, 172);
    // Ticks 0.2 steps of 0.08 apart, labels one step apart.
    EXPECT_EQ(m.yTicks[0], 256);
    // Five ticks make up one label step on this axis.
    EXPECT_EQ(m.yTicks[5], m.yLabels[1].position);
}

TEST(Orvex_ChartModel, mended_tick_walks_that_never_end_stop_and_tables_stay_bounded) {
    // A constant ordinate of 1e15: the widened range rounds back to 1e15, step 0.
    auto m = charted({line({0, 1}, {"Cp"}, {{1e15, 1e15}})}, 1e15, 1e15);
    // Doubles near 1e15 are 0.125 apart, so widening by 0.05 is lost. A walk with step 0 would
    // never reach its end, so no ticks are made.
    EXPECT_TRUE(m.yTicks.empty());
    EXPECT_TRUE(m.yLabels.empty());
    EXPECT_EQ(m.xTicks.size(), 51u);

    struct bound_case {
        const char *what;
        chart_model::value_range x, y;
    };
    // In the first case a span of 2 cut into 50 steps gives 0.04, under that spacing of 0.125, so
    // adding a step would not move the value.
    const bound_case cases[] = {
        {"step below the values' precision", {1e15 - 1, 1e15 + 1}, {1e15 - 1, 1e15 + 1}},
        {"huge span", {-1e33, 1e33}, {-1e300, 1e300}},
        {"inverted ordinate", {0, 1}, {5, -5}},
        {"nan ends", {std::nan(""), 1}, {0, std::nan("")}},
    };
    for (const auto &c : cases) {
        chart_model t;
        // Set directly, because SetData would compute the ranges itself and not pass these on.
        t.xRange = c.x;
        t.yRange = c.y;
        t.ComputeTicks();
        EXPECT_LE(t.xTicks.size(), 500u) << c.what;
        EXPECT_LE(t.yTicks.size(), 500u) << c.what;
        EXPECT_LE(t.xLabels.size(), 50u) << c.what;
        EXPECT_LE(t.yLabels.size(), 50u) << c.what;
    }
}

TEST(Orvex_ChartModel, mended_rows_outside_32_bits_are_the_smallest_integer) {
    const double inf = std::numeric_limits<double>::infinity();
    struct case_ {
        double v;
        int expected;
    };
    // The fraction is dropped before the limits are tested, so 2147483647.5 still fits while
    // 2147483648.0 does not. Break rows get their INT_MIN pixel this way: -5e13 on a 0..1 range
    // maps to about 1.1e16.
    const case_ cases[] = {{2.9, 2},
                           {-2.9, -2},
                           {2147483647.5, INT_MAX},
                           {-2147483648.9, INT_MIN},
                           {2147483648.0, INT_MIN},
                           {-2147483649.0, INT_MIN},
                           {inf, INT_MIN},
                           {-inf, INT_MIN},
                           {std::nan(""), INT_MIN}};
    for (const auto &c : cases)
        EXPECT_EQ(truncate_to_int32(c.v), c.expected) << c.v;
}

} // namespace
