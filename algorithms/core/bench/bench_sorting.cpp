// The descending paired sorts and the heap sort on 10^3 and 10^5 random floats
// with ties. Each iteration restores the unsorted input first (a copy, small
// beside the sort).
#include "algorithms/core/sorting.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// The fixed seed gives the same values for the same n on every call. Only the whole numbers 0 to
// 999 occur, so 100000 values hold about 100 of each.
std::vector<float> random_values(std::size_t n) {
    std::mt19937 rng(1);
    std::vector<float> v(n);
    for (float &x : v)
        x = float(rng() % 1000);
    return v;
}

void BM_sort_floats_descending_paired(benchmark::State &state) {
    const std::size_t n = std::size_t(state.range(0));
    const std::vector<float> input = random_values(n);
    std::vector<float> v(n), c(n);
    for (auto _ : state) {
        // Both vectors already have n elements, so the copy reuses v's storage and no allocation
        // is timed.
        v = input;
        // The companion values are rewritten as 0, 1, 2 ... each time because the sort reorders
        // them along with v. Indexes below 100000 are exact in a float.
        for (std::size_t i = 0; i < n; ++i)
            c[i] = float(i);
        sort_floats_descending_paired(v, c, int(n));
        benchmark::DoNotOptimize(v.data());
    }
}

void BM_sort_doubles_descending_paired(benchmark::State &state) {
    const std::size_t n = std::size_t(state.range(0));
    const std::vector<float> input = random_values(n);
    std::vector<double> v(n);
    std::vector<int> slots(n);
    std::vector<int *> a(n), b(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = input[i];
            // Both companion arrays start with the same pointers, one to each slot. The ints in
            // slots only provide distinct addresses; their values are not read here.
            a[i] = b[i] = &slots[i];
        }
        sort_doubles_descending_paired(std::span<double>(v), std::span<int *>(a),
                                       std::span<int *>(b), int(n));
        benchmark::DoNotOptimize(v.data());
    }
}

void BM_heapsort_floats(benchmark::State &state) {
    const std::size_t n = std::size_t(state.range(0));
    // Input and work vector hold one element more than the count passed to heapsort_floats: 1001
    // for n = 1000.
    std::vector<float> input = random_values(n + 1);
    std::vector<float> v(n + 1);
    for (auto _ : state) {
        v = input;
        heapsort_floats(int(n), v);
        benchmark::DoNotOptimize(v.data());
    }
}

BENCHMARK(BM_sort_floats_descending_paired)->Arg(1000)->Arg(100000);
BENCHMARK(BM_sort_doubles_descending_paired)->Arg(1000)->Arg(100000);
BENCHMARK(BM_heapsort_floats)->Arg(1000)->Arg(100000);

} // namespace
