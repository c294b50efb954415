// Masked add and divide of two image-sized maps, each with the ratio to a
// memcpy of the bytes it reads (both maps' values and masks, and the ROI).
#include "api/masked_map.h"

#include "peer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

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
    const std::size_t pixels = std::size_t(n) * std::size_t(n);
    const std::size_t bytes = pixels * (2 * sizeof(float) + 2 + (with_roi ? 1 : 0));
    std::vector<char> from(bytes, 1), to(bytes, 0);
    bench::run_with_peer(
        state,
        [&] {
            op(target, operand, with_roi ? &a.roi : nullptr);
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        });
    state.SetItemsProcessed(state.iterations() * std::int64_t(pixels));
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
