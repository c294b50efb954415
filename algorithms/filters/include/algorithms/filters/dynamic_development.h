#pragma once
// Local-contrast development: each processed pixel divided by its local mean
// plus a pedestal and rescaled. Masks of another shape than the data raise
// qor::DimError first; refusals go to the user and leave the image as it was.

#include "algorithms/core/mask_arithmetic.h"

// imodeq 0: r = I / (<I> + a) V + b; 1: r = (I + b) / (<I> + a) V, with
// V = Imax s (1 - d) and <I> the Gaussian mean of diameter nl / 2 2 + 1 when
// filtering (else I itself). Optionally the input is first normalised onto
// 0 .. Imax and bent by the power c, the transform fixed (ifixmax 1 by a, 2 by
// s) so that the level (1 - d) Imax maps onto itself, and the output
// normalised (opol 1 by minimum and maximum, 2 by maximum). Results are held to
// 0 .. Imax unless normalised.
void DDProcess(float_store &data, const bool_store &bkgr, const bool_store &roi, int imodeq,
               bool input_normalisation, bool filtering, int nl, bool contrasting, float c, float a,
               float b, float s, float d, bool fix, int ifixmax, bool output_normalisation,
               int opol);
