// Pressure from four images through a quadratic paint law.
#include "tarnis/pipeline/paint_calibration.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// The generator is taken by reference and moves on with each call, so images filled in turn get
// different values. The lower limit of 500 keeps ratios between them finite, from 0.125 to 8.
void fill(qor::image &im, std::mt19937 &random) {
    std::uniform_real_distribution<float> v(500, 4000);
    float_store &d = im.data();
    for (std::uint64_t i = 0; i < d.count; ++i)
        d.data[i] = v(random);
}

void psp_from_images(benchmark::State &state) {
    const int n = int(state.range(0));
    std::mt19937 random(3);
    qor::image off_s(n, n), off_r(n, n), on_s(n, n), on_r(n, n), card(n, n);
    // card is left out because it only receives the result.
    for (qor::image *im : {&off_s, &off_r, &on_s, &on_r})
        fill(*im, random);
    qor::paintFeatures paint;
    // The three coefficients add up to 1, so the polynomial gives 1 at an argument of 1.
    paint.gamma[0][0] = 0.15;
    paint.gamma[1][0] = 0.8;
    paint.gamma[2][0] = 0.05;
    for (auto _ : state) {
        psp_pressure_from_images(tarnis::view_of(off_s), tarnis::view_of(off_r),
                                 tarnis::view_of(on_s), tarnis::view_of(on_r), 20, 22,
                                 tarnis::card_of(card), 1.0f, paint);
        benchmark::DoNotOptimize(card.data().data);
    }
    // One item is one pixel: 262144 per iteration at n = 512.
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(psp_from_images)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
