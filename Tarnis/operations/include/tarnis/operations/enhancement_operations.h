/*
 * Declares menu operations that take the whole images list and return nothing, so a caller cannot
 * tell from the call whether the user cancelled or the image changed.
 */
#pragma once

// The Transform menu: enhancement, edges and morphology.
#include "api/images_list.h"

void op_steep_thinning(qor::imagesList& list);
void op_unsharp_mask(qor::imagesList& list);
void op_space_variant_enhancement(qor::imagesList& list);
void op_deinterlace(qor::imagesList& list);
void op_nonlinear_contrast(qor::imagesList& list);
void op_weighted_hybrid_map(qor::imagesList& list);
void op_speckle_cell_removing(qor::imagesList& list);
void op_crimmins_speckle(qor::imagesList& list);
void op_3x3_filters(qor::imagesList& list);
void op_3x3_gradients(qor::imagesList& list);
void op_morphological_filters(qor::imagesList& list);
