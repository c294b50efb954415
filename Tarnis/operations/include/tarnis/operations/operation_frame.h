#pragma once

// The frame every operation of the plug-in runs in: the actions of the menu
// records, the plug-in's own enable tests, the one-step undo snapshot and the
// buffers that carry an image, markers or an ROI from one operation to the next.
// All of it is used from the UI thread only.
#include "api/array_store.h"
#include "api/images_list.h"
#include "api/markers.h"

using action_fn = void (*)(qor::imagesList& list);
using enable_fn = bool (*)(const qor::imagesList& list);

// The action of a record whose operation has a body of its own: it only hands
// the list on, so each record has its own action.
template <void (*Body)(qor::imagesList&)> void action_of(qor::imagesList& list) {
    Body(list);
}
// The same for a body that answers; the menu drops the answer.
template <bool (*Body)(qor::imagesList&)> void action_of(qor::imagesList& list) {
    Body(list);
}

// The image the MC operations hold aside. Its size is its pixel store's; the
// masks are kept at that size. Free while the width or height is 0.
struct memory_cell {
    qor::arrayStore<float, 2> data;
    qor::arrayStore<bool, 2> bkgr;
    qor::arrayStore<bool, 2> roi;
    qor::markersArray markers;

    bool is_free() const { return data.size[0] == 0 || data.size[1] == 0; }
};

// Live while the plug-in is loaded; free and empty at load. The silent flag
// that operations set around a step is the image library's quiet_mode
// (algorithms/core/quiet_mode.h, with algo::quiet_guard).
extern memory_cell MemoryCell;
extern qor::markersArray MarkersBuffer;
extern qor::arrayStore<bool, 2> RoiBuffer;

// Enable tests. A current image exists when the list's current index is inside
// the list; an image without the mask asked about has neither background nor a
// reduced ROI.
bool undo_snapshot_present(const qor::imagesList& list);
bool current_image_has_markers(const qor::imagesList& list);
// The current image's ROI has a pixel outside it.
bool current_image_has_roi(const qor::imagesList& list);
// The current image's background mask has a pixel set.
bool current_image_has_background(const qor::imagesList& list);
bool markers_buffer_filled(const qor::imagesList& list);
// RoiBuffer has a pixel outside the ROI; false when it is empty.
bool roi_buffer_filled(const qor::imagesList& list);
// The list's own markers, not an image's.
bool has_list_markers(const qor::imagesList& list);
bool no_project_open(const qor::imagesList& list);

// Copies of every image of the list and its current index become the list's
// snapshot, replacing the previous one only once all copies are made: when
// memory runs out the previous snapshot stays and the exception passes on.
void save_undo_snapshot(qor::imagesList& list);
// "UnDo": the list becomes the snapshot's images in order (the list's own undo
// history then holds only their creation), the snapshot's index is made current
// and the snapshot is emptied. Nothing happens while the snapshot is empty.
void undo_last_operation(qor::imagesList& list);
