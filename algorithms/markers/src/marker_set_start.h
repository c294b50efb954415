#pragma once
// The common start of the routines that measure or move an image's markers.

#include "algorithms/core/quiet_mode.h"
#include "api/markers.h"
#include "count_check.h"

namespace algo::detail {

// Masks of another size than the data raise qor::DimError (naming the
// caller's line); an empty set shows "No markers in active zone. Procedure is
// terminated" (unless quiet_mode) and gives false.
inline bool markers_to_process(const float_store &data, const bool_store &bkgr,
                               const bool_store &roi, const qor::markersArray &markers,
                               const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
    require_masks(data, bkgr, roi, file, line);
    if (markers.size() == 0) {
        report("No markers in active zone. Procedure is terminated");
        return false;
    }
    return true;
}

} // namespace algo::detail
