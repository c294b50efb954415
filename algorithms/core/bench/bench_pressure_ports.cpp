// Correction by 1000 pressure ports with discs of 99 pixels.
#include "algorithms/core/pressure_ports.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void correct_1000_ports(benchmark::State &state) {
    const int n = 2048;
    float_store data(n, n);
    bool_store bkgr(n, n), roi(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            data(x, y) = float(x + 2 * y);
            bkgr(x, y) = false;
            roi(x, y) = true;
        }
    qor::markersArray ports;
    // 37 and 101 are odd and share no factor with 2048, so no two of the 1000 ports coincide. Port
    // k = 56 gets the coordinates 2072 - 2048 = 24 and 5656 - 4096 = 1560.
    for (int k = 0; k < 1000; ++k)
        ports.markers.emplace_back(double((k * 37) % n), double((k * 101) % n), 0.0, double(k % 50),
                                   true, k + 1);
    auto table = std::make_unique<pport_table>();
    for (auto _ : state) {
        // The reset gives each pass the same starting table, and its cost is part of the measured
        // time.
        init_pport_table(*table);
        int regime = 0;
        correct_by_pressure_ports(data, bkgr, roi, ports, *table, regime, 1, 99);
        benchmark::DoNotOptimize(table->a0);
    }
}
BENCHMARK(correct_1000_ports)->Unit(benchmark::kMillisecond);

} // namespace
