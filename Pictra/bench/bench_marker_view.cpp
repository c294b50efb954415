// The markers drawn over the image: the coincidence count of every marker and
// a square and a number each.
#include "pictra/image_doc.h"
#include "pictra/image_view.h"

#include "daxo/images.h"
#include "ui/dc.h"
#include "ui/frame.h"
#include "ui/framework.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// A headless view of a 1024 x 1024 image holding n markers, a tenth of them in
// pairs.
struct marked_image {
    ui::frame_window frame;
    ImageDoc doc;
    PictraView view;

    explicit marked_image(int n) {
        setenv("VARNOK_HOME", "/tmp", 0);
        ui::start(ui::backend_kind::headless);
        frame.load_frame();
        view.create(frame, &doc);
        qor::imagesList &list = qor::get_images();
        list.clear();
        auto *im = new qor::image();
        im->recreate(1024, 1024);
        im->fill_data(1.0f);
        for (int i = 0; i < n; ++i) {
            const int k = i % 10 == 9 ? i - 1 : i;
            im->markers.add_xy((k * 389) % 1021 + 0.25, (k * 613) % 1019 + 0.5, i % 3 != 0, i + 1);
        }
        list.add(im, false);
        list.select_last();
        doc.build_display_bitmap(1024, 1024, true);
        doc.refresh_display();
        view.place({0, 0, 1200, 1200});
        ui::image_dc dc(1200, 1200, ui::dc::kind::screen);
        view.on_draw(dc); // the layout
    }
    ~marked_image() {
        view.destroy_window();
        frame.destroy_window();
        qor::get_images().clear();
        ui::stop();
    }
};

void BM_DrawMarkers(benchmark::State &state) {
    const int n = int(state.range(0));
    marked_image marked(n);
    ui::image_dc dc(1200, 1200, ui::dc::kind::screen);
    for (auto _ : state) {
        marked.view.DrawMarkers(dc, true);
        benchmark::DoNotOptimize(dc.row(600));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_DrawMarkers)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
