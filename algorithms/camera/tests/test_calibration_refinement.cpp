/*
 * Tests a simplex-based camera refinement layer by layer: the sort, centroid, start and stopping
 * of the simplex, the memory that spares repeated evaluations, the reprojection objective, and the
 * refinement as a whole. Several fast routines run beside plain loops written here and are
 * compared by bits, so the order of rounding counts as part of the result. The objective reads its
 * points from the global Refinement and records its best set there, so a test fills that state
 * before it evaluates. Scenes built by camera_scene supply the points, the measured pixels and the
 * true camera.
 */
#include "algorithms/camera/calibration_refinement.h"
#include "algorithms/camera/remembered_objective.h"

#include "camera_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using camera_test::camera_scene;

// The three aliases below name this one fixture, so each of their suites starts and ends with a
// cleared Refinement. The best value lives there between evaluations; a low one left by an earlier
// test would keep a later test's sets from being recorded.
class refinement_test : public ::testing::Test {
  protected:
    void SetUp() override { reset_refinement_state(); }
    void TearDown() override { reset_refinement_state(); }
};

using Algorithms_Simplex = refinement_test;
using Algorithms_CalibrationObjective = refinement_test;
using Algorithms_RefineCalibration = refinement_test;

// A sum of squares about a centre; counts its calls and keeps their points.
struct counted_bowl {
    explicit counted_bowl(std::vector<double> c) : centre(std::move(c)) {}
    std::vector<double> centre;
    std::vector<std::vector<double>> calls;
    // The returned function holds a pointer to this bowl, so the bowl must outlive it and must not
    // be moved while it is in use.
    objective_function function() {
        return [this](std::span<const double> x) {
            calls.emplace_back(x.begin(), x.end());
            // Coordinate i weighs i + 1, so the axes curve differently: about the centre {0, 0,
            // 0}, the point {1, 2, 4} gives 1 + 8 + 48 = 57.
            double f = 0;
            for (std::size_t i = 0; i < centre.size(); ++i)
                f += (x[i] - centre[i]) * (x[i] - centre[i]) * double(i + 1);
            return f;
        };
    }
};

// Pins the order a selection sort with a strict comparison leaves, which is not that of a stable
// sort. The order of the vertices decides the rounding of later sums, so ties matter as well.
TEST_F(Algorithms_Simplex, sort_takes_the_first_of_equal_values) {
    struct Case {
        std::vector<double> values;
        std::vector<int> order; // original vertex at each position after sorting
    };
    // In the second case the 0 at vertex 2 changes places with vertex 0, giving 2, 1, 0, 3; a
    // stable sort would give 2, 0, 1, 3. When all four values are equal nothing is smaller, so
    // nothing moves.
    const Case cases[] = {
        {{2, 1, 1, 0.5}, {3, 1, 2, 0}},
        {{1, 1, 0, 1}, {2, 1, 0, 3}},
        {{4, 4, 4, 4}, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        simplex_table table;
        // Vertex k gets k, k + 0.1 and k + 0.2: the first coordinate still names the vertex after
        // the sort, and the last shows that the other coordinates went with it.
        for (int k = 0; k < 4; ++k) {
            table.values[k] = c.values[k];
            for (int i = 0; i < 3; ++i)
                table.vertex(k)[i] = k + 0.1 * i;
        }
        simplex_sort(table, 3);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(table.vertex(k)[0], c.order[k]) << "position " << k;
            EXPECT_EQ(table.vertex(k)[2], c.order[k] + 0.2) << "the whole column moves";
            EXPECT_EQ(table.values[k], c.values[c.order[k]]);
        }
    }
}

