#pragma once
// Arithmetic between images of one size, the power-law contrast, and moves of
// masks between each other and between images. Bad input is reported to the
// user and changes nothing; size messages are silenced by quiet_mode.

#include "algorithms/core/mask_arithmetic.h"

// A := A - B on every pixel; the background masks are not used.
void subtract_image(float_store& a, const bool_store& a_bkgr, const float_store& b,
                    const bool_store& b_bkgr);
// C := A - B on every pixel, a negative result set to 0 (NaN stays).
void difference_clamped(const float_store& a, const float_store& b, float_store& c);
// A := A / B where both pixels are processed and |B| > 1e-10, else A := 0.
void divide_image(float_store& a, const bool_store& a_bkgr, const bool_store& a_roi,
                  const float_store& b, const bool_store& b_bkgr, const bool_store& b_roi);
// Each processed v := m (v / m)^power, m the largest processed value, which must
// be above 0. Where the power law has no real value (a negative v under a
// non-integral power) the pixel keeps its value.
void nonlinear_contrast(float_store& a, const bool_store& bkgr, const bool_store& roi, float power);
// ROI := not background; background := all false.
void background_to_roi(bool_store& bkgr, bool_store& roi);
// Background := not ROI; ROI := all true.
void roi_to_background(bool_store& roi, bool_store& bkgr);
// Destination := source, for stores of one size.
void copy_ROI(const bool_store& source, bool_store& destination);
void copy_field(const float_store& source, float_store& destination);
