#pragma once
// Removal of a one-dimensional smear by Richardson-Lucy iterations with a fixed
// one-sided kernel. Masks of another shape than the data raise qor::DimError
// first.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// Deconvolves the store's values, taken as one sequence in row order, with the
// kernel of 20 a + 1 taps: 0.5 exp(-|u|^0.6) + 0.5 / (8 u^2 + 1) behind the
// centre and exp(-8 u^2) ahead of it (u = offset / a), normalised. mode 1 is
// multiplicative (e := (c r + 1 - r) e), any other additive (e := e + c r).
// kernel receives the taps as the last pass left them.
void deblur_1d_core(float_store &data, int a, int iterations, qor::arrayStore<float, 1> &kernel,
                    double r, int mode);

// Deblurs along the direction from the marker with id 2 to the one with id 1
// (two markers), else along the rows, on a canvas turned so that it runs along
// the rows. iterations 0 changes nothing, 1 draws the kernel into the image
// (inside it only), 2 or more deblur; a changed canvas mean is reported then.
// A missing id, markers closer than 0.01 or not finite, and a smear below 1
// change nothing. The markers never move.
void deblur_1d(float_store &data, bool_store &bkgr, bool_store &roi,
               const qor::markersArray &markers, int smear, int iterations);

namespace algo::detail {
// The canvas of deblur_1d for the smear angle phi: its size and the image's
// offset in it.
struct deblur_canvas {
    int nx, ny, ox, oy;
};
deblur_canvas deblur_canvas_for(int nx, int ny, float phi);
} // namespace algo::detail