// Unlike ==, this tells -0 from 0 and lets a NaN match a NaN of the same bits.
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The selection sort and the centroid one parameter at a time, as the
// simplex reads.
void plain_sort(simplex_table &table, int n) {
    // After step i, position i is final. A comparison with NaN is false, so a NaN is never picked
    // as the smallest, and one standing at position i stays there because nothing counts as
    // smaller than it.
    for (int i = 0; i < n; ++i) {
        int smallest = i;
        for (int k = i + 1; k <= n; ++k)
            if (table.values[k] < table.values[smallest])
                smallest = k;
        // Besides saving work, this keeps swap_ranges from being given the same range twice, which
        // the standard library does not allow.
        if (smallest == i)
            continue;
        std::swap(table.values[i], table.values[smallest]);
        std::swap_ranges(table.vertex(i), table.vertex(i) + n, table.vertex(smallest));
    }
}

// Random tables of odd and full sizes: values in order but for the last (as a
// step leaves them), with ties, -0 and 0, NaN last or among the rest, and
// values in no order. The order and the centroid are the plain ones, bit for bit.
TEST_F(Algorithms_Simplex, sort_and_centroid_equal_the_plain_forms_on_random_tables) {
    // The fixed seed makes each run build the same tables, so the size, kind and round printed on
    // a failure are enough to find the table again.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> coordinate(-3, 3);
    std::uniform_int_distribution<int> tie(0, 3);
    const double ties[] = {-1, -0.0, 0.0, 1};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    enum class kind { last_new, last_new_ties, last_nan, nan_inside, no_order };
    int checked = 0;
    for (const int n : {1, 2, 3, 7, 11, 18, 20})
        for (const kind k : {kind::last_new, kind::last_new_ties, kind::last_nan, kind::nan_inside,
                             kind::no_order})
            for (int round = 0; round < 20; ++round) {
                simplex_table table;
                for (int v = 0; v <= n; ++v) {
                    for (int i = 0; i < n; ++i)
                        table.vertex(v)[i] = coordinate(rng);
                    // The kinds last_new and no_order draw from a continuous range, where ties are
                    // unlikely. The others draw from four values, two of them 0 and -0, which
                    // compare equal but differ in bits, so a wrong choice among ties shows.
                    table.values[v] = k == kind::no_order || k == kind::last_new
                                          ? coordinate(rng)
                                          : ties[std::size_t(tie(rng))];
                }
                // Orders the first n values and leaves the last one new. It has to come before a
                // NaN is put in, since std::sort needs a consistent ordering and NaN breaks it.
                // The coordinates are random, so they need not follow their values here.
                if (k != kind::no_order)
                    std::sort(table.values.begin(), table.values.begin() + n);
                if (k == kind::last_nan)
                    table.values[n] = nan;
                // The place moves with the round: for n = 3, rounds 0 to 4 put the NaN at 0, 1, 2,
                // 3 and 0 again.
                if (k == kind::nan_inside)
                    table.values[std::size_t(round) % std::size_t(n + 1)] = nan;
                // Copied before either sort, so both start from the same table.
                simplex_table plain = table;
                simplex_sort(table, n);
                plain_sort(plain, n);
                std::vector<double> centroid(static_cast<std::size_t>(n)), plain_centroid(static_cast<std::size_t>(n));
                simplex_centroid(table, n, centroid);
                // The centroid is over the first n vertices and leaves out the one sorted last.
                // The sum runs in sorted order and is divided once at the end; another order, or a
                // product with 1 / n, could change the last bit.
                for (int i = 0; i < n; ++i) {
                    double sum = 0;
                    for (int v = 0; v < n; ++v)
                        sum += plain.vertex(v)[i];
                    plain_centroid[std::size_t(i)] = sum / n;
                }
                for (int v = 0; v <= n; ++v) {
                    ASSERT_TRUE(same_bits(table.values[v], plain.values[v]))
                        << n << " kind " << int(k) << " round " << round << " place " << v;
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE(same_bits(table.vertex(v)[i], plain.vertex(v)[i]));
                }
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE(
                        same_bits(centroid[std::size_t(i)], plain_centroid[std::size_t(i)]));
                // 7 sizes, 5 kinds and 20 rounds make 700 tables.
                ++checked;
            }
    std::printf("%d tables in the plain order\n", checked);
}

