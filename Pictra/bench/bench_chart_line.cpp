// The chart of a long line: sampling the image along it and mapping the samples
// to the chart window's pixels with its ticks.
#include "pictra/chart_line.h"
#include "pictra/dlg_chart.h"

#include "api/image.h"
#include "ui/framework.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace {

void BM_SampleAndSetData(benchmark::State &state) {
    setenv("VARNOK_HOME", "/tmp", 0);
    ui::start(ui::backend_kind::headless);
    const int n = int(state.range(0));
    qor::image im;
    im.recreate(n, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < n; ++x)
            im.data()(x, y) = float((x * 7 + y * 13) % 1000);
    im.bkgr()(n / 2, 40) = true;
    std::vector<double> positions, values;
    {
        dlgChart chart;
        for (auto _ : state) {
            bool steep = false;
            const int count =
                sample_chart_line(im, {0, 10}, {n - 1, 50}, 0.0, positions, values, steep);
            chart.SetRanges(positions[0], positions[std::size_t(count - 1)], 0, 1000, 0, 1);
            chart.SetSeries(positions.data(), values.data(), count);
            benchmark::DoNotOptimize(chart.point_y.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    ui::stop();
}

BENCHMARK(BM_SampleAndSetData)->Arg(16000)->Unit(benchmark::kMicrosecond);

} // namespace
