#pragma once
// Finds an image's markers by itself: clears `markers`, builds a contrast image
// of spots of the given polarity (1 bright, -1 dark, any other value the data
// itself) and size against a large-window median background, keeps the spots
// that exceed the lowest maximum of the square rings r1, r1 + 2, ... below r2
// around them, opens and smooths that detection image and takes its strongest
// points one after another while they reach the level `threshold` between its
// smallest (0) and largest (1) value and lie above 0, at most 500, erasing a
// square of half-size 2 * size around each. The markers found (ids from 1, x
// and y flags set) are then moved onto their spot centres by revise_markers.
// Data and masks are never changed and nothing is shown. Masks of another size
// than the data raise qor::DimError before anything changes.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

#include <vector>

void auto_mark(const float_store &data, const bool_store &bkgr, const bool_store &roi,
               qor::markersArray &markers, int polarity, double size, float threshold);

namespace algo::detail {

// The sizes that follow from the marker size.
struct auto_mark_sizes {
    bool presmooth; // the 3 x 3 medians and the Gaussian of diameter size / 10
    int window;     // of the background median and the fast smoothing
    int w;          // width of the border band
    int r1, r2;     // the rings of the detection
    int h;          // half-size of the opening's minimum (its maximum takes 2h)
    int r;          // half-size of the square erased around each marker
};
auto_mark_sizes auto_mark_sizes_for(double size);

// D := max(0, C - ring_max_min(C, x, y, r1, r2)) on processed pixels with
// C >= 0.001, else 0.
void auto_mark_detection(const float_store &C, const bool_store &bkgr, const bool_store &roi,
                         int r1, int r2, float_store &D);

// E := the minimum of D over the window of half-size h on rows and columns h
// to n - h - 1 (0 elsewhere); then D := the maximum of E over half-size 2h on
// rows and columns 2h to n - 2h - 1 (other pixels keep their values).
void auto_mark_opening(float_store &D, int h);
// The same with E kept in `scratch` (made nx x ny when it is not).
void auto_mark_opening(float_store &D, int h, float_store &scratch);

// The sum of all values in row order, in single precision.
float ordered_sum_skipping_zeros(const float_store &s);

// The smallest and the largest D as a scan from the first pixel in row order
// finds them (a later pixel wins only when strictly beyond; NaN never wins,
// and a NaN first pixel is both).
void auto_mark_range(const float_store &D, float &dmin, float &dmax);

struct picked_cell {
    int x, y;
};
// Takes the largest D (the first in row order among equals) while it is not
// below T and lies above 0, at most `limit` times, each time setting D to 0 on
// the square of half-size r around it. D holds the erased image afterwards.
void auto_mark_extraction(float_store &D, float T, int r, int limit,
                          std::vector<picked_cell> &picks);

} // namespace algo::detail
