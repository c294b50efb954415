// The calibration numerics on 2048 pairs: one objective pass against a plain
// loop of the same formula over the same arrays ("ratio" = ours / plain), and
// both refinement methods as the calibration runs them, from a start whose
// negative entries keep the simplex to its full 50000 steps.
#include "best_ratio.h"
#include "calibration_scene.h"
#include "ruzure/calibration_methods.h"
#include "ruzure/calibration_state.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace ruzure;
using ruzure_test::calibration_scene;
using ruzure_test::parameters;

calibration_scene &scene() {
    static calibration_scene s(64, 32);
    return s;
}

// A perturbed fit in the state, as the calibration has it before its methods.
parameters prepared() {
    calibration_scene &s = scene();
    s.load();
    const parameters start = s.perturbed(2e-3);
    dlt_objective(start);
    Calibration.evaluations = Calibration.evaluation_at_best = 0;
    return start;
}

// The formula alone: the same arithmetic, the same reads and writes.
double plain_pass(const parameters &p) {
    const refinement_state &s = Refinement;
    double sum = 0;
    for (int i = 0; i < s.n; ++i) {
        const double X = s.X[i], Y = s.Y[i], Z = s.Z[i];
        double D = p[8] + p[9] * X + p[10] * Y + Z;
        if (std::fabs(D) < 1e-30)
            D = D < 0 ? -1e-30 : 1e-30;
        const double r = 1 / D;
        const double v = (p[1] + p[3] * X + p[5] * Y + p[7] * Z) * r * s.sy + s.cy;
        const double u = (p[0] + p[2] * X + p[4] * Y + p[6] * Z) * r * s.sx + s.cx;
        Calibration.y_computed[std::size_t(i)] = v;
        Calibration.x_computed[std::size_t(i)] = u;
        sum += (s.y[i] - v) * (s.y[i] - v) + (s.x[i] - u) * (s.x[i] - u);
    }
    return sum / s.n;
}

void objective_pass(benchmark::State &state) {
    const parameters p = prepared();
    if (dlt_objective(p) != plain_pass(p)) {
        state.SkipWithError("the plain loop gives another value");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(dlt_objective(p));
    state.counters["ratio"] = bench::best_ratio(
        [&] {
            for (int k = 0; k < 100; ++k)
                benchmark::DoNotOptimize(dlt_objective(p));
        },
        [&] {
            for (int k = 0; k < 100; ++k)
                benchmark::DoNotOptimize(plain_pass(p));
        });
    state.counters["pairs"] = Refinement.n;
}
BENCHMARK(objective_pass)->Unit(benchmark::kMicrosecond);

void configuration_method(benchmark::State &state) {
    int steps = 0;
    double root = 0;
    for (auto _ : state) {
        parameters x = prepared();
        parameters t;
        const parameters s = x;
        for (std::size_t k = 0; k < t.size(); ++k)
            t[k] = 1e-6 * x[k];
        steps = 50000;
        simplex_minimize_dlt(11, x, s, 0.1, steps, t, root);
    }
    state.counters["steps"] = steps;
    state.counters["evaluations"] = Calibration.evaluations;
    state.counters["rms_px"] = root;
}
BENCHMARK(configuration_method)->Unit(benchmark::kMillisecond)->Iterations(1);

void velkan_method(benchmark::State &state) {
    quasi_newton_report report;
    for (auto _ : state) {
        parameters x = prepared();
        quasi_newton_minimize_dlt(11, 6, 400000, x, report);
    }
    state.counters["code"] = report.code;
    state.counters["evaluations"] = report.evaluations;
    state.counters["rms_px"] = std::sqrt(Refinement.best_value);
}
BENCHMARK(velkan_method)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
