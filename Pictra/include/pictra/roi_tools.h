#pragma once

// The region-of-interest edits of the view's ROI tools, on an image's ROI mask.
#include "api/image.h"

#include "ui/types.h"

#include <vector>

// Every flag of the ROI mask is set (also for an image without pixels).
// qor::AlgoError when the image has no ROI mask.
bool roi_is_full(qor::image& im);

// Every flag of the ROI mask replaced by its negation.
void invert_roi(qor::image& im);

// Adds the inside (a seed pixel inside) or the outside (a seed outside) of the
// polygon, with its edge pixels, to the ROI; no flag is cleared, except that a
// full ROI is emptied first. The vertices (columns, rows) are first moved into
// columns 1..nx-2 and rows 1..ny-2, and stay so. Fewer than 3 vertices: nothing.
void fill_polygon(qor::image& im, std::vector<ui::point>& vertices, ui::point seed);
