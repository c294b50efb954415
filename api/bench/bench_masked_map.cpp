#include "api/masked_map.h"

#include <benchmark/benchmark.h>

namespace {

// An image's stores: values near 1 (so repeated division stays in range), a
// scattering of background pixels and a ROI over the central half.
struct image_stores {
    qor::arrayStore<float, 2> values;
    qor::arrayStore<bool, 2> background;
    qor::arrayStore<bool, 2> roi;

    explicit image_stores(int n) : values(n, n), background(n, n), roi(n, n) {
        for (int j = 0; j < n; ++j) {
            float* v = values.row(j);
            bool* b = background.row(j);
            bool* r = roi.row(j);
            for (int i = 0; i < n; ++i) {
                v[i] = 1.0f + float((i * 7 + j * 13) % 17) / 64.0f;
                b[i] = (i * 31 + j * 17) % 23 == 0;
                r[i] = i >= n / 4 && i < 3 * n / 4 && j >= n / 4 && j < 3 * n / 4;
            }
        }
    }
};

template <class Op>
void run(benchmark::State& state, Op op) {
    const int n = int(state.range(0));
    const bool with_roi = state.range(1) != 0;
    image_stores a(n), b(n);
    masked_map<float> target(a.values, a.background);
    const masked_map<float> operand(b.values, b.background);
    for (auto _ : state) {
        op(target, operand, with_roi ? &a.roi : nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
}

void masked_add(benchmark::State& state) {
    run(state, [](auto& t, const auto& o, auto roi) { t.add(o, roi); });
}

void masked_divide(benchmark::State& state) {
    run(state, [](auto& t, const auto& o, auto roi) { t.divide(o, roi); });
}

} // namespace

BENCHMARK(masked_add)
    ->ArgNames({"n", "roi"})
    ->ArgsProduct({{2048, 4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(masked_divide)
    ->ArgNames({"n", "roi"})
    ->ArgsProduct({{2048, 4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
