#pragma once

// The Transform menu: spectra, correlation and the alignments of two images.
#include "api/images_list.h"

void op_whiten_soft_focus(qor::imagesList& list);
void op_mcclellan_transform(qor::imagesList& list);
void op_spectrum_2d(qor::imagesList& list);
void op_polar_log_spectrum(qor::imagesList& list);
void op_phase_only_retrieve(qor::imagesList& list);
void op_cross_correlation(qor::imagesList& list);
void op_roi_maximum_subpixel(qor::imagesList& list);
void op_shift_only_alignment(qor::imagesList& list);
void op_mellin_alignment(qor::imagesList& list);
