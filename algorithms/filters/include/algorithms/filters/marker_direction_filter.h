#pragma once
// Smoothing along a direction set by the image's markers: two markers give a
// straight direction, four a strip whose converging sides are first made
// parallel. Masks of another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// The direction from the first marker with id1 to the first with id2, folded
// into (-pi/2, pi/2]. A missing id, or markers less than 0.01 apart, set *error
// to 1 and leave *angle; otherwise *error is not touched.
void marker_pair_angle(qor::markersArray markers, int id1, int id2, float *angle, int *error);

// Carries the image onto a canvas turned so that the direction runs along its
// rows, runs the directional median (median_width along, median_height across;
// 2 or less: none) and Gaussian (gauss_along, gauss_across; below 0.001: none)
// `iterations` times, turns back and copies values and both masks back. Two
// markers need the ids 1 and 2; four outline the strip. Any other count, marker
// positions that are not finite, and degenerate directions change nothing.
// The markers never move.
void directional_filter(float_store &data, bool_store &bkgr, bool_store &roi,
                        const qor::markersArray &markers, int median_width, int median_height,
                        float gauss_along, float gauss_across, int iterations);

namespace algo::detail {

// The canvas of a directional filter: S = trunc(sqrt(nx^2 + ny^2) + 2.5) 3 / 2,
// each side made of the image's parity, the image centred at (ox, oy).
struct direction_canvas {
    int nx, ny, ox, oy;
};
direction_canvas direction_canvas_for(int nx, int ny);

// The four-marker strip in canvas coordinates: the source quadrilateral around
// its axis and the axis-aligned target rectangle (corner order of quad_warp),
// the apex column j and the half-width. ok is false for a vertical side.
struct strip_quads {
    bool ok = false;
    float source[8] = {}, target[8] = {};
    double j = 0;
    double half_width = 0;
};
strip_quads strip_geometry(const qor::markersArray &markers, const direction_canvas &canvas);

} // namespace algo::detail
