// The ROI tools on a large image: a polygon fill with few and many vertices,
// and "Invert ROI" with the display refresh that follows it.
#include "pictra/image_doc.h"
#include "pictra/roi_tools.h"

#include "daxo/images.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

constexpr int side = 4096;

// n vertices on a star about the centre, alternating between two radii.
std::vector<ui::point> star(int n) {
    std::vector<ui::point> v;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n, r = (i % 2 ? 0.45 : 0.3) * side;
        v.push_back({int(side / 2 + r * std::cos(a)), int(side / 2 + r * std::sin(a))});
    }
    return v;
}

void BM_fill_polygon(benchmark::State& state) {
    qor::image im;
    im.recreate(side, side);
    const std::vector<ui::point> vertices = star(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        im.fill_roi(false);
        std::vector<ui::point> v = vertices;
        state.ResumeTiming();
        fill_polygon(im, v, {side / 2, side / 2});
        benchmark::DoNotOptimize(im.roi().data);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(side) * side);
}
BENCHMARK(BM_fill_polygon)->Arg(4)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_invert_roi_and_refresh(benchmark::State& state) {
    qor::imagesList& list = qor::get_images();
    list.clear();
    auto* im = new qor::image();
    im->recreate(side, side);
    for (int y = 0; y < side; ++y) {
        float* row = &im->data()(0, y);
        for (int x = 0; x < side; ++x)
            row[x] = float((x * 7 + y * 13) % 1000) * 0.1f;
    }
    list.add(im, false);
    list.select_last();
    ImageDoc doc;
    doc.build_display_bitmap(side, side, true);
    for (auto _ : state) {
        invert_roi(*im);
        doc.refresh_display();
        benchmark::DoNotOptimize(doc.find_bitmap_bits());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(side) * side);
    list.clear();
}
BENCHMARK(BM_invert_roi_and_refresh)->Unit(benchmark::kMillisecond);

} // namespace
