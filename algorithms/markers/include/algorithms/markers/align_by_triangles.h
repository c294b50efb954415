#pragma once
// Alignment of an image onto a reference in two stages: a global cubic
// alignment by the markers, then, inside each triangle of the reference
// markers, resampling through the affine map that carries the reference
// triangle onto the matching image triangle.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

#include <string>

// Brings data, bkgr, roi and markers into the frame of the reference. The
// first stage is align_images (LINK, cubic, window, show_errors); then both
// marker lists are numbered after each other, the reference markers are
// triangulated, and every reference pixel inside a triangle takes the value and
// flags sampled from the unaltered image through that triangle's affine map
// (forward_map holds the last one afterwards). On success both marker lists
// become the reference's start positions numbered 1..n (z, f 0, active).
//
// Returns true only when the image was replaced by an aligned result. Refusals
// (other sizes, fewer than 9 markers on either image) change nothing. When the
// user terminates the first stage, *terminated is left nonzero and the image,
// its masks and both marker lists are as they were. When the numbering leaves
// different counts, the image keeps the first stage's result with its markers
// as that stage moved them; the reference markers are restored. A failed
// triangle fit leaves the image and both marker lists as they were.
// Samples outside the image show "Nu i Granycy!" once per call.
bool align_by_triangles(float_store &data, bool_store &bkgr, bool_store &roi,
                        qor::markersArray &markers, const float_store &ref_data,
                        const bool_store &ref_bkgr, const bool_store &ref_roi,
                        qor::markersArray &ref_markers, int window, int *terminated,
                        std::string name, std::string ref_name, int show_errors);

// Samples the image at the place forward_map (3 terms) gives for the reference
// pixel (x, y): bilinear inside (along one axis on the last column or row, the
// pixel itself at the last corner), the background flag set when any pixel
// used is background, the ROI flag cleared when any is outside the ROI.
// Outside the image: "Nu i Granycy!" (unless quiet_mode), value 0, background,
// and outside the ROI only when outside_count is above 0.
void sample_mapped_pixel(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                         float &value, bool &background, bool &inside_roi, int outside_count, int x,
                         int y);

// Replaces destination by the source's positions: ids 1..n in source order, z
// and f 0, active, only the x and y column flags set.
void markers_copy_selected(const qor::markersArray &source, qor::markersArray &destination);
