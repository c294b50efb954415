#pragma once
// Search for further round markers of a given radius, bright (polarity 1) or
// dark (-1), appended to the markers already present.
//
// Works on an integer copy scaled to 0 .. 32767 of the processed pixels
// (background false, ROI true): Gaussian smoothing of the radius, top-hat
// against the opening, ring contrasts from R = trunc(radius + 0.5) down to 1,
// then a threshold at 32767 / marker_sensitivity. Candidates are taken
// strongest first; one whose ring looks like a line (ridge test, tolerance
// e x ridge_sensitivity / marker_sensitivity) blocks its window, one weaker
// than an eighth of the strongest contrast met (or of the present markers')
// is dropped, the others become markers at their contrast-weighted centre.
// The windows of present markers are left out of the search. Ends without a
// marker when a normalisation finds no contrast, for R = 0 and for a
// sensitivity that is not a positive finite number. Data and masks never
// change; masks of another size raise qor::DimError.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

void automark_precise(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                      qor::markersArray &markers, float radius, float marker_sensitivity,
                      float ridge_sensitivity, int polarity);

namespace algo::detail {

// The spot threshold (int)(32767 / marker_sensitivity + 0.5) and the ridge
// tolerance (int)(e x ridge_sensitivity / marker_sensitivity + 0.5), in
// single precision.
int precise_spot_threshold(float marker_sensitivity);
int precise_ridge_tolerance(int e, float ridge_sensitivity, float marker_sensitivity);

// The smoothing step: at each processed pixel the rounded mean of q over the
// processed pixels of the window of half-size R with weights
// exp(-2 (dx / R)^2 - 2 (dy / R)^2); 0 elsewhere. The plain form walks each
// window; the fast one runs the separable kernel over rows, then columns.
void precise_smooth(const int_store &q, const bool_store &bkgr, const bool_store &roi, int R,
                    int_store &out);
void precise_smooth_plain(const int_store &q, const bool_store &bkgr, const bool_store &roi, int R,
                          int_store &out);

// The opening: at each processed pixel the largest, over the processed
// pixels of the window of half-size R, of their window minimum (at least 0).
// Other pixels get no defined value.
void precise_opening(const int_store &g, const bool_store &bkgr, const bool_store &roi, int R,
                     int_store &out);
void precise_opening_plain(const int_store &g, const bool_store &bkgr, const bool_store &roi, int R,
                           int_store &out);

// One ring-contrast step of half-size s (see automark_precise).
void precise_ring_step(const int_store &in, const bool_store &bkgr, const bool_store &roi, int s,
                       int_store &out);
void precise_ring_step_plain(const int_store &in, const bool_store &bkgr, const bool_store &roi,
                             int s, int_store &out);

} // namespace algo::detail
