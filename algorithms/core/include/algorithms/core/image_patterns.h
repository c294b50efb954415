#pragma once
// Synthetic test patterns, computed in single precision with 2 pi = 6.2831855
// and pi = 3.1415927. The disturbances count columns and rows from 1.

#include "algorithms/core/mask_arithmetic.h"

// Every pixel (masks ignored) := amplitude * exp(-((x - x0)^2 + (y - y0)^2) / (d / 2)^2).
void draw_gauss_shape(float_store& data, float x0, float y0, float d, float amplitude);
// Each processed pixel += amplitude / 2 * (cos(2 pi fx (x + 1) + 2 pi fy (y + 1) + phase) + 1),
// the phase in degrees.
void add_plane_disturbance(float_store& data, const bool_store& bkgr, const bool_store& roi,
                           float fx, float fy, float phase, float amplitude);
// Each processed pixel += amplitude / 2 * (cos(2 pi f r + phase) + 1), r the distance of
// (x + 1, y + 1) from the centre (cx, cy), which is given in the same 1-based coordinates.
void add_circular_disturbance(float_store& data, const bool_store& bkgr, const bool_store& roi,
                              float f, float phase, float cx, float cy, float amplitude);
