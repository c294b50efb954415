// The configuration method (simplex) and the Velkan method (quasi-Newton) on
// the 11-parameter objective of a calibration scene.
#include "ruzure/calibration_methods.h"

#include "calibration_scene.h"

#include "algorithms/core/progress.h"
#include "ruzure/calibration_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace ruzure;
using ruzure_test::calibration_scene;
using ruzure_test::parameters;

// Runs the simplex and the quasi-Newton minimiser on dlt_objective, for scenes whose true
// parameters are known. The objective works through global state: a loaded scene supplies camera
// and points, Calibration counts the evaluations and holds the computed pixels, and Refinement
// keeps the best value with its camera. A scene must therefore be loaded before the first
// evaluation, and again after a reset. The best parameters come out in two steps,
// restore_best_parameters() and then store_parameters_short(). Evaluations made by a test itself
// count too, so the counters are zeroed before a run whose count matters.
struct Ruzure_CalibrationMethods : testing::Test {
    calibration_scene scene{5, 4};

    void SetUp() override { scene.load(); }
    void TearDown() override {
        // State and hooks are global. The hooks may still point at a recorded_bar local to the
        // finished test, so they are emptied before another test can call them.
        reset_calibration_state();
        algo::set_progress_hooks({});
    }
    // The calibration's arguments: the start as its own scale, its tolerance
    // 1e-6 of it, sign included.
    void simplex(parameters &x, int &limit, double &root) {
        // The sign follows the entry: a start of -0.5 gets the tolerance -5e-7, the case the limit
        // tests rely on.
        parameters t;
        // A copy, because the minimiser changes x while the scale has to stay the start.
        const parameters s = x;
        for (std::size_t k = 0; k < t.size(); ++k)
            t[k] = 1e-6 * x[k];
        simplex_minimize_dlt(11, x, s, 0.1, limit, t, root);
    }
};

// The bar's positions, as the library's hooks receive them.
struct recorded_bar {
    std::vector<int> positions;
    int bars = 0;
    // The hooks keep a bare pointer to this object, so it must live as long as they may be called.
    void install() {
        algo::progress_hooks h;
        h.context = this;
        // These lambdas capture nothing; the recorder reaches them through the context. It also
        // serves as the bar's handle, which set_pos ignores.
        h.create = [](void *c, const algo::progress_box &, int, int, int) -> void * {
            ++static_cast<recorded_bar *>(c)->bars;
            return c;
        };
        h.set_pos = [](void *c, void *, int pos) {
            static_cast<recorded_bar *>(c)->positions.push_back(pos);
        };
        h.destroy = [](void *, void *) {};
        algo::set_progress_hooks(h);
    }
};

TEST_F(Ruzure_CalibrationMethods, a_negative_start_entry_runs_the_simplex_to_its_limit) {
    // The premise of the test: without a negative entry there is no negative tolerance, and the
    // run could converge early.
    ASSERT_LT(scene.truth[7], 0); // a3y
    recorded_bar bar;
    bar.install();
    parameters x = scene.perturbed(1e-3);
    int limit = 50000;
    double root = -1;
    simplex(x, limit, root);
    // The limit goes in as the number of steps allowed and comes back as a step count, here one
    // less than the 50000 given.
    EXPECT_EQ(limit, 49999);
    // Exact equality is meant: x is the point whose root was reported, and evaluating it again
    // repeats the same arithmetic.
    EXPECT_EQ(root, std::sqrt(dlt_objective(x)));
    EXPECT_LT(root, 0.05);
    ASSERT_EQ(bar.bars, 1);
    ASSERT_FALSE(bar.positions.empty());
    EXPECT_EQ(bar.positions.back(), 500);
    for (std::size_t k = 1; k < bar.positions.size(); ++k)
        ASSERT_LT(bar.positions[k - 1], bar.positions[k]) << "moves only when it changes";
}

TEST_F(Ruzure_CalibrationMethods, a_simplex_converged_before_its_first_step_reports_minus_1) {
    parameters x = scene.perturbed(1e-3);
    const parameters start = x;
    // Eleven parameters need 12 vertices. With a zero scale they coincide, their values do not
    // differ, and even zero tolerances are met at once.
    parameters s{}, t{}; // no steps: every vertex is the start
    int limit = 50000;
    double root = 0;
    simplex_minimize_dlt(11, x, s, 0.1, limit, t, root);
    EXPECT_EQ(limit, -1);
    EXPECT_EQ(x, start);
    EXPECT_EQ(Calibration.evaluations, 12 + 1) << "the vertices, then x";
    EXPECT_EQ(root, std::sqrt(Refinement.best_value));
}

