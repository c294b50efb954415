#pragma once
// Rescales an image to the size of the destination's float store by
// resampling through scale_rotate_relative, carrying both masks and the
// markers along.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// Destination pixel (X, Y) shows the source at (X nx / NX1, Y ny / NY1),
// interpolated by type as in scale_rotate_relative (another type leaves the
// resampling out: the destination gets the top-left corner of the source,
// widened as below, and the markers keep their places). Samples beyond the source repeat its last
// column and row, values and both mask flags. The destination stores get the new size (an owned
// buffer that already has it is rewritten in place); the destination markers become the source
// markers (name, function name, length unit and column flags included), resampled ones scaled by
// NX1 / nx and NY1 / ny. A width or height below 3 or above 16368 shows its message and changes
// nothing; an empty source gives 0, not background, inside the ROI. Source
// masks of another size than the source data raise qor::DimError before
// anything changes.
void ImageResize(const float_store &source, const bool_store &source_bkgr,
                 const bool_store &source_roi, const qor::markersArray &source_markers,
                 float_store &destination, bool_store &destination_bkgr,
                 bool_store &destination_roi, qor::markersArray &destination_markers, int type);
