#pragma once

// Marker commands of the pipeline: copy and paste through MarkersBuffer.
#include "api/images_list.h"

void bconvert_markers_copy(qor::imagesList& list);
void bconvert_markers_paste(qor::imagesList& list);

// For each source image present with markers, in the order of
// pipeline_state::PrimaryMarkers, its entry becomes a position copy of its
// markers (ids 1 to n); the other entries keep theirs. No undo snapshot.
void bconvert_store_primary_markers(qor::imagesList& list);
