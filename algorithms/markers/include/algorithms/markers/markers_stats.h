#pragma once
// The geometry and spot summary of an image's marker set, filled by the marker
// code: the first thirteen fields from the markers' positions, the last seven
// from the marker spots. Distances and spans are in pixels.

#include "api/markers.h"

#include <cstdint>

struct markers_stats {
    std::int32_t count;  // number of markers
    float min_distance;  // smallest distance between two markers
    float max_distance;  // largest distance between two markers
    float mean_distance; // average over all ordered pairs of distinct markers
    float center_x;      // mass centre of the markers
    float center_y;
    float min_radius; // distances from the mass centre
    float max_radius;
    float mean_radius;
    float rms_radius;
    float xy_correlation;  // of the x and y coordinates; 2 when undefined
    float x_span;          // largest x minus smallest x
    float y_span;          // largest y minus smallest y
    std::int32_t positive; // markers brighter than their surroundings
    std::int32_t negative; // markers darker than their surroundings
    float min_diameter;    // equivalent marker diameters
    float max_diameter;
    float mean_diameter;
    float mean_intensity; // relative marker intensity in [0, 1]
    float min_intensity;
};
static_assert(sizeof(markers_stats) == 80, "20 fields of four bytes");

// Every field 0; returns the record.
markers_stats &clear_markers_stats(markers_stats &stats);

// Fills the first thirteen fields from the positions of every marker, active
// or not, all in single precision: pairwise distances (each unordered pair
// counted twice in the mean), the mass centre, the radii about it, the
// correlation of x and y (2 when undefined) and the spans. One marker gives
// count 1, distances, radii and spans 0 and correlation 2. No markers, or
// 1000 and more, show "Sorry. Markers are Absent." or "Sorry. Too Many
// Markers." as an error and leave the record as it was. Allocates nothing.
void markers_geometry(const qor::markersArray &markers, markers_stats &record);
