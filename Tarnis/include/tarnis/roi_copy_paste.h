#pragma once

// ROI copy, paste and align-and-copy through RoiBuffer.
#include "api/images_list.h"

void bconvert_roi_copy(qor::imagesList& list);
void bconvert_roi_paste(qor::imagesList& list);
void bconvert_roi_align_copy(qor::imagesList& list);
