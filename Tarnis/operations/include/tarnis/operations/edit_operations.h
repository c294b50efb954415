/*
 * Declares free functions of one shape, void with the images list as sole argument, which lets
 * each serve as the Body of action_of in operation_frame.h and so become a menu record's action.
 */
#pragma once

// The Edit menu: arithmetic, geometry and filling of the current image.
#include "api/images_list.h"

void op_arithmetic(qor::imagesList& list);
void op_image_arithmetic(qor::imagesList& list);
void op_cut_off_intensities(qor::imagesList& list);
void op_conservative_invert(qor::imagesList& list);
void op_flip_rotate(qor::imagesList& list);
void op_scale_rotate_shift(qor::imagesList& list);
void op_scale_rotate_relative(qor::imagesList& list);
void op_image_resize(qor::imagesList& list);
void op_image_trim_lengthen(qor::imagesList& list);
void op_zoom_roi(qor::imagesList& list);
void op_flood_roi(qor::imagesList& list);
void op_fill_up(qor::imagesList& list);
void op_fill_up_background(qor::imagesList& list);
