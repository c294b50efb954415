#pragma once

// The reference regions of a single-paint project.
#include "algorithms/core/mask_arithmetic.h"
#include "api/images_list.h"

void bconvert_references_action(qor::imagesList &list);
// The interactive set and confirm: false when the user chose to mark the
// regions first, true when references were stored.
bool bconvert_set_references(qor::imagesList &list);
// The confirmation without questions of the automatic convert; always true.
bool bconvert_confirm_references(qor::imagesList &list, bool interactive, bool plane);
// Single paint and regions marked (kept or on "wind_off_sens").
bool has_reference_regions(const qor::imagesList &list);
// Closed 4-connected regions of the processed pixels of the interior, at most
// 11; counting stops at a region still growing after 8192 passes.
int count_closed_regions(const float_store &data, const bool_store &bkgr, const bool_store &roi);
