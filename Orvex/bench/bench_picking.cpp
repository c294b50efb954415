// Answers to the mouse over the field view's million-triangle surface, each
// against the budget of one redraw (50 ms): the chart built from a line drawn
// across the whole surface (the cut, its order by depth, the covered pieces
// dropped, the join and the chart window's data); "budget" is the time over
// the budget, "polylines" and "points" what the chart holds.
#include "field_view_surface.h"

#include "orvex/view_interaction.h"

#include <benchmark/benchmark.h>

namespace {

using bench_orvex::shown_field;
using bench_orvex::timed;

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
    const auto &chart = shown.doc.field_draw.section_polylines;
    int points = 0;
    for (const auto &p : chart)
        points += p.size();
    state.counters["polylines"] = double(chart.size());
    state.counters["points"] = points;
}

} // namespace

// Argument: 0 structured, 1 triangles.
BENCHMARK(BM_ChartAcross)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);