// A few points met in random order, -0 beside 0 and NaN among them: the
// values are the function's at every table size, and with one slot a point
// is evaluated again exactly when the one before it differs.
TEST(Algorithms_RememberedObjective, values_are_the_functions_at_every_table_size) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first two points compare equal with == yet give infinities of opposite sign, so a lookup
    // by == would return a wrong value. The NaN point never equals itself by ==, and the pair at
    // -3 differs by a single step of a double.
    std::vector<std::vector<double>> pool = {{0.0, 1, 2},
                                             {-0.0, 1, 2},
                                             {1, nan, 2},
                                             {0.5, 0.25, -3},
                                             {0.5, 0.25, -3.0000000000000004},
                                             {7, 8, 9},
                                             {1e300, -1e-300, 0}};
    long plain_calls = 0;
    const objective_function f = [&](std::span<const double> x) {
        ++plain_calls;
        return 1 / x[0] + x[1] * 3 - x[2]; // 1 / -0 is -inf
    };
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::vector<std::size_t> order(400);
    for (std::size_t &k : order)
        k = pick(rng);
    // With 0 bits there is one slot, so each new point replaces the one before it; the larger
    // tables can hold several points at once.
    for (const int slots_log2 : {0, 1, 3, 13}) {
        remembered_objective remembered(f, 3, slots_log2);
        const objective_function g = remembered.function();
        long changes = 0;
        for (std::size_t c = 0; c < order.size(); ++c) {
            const std::vector<double> &x = pool[order[c]];
            // The direct call to f gives the reference value and leaves the counts of remembered
            // alone, as they grow only through g.
            const double want = f(x), got = g(x);
            ASSERT_TRUE(same_bits(want, got) || (std::isnan(want) && std::isnan(got)))
                << slots_log2 << " call " << c << ": " << got << " for " << want;
            // Counts the first call and each call whose point differs from the one before. For the
            // order A, A, B, A that is 3: one slot evaluates all 3, while a table that still holds
            // A at the end evaluates 2.
            changes += c == 0 || order[c] != order[c - 1];
        }
        EXPECT_EQ(remembered.calls(), long(order.size()));
        EXPECT_LE(remembered.evaluations(), changes) << slots_log2;
        // No point can be known before it is first evaluated, so the 7 pool points cost at least 7
        // evaluations. This relies on the 400 draws having met each of them.
        EXPECT_GE(remembered.evaluations(), long(pool.size())) << slots_log2;
        if (slots_log2 == 0) {
            EXPECT_EQ(remembered.evaluations(), changes);
        }
        std::printf("%d slot bits: %ld of %zu calls evaluated\n", slots_log2,
                    remembered.evaluations(), order.size());
    }
}

TEST_F(Algorithms_Simplex, tolerances_of_the_start_values) {
    struct Case {
        const char *name;
        std::vector<double> x;
        bool full_run;
    };
    // The tolerance is 1e-6 times the start value. For -2 it is -2e-6, below any spread, so the
    // run goes to its step limit. For 0 both the first step and the tolerance are 0, and a spread
    // of 0 must count as met.
    const Case cases[] = {
        {"a negative start value: a negative tolerance no spread meets", {1, -2, 0.5}, true},
        {"a zero start value never moves and its zero tolerance is met", {0, 2, 1}, false},
    };
    for (const Case &c : cases) {
        counted_bowl bowl({0.3, 2.5, 1.2});
        std::vector<double> x = c.x, t(3);
        for (int i = 0; i < 3; ++i)
            t[i] = 1e-6 * c.x[i];
        // The start values also serve as the step sizes, scaled by 0.1: a start of 2 is first
        // moved by 0.2 and a start of 0 not at all.
        const int steps = simplex_minimize(bowl.function(), 3, x, c.x, 0.1, 50000, t);
        if (c.full_run) {
            EXPECT_EQ(steps, 50000) << c.name;
        } else {
            EXPECT_LT(steps, 50000) << c.name;
        }
        EXPECT_GE(bowl.calls.size(), std::size_t(steps)) << c.name;
        for (std::size_t i = 0; i < 3; ++i) {
            if (c.x[i] != 0)
                continue;
            // With this coordinate 0 at each start vertex, the points formed from them keep it at
            // 0, so no evaluated point may leave the plane.
            for (const auto &p : bowl.calls)
                ASSERT_EQ(p[i], 0) << c.name;
        }
    }
}

