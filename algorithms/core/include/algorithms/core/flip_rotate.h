#pragma once
// Re-arranges a whole image in place by a fixed pixel permutation, moving the
// float data, both masks and the markers together. Values move bit for bit.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// Regimes, R the image after and I before, N the side of a square image:
//   0  half turn         R(x, y) = I(nx-1-x, ny-1-y)
//   1  quarter turn CCW  R(x, y) = I(y, N-1-x)        (square)
//   2  quarter turn CW   R(x, y) = I(N-1-y, x)        (square)
//   3  horizontal flip   R(x, y) = I(nx-1-x, y)
//   4  vertical flip     R(x, y) = I(x, ny-1-y)
//   5  transpose         R(x, y) = I(N-1-y, N-1-x)    (square)
//   6  plain transpose   R(x, y) = I(y, x)            (square)
// "CCW" and "CW" as drawn with row 0 at the bottom. A marker moves with its
// pixel; its coordinates pass through single precision, under any regime. A
// square regime on another shape shows "Image Must Be Square!" and changes
// nothing; an unknown regime moves no pixel. Masks of another size than the
// data leave everything as it was.
void flip_rotate(float_store& data, bool_store& bkgr, bool_store& roi, qor::markersArray& markers,
                 int regime);
