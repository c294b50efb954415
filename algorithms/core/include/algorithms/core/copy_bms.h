#pragma once
// Copying one image (values, masks and marker positions) into another of the
// same size.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// The destination takes the source's values and both masks, and markers at
// the source markers' x and y, numbered 1, 2, 3 ... in source order, active,
// with z = f = 0, only the x and y columns in use and no function name or
// unit. Another width or height is refused with a message (unless quiet_mode)
// and nothing is copied. Masks of another size than their values raise
// qor::DimError before anything changes.
void copy_bms(const float_store &source, const bool_store &source_bkgr,
              const bool_store &source_roi, const qor::markersArray &source_markers,
              float_store &destination, bool_store &destination_bkgr, bool_store &destination_roi,
              qor::markersArray &destination_markers);