TEST_F(Algorithms_Simplex, start_vertices) {
    counted_bowl bowl({0, 0, 0});
    std::vector<double> x{1, 2, 4}, s{1, 10, 100}, t{-1, -1, -1};
    // A step limit of 0 leaves just the evaluations of the n + 1 = 4 start vertices, and the
    // tolerances of -1 cannot be met by a spread.
    simplex_minimize(bowl.function(), 3, x, s, 0.1, 0, t);
    ASSERT_EQ(bowl.calls.size(), 4u);
    // The offsets are 0.1 * s = 0.1, 1 and 10. The first vertex adds the first offset and takes
    // off the other two; the next two add only their own, and the last is the start point itself.
    EXPECT_EQ(bowl.calls[0], (std::vector<double>{1.1, 1, -6}));
    EXPECT_EQ(bowl.calls[1], (std::vector<double>{1, 3, 4}));
    EXPECT_EQ(bowl.calls[2], (std::vector<double>{1, 2, 14}));
    EXPECT_EQ(bowl.calls[3], (std::vector<double>{1, 2, 4}));
}

// One point at the origin measured at (1, 0): u = 2e-30 / D on the x row.
TEST_F(Algorithms_CalibrationObjective, tiny_denominators_are_held_at_1e_30) {
    struct Case {
        double denominator, value;
    };
    // Below 1e-30 in size the denominator becomes 1e-30 with its sign kept, and -0 counts as
    // positive. So 0, -0 and 1e-31 give u = 2 and (1 - 2)^2 = 1, -1e-31 gives u = -2 and (1 + 2)^2
    // = 9, and 2e-30 is used as it is, giving u = 1 and no error.
    const Case cases[] = {{0.0, 1}, {-0.0, 1}, {1e-31, 1}, {-1e-31, 9}, {2e-30, 0}};
    for (const Case &c : cases) {
        // Needed for each case: after a value of 1 the case worth 9 would not become the best, and
        // the checks on best_value and best would fail.
        reset_refinement_state();
        refinement_state &s = Refinement;
        s.X = s.Y = s.Z = s.y = {0};
        s.x = {1};
        s.n = 1;
        s.sx = s.sy = 1;
        std::vector<double> p(18, 0.0);
        p[0] = 2e-30;         // a0x
        p[8] = c.denominator; // a4x
        p[9] = 1;             // a4y
        EXPECT_NEAR(calibration_objective(p), c.value, 1e-12) << c.denominator;
        EXPECT_NEAR(s.best_value, c.value, 1e-12);
        // The recorded set keeps the denominator as it was passed in, not the held value.
        EXPECT_EQ(s.best.x_row[4], c.denominator) << "the best set is the evaluated one";
    }
}

// The record held 8192 points and nothing checked n; it is sized to n now.
TEST_F(Algorithms_CalibrationObjective, regression_ten_thousand_points_give_their_plain_mean) {
    const camera_scene scene(100, 100);
    refinement_state &s = Refinement;
    s.X = scene.X, s.Y = scene.Y, s.Z = scene.Z, s.x = scene.x, s.y = scene.y;
    s.n = scene.size();
    ASSERT_EQ(s.n, 10000);
    const qor::cameraFeatures &c = scene.camera;
    s.sx = c.nfx / (c.ncx * c.dx), s.sy = c.nfy / (c.ncy * c.dy), s.cx = c.cx, s.cy = c.cy;

    // Moved off the truth so that the mean is well above zero; the check below is relative to it.
    resect_camera off = scene.truth;
    off.x_row[0] += 3;
    off.distortion[0] *= 0.5;
    std::vector<double> p(18);
    // store_parameters writes out Refinement.current, so the moved camera has to be placed there
    // first.
    Refinement.current = off;
    store_parameters(p);
    double sum = 0;
    for (int i = 0; i < s.n; ++i) {
        double x, y;
        project_resected_point(c, off, s.X[i], s.Y[i], s.Z[i], x, y);
        sum += (x - s.x[i]) * (x - s.x[i]) + (y - s.y[i]) * (y - s.y[i]);
    }
    // The two sides project through different code and may round differently, hence a relative
    // tolerance and not a comparison by bits.
    EXPECT_NEAR(calibration_objective(p), sum / s.n, 1e-9 * sum / s.n);
}

