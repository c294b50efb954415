// The calibration state: its pairs and camera copy, the 11-parameter vector,
// the objective, the projection of the pairs and the correlation coefficient.
#include "ruzure/calibration_state.h"

#include "calibration_scene.h"

#include "api/generic_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Counts the allocations, so that a test can see an objective call make none.
#include "varnok_test/replaced_new.h"

namespace {

using namespace ruzure;
using ruzure_test::calibration_scene;
using ruzure_test::parameters;

// The tests share two global objects, Calibration and Refinement, so both are reset before and
// after a test. That is what lets a test expect the evaluation counter to start from 0.
struct Ruzure_CalibrationState : testing::Test {
    void SetUp() override { reset_calibration_state(); }
    void TearDown() override { reset_calibration_state(); }
};

// One pair at (X, Y, Z) measured at (x, y), with unit scale and no centre.
void one_pair(double x, double y, double X = 0, double Y = 0, double Z = 0) {
    // The arrays end with this function while the objective runs later, so callers rely on the
    // pairs having been stored by the call.
    const double xs[] = {x}, ys[] = {y}, Xs[] = {X}, Ys[] = {Y}, Zs[] = {Z};
    set_calibration_points(xs, ys, Xs, Ys, Zs, 1);
    // With scale 1 and centre 0 a computed pixel is just numerator over denominator, which keeps
    // the expected values short.
    Refinement.sx = Refinement.sy = 1;
    Refinement.cx = Refinement.cy = 0;
}

// All eight inputs differ, so a swap of x and y or of two sizes shows.
TEST_F(Ruzure_CalibrationState, the_camera_copy_and_the_pixel_scale_come_from_the_record) {
    qor::cameraFeatures c;
    c.dx = 5e-6, c.dy = 4e-6, c.ncx = 1000, c.ncy = 800, c.nfx = 2000, c.nfy = 400;
    c.cx = 1001.5, c.cy = 198.25;
    set_calibration_camera(c);
    const reference_sensor &s = Calibration.camera;
    EXPECT_EQ(s.dx, 5e-6);
    EXPECT_EQ(s.dy, 4e-6);
    EXPECT_EQ(s.ncx, 1000);
    EXPECT_EQ(s.ncy, 800);
    EXPECT_EQ(s.nfx, 2000);
    EXPECT_EQ(s.nfy, 400);
    EXPECT_EQ(s.cx, 1001.5);
    EXPECT_EQ(s.cy, 198.25);
    // The scale is final pixels over sensor width: 2000 / (1000 * 5e-6) = 400000 in x and 400 /
    // (800 * 4e-6) = 125000 in y. The comparison is exact, so the code has to round as this
    // expression does, product first and then the division.
    EXPECT_EQ(Refinement.sx, 2000.0 / (1000.0 * 5e-6));
    EXPECT_EQ(Refinement.sy, 400.0 / (800.0 * 4e-6));
    EXPECT_EQ(Refinement.cx, 1001.5);
    EXPECT_EQ(Refinement.cy, 198.25);
}

TEST_F(Ruzure_CalibrationState, more_than_2048_pairs_are_refused_and_the_pairs_kept) {
    // The lists hold one element more than the 2048 pairs taken: a list may be longer than the
    // count, and 2048 itself is accepted.
    const std::vector<double> v(2049, 1.0);
    set_calibration_points(v, v, v, v, v, 2048);
    EXPECT_EQ(Refinement.n, 2048);
    struct Case {
        int n;
        std::size_t length;
    };
    // Three ways to be refused: a count above the limit, a negative count, and a count of 10 with
    // lists of 9. The new lists hold 2.0, so x[0] still being 1.0 shows that the refusal came
    // before the pairs were overwritten.
    for (const Case &c : {Case{2049, 2049}, Case{-1, 2049}, Case{10, 9}}) {
        const std::vector<double> w(c.length, 2.0);
        EXPECT_THROW(set_calibration_points(w, w, w, w, w, c.n), qor::IndexError) << c.n;
        EXPECT_EQ(Refinement.n, 2048) << c.n;
        EXPECT_EQ(Refinement.x[0], 1.0) << c.n;
    }
    // A count set by hand past the lists is caught before any is read.
    Refinement.n = 2049;
    // Writing Refinement.n directly bypasses the check in set_calibration_points, so the objective
    // has to check the count itself.
    EXPECT_THROW(dlt_objective(parameters{}), qor::IndexError);
}

TEST_F(Ruzure_CalibrationState, the_short_vector_round_trips_through_the_current_model) {
    parameters p;
    // Distinct values 1 to 11 make the place of each parameter visible in the rows below.
    for (int k = 0; k < 11; ++k)
        p[std::size_t(k)] = k + 1;
    load_parameters_short(p);
    const resect_camera &c = Refinement.current;
    // The first eight parameters alternate between the rows: x takes 1, 3, 5, 7 and y takes 2, 4,
    // 6, 8. The last three, 9 to 11, are the denominator terms and go into both rows, and the
    // eighth element is fixed at 1.
    EXPECT_EQ(c.x_row, (std::array<double, 8>{1, 3, 5, 7, 9, 10, 11, 1}));
    EXPECT_EQ(c.y_row, (std::array<double, 8>{2, 4, 6, 8, 9, 10, 11, 1}));
    Refinement.current.y_row[4] = 99; // the x row's a4 is the one stored
    parameters back{};
    store_parameters_short(back);
    EXPECT_EQ(back, p);
    // Ten elements are one too few for the 11 parameters; the store throws rather than write past
    // the end.
    std::array<double, 10> short_vector{};
    EXPECT_THROW(store_parameters_short(short_vector), qor::IndexError);
}

// The pair at the origin measured at (2, 0) under a0x = 2e-30: the x term is
// (2 - 2e-30 / D)^2 with D = a4 after the guard.
TEST_F(Ruzure_CalibrationState, objective_denominators_and_counters) {
    struct Case {
        const char *name;
        double a4;
        double value;
    };
    // With a4 = 0 or 1e-31, D becomes 1e-30 and the term is (2 - 2)^2 = 0. With -1e-31, D is
    // -1e-30 and the term is (2 + 2)^2 = 16. With 2e-30, D is left alone and the term is (2 - 1)^2
    // = 1.
    const Case cases[] = {
        {"exactly 0 is taken as +1e-30", 0.0, 0},
        {"below 1e-30 keeps its sign", 1e-31, 0},
        {"a negative one becomes -1e-30", -1e-31, 16},
        {"2e-30 stays", 2e-30, 1},
    };
    for (const Case &c : cases) {
        // Without a reset per case the counters would run on and the best value of an earlier case
        // could keep a later one from becoming the best.
        reset_calibration_state();
        one_pair(2, 0);
        parameters p{};
        // p[0] is a0x and p[8] is a4. The y parameters stay 0 and the measured y is 0, so the y
        // term adds nothing.
        p[0] = 2e-30;
        p[8] = c.a4;
        EXPECT_NEAR(dlt_objective(p), c.value, 1e-12) << c.name;
        EXPECT_EQ(Calibration.evaluations, 1) << c.name;
        EXPECT_EQ(Calibration.evaluation_at_best, 1) << c.name;
        // The guard acts on the denominator while projecting; the stored model keeps a4 as it was
        // given, such as 1e-31.
        EXPECT_EQ(Refinement.best.x_row[4], c.a4) << c.name;
        EXPECT_NEAR(Calibration.x_computed[0], 2e-30 / (c.a4 < 0 ? -1e-30 : std::max(c.a4, 1e-30)),
                    1e-12)
            << c.name;
    }
}

TEST_F(Ruzure_CalibrationState, the_best_changes_only_on_a_strict_improvement) {
    calibration_scene scene;
    scene.load();
    const parameters worse = scene.perturbed(1e-3), bad = scene.perturbed(1e-2);
    struct Step {
        const parameters *p;
        bool improves;
    };
    // The repeated entries are the point: an equal value is no improvement, so the second call
    // with worse and the second with truth leave the best alone. evaluation_at_best runs 1, 1, 1,
    // 4, 4, 4.
    const Step steps[] = {{&worse, true},       {&bad, false},         {&worse, false},
                          {&scene.truth, true}, {&scene.truth, false}, {&bad, false}};
    int at_best = 0;
    resect_camera best;
    for (int k = 0; k < int(std::size(steps)); ++k) {
        // Read before the call, because the objective overwrites best_value when it improves.
        const double before = Refinement.best_value;
        const double F = dlt_objective(*steps[k].p);
        EXPECT_EQ(Calibration.evaluations, k + 1) << k;
        if (steps[k].improves) {
            EXPECT_LT(F, before) << k;
            at_best = k + 1;
            // The objective leaves its parameters in current, so this copy is what best must equal
            // until the next improvement.
            best = Refinement.current;
        }
        EXPECT_EQ(Calibration.evaluation_at_best, at_best) << k;
        EXPECT_EQ(Refinement.best, best) << k;
        EXPECT_EQ(Refinement.best_value, std::min(before, F)) << k;
    }
    EXPECT_EQ(Refinement.best_value, 0) << "exact pairs";
}

TEST_F(Ruzure_CalibrationState, without_pairs_the_objective_is_0) {
    // With no pairs there is no denominator to form, so even an all-zero vector gives 0. Both
    // forms still count as evaluations.
    EXPECT_EQ(dlt_objective(parameters{}), 0);
    EXPECT_EQ(dlt_objective_full_form(parameters{}), 0);
    EXPECT_EQ(Calibration.evaluations, 2);
}

TEST_F(Ruzure_CalibrationState, an_objective_call_allocates_nothing) {
    calibration_scene scene(64, 32);
    scene.load();
    const parameters p = scene.perturbed(1e-4);
    // One call goes before the counter is read, so that work done just once on a first call is not
    // counted.
    dlt_objective(p);
    const std::size_t before = varnok_test::allocations;
    for (int k = 0; k < 10; ++k)
        dlt_objective(p);
    EXPECT_EQ(varnok_test::allocations, before);
}

TEST_F(Ruzure_CalibrationState, the_full_form_gives_the_value_up_to_rounding) {
    calibration_scene scene;
    scene.load();
    const parameters p = scene.perturbed(2e-3);
    const double F = dlt_objective(p);
    // A copy is needed, as the full form writes its pixels into the same x_computed.
    const std::vector<double> x(Calibration.x_computed.begin(),
                                Calibration.x_computed.begin() + scene.size());
    const double full = dlt_objective_full_form(p);
    // Makes sure the perturbation gives a real residual, since the relative tolerance below would
    // mean little near 0.
    EXPECT_GT(F, 1);
    EXPECT_NEAR(full, F, 1e-12 * F);
    for (int i = 0; i < scene.size(); ++i)
        EXPECT_NEAR(Calibration.x_computed[std::size_t(i)], x[std::size_t(i)], 1e-9) << i;
    EXPECT_EQ(Calibration.evaluations, 2);
}

// x = (a0x + a1x X + a2x Y + a3x Z) / D sx + cx with D = a4x + a5x X + a6x Y + Z
// of the current model: the y row's denominator and the distortion are unused.
TEST_F(Ruzure_CalibrationState, projection_of_the_pairs_by_hand) {
    // The three pairs cover a general point, the origin and a point that makes the denominator 0.
    // The measured pixels play no part in a projection and are all 0.
    const double xs[] = {0, 0, 0}, X[] = {1, 0, 0}, Y[] = {2, 0, 0}, Z[] = {3, 0, -5};
    set_calibration_points(xs, xs, X, Y, Z, 3);
    Refinement.sx = 10, Refinement.sy = -4, Refinement.cx = 100, Refinement.cy = 50;
    resect_camera &c = Refinement.current;
    // The last x_row value is unused as well: Z enters D with factor 1. Were the 7 applied, the
    // first D would be 5 + 0.5 + 0.5 + 21 = 27 instead of 9.
    c.x_row = {1, 2, 3, 4, 5, 0.5, 0.25, 7};
    c.y_row = {-1, 1, -1, 2, 100, 100, 100, 100};
    c.distortion = {1, 1};
    project_calibration_points();
    // D = 5 + 0.5 + 0.5 + 3 = 9; x: 1 + 2 + 6 + 12 = 21; y: -1 + 1 - 2 + 6 = 4.
    EXPECT_DOUBLE_EQ(Calibration.x_computed[0], 21.0 / 9 * 10 + 100);
    EXPECT_DOUBLE_EQ(Calibration.y_computed[0], 4.0 / 9 * -4 + 50);
    // D = 5 at the origin; D = 5 - 5 = 0 is taken as 1e-30.
    EXPECT_DOUBLE_EQ(Calibration.x_computed[1], 1.0 / 5 * 10 + 100);
    // The numerator is 1 - 20 = -19, so the pixel is about -1.9e32: a zero denominator gives a
    // huge finite value, not an infinity.
    EXPECT_DOUBLE_EQ(Calibration.x_computed[2], (1 + 4 * -5.0) / 1e-30 * 10 + 100);
    EXPECT_DOUBLE_EQ(Calibration.y_computed[2], (-1 + 2 * -5.0) / 1e-30 * -4 + 50);
    EXPECT_EQ(Calibration.evaluations, 0) << "no evaluation";
}

TEST_F(Ruzure_CalibrationState, correlation_by_hand) {
    // The value is |1 - Sxc Syc / (Sxm Sym)|^(1/4) / 2, capped at 1. The computed spreads are
    // taken about the measured means: for computed x 1, 2 that is (1 - 1)^2 + (2 - 1)^2 = 1, where
    // their own mean 1.5 would give 0.5. Having no pairs gives 0 and has to be told apart from a
    // zero measured spread, which gives 1.
    struct Case {
        const char *name;
        std::vector<double> x, y, xc, yc;
        double value;
    };
    // Measured x 0, 2 (mean 1, Sxm 2), y 0, 4 (mean 2, Sym 8).
    const Case cases[] = {
        {"computed equal to measured", {0, 2}, {0, 4}, {0, 2}, {0, 4}, 0},
        // Sxc = 0 + 1 = 1, Syc = 8: |1 - 8 / 16|^(1/4) / 2.
        {"half the x spread", {0, 2}, {0, 4}, {1, 2}, {0, 4}, std::pow(0.5, 0.25) / 2},
        // Sxc = 81 + 121, Syc = 8: 1 - 1616 / 16 = -100, 100^(1/4) / 2 > 1.
        {"far off: the cap", {0, 2}, {0, 4}, {-8, 12}, {0, 4}, 1},
        {"no measured spread", {1, 1}, {0, 4}, {0, 2}, {0, 4}, 1},
        {"no pairs", {}, {}, {}, {}, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(pearson_correlation(int(c.x.size()), c.x, c.y, c.xc, c.yc), c.value)
            << c.name;
}

TEST_F(Ruzure_CalibrationState, correlation_of_the_state_reads_its_pairs_and_computed_pixels) {
    calibration_scene scene;
    scene.load();
    // The objective fills the computed pixels that the correlation reads; the perturbation keeps
    // them off the measured ones.
    dlt_objective(scene.perturbed(1e-3));
    const int n = scene.size();
    EXPECT_EQ(
        pearson_correlation(),
        pearson_correlation(n, scene.x, scene.y, Calibration.x_computed, Calibration.y_computed));
    // Rules out that the two calls agree merely because both gave 0.
    EXPECT_GT(pearson_correlation(), 0);
}

} // namespace
