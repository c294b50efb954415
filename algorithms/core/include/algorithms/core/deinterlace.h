#pragma once
// Separates the two fields (alternate lines) of an interlaced camera image.

#include "algorithms/core/mask_arithmetic.h"

// action 1 interlaces: the dropped field becomes 0. Any other action
// deinterlaces: the dropped field is rebuilt from the kept one by the method
//   -1 line doubling, 0 (and -2) cross interpolation (vertical mean),
//    1 adaptive edge-based line average, 2 robust edge-based line average,
//    3 weighted mean, 4 nearest neighbour (mean of the middle two of six).
// Rows count from the bottom: field 1 keeps the image's rows 0, 2, 4, ... and
// field 2 rows 1, 3, 5, .... A dropped row with a kept row on one side only
// copies it. Another method or field shows "Wrong Regime", an odd width
// "Horizontal Dimension Must Be EVEN", an odd height "Vertical Dimension Must
// Be EVEN", and nothing changes. Methods 1 and 2 show "Nu i nifiga sebe!  "
// with the column and row (1-based, rows from the bottom) of the first pixel
// where NaN leaves no direction; further ones go to the log as a count.
void deinterlace(float_store &data, int action, int field, int method);
