#pragma once
// Scale, rotation and shift of an image, its masks and its markers: the
// routines write the affine terms of forward_map and inverse_map, set
// map_term_count to 3 (the other terms of both maps 0) and resample through
// the warps of poly_map.h. The maps stay set after the call.
//
// The angle is in degrees, turned into radians with the factor
// -3.14159265359 / 180; scales divide (1 / sx, 1 / sy in double).
//
// type: -1 apply_poly_map, 0 / 1 / 2 apply_poly_map_spline with that mode
// (nearest, bilinear, 5 x 5 spline), blending off; any other type only sets
// the maps. Masks of another size than the data raise qor::DimError before
// anything changes.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// About the fixed centre (nx / 2 + 1, ny / 2 + 1), integer division, then
// shifted by (dx, dy): output pixel (X, Y) shows the source at
// x = X0 + ((X - o) c - (Y - t) s) / sx, y = Y0 + ((X - o) s + (Y - t) c) / sy
// with o = X0 + dx, t = Y0 + dy.
void scale_rotate_shift(float_store &data, bool_store &bkgr, bool_store &roi,
                        qor::markersArray &markers, float sx, float sy, float angle, float dx,
                        float dy, int type);

// About the centre (cx, cy), which moves to (ex, ey). The rotation runs the
// other way round from scale_rotate_shift for the same angle.
void scale_rotate_relative(float_store &data, bool_store &bkgr, bool_store &roi,
                           qor::markersArray &markers, float sx, float sy, float cx, float cy,
                           float ex, float ey, float angle, int type);

namespace algo::detail {

// The forward affine terms (a for x, b for y) scale_rotate_shift sets for an
// image of nx x ny.
void scale_rotate_shift_terms(int nx, int ny, float sx, float sy, float angle, float dx, float dy,
                              double a[3], double b[3]);

// forward_map from the forward affine terms, inverse_map as its exact
// inverse, map_term_count 3: the maps the routines above leave.
void set_affine_maps(const double a[3], const double b[3]);

} // namespace algo::detail
