#pragma once

// The Tools menu's background half: the background and ROI masks of the
// current image. "Invert BackGround", "BackGround->ROI" and "ROI->BackGround"
// are their records' actions themselves.
#include "api/images_list.h"

void op_open_background(qor::imagesList& list);
void op_save_background(qor::imagesList& list);
void op_background(qor::imagesList& list);
void op_reset_background(qor::imagesList& list);
void op_invert_background(qor::imagesList& list);
void op_background_to_roi(qor::imagesList& list);
void op_roi_to_background(qor::imagesList& list);
void op_foreground_thinning(qor::imagesList& list);
void op_foreground_expansion(qor::imagesList& list);
void op_wipe_background_regions(qor::imagesList& list);
void op_wipe_foreground_regions(qor::imagesList& list);
void op_wipe_roi_regions(qor::imagesList& list);
void op_wipe_outside_roi_regions(qor::imagesList& list);
