#pragma once
// Moves every usable marker (active, its cell a processed pixel) onto the
// centre of its spot: the strongest contrast against a large-window median
// background near the marker, the contrast-weighted centre around it, the
// brightest point of the (pre-smoothed, for radius 7.99 and more) image near
// that and the intensity-weighted centre around that point. pos_neg 1 takes
// bright spots, -1 dark ones, any other value the data itself as contrast. A
// coordinate that would move by radius or more keeps its value. Data and masks
// are never changed. An empty set shows "No markers in active zone. Procedure
// is terminated" (unless quiet_mode). Masks of another size than the data
// raise qor::DimError before anything changes.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

void revise_markers(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                    qor::markersArray &markers, int pos_neg, double radius);

// The window sizes that follow from the radius.
struct revise_sizes {
    int outer, inner; // half-sizes of the zones
    bool presmooth;   // the 3 x 3 median and the Gaussian of diameter R / 10
    int background;   // window of the background median
    int D;            // half-size of the contrast peak's window
    float rc;         // radius of the contrast centre's disc
    int hc;
    float rf; // radius of the fine centre's disc
    int hf;
};
revise_sizes revise_sizes_for(double radius);
