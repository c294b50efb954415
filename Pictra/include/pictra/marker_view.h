#pragma once

// The arithmetic of the markers in the image view, apart from the view.
#include "api/markers.h"

#include "ui/types.h"

#include <vector>

// For every marker the number of markers, itself included, that lie within 1e-5
// of it in x and in y; a marker with a coordinate that is not finite counts 0.
// Sorting by x keeps it near linear for markers that seldom coincide.
void coincidence_counts(const std::vector<marker>& markers, std::vector<int>& counts);

// The half-size in image pixels of the square searched around a click: the cap's
// half-size in window pixels times source width / destination width; a value
// between 0.5 and 1.01 becomes 1.01, so that the square spans 3 pixels.
double pick_half_size(int cap_half, int source_width, int destination_width);

// The marker's position truncated to a pixel lies in the rectangle; false for a
// coordinate that is not finite.
bool marker_in(const marker& m, const ui::rect& r);
