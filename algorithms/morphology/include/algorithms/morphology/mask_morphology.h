#pragma once
// Cleaning and reshaping one boolean mask in place. R = diameter / 2 (integer
// division). Type 8 is the square of (2R + 1) x (2R + 1) pixels around a
// pixel, type 4 the plus of its column and row of 2R + 1 pixels each. R below
// 1, iterations below 1, another type and (but for wipe_closed_regions) a
// mask that is all true or all false leave the mask as it is.

#include "algorithms/core/mask_arithmetic.h"

// Overwrites with !value the groups of `value` pixels that fit inside a
// square whose border ring holds no `value` pixel. Each pixel of `value`, in
// row order with a one-pixel frame of !value around the image, tries the
// half-sizes m = 1, 2, ... up to R (the next m being m + 1 + m / 20) and
// clears the square of half-size m around it, clipped to the frame, whenever
// its border holds no `value` pixel; every change counts at once.
void wipe_closed_regions(bool_store &mask, bool value, int iterations, int diameter);

// Each iteration grows the `value` pixels by the element: a dilation of them,
// an erosion of the other value in which the outside of the image takes no
// part.
void mask_dilate(bool_store &mask, bool value, int type, int iterations, int diameter);

// Each iteration runs growths of one iteration each: kind 0 grows the true
// pixels, then the false ones (a closing of the true pixels); kind 1 the
// false, then the true (an opening); kind 2 kind 1 followed by kind 0. Any
// other kind does nothing.
void mask_open_close(bool_store &mask, int kind, int type, int iterations, int diameter);

// Each iteration sets a pixel when more than half of the other pixels of its
// element are true and clears it when fewer are, all decided from the mask
// as it stood when the iteration began; the outside of the image counts as
// false.
void mask_majority_filter(bool_store &mask, int type, int iterations, int diameter);
