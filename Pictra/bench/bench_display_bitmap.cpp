// The display bitmap of the active image as the document rebuilds it: limits,
// header and colours, then every pixel index.
#include "pictra/image_doc.h"

#include "daxo/images.h"

#include <benchmark/benchmark.h>

namespace {

void BM_build_and_refresh_display(benchmark::State& state) {
    const int n = int(state.range(0));
    qor::imagesList& list = qor::get_images();
    list.clear();
    auto* im = new qor::image();
    im->recreate(n, n);
    for (int y = 0; y < n; ++y) {
        float* row = &im->data()(0, y);
        bool* roi = &im->roi()(0, y);
        bool* bkgr = &im->bkgr()(0, y);
        for (int x = 0; x < n; ++x) {
            row[x] = float((x * 7 + y * 13) % 1000) * 0.1f;
            roi[x] = x > n / 8; // a strip outside the ROI
            bkgr[x] = (x + y) % 97 == 0;
        }
    }
    list.add(im, false);
    list.select_last();
    ImageDoc doc;
    for (auto _ : state) {
        doc.build_display_bitmap(n, n, true);
        doc.refresh_display();
        benchmark::DoNotOptimize(doc.find_bitmap_bits());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
    list.clear();
}

BENCHMARK(BM_build_and_refresh_display)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(8192)
    ->Unit(benchmark::kMillisecond);

} // namespace
