#pragma once
// Filters that suppress the cell-like speckle structure of a painted model's
// image while keeping its edges. Only processed pixels (background false, ROI
// true) change and only processed neighbours inside the image take part.
// Masks of another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel becomes a weighted mean of the square window of
// half-width R = (trunc(diameter + 0.5) + 1) / 2: spatial weight
// exp(-(dx^2 + dy^2) / 2^(2R + 1)) times exp(-K (c - e)^2), where K is half
// the reciprocal of the window's weighted mean squared deviation from the
// centre value c (0 for a flat window). Each pass reads a snapshot. Shows the
// library's progress bar for the whole call; iterations < 1 change nothing.
void speckle_cell_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                         float diameter, int iterations);

// Blends each processed pixel between its Gaussian-smoothed value G (one pass
// of gauss_filter with the diameter) and its own value by the gain
// (V - u) / V, V the weighted local variance around G over the circle of the
// diameter and u the noise factor times the image's mean of V. Changes nothing
// when the processed values average to 0 (within 1e-10), are all equal, or
// the window is empty.
void speckle_variance_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                             float diameter, float noise_factor);
