#pragma once
// The pixel of a marker, its cell: (trunc(float(x) + 0.5f), trunc(float(y) +
// 0.5f)), the addition in single precision, so positions from -0.5 to 0.5 fall
// into cell 0.

#include "api/markers.h"

#include <cmath>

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

} // namespace algo
