#pragma once
// Edge-preserving window means of the processed pixels (background false, ROI
// true) that weigh neighbours by their values as well as by their places.
// Only processed pixels change, and only processed neighbours inside the
// image take part. Each pass reads a snapshot taken before it. Masks of
// another shape than the data raise qor::DimError before anything happens.

#include "algorithms/core/mask_arithmetic.h"

// The image as a surface: each processed pixel becomes the weighted mean over
// the circular window of half-width R = (trunc(diameter + 0.5) + 1) / 2 (the
// offsets with dx^2 + dy^2 <= (R + 1/2)^2), weight exp(-(dx^2 + dy^2) / R^2)
// times a value weight of d = (neighbour - centre) / height: 1 / (d^2 + 1)
// when rational, exp(-d^2) otherwise. Shows the library's progress bar (at
// (300, 300)-(600, 320)) for the whole call. A height <= 1e-10 or R <= 0
// changes nothing; iterations <= 0 change nothing.
void round_gauss_filter_3d(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           int iterations, float diameter, float height, bool rational);

// Each processed pixel becomes the mean of the neighbours within k local
// standard deviations of its value, over the window offsets with
// dx^2 + dy^2 <= hw^2, hw = size / 2 (sizes 3, 5, 7, 9 take 5, 13, 29 and 49
// offsets). A window side 2 hw + 1 outside 3 .. 31 changes nothing; a negative
// k keeps every value.
void r_sigma_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int size,
                    double k, int iterations);
