#pragma once
// Growing and mending a boolean mask in place, in practice an image's
// background mask (true = background). Every test of a pass reads the mask as
// it stood when the pass began. The inverted forms negate the whole mask, run
// the plain routine and negate it again. Masks of other sizes than the ROI
// throw qor::DimError before anything changes.

#include "algorithms/core/mask_arithmetic.h"

// Every background pixel of the ROI within `radius` (radius >= sqrt(dx^2 + dy^2)
// in float, the window half-size int(radius + 0.5)) of a non-background pixel
// of the ROI stops being background. A negative or non-finite radius changes
// nothing.
void binary_fill_4conn(bool_store &mask, const bool_store &roi, float radius);
void binary_fill_4conn_inverted(bool_store &mask, const bool_store &roi, float radius);

// `iterations` passes over the whole mask, ROI or not: a background pixel
// stops being background when, along its row, column or one of its two
// diagonals, more of the 2h pixels within h = length / 2 are non-background
// than the limit h less one for each of those positions outside the image
// (not below 0).
void binary_mending(bool_store &mask, int length, int iterations);
void binary_mending_inverted(bool_store &mask, int length, int iterations);

// `radius` passes of one-pixel growth of the non-background pixels of the ROI
// into the ROI, through the 4 side neighbours or the 3 x 3 block. Another
// connectivity shows "Connectivity May be Only 4 or 8" and changes nothing.
void binary_spreading(bool_store &mask, const bool_store &roi, int radius, int connectivity);
void binary_spreading_inverted(bool_store &mask, const bool_store &roi, int radius,
                               int connectivity);
