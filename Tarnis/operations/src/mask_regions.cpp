// The mask region operations: a binary morphology step on the ROI or the
// background mask, either as it is or inverted, with the CFF diameter and
// repeat count.
#include "tarnis/operations/unregistered_operations.h"

#include "tarnis/dialogs/smoothing_dialogs.h"
#include "unregistered_body.h"

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/morphology/mask_morphology.h"

namespace {

// Table order of the kinds: round dilation of the true and of the false
// pixels, opening, closing, both (codes 1, 0, 2), majority filter.
void apply_kind(bool_store &mask, int kind, const CFF &d) {
    // The mask is changed in place. A kind outside 1 to 6 reaches the default and leaves it as it
    // was.
    switch (kind) {
    case 1:
    case 2:
        // Both dilations share one call, and the flag names the pixel value that grows: kind 1
        // passes true, kind 2 passes false.
        mask_dilate(mask, kind == 1, 8, d.m_iterations, d.m_diameter);
        break;
    case 3:
    case 4:
    case 5:
        // The kind is translated to the routine's own code: 3 becomes 1, 4 becomes 0 and 5 becomes
        // 2.
        mask_open_close(mask, kind == 3 ? 1 : kind == 4 ? 0 : 2, 8, d.m_iterations, d.m_diameter);
        break;
    case 6:
        mask_majority_filter(mask, 8, d.m_iterations, d.m_diameter);
        break;
    default:
        break;
    }
}

// The kind on the mask, inverted before and after when asked.
void apply_to(bool_store &mask, bool inverted, int kind, const CFF &d) {
    // Inverting first makes the step see false pixels as true ones, so kind 1 on an inverted mask
    // grows the pixels that were false in the original.
    if (inverted)
        invert_mask(mask);
    apply_kind(mask, kind, d);
    // The second inversion restores the mask's meaning. Without it the image would keep the
    // complement of the result.
    if (inverted)
        invert_mask(mask);
}

} // namespace

// In roi and bg a negative value leaves that mask out, 0 works on it inverted and 1 as it is. The
// ROI wins if both are given, and with both negative nothing is changed. All paths return true,
// including the refusals.
bool op_mask_regions_by_mode(qor::imagesList &list, int roi, int bg, int kind) {
    const qor::image *current = list.current();
    if (!current)
        return true;
    // A mask with no clear pixel counts as having no ROI, so the ROI is made of the clear pixels.
    // On the mask as it is, kind 1 grows the true pixels and therefore shrinks the ROI. Tested
    // before the dialog opens.
    if (roi >= 0 && !mask_any_clear(current->roi_mask())) {
        qor::message("No ROI. Operation terminated", false);
        return true;
    }
    // As with the ROI, the mask must hold something before the dialog is shown.
    if (bg >= 0 && !tarnis::background_present(*current))
        return true;
    tarnis::plain_body<CFF>(list, [&](const CFF &d, qor::image &im) {
        // One mask is changed per call, and its value of 0 or 1 is turned into the inverted flag
        // here: roi 0 gives true, roi 1 gives false.
        if (roi >= 0)
            apply_to(im.roi(), roi == 0, kind, d);
        else if (bg >= 0)
            apply_to(im.bkgr(), bg == 0, kind, d);
    });
    return true;
}

// The entry points differ just in their fixed arguments. The number at the end of the name is the
// kind, here 1, the dilation of the true pixels, on the ROI mask as it is.
bool action_mask_regions_roi_1(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 1, -1, 1);
}

bool action_mask_regions_roi_2(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 1, -1, 2);
}

bool action_mask_regions_roi_3(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 1, -1, 3);
}

bool action_mask_regions_roi_4(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 1, -1, 4);
}

bool action_mask_regions_roi_5(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 1, -1, 5);
}

bool action_mask_regions_roi_6(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 1, -1, 6);
}

// The not_roi group passes 0 for roi, so the mask is inverted around the step; the test for an
// existing ROI still applies.
bool action_mask_regions_not_roi_1(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 0, -1, 1);
}

bool action_mask_regions_not_roi_2(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 0, -1, 2);
}

bool action_mask_regions_not_roi_3(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 0, -1, 3);
}

bool action_mask_regions_not_roi_4(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 0, -1, 4);
}

bool action_mask_regions_not_roi_5(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 0, -1, 5);
}

bool action_mask_regions_not_roi_6(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, 0, -1, 6);
}

// The bg group passes -1 for roi, which skips the ROI test and sends the work to the background
// mask.
bool action_mask_regions_bg_1(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 1, 1);
}

bool action_mask_regions_bg_2(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 1, 2);
}

bool action_mask_regions_bg_3(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 1, 3);
}

bool action_mask_regions_bg_4(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 1, 4);
}

bool action_mask_regions_bg_5(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 1, 5);
}

bool action_mask_regions_bg_6(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 1, 6);
}

// With roi at -1 and bg at 0 the background mask is inverted before the step and inverted back
// after it.
bool action_mask_regions_not_bg_1(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 0, 1);
}

bool action_mask_regions_not_bg_2(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 0, 2);
}

bool action_mask_regions_not_bg_3(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 0, 3);
}

bool action_mask_regions_not_bg_4(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 0, 4);
}

bool action_mask_regions_not_bg_5(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 0, 5);
}

bool action_mask_regions_not_bg_6(qor::imagesList &list) {
    return op_mask_regions_by_mode(list, -1, 0, 6);
}
