#pragma once
// Warps of an image through the process-wide polynomial maps: every output
// pixel (x, y) shows the source at forward_map(x, y), and every marker moves
// through inverse_map, both evaluated with map_term_count terms. The output
// frame has the image's own size; data, both masks and the markers are
// rewritten in place.
//
// Callers set forward_map, inverse_map and map_term_count (and, for the
// blend, cubic_fit, quadratic_fit and affine_fit) first; the warps read the
// term count once and leave every map as they found it. A term count outside
// 0, 1, 3, 6, 10 moves nothing: positions and markers keep their places.
//
// Masks of another shape than the data raise qor::DimError before anything
// changes.

#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

// Bilinear sampling in double precision. With i = trunc(sx), j = trunc(sy)
// (toward zero) the source pixels (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1)
// are read, fewer in the last column and row; the output is background when
// any of them is, and outside the ROI when any of them is. A position whose
// (i, j) lies outside the image (NaN and infinite ones included) gives 0,
// background, and outside the ROI only when the ROI did not cover the whole
// image.
//
// macro with a term count of 10: the source position blends cubic_fit,
// quadratic_fit and affine_fit by the distance E of the output pixel from the
// nearest moved marker, against the smallest distance g, the mean distance f
// and F = (g + f) / 2 of the moved set (markers_geometry): the cubic below g,
// the affine beyond f, linear blends between. A band of zero width gives all
// weight to its fit nearer the markers.
void apply_poly_map(float_store &data, bool_store &bkgr, bool_store &roi,
                    qor::markersArray &markers, bool macro);

// As apply_poly_map with the masks of the nearest pixel (trunc(sx + 0.5),
// trunc(sy + 0.5)), which also decides whether the position is inside, and
// the value by mode: 0 that pixel, 1 bilinear as apply_poly_map, 2 the mean
// of two orders of five-point splines (splgn) over the 5 x 5 pixels around
// (trunc(sx), trunc(sy)). Samples beyond the border repeat the edge pixels.
// Other modes give 0 with the nearest pixel's masks.
void apply_poly_map_spline(float_store &data, bool_store &bkgr, bool_store &roi,
                           qor::markersArray &markers, bool macro, int mode);

// As apply_poly_map_spline, except: mode 1 samples the image itself and also
// needs (trunc(sx), trunc(sy)) inside, else the position is outside; mode 2
// evaluates spline_value_5x5 on the same window, which picks the knot
// interval holding the position.
void apply_poly_map_spline_5x5(float_store &data, bool_store &bkgr, bool_store &roi,
                               qor::markersArray &markers, bool macro, int mode);

// Background-only bilinear warp through forward_map with `terms` terms: a
// position outside the image, or any source pixel read being background,
// gives 0 and background; otherwise the interpolated value, not background.
// No markers move. A mask of another shape raises qor::DimError.
void apply_forward_map_bkgr(float_store &data, bool_store &bkgr, int terms);
