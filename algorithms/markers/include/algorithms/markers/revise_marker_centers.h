#pragma once
// Moves every usable marker (active, its cell a processed pixel at least
// l + 1 from each edge, l = max(1, trunc(R + 0.5))) onto the centre of its
// spot in two passes over a Gaussian-smoothed copy of the image: the centre
// of gravity of the square of half-size l around the marker, then the
// cube-weighted centre of the excess over the surrounding ring's mean around
// the brightest point near it. pos_neg -1 takes dark spots (the image turned
// upside down within its range); any other value bright ones. In each pass a
// coordinate that would move by R or more keeps its value. Data and masks are
// never changed. An empty set shows "No markers in active zone. Procedure is
// terminated" (unless quiet_mode). Masks of another size than the data raise
// qor::DimError before anything changes.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

void revise_marker_centers(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                           qor::markersArray &markers, int pos_neg, double radius);

// The sizes that follow from R: the zone's half-size trunc(4 R), the
// Gaussian's diameter 2 R, the window half-size l and the surround's pixel
// count 8 (l + 1).
struct marker_center_sizes {
    int zone;
    float diameter;
    int l;
    int surround;
};
marker_center_sizes marker_center_sizes_for(double radius);
