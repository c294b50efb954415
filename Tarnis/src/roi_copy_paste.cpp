/*
 * Carries an ROI mask from one image to another of the same size through RoiBuffer, which holds
 * its own copy, so later changes to the source do not reach it.
 */
#include "tarnis/roi_copy_paste.h"

#include "tarnis/operation_frame.h"

#include "algorithms/image_arithmetic.h"
#include "algorithms/mask_arithmetic.h"

void bconvert_roi_copy(qor::imagesList &list) {
    qor::image *img = list.current();
    if (!img || !img->has_roi())
        return;
    const bool_store &roi = img->roi_mask();
    RoiBuffer.resize(roi.size[0], roi.size[1]);
    copy_ROI(roi, RoiBuffer);
}

void bconvert_roi_paste(qor::imagesList &list) {
    qor::image *img = list.current();
    // A buffer without a single clear pixel, such as one filled with true, pastes nothing.
    if (!img || !img->has_roi() || !mask_any_clear(RoiBuffer))
        return;
    const bool_store &roi = img->roi_mask();
    // A buffer of another size is passed over silently.
    if (RoiBuffer.size[0] != roi.size[0] || RoiBuffer.size[1] != roi.size[1])
        return;
    // Taken past all checks and before the write, so only a real paste can be undone.
    save_undo_snapshot(list);
    img->roi().resize(RoiBuffer.size[0], RoiBuffer.size[1]);
    copy_ROI(RoiBuffer, img->roi());
}
