// The enable tests of the plug-in's own records.
#include "tarnis/operations/operation_frame.h"

#include "algorithms/core/mask_arithmetic.h"
#include "kel/kel_globals.h"

bool undo_snapshot_present(const qor::imagesList& list) {
    return !list.snapshot.empty();
}

bool current_image_has_markers(const qor::imagesList& list) {
    const qor::image* im = list.current();
    // No current image counts as no markers.
    return im && im->markers.size() > 0;
}

bool current_image_has_roi(const qor::imagesList& list) {
    const qor::image* im = list.current();
    // A set pixel belongs to the ROI, so a ROI covering the whole image counts as none. has_roi()
    // is asked before the mask is read.
    return im && im->has_roi() && mask_any_clear(im->roi_mask());
}

bool current_image_has_background(const qor::imagesList& list) {
    const qor::image* im = list.current();
    // The test is the reverse of the ROI's: one set pixel is enough.
    return im && im->has_bkgr() && mask_any_set(im->bkgr_const());
}

bool markers_buffer_filled(const qor::imagesList&) {
    return MarkersBuffer.size() > 0;
}

bool roi_buffer_filled(const qor::imagesList&) {
    // Uses the same rule as current_image_has_roi, applied to the global buffer.
    return mask_any_clear(RoiBuffer);
}

bool has_list_markers(const qor::imagesList& list) {
    return list.markers.size() > 0;
}

bool no_project_open(const qor::imagesList&) {
    return empty_kel();
}
