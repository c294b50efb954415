#pragma once
// Window and histogram measures behind the advanced image statistics: local
// contrast (the range of the values in square windows), two thresholds from
// the moments of a grey-level histogram, the means of a rare and a frequent
// grey-level class, and a texture coefficient. The last three read a store of
// grey levels (0 .. 255; others are clamped where a level indexes a table).
// None changes its input. Scans run row by row.

#include "algorithms/core/mask_arithmetic.h"

// Window side 2 (a / 2) + 1 = m (a for odd a); the centres are the pixels with
// m <= X < nx - m and m <= Y < ny - m. greatest is the largest window range
// (max - min), mean the summed ranges over nx ny, every pixel of the image;
// both 0 without a centre or for a < 0.
void overfall_whole(const float_store &data, int a, float &greatest, float &mean);

// The same over the processed pixels (background false, ROI true): only
// processed centres count, each window's extremes come from its processed
// pixels, and mean divides by the number of counted centres. Masks of another
// shape than the data raise qor::DimError.
void overfall_active(const float_store &data, const bool_store &bkgr, const bool_store &roi, int a,
                     float &greatest, float &mean);

// The moment-preserving threshold t of the levels' histogram and its upper
// level z1, in levels; both 0 when the moments leave them undefined.
void moment_thresholds(const int_store &levels, float &t, float &z1);

// Each pixel's measure says how frequent its level and its diagonal
// neighbours' levels are together; stretched to 0 .. 255 and smoothed over the
// a x a window, measures of at most trunc(L + 0.499) mark the rare class. Writes
// the mean level always; the rare-class mean, the frequent-class mean and the
// rare-class share (a fraction of all pixels) only when the measures spread.
void grey_class_means(const int_store &levels, int a, float L, float &grey_mean, float &rare_mean,
                      float &frequent_mean, float &rare_share);

// The mean over all pixels of a rank-filtered 5 x 5 gradient magnitude (the
// 14th largest of each 5 x 5 window); 0 for images under 5 x 5 pixels.
void texture_coefficient(const int_store &levels, float &coefficient);