// The objective one point at a time, as the refinement reads.
double plain_objective(const refinement_state &s, const std::vector<double> &p) {
    double sum = 0;
    for (int i = 0; i < s.n; ++i) {
        const double X = s.X[i], Y = s.Y[i], Z = s.Z[i];
        // Even entries of p belong to the x row and odd ones to the y row: 0 to 7 are the
        // numerators, 8 to 15 the denominators, 16 and 17 the distortion.
        double dx = p[8] + p[10] * X + p[12] * Y + p[14] * Z;
        double dy = p[9] + p[11] * X + p[13] * Y + p[15] * Z;
        if (std::fabs(dx) < 1e-30)
            dx = dx < 0 ? -1e-30 : 1e-30;
        if (std::fabs(dy) < 1e-30)
            dy = dy < 0 ? -1e-30 : 1e-30;
        const double u = (p[0] + p[2] * X + p[4] * Y + p[6] * Z) / dx;
        const double v = (p[1] + p[3] * X + p[5] * Y + p[7] * Z) / dy;
        const double r2 = u * u + v * v;
        // The grouping is part of the reference. Adding the terms in another order can change the
        // last bit, and the lanes are compared with this loop bit for bit.
        const double f = 1 / (p[17] * r2 * r2 + (p[16] * r2 + 1));
        const double ex = s.x[i] - (s.sx * u * f + s.cx);
        const double ey = s.y[i] - (s.sy * v * f + s.cy);
        sum += ex * ex + ey * ey;
    }
    return sum / s.n;
}

// Random points of odd counts, some on the vanishing plane (tiny or zero
// denominators, -0 among them), NaN and infinities among the rest: the
// objective in lanes gives the plain one bit for bit.
TEST_F(Algorithms_CalibrationObjective, lanes_equal_the_plain_loop_on_random_points) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> pos(-500, 500), pix(0, 2000), coef(-2, 2);
    std::uniform_int_distribution<int> special(0, 99);
    // Sizes from a single point up, with 255, 256 and 257 on either side of a power of two, so
    // full and partly filled groups of lanes both occur.
    for (const int n : {1, 3, 7, 255, 256, 257, 513, 1001}) {
        reset_refinement_state();
        refinement_state &s = Refinement;
        std::vector<double> p(18);
        for (double &v : p)
            v = coef(rng);
        p[16] = 1e-7, p[17] = -1e-13;
        s.n = n;
        s.sx = 1234.5, s.sy = 1230.25, s.cx = 1000.5, s.cy = 990.75;
        for (int i = 0; i < n; ++i) {
            double X = pos(rng), Y = pos(rng), Z = pos(rng);
            const int k = special(rng);
            // Solves p[8] + p[10] X + p[12] Y + p[14] Z = 0 for Z; after rounding the denominator
            // is zero or a small remainder.
            if (k < 5) // on the plane where the x denominator vanishes
                Z = -(p[8] + p[10] * X + p[12] * Y) / p[14];
            // At the origin the products are zeros, so the denominator is a zero whose sign can
            // follow p[8]. The change to p[8] holds for the whole set, since the objective is
            // evaluated after the loop.
            if (k == 5)
                X = Y = Z = 0, p[8] = n % 2 ? -0.0 : 0.0;
            s.X.push_back(X), s.Y.push_back(Y), s.Z.push_back(Z);
            // NaN and infinities in the small sets only: they make the sum NaN.
            const bool odd = n < 10 && k >= 6 && k < 30;
            // In sets of fewer than 10 points, k from 6 to 29 spoils the measured x: an odd k such
            // as 7 gives NaN, an even one such as 8 infinity.
            s.x.push_back(odd && k % 2 ? std::numeric_limits<double>::quiet_NaN()
                          : odd        ? std::numeric_limits<double>::infinity()
                                       : pix(rng));
            s.y.push_back(pix(rng));
        }
        const double want = plain_objective(s, p), got = calibration_objective(p);
        // Two NaNs pass whatever their bits, since the sign and payload of a NaN may depend on the
        // order of the operations.
        EXPECT_TRUE(std::memcmp(&want, &got, sizeof got) == 0 ||
                    (std::isnan(want) && std::isnan(got)))
            << n << " points: " << got << " for " << want;
        std::printf("%d points: %.17g\n", n, got);
    }
}

