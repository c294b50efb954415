#pragma once

// The operations no menu record lists: action entries of the records' form
// that answer, their bodies, three enable tests and a few image routines. A
// body answers true unless it says otherwise, Cancel included; without a
// current image it does nothing.
#include "api/image.h"
#include "api/images_list.h"

#include <string>

// Enable tests.
bool project_is_open(const qor::imagesList &list);
bool project_image_is_present(const qor::imagesList &list);
bool project_resection_ready(const qor::imagesList &list);

// Image routines. The background mask alone is consulted, never the ROI.
// Largest finite double when every pixel is background.
double image_min_outside_background(const qor::image &im);
// Most negative finite double when every pixel is background.
double image_max_outside_background(const qor::image &im);
// Pixels below the threshold become 0 and background.
bool threshold_to_background(qor::image &im, double threshold);
// The first image of the list whose name matches, case ignored; null if none.
qor::image *find_image_ignoring_case(qor::imagesList &list, const std::string &name);

// Bodies.
bool op_gauss_filter(qor::imagesList &list);
bool op_gauss_filter_fft(qor::imagesList &list);
bool op_flat_round_filter(qor::imagesList &list);
bool op_noise_composer(qor::imagesList &list);
bool op_3d_filter_twin(qor::imagesList &list);
bool op_ratio_to_pressure_cp(qor::imagesList &list);
bool op_background_smooth(qor::imagesList &list);
bool op_background_smooth_inverted(qor::imagesList &list);
bool op_binary_fill_4conn(qor::imagesList &list);
bool op_binary_fill_4conn_inverted(qor::imagesList &list);
bool op_binary_mending(qor::imagesList &list);
bool op_binary_mending_inverted(qor::imagesList &list);
bool op_binary_spreading(qor::imagesList &list);
bool op_binary_spreading_inverted(qor::imagesList &list);
bool op_r_sigma_filter(qor::imagesList &list);
bool op_alpha_trimmed_filter(qor::imagesList &list);
bool op_alpha_trimmed_filter_alt(qor::imagesList &list);
bool op_subdivided_filter(qor::imagesList &list);
bool op_revise_markers_fit_a(qor::imagesList &list);
bool op_revise_markers_fit_b(qor::imagesList &list);
bool op_revise_markers_fit_c(qor::imagesList &list);
bool op_plane_disturbance(qor::imagesList &list);
bool op_circular_disturbance(qor::imagesList &list);
bool op_clear_image(qor::imagesList &list);
bool op_clear_markers(qor::imagesList &list);
// The current image turned, scaled and shifted onto a reference the user picks.
bool op_rotation_scale_registration(qor::imagesList &list);
bool op_draw_gauss_shape(qor::imagesList &list);
bool op_draw_circle(qor::imagesList &list);
bool op_draw_disc(qor::imagesList &list);
bool op_soft_focus_gauss(qor::imagesList &list);
bool op_soft_focus(qor::imagesList &list);
bool op_morph_border_preserving(qor::imagesList &list);
bool op_retinae_gradient(qor::imagesList &list);
bool op_llmms_filter(qor::imagesList &list);
bool op_min_dispersion_filter(qor::imagesList &list);
bool op_van_gogh_filter(qor::imagesList &list);
bool op_diffusion_filter(qor::imagesList &list);
bool op_gradient_adaptive_smoothing(qor::imagesList &list);
bool op_msam_filter(qor::imagesList &list);
bool op_ranged_median(qor::imagesList &list);
bool op_border_management_blur(qor::imagesList &list);
bool op_dynamic_development(qor::imagesList &list);
bool op_double_size_interpolation(qor::imagesList &list);
bool op_adaptive_cwm(qor::imagesList &list);
bool op_conservative_smoothing(qor::imagesList &list);
bool op_kuwahara_filter(qor::imagesList &list);
bool op_kuwahara_symmetric(qor::imagesList &list);
bool op_canny_contour(qor::imagesList &list);
bool op_local_contrast(qor::imagesList &list);
bool op_adaptive_unsharp(qor::imagesList &list);

