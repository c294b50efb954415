#pragma once
// Trims or lengthens an image to the size of the destination's float store,
// carrying both masks and the markers along; pixels keep their scale.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// Regimes place the new frame: horizontally -1 keeps the left edge, 1 the
// right edge; vertically -1 keeps the last row, 1 the first row; 0 (and any
// other value) centres, the odd pixel going to the right or the bottom.
// Pixels beyond the source become 0, not background, inside the ROI. The
// destination masks get the new size; the destination markers are the source
// markers moved with the frame, those closer than half a pixel to its edge
// or outside it dropped, with all four column flags set when any is kept.
// A width or height below 10 or above 16368 shows its message and changes
// nothing. Source masks of another size than the source data raise
// qor::DimError before anything changes.
void ImageCrop(const float_store &source, const bool_store &source_bkgr,
               const bool_store &source_roi, const qor::markersArray &source_markers,
               float_store &destination, bool_store &destination_bkgr, bool_store &destination_roi,
               qor::markersArray &destination_markers, int horizontal_regime, int vertical_regime);