TEST_F(Ruzure_CalibrationMethods, exact_pairs_leave_the_best_value_at_0) {
    parameters x = scene.truth;
    // Besides checking the scene, this evaluation makes the truth the best camera with value 0,
    // which no later evaluation can undercut.
    EXPECT_EQ(dlt_objective(x), 0);
    const resect_camera best = Refinement.best;
    // With both counters at 0, an evaluation that replaced the best would leave its own number, at
    // least 1, in evaluation_at_best.
    Calibration.evaluations = Calibration.evaluation_at_best = 0;
    int limit = 200;
    double root = 1;
    simplex(x, limit, root);
    EXPECT_EQ(Refinement.best_value, 0);
    EXPECT_EQ(Refinement.best, best);
    EXPECT_EQ(Calibration.evaluation_at_best, 0);
    // Brings the best camera back as the current one; the simplex has moved on from it, and
    // store_parameters_short() reads the current one.
    restore_best_parameters();

    parameters w{};
    store_parameters_short(w);
    EXPECT_EQ(w, scene.truth);
    quasi_newton_report report;
    quasi_newton_minimize_dlt(11, 6, 400000, w, report);
    EXPECT_EQ(Refinement.best_value, 0);
    EXPECT_EQ(Refinement.best, best);
}

// A table whose second worst value lies at or below the contraction's:
// this step shrinks, the image library's contracts.
TEST_F(Ruzure_CalibrationMethods, a_contraction_above_the_second_worst_value_shrinks) {
    const int n = 11;
    // Each vertex is the truth with its entries scaled by at most 0.1 percent. The sine makes the
    // vertices differ without random numbers, so the table is the same on each run.
    simplex_table table;
    for (int k = 0; k <= n; ++k)
        for (int i = 0; i < n; ++i)
            table.vertex(k)[i] =
                scene.truth[std::size_t(i)] * (1 + 1e-3 * std::sin(7.0 * k + 3 * i));
    // The points this step evaluates first: the reflection and, since the
    // reflection lies below the worst value, the contraction towards it.
    std::array<double, simplex_table::max_parameters> c{};
    simplex_centroid(table, n, c);
    parameters r, contraction;
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        // With centroid 10 and worst vertex 14, the reflection is 6 and the contraction, halfway
        // back to the centroid, is 8.
        r[i] = 2 * c[i] - table.vertex(n)[i];
        contraction[i] = 0.5 * c[i] + 0.5 * r[i];
    }
    const double fr = dlt_objective(r), fc = dlt_objective(contraction);
    // The first ten values set below run from 0 to 9e-9, so both points must lie clearly above
    // them for the table to stay in ascending order.
    ASSERT_GT(std::min(fr, fc), 1e-6) << "the values below stay sorted";
    for (int k = 0; k < n - 1; ++k)
        table.values[std::size_t(k)] = k * 1e-9;
    // The values are set by hand rather than evaluated, which places the contraction between the
    // second worst and the worst: better than the vertex it would replace, but no better than the
    // next one.
    table.values[n - 1] = std::min(fr, fc); // f(n - 1) <= fc, fr
    table.values[n] = std::max(fr, fc) + 1; // fc, fr < f(n)
    // Both steps must start from the same table, and each changes the one it is given.
    const simplex_table before = table;

    parameters scratch{};
    simplex_step(scratch, table, n);
    simplex_table landed = before;
    simplex_step([](std::span<const double> p) { return dlt_objective(p); }, landed, n);

    const auto same = [n](const simplex_table &t, int k, const double *v) {
        return std::equal(t.vertex(k), t.vertex(k) + n, v);
    };
    // The landed step replaced the worst vertex by the contraction alone.
    EXPECT_TRUE(same(landed, n, contraction.data()));
    for (int k = 0; k < n; ++k)
        EXPECT_TRUE(same(landed, k, before.vertex(k))) << k;
    // Here the best vertex stays and every other one is new; the contraction
    // is none of them.
    EXPECT_TRUE(same(table, 0, before.vertex(0)));
    // A shrink pulls every vertex but the best; finding the contraction among them would mean it
    // had been accepted.
    for (int k = 1; k <= n; ++k) {
        EXPECT_FALSE(same(table, k, before.vertex(k))) << k;
        EXPECT_FALSE(same(table, k, contraction.data())) << k;
    }
}

TEST_F(Ruzure_CalibrationMethods, the_quasi_newton_method_refines_a_perturbed_model) {
    recorded_bar bar;
    bar.install();
    parameters w = scene.perturbed(1e-4);
    const double F0 = dlt_objective(w);
    Calibration.evaluations = 0;
    // F0 cost an evaluation of its own; zeroing here lets the report's count be compared with the
    // global one.
    Calibration.evaluation_at_best = 0;
    quasi_newton_report report;
    const int code = quasi_newton_minimize_dlt(11, 6, 400000, w, report);
    EXPECT_EQ(code, report.code);
    // Near the minimum, rounding decides which of the two endings comes first, so either is
    // accepted.
    EXPECT_TRUE(code == qn_converged || code == qn_rounding_errors) << code;
    EXPECT_EQ(report.evaluations, Calibration.evaluations) << "every evaluation counted";
    EXPECT_LT(Refinement.best_value, 1e-3 * F0);
    // The best is gathered over all evaluations, so it may lie below the value of the point where
    // the method stopped.
    EXPECT_LE(Refinement.best_value, report.value);
    EXPECT_GT(Calibration.evaluation_at_best, 0);
    EXPECT_LE(Calibration.evaluation_at_best, Calibration.evaluations);
    ASSERT_EQ(bar.bars, 1);
    EXPECT_EQ(bar.positions.back(), algo::progress_position(Calibration.evaluations, 400000));

    // The second run needs fresh counters, and the reset also drops the scene, which is why it is
    // loaded again.
    reset_calibration_state();
    scene.load();
    parameters v = scene.perturbed(1e-4);
    EXPECT_EQ(quasi_newton_minimize_dlt(11, 6, 30, v, report), qn_evaluation_limit);
    EXPECT_EQ(report.evaluations, Calibration.evaluations);
}

