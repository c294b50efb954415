#pragma once
// Moves the markers of an image onto the places that match the pattern image
// around the markers at the same list positions, by cross-correlating windows
// around each marker pair.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// For each marker pair, correlates a window of the active image with one of the
// pattern image (the central square of about half the window carrying data),
// refines the peak with find_subpixel_peak (method 3, smoothing 3), moves the
// pattern window by the whole pixels found and correlates again, up to five
// passes. A placed marker goes to the pattern marker's position less the
// offset; only x and y change. polarity -1: dark markers. Markers that cannot
// be placed (empty windows, an inconsistent, too far or flat peak, a position
// with no pixel in the image) stay and are listed, with their pass and offsets,
// in one report at the end. Empty or unequal marker lists and images of
// different sizes are refused with a message.
void MARKERSHIFTCC(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                   qor::markersArray &markers, const float_store &pattern_data,
                   const bool_store &pattern_bkgr, const bool_store &pattern_roi,
                   const qor::markersArray &pattern_markers, int polarity, int diameter);

namespace algo::detail {

// The correlation window for a marker diameter: w the smallest power of two
// (up to 1024) not below it (0 for diameters of 0 and less), h = w / 2, and
// the largest accepted offset 0.25 diameter.
struct shift_window {
    int w = 0, h = 0;
    float limit = 0.0f;
};
shift_window marker_shift_window(int diameter);

} // namespace algo::detail
