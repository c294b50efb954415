#pragma once

// Operations on displacement fields between measurement and output, and the
// resampling of an image by a field. A field cell (u, v) belongs to pixel
// (u step, v step); a true mask value marks an invalid cell.
#include "fenwa/cell_aligner.h"

namespace fenwa {

using vec2 = qor::idx<2, float>;

// Invalidates (and zeroes) valid cells more than 3 sigma from the mean in x or y.
void reject_field_outliers(const cell_aligner &a, masked_vector_map &field);
// 5 x 5 mean of the cells valid in both source and target, visited column by
// column; a mean beyond half a cell, non-finite or of no cell invalidates.
void smooth_field_limited(const cell_aligner &a, const masked_vector_map &source,
                          masked_vector_map &target);
// 5 x 5 mean of the valid source cells; fills holes next to valid cells.
void fill_field_5x5(const cell_aligner &a, const masked_vector_map &source,
                    masked_vector_map &target);

struct field_with_outside {
    const masked_vector_map &field;
    vec2 outside{0.0f, 0.0f};
};
// Bilinear in the vectors; corners outside the store take the outside vector.
void field_bilinear(const field_with_outside &f, vec2 &out, float x, float y);

// Resamples the source at p + field(p) into the destination; pixels whose
// governing cell is invalid keep the source's value and flag.
void warp_bspline(const cell_aligner &a, const bitmap &source, const masked_vector_map &field,
                  bitmap &destination);
void warp_bilinear(const cell_aligner &a, const bitmap &source, const masked_vector_map &field,
                   bitmap &destination);

// Filters no alignment path uses.
void gauss_smooth_5x5(const float_store &in, float_store &out, double s);
void laplace_3x3(const float_store &in, float_store &out);

} // namespace fenwa
