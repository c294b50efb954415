#pragma once
// Measures the spot of every marker on working copies of an image: its sign
// (+1 when the marker's pixel is at least as bright as the mean of the square
// ring around it, -1 darker), the diameter of a disc of its spot's area and
// its intensity relative to the strongest spot, with the summary over the
// set. The marker scale R is 1% of the larger image side, or two thirds of
// the least distance between markers when that is smaller.
//
// The per-marker stores must hold at least one entry per marker (else
// qor::IndexError); masks of another size than the data raise qor::DimError.
// Data, masks and markers are never changed. An empty set shows "No markers in
// active zone. Procedure is terminated" (unless quiet_mode) and writes
// nothing. A spot whose region reaches its search frame, or is still growing
// at the pass limit, shows "NonFermee or Error Fill PelRegion" once per call
// (unless quiet_mode); further ones are counted in the log.
//
// A marker whose pixel is off the image or has no cell is counted positive
// with diameter 0 and intensity 0. When the strongest intensity is 0 or not
// finite (coincident markers give R = 0), every intensity is 0.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

void markers_statistics(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                        const qor::markersArray &markers, qor::arrayStore<int, 1> &signs,
                        qor::arrayStore<float, 1> &intensities,
                        qor::arrayStore<float, 1> &diameters, int *positive, int *negative,
                        float *min_diameter, float *mean_diameter, float *max_diameter,
                        float *mean_intensity, float *min_intensity);

// The marker scale R: 0.01 max(nx, ny), or the least distance between two
// markers (in single precision, active or not) over 1.5 when that is smaller.
double markers_statistics_scale(const qor::markersArray &markers, int nx, int ny);

// Grows the region of the seed (sx, sy) through the 4-neighbours that are not
// barriers (255 in `barriers`) inside the box x0..x1-1, y0..y1-1, in at most
// n - 1 passes. A region reaching the box's frame sets not_closed and leaves
// the output all 0; growth still going on in pass n - 1 sets pass_limit. Mode
// 0 writes v at the grown pixels, mode 1 at every pixel never reached
// (barriers aside); barrier flag 1 writes v at the barriers as well. Every
// other output pixel is 0. Box limits beyond the image are clipped to it;
// stores of different sizes raise qor::DimError.
void fill_region_in_box(int_store &output, const int_store &barriers, int sx, int sy, int n, int x0,
                        int x1, int y0, int y1, int v, int mode, int barrier_flag, int *not_closed,
                        int *pass_limit);
