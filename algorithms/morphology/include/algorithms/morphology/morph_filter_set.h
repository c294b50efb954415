#pragma once
// Grey-level morphology of the processed pixels (background false, ROI true)
// with a disc of a float diameter d: the window has the half-width
// Q = int(d + 0.5) / 2 and holds the offsets with dx^2 + dy^2 <= (d / 2)^2
// (single precision). Only processed pixels inside the image enter a
// neighbourhood, and only processed pixels change. Diameters outside
// 1.5 <= d < 99.5 (and non-finite ones) and codes outside 1 to 14 change
// nothing. Masks of other sizes than the data throw qor::DimError.
//
// With f the value, D the dilation and E the erosion:
//   1 D, 2 E, 3 E(D), 4 D(E), 5 D - f, 6 f - E, 7 D - E,
//   8 G - (D - E), 9 G - (D - f), 10 G - (f - E) with G the largest difference,
//   11 f - D(E), 12 E(D) - f, 13 f - E(D), 14 D(E) - f.

#include "algorithms/core/mask_arithmetic.h"

void morph_filter_set(float_store &data, const bool_store &background, const bool_store &roi,
                      float diameter, int code);

// Code 3, then code 4 on its result.
void open_close_filter(float_store &data, const bool_store &background, const bool_store &roi,
                       float diameter);
// Code 4, then code 3 on its result.
void close_open_filter(float_store &data, const bool_store &background, const bool_store &roi,
                       float diameter);

// morph_filter_set with a fixed code, 1 to 14 in this order.
void morph_dilation(float_store &data, const bool_store &background, const bool_store &roi,
                    float diameter);
void morph_erosion(float_store &data, const bool_store &background, const bool_store &roi,
                   float diameter);
void morph_opening(float_store &data, const bool_store &background, const bool_store &roi,
                   float diameter);
void morph_closing(float_store &data, const bool_store &background, const bool_store &roi,
                   float diameter);
void morph_dilation_gradient(float_store &data, const bool_store &background, const bool_store &roi,
                             float diameter);
void morph_erosion_gradient(float_store &data, const bool_store &background, const bool_store &roi,
                            float diameter);
void morph_gradient(float_store &data, const bool_store &background, const bool_store &roi,
                    float diameter);
void morph_de_q_gradient(float_store &data, const bool_store &background, const bool_store &roi,
                         float diameter);
void morph_di_q_gradient(float_store &data, const bool_store &background, const bool_store &roi,
                         float diameter);
void morph_ie_q_gradient(float_store &data, const bool_store &background, const bool_store &roi,
                         float diameter);
void morph_top_hat(float_store &data, const bool_store &background, const bool_store &roi,
                   float diameter);
void morph_bottom_hat(float_store &data, const bool_store &background, const bool_store &roi,
                      float diameter);
void morph_white_top_hat(float_store &data, const bool_store &background, const bool_store &roi,
                         float diameter);
void morph_black_top_hat(float_store &data, const bool_store &background, const bool_store &roi,
                         float diameter);
