#pragma once
// Linear fill of rectangles from their edges.

namespace qor {
class image;
}

// Replaces the columns x0 .. x1 - 1 and rows y0 .. y1 - 1 (clipped to the
// image) by interpolation between the rectangle's edges, in place and row by
// row, so edge pixels already rewritten are read as they now stand. weight is
// the percentage of the horizontal interpolation (100 - weight vertical).
void fill_rect_linear(qor::image &img, int x0, int y0, int x1, int y1, double weight);

// fill_rect_linear with weight 50 over the square of half size d around every
// marker of the image.
void fill_markers_linear(qor::image &img, double d);
