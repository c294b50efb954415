#pragma once
// Repaints the processed pixels (background false, ROI true) with brush
// strokes laid along the local contour direction: curved along the direction
// field (type 0) or straight (type 1), any other type leaving the values as
// they are. A stroke's half-length comes from the pixel's brightness (length
// mode 0 and any other value: adaptive, -1: inverted) or is L / 2 (mode 1); its
// thickness shrinks from T0 / 2 in flat areas to 0 on the strongest gradient.
// The pixel becomes the mean of the unfiltered processed values under its
// stroke or, with alpha trimming, the Gaussian-weighted mean of their middle
// part (ratio 1 all of them, ratio 0 the middle one or two).
//
// An even locator diameter acts as the next odd one; outside 3 ... 99, and for
// L or T0 below 0, nothing happens. Pixels whose stroke is not finite (NaN
// data) keep their values. The progress bar runs while the strokes are laid.
// Masks of other sizes than the data throw qor::DimError before anything
// changes.

#include "algorithms/core/mask_arithmetic.h"

#include <utility>
#include <vector>

void van_gogh_filter(float_store &data, const bool_store &background, const bool_store &roi, int L,
                     int type, int locator, int mode, int T0, bool alpha_trim, float ratio);

// Magnitude (divided by its largest processed value when that is above 0) and
// direction theta in (0, pi] of the half-window gradient of the processed
// pixels of source, h = int(diameter + 0.5) / 2 from every edge; 0 elsewhere.
// The stroke direction (-cos theta, sin theta) runs along the contour. The
// stores hold nx x ny pixels.
void gradient_direction_field(const float_store &source, float_store &magnitude, float_store &angle,
                              int nx, int ny, float diameter, const bool_store &background,
                              const bool_store &roi);

// passes times: every cell of the canvas (columns x rows) within one cell of a
// marked cell takes the mark (the first marked value of the last row holding
// one); an unmarked canvas stays as it is.
void thicken_stroke(float_store &canvas, int columns, int rows, int passes);

namespace algo::detail {

// The stroke's half-length I for a copy value w above the smallest and the
// value range R: L / 2 in mode 1, else J / 2 with J = L sqrt(w) / sqrt(R)
// (mode -1: sqrt(R - w)), J raised to 3.0001.
float stroke_half_length(int mode, int L, float w, float R);

// The stroke's thickness 0 ... T from its gradient magnitude m, the smallest
// magnitude and span = 1 / (largest - smallest); 0 for NaN.
int stroke_thickness(float m, float mmin, float span, int T);

// Sorts the (value, weight) samples ascending by value, equal values keeping
// their order, and returns the weighted mean of the middle part that the ratio
// keeps (1 all, 0 the middle one or two); own when nothing is kept.
float trimmed_mean(std::vector<std::pair<float, float>> &samples, float ratio, float own);

} // namespace algo::detail
