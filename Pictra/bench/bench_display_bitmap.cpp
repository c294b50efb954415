// The display bitmap of the active image as the document builds it after an
// open (the range kept by the reader) and after a change (the range found
// again), each with the ratio to one pass over the image that makes the
// indices: the plain per-pixel form of the index loop.
#include "pictra/image_doc.h"

#include "daxo/images.h"
#include "peer.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

qor::image* shown_image(int n) {
    auto* im = new qor::image();
    im->recreate(n, n);
    for (int y = 0; y < n; ++y) {
        float* row = im->data().row(y);
        bool* roi = im->roi().row(y);
        bool* bkgr = im->bkgr().row(y);
        for (int x = 0; x < n; ++x) {
            row[x] = float((x * 7 + y * 13) % 1000) * 0.1f;
            roi[x] = x > n / 8; // a strip outside the ROI
            bkgr[x] = (x + y) % 97 == 0;
        }
    }
    return im;
}

// The index loop as the display's definition gives it, pixel by pixel.
void one_pass(const qor::image& im, double lo, double hi, std::vector<std::uint8_t>& out) {
    const double range = hi - lo > 1e-5 ? hi - lo : 1e-5;
    const double a = 127.0 / range, b = 10.0 - lo * a, c = 63.0 / range, d = 139.0 - lo * c;
    const float* v = im.data_const().data;
    const bool* bg = im.bkgr_const().data;
    const bool* r = im.roi_mask().data;
    for (std::size_t k = 0; k < out.size(); ++k) {
        double x = r[k] ? double(v[k]) * a + b : double(v[k]) * c + d;
        const double l = r[k] ? 10.0 : 139.0, h = r[k] ? 137.0 : 202.0;
        x = !(x >= l) ? l : x > h ? h : x;
        out[k] = bg[k] ? (r[k] ? 138 : 203) : std::uint8_t(int(x));
    }
}

void build_display(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool opened = state.range(1) != 0;
    qor::imagesList& list = qor::get_images();
    list.clear();
    qor::image* im = shown_image(n);
    if (opened) { // as a reader leaves it
        qor::range_lanes lanes;
        for (int y = 0; y < n; ++y)
            lanes.add_row(im->data_const().row(y), im->bkgr_const().row(y),
                          im->roi_mask().row(y), n);
        im->keep_counted_range(lanes);
    }
    list.add(im, false);
    list.select_last();
    ImageDoc doc;
    std::vector<std::uint8_t> indices(std::size_t(n) * std::size_t(n));
    double lo, hi;
    im->min_max(lo, hi);
    bench::run_with_peer(
        state,
        [&] {
            if (!opened)
                im->data(); // the image may have changed: its range is found again
            doc.build_display_bitmap(n, n, true);
            doc.refresh_display();
            benchmark::DoNotOptimize(doc.find_bitmap_bits());
        },
        [&] {
            one_pass(*im, lo, hi, indices);
            benchmark::ClobberMemory();
        });
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
    list.clear();
}

} // namespace

BENCHMARK(build_display)
    ->ArgNames({"n", "opened"})
    ->ArgsProduct({{2048, 4096}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