// Action entries: each hands the list to its body and passes its answer on.
bool action_gauss_filter(qor::imagesList &list);
bool action_gauss_filter_fft(qor::imagesList &list);
bool action_flat_round_filter(qor::imagesList &list);
bool action_noise_composer(qor::imagesList &list);
bool action_3d_filter_twin(qor::imagesList &list);
bool action_ratio_to_pressure_cp(qor::imagesList &list);
bool action_background_smooth(qor::imagesList &list);
bool action_background_smooth_inverted(qor::imagesList &list);
bool action_binary_fill_4conn(qor::imagesList &list);
bool action_binary_fill_4conn_inverted(qor::imagesList &list);
bool action_binary_mending(qor::imagesList &list);
bool action_binary_mending_inverted(qor::imagesList &list);
bool action_binary_spreading(qor::imagesList &list);
bool action_binary_spreading_inverted(qor::imagesList &list);
bool action_r_sigma_filter(qor::imagesList &list);
bool action_alpha_trimmed_filter(qor::imagesList &list);
bool action_alpha_trimmed_filter_alt(qor::imagesList &list);
bool action_subdivided_filter(qor::imagesList &list);
bool action_revise_markers_fit_a(qor::imagesList &list);
bool action_revise_markers_fit_b(qor::imagesList &list);
bool action_revise_markers_fit_c(qor::imagesList &list);
bool action_plane_disturbance(qor::imagesList &list);
bool action_circular_disturbance(qor::imagesList &list);
bool action_clear_image(qor::imagesList &list);
bool action_draw_gauss_shape(qor::imagesList &list);
bool action_draw_circle(qor::imagesList &list);
bool action_draw_disc(qor::imagesList &list);
bool action_soft_focus_gauss(qor::imagesList &list);
bool action_soft_focus(qor::imagesList &list);
bool action_morph_border_preserving(qor::imagesList &list);
bool action_retinae_gradient(qor::imagesList &list);
bool action_llmms_filter(qor::imagesList &list);
bool action_min_dispersion_filter(qor::imagesList &list);
bool action_van_gogh_filter(qor::imagesList &list);
bool action_diffusion_filter(qor::imagesList &list);
bool action_gradient_adaptive_smoothing(qor::imagesList &list);
bool action_msam_filter(qor::imagesList &list);
bool action_ranged_median(qor::imagesList &list);
bool action_border_management_blur(qor::imagesList &list);
bool action_dynamic_development(qor::imagesList &list);
bool action_double_size_interpolation(qor::imagesList &list);
bool action_adaptive_cwm(qor::imagesList &list);
bool action_conservative_smoothing(qor::imagesList &list);
bool action_kuwahara_filter(qor::imagesList &list);
bool action_kuwahara_symmetric(qor::imagesList &list);
bool action_canny_contour(qor::imagesList &list);
bool action_local_contrast(qor::imagesList &list);
bool action_adaptive_unsharp(qor::imagesList &list);

// One of six morphology steps (kind 1 to 6) on the ROI mask (roi 1), the
// inverted ROI mask (roi 0), or with roi -1 on the background mask (bg 1) or
// the inverted background mask (bg 0).
bool op_mask_regions_by_mode(qor::imagesList &list, int roi, int bg, int kind);
bool action_mask_regions_roi_1(qor::imagesList &list);
bool action_mask_regions_roi_2(qor::imagesList &list);
bool action_mask_regions_roi_3(qor::imagesList &list);
bool action_mask_regions_roi_4(qor::imagesList &list);
bool action_mask_regions_roi_5(qor::imagesList &list);
bool action_mask_regions_roi_6(qor::imagesList &list);
bool action_mask_regions_not_roi_1(qor::imagesList &list);
bool action_mask_regions_not_roi_2(qor::imagesList &list);
bool action_mask_regions_not_roi_3(qor::imagesList &list);
bool action_mask_regions_not_roi_4(qor::imagesList &list);
bool action_mask_regions_not_roi_5(qor::imagesList &list);
bool action_mask_regions_not_roi_6(qor::imagesList &list);
bool action_mask_regions_bg_1(qor::imagesList &list);
bool action_mask_regions_bg_2(qor::imagesList &list);
bool action_mask_regions_bg_3(qor::imagesList &list);
bool action_mask_regions_bg_4(qor::imagesList &list);
bool action_mask_regions_bg_5(qor::imagesList &list);
bool action_mask_regions_bg_6(qor::imagesList &list);
bool action_mask_regions_not_bg_1(qor::imagesList &list);
bool action_mask_regions_not_bg_2(qor::imagesList &list);
bool action_mask_regions_not_bg_3(qor::imagesList &list);
bool action_mask_regions_not_bg_4(qor::imagesList &list);
bool action_mask_regions_not_bg_5(qor::imagesList &list);
bool action_mask_regions_not_bg_6(qor::imagesList &list);

// Marker searches into the current image's markers.
bool op_automark_precise(qor::imagesList &list);
bool op_automark_limited(qor::imagesList &list);
bool op_automark_by_marker_file(qor::imagesList &list);
bool op_automark_gauss(qor::imagesList &list);
bool action_automark_precise(qor::imagesList &list);
bool action_automark_limited(qor::imagesList &list);
bool action_automark_by_marker_file(qor::imagesList &list);
bool action_automark_gauss(qor::imagesList &list);
