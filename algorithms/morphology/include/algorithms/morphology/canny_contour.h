#pragma once
// Contour map of the processed pixels (background false, ROI true) after the
// manner of the Canny detector: every pixel of the data ends as 1.0 on a
// contour and 0 elsewhere (unprocessed pixels included).
//
// NL is the operator diameter (3 to 99; an even NL acts as the next odd one).
// Optional steps: a Gaussian pre-filter, a differential magnitude (image minus
// its smoothed copy, rescaled to 0 ... 256), intensity thresholding at ratio
// times the mean magnitude (high) and 0.4 high (low) with optional rejection
// of weak edges that touch no strong one, and linking of one-pixel gaps. The
// map is thinned at the end by thin_contour_mask.
//
// Refusals (a message through the library's silent flag, the data unchanged):
// NL out of range, a differential signal range below 1e-6, and fewer than 64
// processed pixels with thresholding on. Masks of other sizes than the data
// throw qor::DimError before anything changes.

#include "algorithms/core/mask_arithmetic.h"

#include <cstdint>

void MyCannyWQ(float_store &data, const bool_store &background, const bool_store &roi, int NL,
               bool prefilter, bool differential, bool thresholding, float ratio, bool reject_weak,
               bool link);

// Thins a contour mask in which false marks a contour pixel, in passes of two
// sub-passes that each remove, at once, every contour pixel whose 3 x 3
// neighbourhood code is deletable. Stops after `passes` passes, at a pass that
// judged no pixel empty or none kept (whose second removal is then skipped),
// or at a pass that removed nothing (later passes would change nothing).
void thin_contour_mask(bool_store &mask, int passes);

namespace algo::detail {

// Labels of the contour map: 0 none, 1 below the low threshold, 2 weak, 3 contour.
using label_store = qor::arrayStore<std::uint8_t, 2>;

// The linking pass over the interior in row order: the label of a processed
// pixel that is 0 becomes 3 when its W and E are unset while one of N, NE, S,
// SE, SW is set, or when its N and S are unset while W or E is set (labels set
// earlier in the pass count).
void canny_link(label_store &labels, const bool_store &background, const bool_store &roi);

// The neighbourhood code is the sum of NW 1, W 2, SW 4, N 8, centre 16, S 32,
// NE 64, E 128, SE 256 over the contour pixels; true for the deletable codes.
bool contour_code_deletable(int code);

// thin_contour_mask on contour flags (1 contour, 0 not) of nx x ny pixels held
// inside a margin of one pixel of 0, rows nx + 2 apart.
void thin_contour_object(std::uint8_t *object, int nx, int ny, int passes);

} // namespace algo::detail
