#pragma once
// The pixel of a marker, its cell: (trunc(float(x) + 0.5f), trunc(float(y) +
// 0.5f)), the addition in single precision, so positions from -0.5 to 0.5 fall
// into cell 0.

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/row_workers.h"
#include "api/markers.h"

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <vector>

namespace algo {

struct marker_cell_t {
    int x = 0, y = 0;
    bool inside = false; // the cell lies in the image
};

// A coordinate's cell when it can be one of an image's columns or rows (or a
// little beyond, so windows around it can be clipped); false for NaN,
// infinite and far-out values, whose cell has no int.
inline bool cell_coordinate(double v, int &c) {
    const float f = float(v) + 0.5f;
    if (!(std::fabs(f) < 1.0e9f))
        return false;
    c = int(f);
    return true;
}

// The cell of a position in an nx by ny image; inside is false for a cell off
// the image and for coordinates with no cell, whose x and y are then 0.
inline marker_cell_t marker_cell(double x, double y, int nx, int ny) {
    marker_cell_t c;
    if (!cell_coordinate(x, c.x) || !cell_coordinate(y, c.y)) {
        c.x = c.y = 0;
        return c;
    }
    c.inside = c.x >= 0 && c.y >= 0 && c.x < nx && c.y < ny;
    return c;
}

inline marker_cell_t marker_cell(const marker &m, int nx, int ny) {
    return marker_cell(m.x, m.y, nx, ny);
}

// Calls f(x, y) for the processed pixels of the window of half-size h around
// (x0, y0), clipped to the image, whose offsets pass the disc test
// dx^2 + dy^2 <= limit in single precision; rows top down, each left to right.
// Only the rows from ylo to yhi take part in the second form.
template <class F>
void for_disc_pixels(const bool_store &bkgr, const bool_store &roi, int x0, int y0, int h,
                     float limit, int ylo, int yhi, F f) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    for (int y = std::max({y0 - h, 0, ylo}); y <= std::min({y0 + h, ny - 1, yhi}); ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        for (int x = std::max(x0 - h, 0); x <= std::min(x0 + h, nx - 1); ++x) {
            const float dx = float(x - x0), dy = float(y - y0);
            if (dx * dx + dy * dy <= limit && processed(b[x], r[x]))
                f(x, y);
        }
    }
}

template <class F>
void for_disc_pixels(const bool_store &bkgr, const bool_store &roi, int x0, int y0, int h,
                     float limit, F f) {
    for_disc_pixels(bkgr, roi, x0, y0, h, limit, 0, bkgr.size[1] - 1, f);
}

// trunc(v) as a window size or count; absurd sizes are clamped to 1e8 (far
// beyond any image) and NaN gives 0, so the int always exists.
inline int clamped_trunc(double v) {
    if (std::isnan(v))
        return 0;
    return int(std::clamp(std::trunc(v), -1e8, 1e8));
}

// A usable marker: active, its cell a processed pixel.
inline bool usable_marker(const marker &m, const bool_store &bkgr, const bool_store &roi,
                          marker_cell_t &c) {
    c = marker_cell(m, bkgr.size[0], bkgr.size[1]);
    return m.active && c.inside && processed(bkgr(c.x, c.y), roi(c.x, c.y));
}

// The zone of a marker set: cleared, then set at the processed pixels within
// r (the disc test above) of the window of half-size h around each usable
// marker's cell.
// Bands of rows on the workers, each taking the part of every disc that falls
// in it.
inline void fill_marker_zone(bool_store &zone, const bool_store &bkgr, const bool_store &roi,
                             const qor::markersArray &markers, int h, float r) {
    const int nx = zone.size[0], ny = zone.size[1];
    std::vector<marker_cell_t> cells;
    for (const marker &m : markers.markers) {
        marker_cell_t c;
        if (usable_marker(m, bkgr, roi, c))
            cells.push_back(c);
    }
    constexpr int band = 16;
    detail::for_rows((ny + band - 1) / band, std::int64_t(nx) * band,
                     [&](int, int b) {
                         const int y0 = b * band, y1 = std::min(ny, y0 + band) - 1;
                         for (int y = y0; y <= y1; ++y)
                             std::fill(zone.row(y), zone.row(y) + nx, false);
                         for (const marker_cell_t &c : cells)
                             for_disc_pixels(bkgr, roi, c.x, c.y, h, r * r, y0, y1,
                                             [&](int x, int y) { zone(x, y) = true; });
                     },
                     [](int) {});
}

} // namespace algo
