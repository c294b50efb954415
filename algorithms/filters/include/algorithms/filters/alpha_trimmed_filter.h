#pragma once
// Alpha-trimmed means over a disc, each neighbour weighted by a Gaussian of
// its offset. Masks of another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel (background false, ROI true) becomes a statistic of the
// processed pixels of the disc dx^2 + dy^2 <= (diameter / 2)^2 around it,
// weighted by exp(-(dx / r)^2 - (dy / r)^2), r = (trunc(diameter + 0.5) + 1) / 2.
// alpha (held to 0 .. 1) slides from the median (|alpha| <= 0.001) through
// trimmed weighted means to the full weighted mean (|alpha - 1| <= 0.001).
// Each of `iterations` passes reads the previous one's result. A diameter
// below 0.5 changes nothing. Shows the library's progress bar.
//
// Values are ranked in descending order, equal values keeping their window
// order; a median of an even count is the lower middle value.
void alpha_trimmed_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                          float alpha, float diameter, int iterations);

// The same ranked in ascending order (equal values keep their window order);
// a median of an even count is the upper middle value.
void alpha_trimmed_filter_alt(float_store &data, const bool_store &bkgr, const bool_store &roi,
                              float alpha, float diameter, int iterations);
