// The action entries of the unregistered operations.
#include "tarnis/operations/unregistered_operations.h"

// The actions here hand the list on unchanged and return the operation's own result. These
// operations all end with true, after a Cancel, a refusal or without a current image too, so the
// result does not tell whether anything changed.
bool action_gauss_filter(qor::imagesList &list) {
    return op_gauss_filter(list);
}
bool action_gauss_filter_fft(qor::imagesList &list) {
    return op_gauss_filter_fft(list);
}
bool action_flat_round_filter(qor::imagesList &list) {
    return op_flat_round_filter(list);
}
bool action_noise_composer(qor::imagesList &list) {
    return op_noise_composer(list);
}
// The operation behind this one calls op_3d_filter, drops its result and reports true.
bool action_3d_filter_twin(qor::imagesList &list) {
    return op_3d_filter_twin(list);
}
// The two background smoothings open no dialog: they act at once on an image that has a background
// and otherwise only show the refusal.
bool action_background_smooth(qor::imagesList &list) {
    return op_background_smooth(list);
}
bool action_background_smooth_inverted(qor::imagesList &list) {
    return op_background_smooth_inverted(list);
}
// The six binary actions from here on work on the background mask. An image without any background
// pixel is refused before the dialog appears.
bool action_binary_fill_4conn(qor::imagesList &list) {
    return op_binary_fill_4conn(list);
}
bool action_binary_fill_4conn_inverted(qor::imagesList &list) {
    return op_binary_fill_4conn_inverted(list);
}
bool action_binary_mending(qor::imagesList &list) {
    return op_binary_mending(list);
}
bool action_binary_mending_inverted(qor::imagesList &list) {
    return op_binary_mending_inverted(list);
}
bool action_binary_spreading(qor::imagesList &list) {
    return op_binary_spreading(list);
}
bool action_binary_spreading_inverted(qor::imagesList &list) {
    return op_binary_spreading_inverted(list);
}
bool action_r_sigma_filter(qor::imagesList &list) {
    return op_r_sigma_filter(list);
}
// Both alpha-trimmed actions use the same dialog class and the same values; only the routine
// called differs.
bool action_alpha_trimmed_filter(qor::imagesList &list) {
    return op_alpha_trimmed_filter(list);
}
bool action_alpha_trimmed_filter_alt(qor::imagesList &list) {
    return op_alpha_trimmed_filter_alt(list);
}
bool action_subdivided_filter(qor::imagesList &list) {
    return op_subdivided_filter(list);
}
// The three fits need at least one marker. The first two call the same routine with modes 0 and 1,
// the third calls another routine with mode 2.
bool action_revise_markers_fit_a(qor::imagesList &list) {
    return op_revise_markers_fit_a(list);
}
bool action_revise_markers_fit_b(qor::imagesList &list) {
    return op_revise_markers_fit_b(list);
}
bool action_revise_markers_fit_c(qor::imagesList &list) {
    return op_revise_markers_fit_c(list);
}
bool action_plane_disturbance(qor::imagesList &list) {
    return op_plane_disturbance(list);
}
bool action_circular_disturbance(qor::imagesList &list) {
    return op_circular_disturbance(list);
}
// This one acts without asking: pixels, background and markers are gone at once, and the way back
// is the undo step.
bool action_clear_image(qor::imagesList &list) {
    return op_clear_image(list);
}
bool action_draw_gauss_shape(qor::imagesList &list) {
    return op_draw_gauss_shape(list);
}
bool action_draw_circle(qor::imagesList &list) {
    return op_draw_circle(list);
}
bool action_draw_disc(qor::imagesList &list) {
    return op_draw_disc(list);
}
// The two soft focus actions share a dialog class. This one blends the old and the filtered pixels
// in the operation itself, the next one hands the fade to its routine.
bool action_soft_focus_gauss(qor::imagesList &list) {
    return op_soft_focus_gauss(list);
}
bool action_soft_focus(qor::imagesList &list) {
    return op_soft_focus(list);
}
bool action_morph_border_preserving(qor::imagesList &list) {
    return op_morph_border_preserving(list);
}
bool action_retinae_gradient(qor::imagesList &list) {
    return op_retinae_gradient(list);
}
bool action_llmms_filter(qor::imagesList &list) {
    return op_llmms_filter(list);
}
bool action_min_dispersion_filter(qor::imagesList &list) {
    return op_min_dispersion_filter(list);
}
bool action_van_gogh_filter(qor::imagesList &list) {
    return op_van_gogh_filter(list);
}
bool action_diffusion_filter(qor::imagesList &list) {
    return op_diffusion_filter(list);
}
bool action_gradient_adaptive_smoothing(qor::imagesList &list) {
    return op_gradient_adaptive_smoothing(list);
}
bool action_msam_filter(qor::imagesList &list) {
    return op_msam_filter(list);
}
bool action_ranged_median(qor::imagesList &list) {
    return op_ranged_median(list);
}
bool action_border_management_blur(qor::imagesList &list) {
    return op_border_management_blur(list);
}
bool action_dynamic_development(qor::imagesList &list) {
    return op_dynamic_development(list);
}
// The image changes its size here, so sizes and positions taken before the call no longer fit it.
bool action_double_size_interpolation(qor::imagesList &list) {
    return op_double_size_interpolation(list);
}
bool action_adaptive_cwm(qor::imagesList &list) {
    return op_adaptive_cwm(list);
}
bool action_conservative_smoothing(qor::imagesList &list) {
    return op_conservative_smoothing(list);
}
bool action_kuwahara_filter(qor::imagesList &list) {
    return op_kuwahara_filter(list);
}
bool action_kuwahara_symmetric(qor::imagesList &list) {
    return op_kuwahara_symmetric(list);
}
bool action_canny_contour(qor::imagesList &list) {
    return op_canny_contour(list);
}
bool action_local_contrast(qor::imagesList &list) {
    return op_local_contrast(list);
}
bool action_adaptive_unsharp(qor::imagesList &list) {
    return op_adaptive_unsharp(list);
}