TEST_F(Algorithms_CalibrationObjective, parameter_loaders) {
    std::vector<double> v(18);
    for (int i = 0; i < 18; ++i)
        v[i] = i + 1;
    // The values 1 to 18 make each slot recognisable: entry 2i goes to x_row[i], entry 2i + 1 to
    // y_row[i] and the last two to the distortion. Storing must undo this exactly.
    load_parameters(v);
    EXPECT_EQ(Refinement.current.x_row, (std::array<double, 8>{1, 3, 5, 7, 9, 11, 13, 15}));
    EXPECT_EQ(Refinement.current.y_row, (std::array<double, 8>{2, 4, 6, 8, 10, 12, 14, 16}));
    EXPECT_EQ(Refinement.current.distortion, (std::array<double, 2>{17, 18}));
    std::vector<double> back(18);
    store_parameters(back);
    EXPECT_EQ(back, v);

    save_best_parameters();
    // The short form takes 11 values: 8 numerators in alternation, then 3 denominator terms shared
    // by both rows. The last term becomes 1 and the distortion 0.
    load_parameters_short(std::span(v).first(11));
    EXPECT_EQ(Refinement.current.x_row, (std::array<double, 8>{1, 3, 5, 7, 9, 10, 11, 1}));
    EXPECT_EQ(Refinement.current.y_row, (std::array<double, 8>{2, 4, 6, 8, 9, 10, 11, 1}));
    EXPECT_EQ(Refinement.current.distortion, (std::array<double, 2>{0, 0}));
    // Restoring copies the saved set back into current and must leave best_value alone; the 5 is
    // there to show that.
    Refinement.best_value = 5;
    restore_best_parameters();
    store_parameters(back);
    EXPECT_EQ(back, v);
    EXPECT_EQ(Refinement.best_value, 5);
}

// The squared rms error is the mean squared distance, the quantity the objective returns, so it
// can be compared with best_value.
double start_value(const camera_scene &scene, const resect_camera &rows) {
    const double rms = scene.rms_error(rows);
    return rms * rms;
}

// The scene's camera moved off its truth.
resect_camera perturbed(const camera_scene &scene) {
    resect_camera off = scene.truth;
    off.x_row[0] += 20;
    off.y_row[3] *= 1.002;
    off.distortion[0] *= 0.7;
    return off;
}

