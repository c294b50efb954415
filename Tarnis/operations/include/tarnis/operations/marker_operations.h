/*
 * Declares marker operations that share the signature of action_fn, taking the images list by
 * reference and giving no result back.
 */
#pragma once

// The Markers menu.
#include "api/images_list.h"

void op_auto_mark(qor::imagesList& list);
void op_auto_mark_by_reference(qor::imagesList& list);
void op_revise_markers(qor::imagesList& list);
void op_revise_marker_centers(qor::imagesList& list);
void op_markers_statistics(qor::imagesList& list);
void op_fill_up_markers(qor::imagesList& list);
void op_draw_artificial_markers(qor::imagesList& list);
void op_triangulation_draw(qor::imagesList& list);
