// The image view's drawing on the Cairo device context: the display bitmap
// stretched into the destination, and a whole drawing of a large image.
#include "pictra/image_doc.h"
#include "pictra/image_view.h"

#include "daxo/images.h"
#include "ui/dc.h"
#include "ui/frame.h"
#include "ui/framework.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

// A headless frame with the document and the view, showing an n x n image.
struct shown_image {
    ui::frame_window frame;
    ImageDoc doc;
    PictraView view;

    explicit shown_image(int n) {
        // Nothing of the user's settings is read or written.
        setenv("VARNOK_HOME", "/tmp", 0);
        ui::start(ui::backend_kind::headless);
        frame.load_frame();
        view.create(frame, &doc);
        qor::imagesList& list = qor::get_images();
        list.clear();
        auto* im = new qor::image();
        im->recreate(n, n);
        for (int y = 0; y < n; ++y) {
            float* row = &im->data()(0, y);
            for (int x = 0; x < n; ++x)
                row[x] = float((x * 7 + y * 13) % 1000) * 0.1f;
        }
        list.add(im, false);
        list.select_last();
        doc.build_display_bitmap(n, n, true);
        doc.refresh_display();
    }
    ~shown_image() {
        view.destroy_window();
        frame.destroy_window();
        qor::get_images().clear();
        ui::stop();
    }
};

void BM_DrawImage(benchmark::State& state) {
    const int n = int(state.range(0));
    shown_image shown(n);
    ui::image_dc dc(1600, 1200, ui::dc::kind::screen);
    for (auto _ : state) {
        shown.view.DrawImage(dc, {0, 0, 1600, 1200}, {0, 0, n, n});
        benchmark::DoNotOptimize(dc.row(600));
    }
    state.SetItemsProcessed(state.iterations() * 1600 * 1200);
}

void BM_OnDraw(benchmark::State& state) {
    const int n = int(state.range(0));
    shown_image shown(n);
    shown.view.place({0, 0, 1600, 1200});
    ui::image_dc dc(1600, 1200, ui::dc::kind::screen);
    for (auto _ : state) {
        shown.view.on_draw(dc);
        benchmark::DoNotOptimize(dc.row(600));
    }
    state.SetItemsProcessed(state.iterations() * 1600 * 1200);
}

BENCHMARK(BM_DrawImage)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnDraw)->Arg(8192)->Unit(benchmark::kMillisecond);

} // namespace
