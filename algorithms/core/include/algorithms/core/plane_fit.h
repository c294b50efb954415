#pragma once
// The least-squares plane Z = Ao + Ax X + Ay Y through an image's pixels (X the
// column, Y the row, from 0), solved from its normal equations in single
// precision, and the root-mean-square deviation of the pixels from it.

#include "algorithms/core/mask_arithmetic.h"

// Visits X = 0 .. nx - 1 and Y = 0 .. ny - 1 (cut to the data's size). With
// all != 0 every visited pixel takes part; with all == 0 only the processed
// ones (background false, ROI true), and masks of another shape than the data
// raise qor::DimError.
//
// Returns 0 for a fitted plane, the solver's warning k (loss of significance
// at step k + 1) when it completed with one, and -1 when fewer than three
// pixels take part or the solver met a zero pivot. With -1 the outputs are the
// flat plane at the mean of the taking-part values (0 without any): Ao = the
// mean, Ax = Ay = 0, rms the deviation about that mean.
int plane_fit(const float_store &data, const bool_store &bkgr, const bool_store &roi, int nx,
              int ny, int all, float &Ao, float &Ax, float &Ay, float &rms);
