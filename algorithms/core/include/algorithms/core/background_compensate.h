#pragma once
// Marking an image's dark surroundings as background and removing a
// background level or trend from its values. Both steps work on every pixel:
// the masks are inputs of particular methods, never a limit of where values
// change. A value that a compensation would take below 0 becomes 0.

#include "algorithms/core/mask_arithmetic.h"

// Select (when select == 1) rebuilds the background mask by select_method:
//   1 value < threshold, 2 value < scale x image mean, 3 the ROI is added to
//   the background and the ROI becomes whole, 4 value < min + relative x
//   (max - min), 5 value below the plane fitted over every pixel.
// Compensate (when compensate == 1) subtracts by compensate_method:
//   1 value, 2 the ROI mean, 3 the background mean, 4 two-side strips
//   (two_side_width), 5 four-side strips (indent, four_side_width), 6 the
//   plane fitted over the background pixels.
// roi_not_whole and background_present are the caller's statements that a
// pixel lies outside the ROI, and that a background pixel exists.
//
// Returns false when a requested step ended without doing its work (select 3
// without a usable ROI, select 4 on a constant image, compensate 2, 3 or 6
// with nothing to average or fit, a strip refusal), else true. Masks of
// another size than the values raise qor::DimError before anything changes.
bool background_select_compensate(float_store &values, bool_store &background, bool_store &roi,
                                  int select, int compensate, int select_method,
                                  int compensate_method, float threshold, float scale,
                                  float relative, float value, int two_side_width, int indent,
                                  int four_side_width, int roi_not_whole, int background_present);

// Each row loses the linear ramp through the means of its first and last W
// values. W below 1 or not below the width is refused with a message and
// returns false with the values unchanged.
bool two_side_strip_compensate(float_store &values, int W);

// Subtracts the surface spanned by (2 (W / 2) + 1)-square box means along the
// four strips whose centre lines lie I + W / 2 pixels in from the edges; the
// frame outside the inner region becomes 0. W below 1, I below 0 and an image
// without inner region (fewer than 2 (I + W) + 2 columns or rows) are refused
// through the error box and return false with the values unchanged.
bool four_side_strip_compensate(float_store &values, int I, int W);
