#pragma once

// ROI copy, paste and align-and-copy through RoiBuffer.
#include "api/images_list.h"

void bconvert_roi_copy(qor::imagesList& list);
void bconvert_roi_paste(qor::imagesList& list);
// The current image's ROI carried through the marker alignment of that image
// onto the image chosen next, which keeps its values, background and markers.
// Its ROI stays as it was when the alignment made no map. Always true.
bool bconvert_roi_align_copy(qor::imagesList& list);
