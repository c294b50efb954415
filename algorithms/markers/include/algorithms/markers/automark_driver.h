#pragma once
// Automatic search of the round marker spots of an image.
//
// Replaces `markers` by the spots found: ids 1, 2, ... strongest first, at
// their refined sub-pixel centres (x the column, y the row), z = f = 0,
// active, with only the x and y column flags set. The data is never changed.
// bmr is the marker size in pixels (J = trunc(bmr + 0.5), below 1 finds
// nothing); threshold_mode 0 takes the entropy threshold times
// entropy_factor, 1 the relative level (clamped to 0.01 .. 0.95) of the
// 8-bit response; below 1000 max_markers applies no threshold and bounds the
// number of markers. pos_neg -1 looks for dark spots; high_speed 0 or 1 picks
// the first radius of the empty-ring search (1 or J), any other value
// returns with no marker. Masks of another size than the data raise
// qor::DimError before anything changes.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

#include <cstdint>
#include <functional>
#include <vector>

void automark_driver(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                     qor::markersArray &markers, float bmr, int threshold_mode,
                     float entropy_factor, float relative_level, int pos_neg, int high_speed,
                     int max_markers);

namespace algo::detail {

// The detection threshold on the 8-bit scale: 0 when max_markers < 1000;
// threshold_mode 0 the first entropy threshold of `eight` times
// entropy_factor when that rounds to at least 4, else (before_warning, then
// the warning unless quiet_mode) the relative level, clamped to 0.01 .. 0.95,
// times 255; any other mode that relative level.
double search_threshold(const float_store &eight, int threshold_mode, float entropy_factor,
                        float relative_level, int max_markers,
                        const std::function<void()> &before_warning);

// n times, every clear pixel with a set pixel among its eight neighbours
// (inside the store) is set, each pass decided on the mask before it.
void dilate_mask(bool_store &mask, int n);

// Every pixel outside the mask becomes max(v - m, 0), m the truncated mean of
// the 8r values on the square ring of half-size r around it; pixels in the
// mask become 0; all from the old values. No bounds test: the mask must keep
// every ring of a clear pixel inside the store.
void subtract_ring_mean(int_store &values, const bool_store &mask, int r);

// The detection steps: at most max_markers times (step is called first each
// time), the largest detection outside `excluded` (the first in scan order
// among equals; none left ends it) gives the centroid of the detections
// within the first empty ring (half-sizes from min(s, J + 1) up to J + 1)
// around it, and that window is cleared. The plain form scans the whole
// store per step.
struct spot_centre {
    float x, y;
};
// The centroid of the values in the window of half-size h around (bx, by),
// clipped to the store (single-precision sums, rows top down); the window is
// cleared. False, c untouched, when the values sum to 0.
bool take_window(int_store &det, int bx, int by, int h, spot_centre &c);

void detect_spots(int_store &det, const bool_store &excluded, int J, int s, int max_markers,
                  std::vector<spot_centre> &found, const std::function<void()> &step);
void detect_spots_plain(int_store &det, const bool_store &excluded, int J, int s, int max_markers,
                        std::vector<spot_centre> &found);

} // namespace algo::detail
