/*
 * Turns polylines of field values into the pixels, ticks, labels and caption of a line chart.
 * SetData stores the lines and builds the abscissa; Recompute then builds the ordinate, settles
 * both ranges and calls MapToPixels, which ends in ComputeTicks. The points of all lines lie in
 * flat lists that run in parallel by index, with two filler entries after each line. Pixels and
 * ticks depend on the ranges, so those must be set first.
 */
#include "orvex/chart_model.h"

#include "api/number_text.h"

#include <climits>
#include <cmath>
#include <utility>

namespace {

// Marks a range that was not set: a minimum of +1e33 and a maximum of -1e33, which the first real
// value replaces.
constexpr double no_range = 1e33;

// A pixel along an axis from `from` (at lo) to `to` (at hi); 0 when the range has
// equal ends.
int to_pixel(double v, double lo, double hi, int from, int to) {
    if (hi == lo)
        return 0;
    // With lo 0, hi 10, from 100 and to 300, a value of 2.5 gives 150. Passing from greater than
    // to turns the axis round.
    return truncate_to_int32(double(to - from) * (v - lo) / (hi - lo) + from);
}

// The ticks 0.2 steps apart from `t` up to hi * 1.001, a label every `every`
// ticks whose pixel lies in [first, last]. A value within a tenth of a step of 0
// is 0. When t stops growing below lo the walk ends (it would never end); at or
// above lo it repeats the tick until the tables are full, as the plain walk does.
template <class Map>
void walk(double t, double lo, double hi, double step, int every, int first, int last, Map map,
          std::vector<int> &ticks, std::vector<chart_model::tick_label> &labels) {
    // The small allowance keeps rounding in the summed steps from losing the tick at hi: for 10
    // the walk goes on to 10.01.
    const double end = hi * 1.001;
    do {
        if (lo <= t) {
            const int p = map(t);
            // The count is taken before the push, so the first tick in range has number 0 and can
            // be labelled. With `every` 5 a label comes once per whole step, with 10 once per two
            // steps.
            if (p >= first && p <= last && int(ticks.size()) % every == 0)
                labels.push_back({p, to_string(t, 6)});
            ticks.push_back(p);
        }
        double next = t + 0.2 * step;
        if (0.1 * step > std::abs(next))
            next = 0.0;
        if (!(next > t) && !(lo <= t))
            return;
        t = next;
    } while (t <= end && int(ticks.size()) < chart_model::max_ticks &&
             int(labels.size()) < chart_model::max_labels);
}

} // namespace

// Cuts towards zero, so -2.7 gives -2; NaN fails the comparisons and gives INT_MIN.
int truncate_to_int32(double v) {
    // Outside (INT_MIN - 1, INT_MAX + 1) the conversion is undefined.
    if (!(v > double(INT_MIN) - 1.0 && v < double(INT_MAX) + 1.0))
        return INT_MIN;
    return int(v);
}

// Any name but "Y" or "Z" counts as X, as any index but 1 or 2 does in axis_name_of.
int chart_model::axis_index_of(const std::string &name) {
    return name == "Y" ? 1 : name == "Z" ? 2 : 0;
}

std::string chart_model::axis_name_of(int index) {
    return index == 1 ? "Y" : index == 2 ? "Z" : "X";
}

// Only records the request; the chart changes at the next Recompute. A range equal to the one
// shown leaves the earlier request in place.
void chart_model::SetValueRange(double minimum, double maximum) {
    if (!(minimum == yRange.min) || !(maximum == yRange.max))
        requestedRange = {minimum, maximum};
    yLabelsShown = true;
}

void chart_model::SetData(const std::vector<qor::FieldPolyline> &list, int axis_index,
                          const std::string &function_name) {
    // An empty list keeps the former chart.
    if (list.empty())
        return;
    polylines = list;
    functionName = function_name;
    gapValue = -1e10;
    fill_lists(axis_index);
    BuildAbscissa(axis_index);
    Recompute();
}

void chart_model::fill_lists(int axis_index) {
    axisName = axis_name_of(axis_index);
}

void chart_model::BuildAbscissa(int axis_index) {
    abscissa.clear();
    for (const qor::FieldPolyline &p : polylines) {
        for (const auto &point : p.points)
            abscissa.push_back(axis_index == 1 ? point.y : axis_index == 2 ? point.z : point.x);
        // Two fillers per line, matching the break_value and gapValue that Recompute appends;
        // without them the lists would drift apart after the first line.
        abscissa.push_back(0.0);
        abscissa.push_back(0.0);
    }
}

