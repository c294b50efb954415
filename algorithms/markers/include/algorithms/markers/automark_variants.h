#pragma once
// Marker searches beside automark_driver that keep the markers already there,
// and two small marker-set edits.
//
// The searches work on the processed pixels (background false, ROI true).
// Each present marker blocks the square of half-size J = trunc(bmr + 0.5)
// around its cell from detection (markers with no cell block nothing); new
// markers get the next free ids, x = column, y = row, z = f = 0, active.
// display_mode 2 writes the search's working picture and marks into `data`.
// Masks of another size than the data raise qor::DimError before anything
// changes.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// The driver's search on an 8-bit response, with one ring-peak test at J and
// no refinement: markers stay at the centroids of the detection windows.
// With max_markers >= 1000 the search also stops once 16 x the current best
// falls below the first best (or the largest value blocked by a present
// marker). high_speed other than 0 or 1 shows "HIGH_SPEED is UnDefined."
// (unless quiet_mode) and adds nothing.
void automark_driver_8bit(float_store &data, const bool_store &bkgr, const bool_store &roi,
                          qor::markersArray &markers, float bmr, int threshold_mode,
                          float entropy_factor, float relative_level, int pos_neg, int display_mode,
                          int high_speed, int max_markers);

// Every processed pixel: with m the integer mean, hi the largest and lo the
// smallest of the processed pixels inside the image on its square ring of
// half-size r (m = 0, hi = -1e9, lo = 1e9 when there are none), 0 when the
// value is below hi + (hi - lo) / 4, else max(value - m, 0). All from the
// old values; other pixels keep theirs.
void ring_peak_test(int_store &values, const bool_store &bkgr, const bool_store &roi, int r);

// Search on the top-hat of the smoothed image: ring cascade, threshold at
// 65536 / threshold_divisor, then candidates strongest first; a spot whose
// two diameters (through the ring maximum and across it) differ by more than
// P x symmetry_factor / threshold_divisor is claimed and never reconsidered.
void automark_tophat(float_store &data, const bool_store &bkgr, const bool_store &roi,
                     qor::markersArray &markers, float bmr, float threshold_divisor,
                     float symmetry_factor, int pos_neg, int display_mode);

// Prepares the ring stores of a search that was never finished: always ends
// in qor::IndexError with data and markers unchanged.
void automark_prepare(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                      float bmr, int pos_neg);

// 4n - 4 markers (n = trunc(sqrt(count) + 0.5)) along a frame one pixel
// inside a width by height image. Fewer than 9 markers, or a side below 9,
// shows a message and adds nothing.
void add_frame_markers(qor::markersArray &markers, int width, int height);

// Clears a non-empty marker set; an empty one is left exactly as it is.
void markers_clear(qor::markersArray &markers);
