// The rejecting surface fit on 1000 points of which 10 % are outliers.
#include "algorithms/core/surface_fit.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void BM_surface_fit_rejecting(benchmark::State &state) {
    const int n = 1000;
    qor::arrayStore<double, 1> z(n), u(n), v(n);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(0, 1), noise(-0.01, 0.01), jump(2, 5);
    for (int p = 0; p < n; ++p) {
        u(p) = 40 * pos(rng);
        v(p) = 0.5 + pos(rng);
        // The points follow a known polynomial in u and v, with u from 0 to 40 and v from 0.5 to
        // 1.5, and noise of at most 0.01.
        z(p) =
            0.2 + 0.02 * u(p) + 0.8 * v(p) - 0.001 * u(p) * v(p) + 0.1 * v(p) * v(p) + noise(rng);
        // Points 3, 13, ... 993 are raised by 2 to 5, at least 200 times the largest noise, which
        // gives 100 outliers.
        if (p % 10 == 3)
            z(p) += jump(rng);
    }
    qor::arrayStore<double, 2> a(3, 3);
    qor::arrayStore<int, 1> removed(n);
    double rms = 0, largest = 0;
    int kept = 0, status = 0;
    for (auto _ : state) {
        poly_surface_fit_rejecting(a, 2, 2, 0.05, z, u, v, n, rms, largest, kept, removed, status);
        benchmark::DoNotOptimize(a.data[0]);
    }
    // Taken from the last pass; it reads 100 when as many points go as were raised.
    state.counters["dropped"] = n - kept;
}
BENCHMARK(BM_surface_fit_rejecting)->Unit(benchmark::kMillisecond);

} // namespace