void chart_model::Recompute() {
    // The index is looked up in the first polyline and used for all of them, so they must hold
    // their functions in the same order. An unknown name leaves the chart as it was.
    const int k = polylines.empty() ? -1 : polylines.front().function_index(functionName);
    if (k < 0)
        return;
    ordinate.clear();
    for (const qor::FieldPolyline &p : polylines) {
        for (int j = 0; j < p.size(); ++j)
            ordinate.push_back(p.value(k, j));
        ordinate.push_back(break_value);
        ordinate.push_back(gapValue);
    }

    double xmin = no_range, xmax = -no_range;
    const std::size_t n = std::min(ordinate.size(), abscissa.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        double &y = ordinate[i];
        // Gap markers and NaN fail this test, so they are neither clamped nor counted in the x
        // range.
        if (!(y > gapValue))
            continue;
        // Clamped in place: with a request of 0 to 5 a value of 7 becomes 5. The polylines keep
        // the true values, and the next Recompute starts from them again.
        if (y < requestedRange.min)
            y = requestedRange.min;
        if (abscissa[i] > xmax)
            xmax = abscissa[i];
        if (abscissa[i] < xmin)
            xmin = abscissa[i];
        if (y > requestedRange.max)
            y = requestedRange.max;
    }

    double ymin = requestedRange.min, ymax = requestedRange.max;
    if (ymin == no_range || ymax == -no_range) {
        ymin = 0.0;
        ymax = 1.0;
        xmin = 0.0;
        xmax = 1.0;
    }
    // Equal ends would send every point to pixel 0 in to_pixel; 3 to 3 becomes 2.95 to 3.05.
    if (std::abs(ymin - ymax) < 1e-7) {
        ymin -= 0.05;
        ymax += 0.05;
    }
    if (std::abs(xmax - xmin) < 1e-4) {
        xmax += 0.05;
        xmin -= 0.05;
    }
    SetCaption(axisName, functionName);
    xRange = {xmin, xmax};
    xLabelsShown = true;
    yRange = {ymin, ymax};
    yLabelsShown = true;
    MapToPixels();
    repaint();
}

void chart_model::MapToPixels() {
    xPixels.clear();
    yPixels.clear();
    for (std::size_t i = 0; i < abscissa.size(); ++i) {
        const double y = i < ordinate.size() ? ordinate[i] : break_value;
        xPixels.push_back(to_pixel(abscissa[i], xRange.min, xRange.max, plot.left, plot.right));
        // Bottom and top are passed in this order so that larger values stand higher on the
        // screen.
        yPixels.push_back(to_pixel(y, yRange.min, yRange.max, plot.bottom, plot.top));
    }
    ComputeTicks();
}

void chart_model::ComputeTicks() {
    xTicks.clear();
    yTicks.clear();
    xLabels.clear();
    yLabels.clear();

    double lo = xRange.min, hi = xRange.max;
    if (lo > hi)
        std::swap(lo, hi);
    double step = to_precision((hi - lo) / 10, 1);
    // The walk starts on a whole step: for 2.5 to 12.5 with step 1 it begins at 2, passes over 2,
    // 2.2 and 2.4, and sets its first tick at 2.6.
    walk(
        step * std::trunc(lo / step), lo, hi, step, 10, plot.left, plot.right,
        [&](double t) { return to_pixel(t, xRange.min, xRange.max, plot.left, plot.right); },
        xTicks, xLabels);

    lo = yRange.min;
    hi = yRange.max;
    step = to_precision((hi - lo) / 10, 1);
    // The y range is not swapped as the x range is, so its step can be 0 or less; the walk then
    // starts at 0 instead of dividing by it.
    walk(
        step > 0 ? step * std::trunc(lo / step) : 0.0, lo, hi, step, 5, plot.top, plot.bottom,
        [&](double t) { return to_pixel(t, yRange.min, yRange.max, plot.bottom, plot.top); },
        yTicks, yLabels);
}

void chart_model::SetCaption(const std::string &axis_name, const std::string &function_name) {
    if (axis_name != caption_axis_ || function_name != caption_function_) {
        caption_axis_ = axis_name;
        caption_function_ = function_name;
        caption = functionName + "  ( " + axisName + " )";
    }
    // Set even when the names are unchanged, so a hidden caption comes back.
    captionShown = true;
}
