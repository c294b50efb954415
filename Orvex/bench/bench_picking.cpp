// Picking on the million-triangle surface of the field view: the node under a
// window point (budget 50 ms, one redraw's time); "budget" is the time over
// it, "found" whether the pick found a node. As a structured and as a triangle
// block; the pick looks at nodes only, so both should cost the same.
#include "shown_field.h"

namespace {

using namespace orvex_bench;

void BM_PickNode(benchmark::State &state) {
    shown_field shown(state.range(0) == 1);
    shown.view.make_current();
    shown.redraw();
    int block = -1, node = -1;
    bool found = false;
    // Points over the whole window, so that no one place of the data is favoured.
    const ui::point points[] = {{400, 300}, {123, 457}, {651, 89}, {377, 555}};
    size_t k = 0;
    timed(state, 0.05, [&] {
        found = shown.view.PickNode(points[k++ % std::size(points)], block, node);
        benchmark::DoNotOptimize(node);
    });
    state.counters["found"] = found ? 1 : 0;
}

} // namespace

// Argument: 0 structured, 1 triangles.
BENCHMARK(BM_PickNode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