TEST_F(Algorithms_RefineCalibration, written_back_when_the_best_is_at_most_the_start) {
    const camera_scene scene(5, 4);
    const resect_camera off = perturbed(scene);
    struct Case {
        const char *name;
        resect_camera start;
    };
    const Case cases[] = {{"a perturbed camera improves", off},
                          {"the exact camera stays the best", scene.truth}};
    for (const Case &c : cases) {
        resect_camera rows = c.start;
        const double F0 = start_value(scene, c.start);
        refine_calibration(scene.X, scene.Y, scene.Z, scene.x, scene.y, scene.size(), scene.camera,
                           rows);
        // F0 by the test's own projection: equal up to rounding.
        EXPECT_LE(Refinement.best_value, F0 + 1e-20) << c.name;
        // The caller's rows must be the recorded best set itself, not the last point the minimizer
        // tried.
        EXPECT_EQ(rows, Refinement.best) << c.name;
        EXPECT_NEAR(start_value(scene, rows), Refinement.best_value,
                    1e-9 + 1e-6 * Refinement.best_value)
            << c.name;
    }
    resect_camera rows = off;
    refine_calibration(scene.X, scene.Y, scene.Z, scene.x, scene.y, scene.size(), scene.camera,
                       rows);
    // Not getting worse is a weak demand, so the perturbed start must also end with less than a
    // tenth of its rms error.
    EXPECT_LT(scene.rms_error(rows), 0.1 * scene.rms_error(off));
}

// With every evaluation not a number no best set was recorded: the rows used
// to receive whatever the record held from before.
TEST_F(Algorithms_RefineCalibration, regression_no_finite_value_keeps_the_rows) {
    const camera_scene scene(5, 4);
    std::vector<double> X = scene.X;
    // One NaN coordinate makes the sum NaN for any parameter set. NaN is not below the best value,
    // so nothing is recorded and best_value stays at its starting 1e30.
    X[0] = std::numeric_limits<double>::quiet_NaN();
    // If this planted set were written back, rows would no longer equal the truth.
    Refinement.best = resect_camera{}; // left by an earlier call
    resect_camera rows = scene.truth;
    refine_calibration(X, scene.Y, scene.Z, scene.x, scene.y, scene.size(), scene.camera, rows);
    EXPECT_EQ(Refinement.best_value, 1e30);
    EXPECT_EQ(rows, scene.truth);
}

// refine_calibration with every evaluation made, as the refinement reads.
void plain_refinement(const camera_scene &scene, resect_camera &rows) {
    refinement_state &s = Refinement;
    s = refinement_state{};
    s.current = rows;
    s.X = scene.X, s.Y = scene.Y, s.Z = scene.Z, s.x = scene.x, s.y = scene.y;
    s.n = scene.size();
    const qor::cameraFeatures &c = scene.camera;
    s.sx = double(c.nfx) / (double(c.ncx) * c.dx), s.sy = double(c.nfy) / (double(c.ncy) * c.dy);
    s.cx = c.cx, s.cy = c.cy;
    double F0 = 0;
    for (int i = 0; i < s.n; ++i) {
        double x, y;
        project_resected_point(c, rows, s.X[i], s.Y[i], s.Z[i], x, y);
        F0 += (s.x[i] - x) * (s.x[i] - x) + (s.y[i] - y) * (s.y[i] - y);
    }
    F0 /= s.n;
    std::vector<double> v(18), step(18), tolerance(18), w(18);
    store_parameters(v);
    // Evaluating the start once records it, so the best value can end no higher than the value of
    // the start camera.
    calibration_objective(v);
    // Steps and tolerances are proportional to the start values: with the factor 0.1 a parameter
    // of 800 first moves by 80 and has a tolerance of 8e-4.
    for (int i = 0; i < 18; ++i)
        step[std::size_t(i)] = v[std::size_t(i)],
        tolerance[std::size_t(i)] = 1e-6 * v[std::size_t(i)];
    simplex_minimize(calibration_objective, 18, v, step, 0.1, 50000, tolerance);
    // The second minimizer starts from the best set evaluated so far. The restore has to come
    // first, because store_parameters reads current.
    restore_best_parameters();
    store_parameters(w);
    quasi_newton_minimize(calibration_objective, 18, 6, 400000, w);
    restore_best_parameters();
    // Mirrors the rule for writing back: some value was recorded, and it is no worse than the
    // start. If F0 is NaN the comparison is false and the rows stay.
    if (s.best_value < 1e30 && s.best_value <= F0)
        rows = s.current;
}

