#pragma once
// Impulse noise removal on the processed pixels: pixels judged dark (pepper)
// or bright (salt) impulses, outliers of detailed areas and every other pixel
// take the median of the clean pixels of a window that adapts to the local
// detail. A homogeneity weight from a global noise level over the local
// deviation tells flat from detailed pixels. Kind 0 cuts the half of a fixed
// window that faces the most different side at detailed pixels; kind 1 grows
// the window side by side until it meets pixels of the other class or its
// limit. Fade 1 blends each result back towards the input by the weight; fade
// 0 ends with a 3 x 3 median. Bad arguments are shown through the library's
// message seam and change nothing. Single precision throughout; NaN sorts
// after every number. Masks of other sizes than the data throw
// qor::DimError. Shows a progress bar, one position per row.

#include "algorithms/core/mask_arithmetic.h"

void msam_filter(float_store &data, const bool_store &background, const bool_store &roi,
                 float pepper, float salt, int max_diameter, float threshold,
                 int initial_diameter, float scale, float power, int kind, int fade);

#include <vector>

namespace algo::detail {

// The window radii of the diameters: r0 = initial / 2, rmax = maximal / 2,
// rhalf = rmax / 2 but at least 1.
struct msam_radii {
    int r0, rmax, rhalf;
};
msam_radii msam_radii_of(int initial_diameter, int max_diameter);

// What the filter decides on the way, for valid arguments (no check, no
// message): the noise level, per pixel in row order the flag (0 clean,
// 1 impulse, 2 outlier, 3 and 4 too few clean neighbours), the weight, the
// detail map and the filtering pass's result before the final 3 x 3 median
// (the input at unprocessed pixels). pass is empty when no weight is above 0.
struct msam_trace {
    float noise = 0;
    std::vector<float> flags, weights, pass;
    std::vector<int> detail;
};
msam_trace msam_steps(const float_store &data, const bool_store &background,
                      const bool_store &roi, float pepper, float salt, int max_diameter,
                      float threshold, int initial_diameter, float scale, float power, int kind,
                      int fade);

} // namespace algo::detail
