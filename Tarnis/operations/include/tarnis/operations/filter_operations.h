/*
 * Declares filter entry points in the void form that action_fn expects; each receives the list,
 * not an image, and returns no answer.
 */
#pragma once

// The Edit menu's filters.
#include "api/images_list.h"

void op_deblur_1d(qor::imagesList& list);
void op_wiener_filter(qor::imagesList& list);
void op_3d_filter(qor::imagesList& list);
void op_gauss_filter_fast(qor::imagesList& list);
void op_median_filter(qor::imagesList& list);
void op_median_filter_fast(qor::imagesList& list);
void op_directional_gauss(qor::imagesList& list);
void op_directional_median(qor::imagesList& list);
void op_ranged_filters(qor::imagesList& list);
void op_filter_threshold(qor::imagesList& list);
