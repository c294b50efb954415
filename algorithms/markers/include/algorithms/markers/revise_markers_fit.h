#pragma once
// Revising marker positions by fitting a Gaussian spot model to each
// marker's contrast.
//
// Both routines separate the spots from the ground (fill_up_markers over
// discs of diameter 4R; contrast = image - filled for pos_neg 1, filled -
// image for -1, the image itself otherwise; negatives become 0; smoothed
// over the zone of the active markers), move each marker whose cell is a
// processed pixel to the contrast-weighted centre of its disc of radius R,
// then fit the model in a square window of side I (the smallest power of two
// p >= 2 trunc(R + 0.5) + 1, I = 2p, at least 8). Only x and y change. An
// empty marker set shows "No markers in active zone. Procedure is
// terminated" (unless quiet_mode). Within one call at most the first message
// of the sub-pixel step is shown; the rest are counted in the log. A radius
// that is not positive and finite, or above 1e5, changes nothing. Masks of another size
// than the data raise qor::DimError.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// Mode 0 locates the model by phase-only correlation, 1 by plain
// correlation, and the marker moves to the sub-pixel peak of the smoothed
// surface; any other mode stops each marker after the weighted centre. The
// phase-only template is the disc of radius R around the cell; the plain one
// is the whole disc that the fill-up replaced (radius trunc(4R) / 2), so that
// its edge does not hold the peak near the cell.
void revise_markers_fit(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                        qor::markersArray &markers, int pos_neg, double radius, int mode);

// Mode 2 slides the model over offsets in steps of 0.1 px within R / 2, then
// of 0.01 px within 0.25 px, and keeps the offset of the best normalised
// correlation with the zero-mean template, the model taken on the template's
// own pixels (each axis moves only by less than R); any other mode stops after
// the weighted centre.
void revise_markers_fit_alt(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                            qor::markersArray &markers, int pos_neg, double radius, int mode);

namespace algo::detail {

// The window side I and half-side M for a radius.
void revise_fit_window(double radius, int &I, int &M);

} // namespace algo::detail
