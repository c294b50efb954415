// power_spectrum_2d (average compensation, with and without decibels) against
// the bare plan of the one N × N transform it runs ("ratio", "best_ratio").
#include "algorithms/core/power_spectrum.h"
#include "bare_fft.h"
#include "bench_image.h"
#include "best_ratio.h"

namespace {

void BM_power_spectrum_2d(benchmark::State &state) {
    const int n = int(state.range(0));
    const bool decibels = state.range(1) != 0;
    // The transform's time does not depend on the values: the spectrum is its own
    // next input.
    float_store work = bench::random_image(n, 1);
    auto ours = [&] { power_spectrum_2d(work, true, false, decibels); };

    bench::bare_fft plans(work, work);
    auto bare = [&] { plans.forward(); };
    bench::run_with_peer(state, ours, bare);
    state.counters["best_ratio"] = bench::best_ratio(ours, bare);
}

} // namespace

BENCHMARK(BM_power_spectrum_2d)
    ->ArgsProduct({{512, 2048}, {0, 1}})
    ->ArgNames({"n", "dB"})
    ->Unit(benchmark::kMillisecond);
