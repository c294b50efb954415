// Answers to the mouse over the field view's million-triangle surface, each
// against the budget of one redraw (50 ms); "budget" is the time over the
// budget. The node under a window point ("found": whether the pick found
// one); the pick looks at nodes only, so structured and triangles should cost
// the same. The chart built from a line drawn across the whole surface (the
// cut, its order by depth, the covered pieces dropped, the join and the chart
// window's data); "polylines" and "points" what the chart holds, "cut_ms" the
// surface cut alone and "pieces" its pieces. Argument: 0 structured, 1
// triangles; the chart's second: only the visible pieces.
#include "field_view_surface.h"

#include "orvex/view_interaction.h"

#include <benchmark/benchmark.h>

namespace {

using bench_orvex::shown_field;
using bench_orvex::timed;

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

void BM_ChartAcross(benchmark::State &state) {
    shown_field shown(state.range(0) == 1);
    shown.view.make_current();
    ViewInteraction &vi = view_interaction();
    // Corner to corner but one, so the line crosses rows and columns.
    const ui::point a{30, 40}, b{770, 560};
    timed(state, 0.05, [&] {
        vi.outline_points = {a, b};
        shown.view.BuildChart(true, state.range(1) == 1);
    });
    // The cut alone, the surface's share of the chart.
    auto &camera = shown.doc.view;
    const qor::Line3 r0 = camera.pick_ray(a.x, a.y), r1 = camera.pick_ray(b.x, b.y);
    const qor::Quad3 cut = qor::quad_from_points(r0.p0, r0.p1, r1.p1, r1.p0);
    std::vector<qor::FieldPolyline> pieces;
    const double tolerance = 0.001 * shown.doc.field_draw.half_size;
    state.counters["cut_ms"] = 1e3 * bench_orvex::seconds_of([&] {
                                   shown.doc.master.section("Cp", cut, tolerance, pieces, true);
                               });
    state.counters["pieces"] = double(pieces.size());
    const auto &chart = shown.doc.field_draw.section_polylines;
    int points = 0;
    for (const auto &p : chart)
        points += p.size();
    state.counters["polylines"] = double(chart.size());
    state.counters["points"] = points;
}

} // namespace

BENCHMARK(BM_PickNode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartAcross)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);
