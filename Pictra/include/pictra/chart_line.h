#pragma once

// The values of the chart tool's line: one sample per pixel of the line's longer
// direction, both ends included, and the chart file written from them.
#include "api/image.h"

#include "ui/types.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class view_geometry;

// Visits the pixels (column, row) of the line from a to b with its position along
// the charted axis: a steep line (fewer columns than rows) by row, from its lower
// row up, any other by column from its left end. Returns whether it was steep.
template <class Visit>
bool walk_chart_line(ui::point a, ui::point b, Visit&& visit) {
    const bool steep = std::abs(b.x - a.x) < std::abs(b.y - a.y);
    if (steep) {
        if (a.y > b.y)
            std::swap(a, b);
        for (int r = a.y; r <= b.y; ++r) {
            const double c = std::trunc(double(b.x - a.x) * (r - a.y) / (b.y - a.y) + a.x);
            visit(int(c), r, double(r));
        }
    } else {
        if (a.x > b.x)
            std::swap(a, b);
        for (int c = a.x; c <= b.x; ++c) {
            const int r =
                a.x == b.x ? a.y
                           : int(std::trunc(double(b.y - a.y) * (c - a.x) / (b.x - a.x) + a.y));
            visit(c, r, double(c));
        }
    }
    return steep;
}

// The samples of the line into the buffers, which grow to the sample count (and
// never shrink): positions along the axis, values of the pixels, `bg` for
// background pixels and those off the image. Returns the count; steep tells
// whether positions are rows.
int sample_chart_line(const qor::image& im, ui::point a, ui::point b, double bg,
                      std::vector<double>& positions, std::vector<double>& values, bool& steep);

// The chart file: "  X    Y    <name of the data store>", then one line per pixel
// of the line, "x y value" in the view's axis units, or "x y --- Bkgr --- " for
// background and pixels off the image. Written through a temporary file; a
// failure shows a message with the path and the reason and returns false.
bool write_chart_file(const std::string& path, const qor::image& im, ui::point a, ui::point b,
                      const view_geometry& g);

// "chart<n>.dat" with the process's counter, which then grows by one.
std::string next_chart_file_name();