// Scenes of odd marker counts, noise of random seeds and cameras moved off
// their truth: the refinement that looks up points met again gives the rows
// and best value of the one that evaluates every point.
TEST_F(Algorithms_RefineCalibration, remembered_points_give_the_plain_results) {
    struct Case {
        int columns, rows;
        double noise;
        unsigned seed;
    };
    const Case cases[] = {
        {3, 3, 0, 1}, {7, 3, 0.05, 2}, {5, 5, 0.5, 3}, {9, 7, 0.02, 4}, {11, 5, 0.05, 5}};
    for (const Case &c : cases) {
        camera_scene scene(c.columns, c.rows);
        std::mt19937 rng(c.seed);
        std::normal_distribution<double> noise(0, c.noise);
        for (int i = 0; i < scene.size(); ++i)
            scene.x[i] += noise(rng), scene.y[i] += noise(rng);
        resect_camera start = perturbed(scene);
        start.x_row[4] += 10 * noise(rng);
        resect_camera plain = start, rows = start;
        plain_refinement(scene, plain);
        // Kept before the reset, which clears the best value of the plain run.
        const double plain_best = Refinement.best_value;
        reset_refinement_state();
        refine_calibration(scene.X, scene.Y, scene.Z, scene.x, scene.y, scene.size(), scene.camera,
                           rows);
        EXPECT_EQ(rows, plain) << scene.size() << " markers";
        EXPECT_TRUE(same_bits(Refinement.best_value, plain_best))
            << scene.size() << " markers: " << Refinement.best_value << " for " << plain_best;
        std::printf("%d markers: rms %.6g px from %.6g\n", scene.size(), scene.rms_error(rows),
                    scene.rms_error(start));
    }
}

// The refinement's results, pinned bit for bit: its faster or extended forms
// must give the same rows and best value.
TEST_F(Algorithms_RefineCalibration, results_are_kept_bit_for_bit) {
    const camera_scene scene(5, 4);
    resect_camera rows = perturbed(scene);
    refine_calibration(scene.X, scene.Y, scene.Z, scene.x, scene.y, scene.size(), scene.camera,
                       rows);
    // Hexadecimal literals state each double exactly, so equality here leaves no room for a
    // rounding difference.
    const resect_camera expected{
        {0x1.7b21f41ed6b56p+9, 0x1.8cbe44a904cfep+4, -0x1.a13580599f158p+1, -0x1.d3a02a96fa14cp+1,
         0x1.f980b0cf06627p+10, 0x1.678eb50f5d7c7p-3, 0x1.07df23c5c3298p-2, 0x1.ec663d00d6983p-1},
        {0x1.7bd05813b3c22p+11, 0x1.162fe5eadaba5p+1, 0x1.844107068b7eep+4, -0x1.b98560a56caa6p+2,
         0x1.fa6b09166c43p+10, 0x1.683299f1a0188p-3, 0x1.085a7e49613dep-2, 0x1.ed497e241e79bp-1},
        {0x1.1e3ff7eb87e1ep-15, 0x1.cfd9f05e65d7p-28}};
    // Prints the values with %a in the order of the literals above, so a failure shows the new
    // results exactly. The 40 characters are enough for the longest double with its label or
    // comma.
    const auto hex = [](const resect_camera &c) {
        std::string out;
        char buffer[40];
        for (const auto *row : {c.x_row.data(), c.y_row.data()})
            for (int k = 0; k < 8; ++k) {
                std::snprintf(buffer, sizeof buffer, "%a, ", row[k]);
                out += buffer;
            }
        for (double d : c.distortion) {
            std::snprintf(buffer, sizeof buffer, "%a, ", d);
            out += buffer;
        }
        std::snprintf(buffer, sizeof buffer, "best %a", Refinement.best_value);
        return out + buffer;
    };
    EXPECT_EQ(rows, expected) << hex(rows);
    EXPECT_EQ(Refinement.best_value, 0x1.c671b741ec995p-27) << hex(rows);
}

} // namespace
