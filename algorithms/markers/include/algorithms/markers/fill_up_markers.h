#pragma once
// Removing marker spots from an image by filling them from their rims, moving
// markers onto their contrast and painting artificial spots.
//
// A marker's disc of radius r is the processed pixels whose offsets from its
// cell satisfy dc^2 + dr^2 <= r^2, clipped to the image. Markers whose cell is
// off the image or not processed are passed over. An empty marker set shows
// "No markers in active zone. Procedure is terminated" (unless quiet_mode)
// and changes nothing. Masks of another size than the data raise
// qor::DimError before anything changes. bkgr, roi and the number of markers
// never change.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// Fills the disc of radius d / 2 of every active marker: the disc of radius d
// first gets one 3 x 3 median pass, then the inner disc is filled along eight
// rays from its rim and median-smoothed once. Only inner-disc pixels change.
void fill_up_markers(float_store &data, const bool_store &bkgr, const bool_store &roi,
                     const qor::markersArray &markers, int diameter);

// Fills the disc of radius d / 2 of every marker, active or not, along eight
// rays from its rim. An empty set shows "Sorry. No markers." even when quiet.
void fill_up_markers_plain(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           const qor::markersArray &markers, int diameter);

// Moves each active marker to the centroid of its contrast against the
// spot-free image (polarity 1 bright, -1 dark, else the data itself), smoothed
// over discs of radius 4 size; a coordinate moves only by less than size.
void recentre_markers_by_contrast(const float_store &data, const bool_store &bkgr,
                                  const bool_store &roi, qor::markersArray &markers, int polarity,
                                  double size);

// Removes the spots, then adds polarity x L x exp(-(r / diameter)^2) around
// every marker, active or not, L the local level at the marker.
void draw_markers(float_store &data, const bool_store &bkgr, const bool_store &roi,
                  const qor::markersArray &markers, int polarity, double diameter);
