#pragma once

// The level operations of the multilevel alignment: halving a bitmap, and
// summing the fields of coarser levels onto a finer grid.
#include "api/image.h"
#include "fenwa/fft_correlator.h"

#include <vector>

namespace fenwa {

// (nx / 2) x (ny / 2), an odd last row or column dropped; each pixel the mean
// of the valid pixels of its 2 x 2 block, background 0 where none is.
void bitmap_halve(bitmap &destination, const bitmap &source);

// Adds to every valid cell of level a's target the fields of the levels
// a + 1 ... L (grid step in pixels of each level), sampled as quadratic
// splines where the cell's pixel lies on the coarser level and scaled by 2^(c - a).
void pyramid_accumulate(masked_vector_map &target, const std::vector<masked_vector_map> &fields,
                        int a, int step);

// Fields of levels on one image whose step doubles per level, summed onto level
// 0's grid: a cell is valid when any level's governing cell is, with the sum of
// those levels' values.
void multiscale_accumulate(masked_vector_map &target, const std::vector<masked_vector_map> &fields);

// Pixels outside the ROI become background; a ROI of another size raises
// qor::IndexError.
void mark_background_outside_roi(qor::image &image, const qor::arrayStore<bool, 2> &roi);

// Twice the resolution: cell (j, i) is 2 x the source spline at (j / 2, i / 2),
// valid where the source cell (j / 2, i / 2) is.
void field_double_bspline(const masked_vector_map &source, masked_vector_map &target);

} // namespace fenwa
