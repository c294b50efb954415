#pragma once

// Marker commands of the pipeline: copy and paste through MarkersBuffer.
#include "api/images_list.h"

void bconvert_markers_copy(qor::imagesList& list);
void bconvert_markers_paste(qor::imagesList& list);