// Measured pixels with noise, scenes of odd sizes and random starts, run as
// the calibration runs them: the simplex, its best restored, then the
// quasi-Newton. The fit must reach at least the truth's own value, and its
// model must lie near the truth's where the markers are.
TEST_F(Ruzure_CalibrationMethods, noisy_pairs_refine_to_the_truth_within_the_noise) {
    struct Case {
        unsigned seed;
        int columns, rows;
        double about_y, sigma;
    };
    const Case cases[] = {
        {1, 7, 5, 0.35, 0.25}, {2, 9, 3, -0.2, 0.5}, {3, 5, 7, 0.6, 0.1}, {4, 11, 6, 0.1, 0.33}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        calibration_scene noisy(c.columns, c.rows, c.about_y);
        noisy.load();
        // Copied before the noise goes in: the fitted model is judged against the exact pixels,
        // not the noisy ones it was fitted to.
        const std::vector<double> true_x = noisy.x, true_y = noisy.y;
        std::mt19937 rng(c.seed);
        // The seed fixes the engine, but the algorithm of normal_distribution is left to the
        // standard library, so the printed figures may differ between platforms while the bounds
        // still apply.
        std::normal_distribution<double> noise(0, c.sigma);
        for (int i = 0; i < noisy.size(); ++i) {
            noisy.x[std::size_t(i)] += noise(rng);
            noisy.y[std::size_t(i)] += noise(rng);
        }
        // The noise changed the scene's own vectors; the points have to be handed over again
        // before the objective sees it.
        set_calibration_points(noisy.x, noisy.y, noisy.X, noisy.Y, noisy.Z, noisy.size());
        const double at_truth = dlt_objective(noisy.truth);

        std::uniform_real_distribution<double> off(-1e-3, 1e-3);
        parameters x = noisy.truth;
        for (double &v : x)
            v *= 1 + off(rng);
        // The evaluation at the truth left its value in Refinement as the best. Without this reset
        // the comparison with at_truth below would hold whatever the methods did. The reset also
        // makes it necessary to set camera and points again.
        reset_calibration_state();
        set_calibration_camera(noisy.camera);
        set_calibration_points(noisy.x, noisy.y, noisy.X, noisy.Y, noisy.Z, noisy.size());
        const double at_start = dlt_objective(x);
        Calibration.evaluations = Calibration.evaluation_at_best = 0;
        int limit = 50000;
        double root = 0;
        simplex(x, limit, root);
        const double after_simplex = Refinement.best_value;
        restore_best_parameters();
        store_parameters_short(x);
        // Evaluated before the counters are zeroed, so it stays out of the quasi-Newton's count.
        dlt_objective(x);
        Calibration.evaluations = Calibration.evaluation_at_best = 0;
        quasi_newton_report report;
        quasi_newton_minimize_dlt(11, 6, 400000, x, report);
        restore_best_parameters();

        // The fitted model against the truth at the markers.
        parameters best{};
        store_parameters_short(best);
        // Fills x_computed and y_computed for the best model; otherwise they would hold the pixels
        // of whichever point was evaluated last.
        dlt_objective(best);
        double worst = 0, sum = 0;
        for (int i = 0; i < noisy.size(); ++i) {
            const std::size_t k = std::size_t(i);
            const double d = std::hypot(Calibration.x_computed[k] - true_x[k],
                                        Calibration.y_computed[k] - true_y[k]);
            worst = std::max(worst, d);
            sum += d * d;
        }
        const double model_rms = std::sqrt(sum / noisy.size());
        std::printf("seed %u, %d pairs, noise %.2f px: rms start %.3f, simplex %.4f (%d steps), "
                    "quasi-Newton %.4f (code %d, %d evaluations), truth %.4f px; model off the "
                    "truth rms %.4f, max %.4f px\n",
                    c.seed, noisy.size(), c.sigma, std::sqrt(at_start), std::sqrt(after_simplex),
                    limit, std::sqrt(Refinement.best_value), report.code, report.evaluations,
                    std::sqrt(at_truth), model_rms, worst);
        EXPECT_EQ(limit, 49999) << "negative entries";
        EXPECT_LE(Refinement.best_value, after_simplex);
        // The truth is one candidate among all models, so a minimum cannot lie above it; the
        // factor allows for rounding.
        EXPECT_LE(Refinement.best_value, at_truth * (1 + 1e-9));
        // Each pair gives two equations against 11 unknowns in all, so the fit averages the noise
        // and should lie closer to the truth than the single measurements do.
        EXPECT_LT(model_rms, c.sigma);
        EXPECT_LT(worst, 3 * c.sigma);
    }
}

} // namespace
