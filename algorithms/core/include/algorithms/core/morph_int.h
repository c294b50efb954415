#pragma once
// Double-size interpolation that keeps edges sharp: every new pixel is the
// median of seven candidates (its nearest known neighbours, their means along
// the diagonals or axes, and a twelve-tap estimate).

#include "algorithms/core/mask_arithmetic.h"

// Fills the destination, which the caller sizes (2 NX0 - 6) x (2 NY0 - 6) for
// an NX0 x NY0 source; its pixel (x, y) shows the source at ((x + 3) / 2,
// (y + 3) / 2), so odd (x, y) copy source pixels. Another width shows
// "MorphInt: NX1 != 2*NX0-6 , Procedure is Canceled", another height the NY1
// text, and the destination stays as it was. The estimates leave out negative
// values; one whose taps are all left out, or whose weights cancel, takes the
// mean of the four neighbour candidates.
void MorphInt(const float_store &source, float_store &destination);
