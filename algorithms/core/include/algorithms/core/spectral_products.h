#pragma once
// Element-wise products of two complex spectra, the quadrant exchange that moves
// the zero shift to the centre of a square grid, and convolution and correlation
// of images through the FFT on an n × n grid (n a power of two, not checked).

#include "algorithms/core/fft.h"
#include "algorithms/core/mask_arithmetic.h"

// A := A·B element by element over n·n complex numbers (single precision). Stores
// of different lengths show "CMulData: Error in Dimensions" and only the elements
// inside both are combined. n <= 0 does nothing.
void CMulData(complex_store& A, const complex_store& B, int n);

// A := A·B / (|A|·|B|), or the plain product where |A|·|B| is 0; the same bounds
// and message ("CNormData: Error in Dimensions").
void CNormData(complex_store& A, const complex_store& B, int n);

// Exchanges the diagonal quadrants of the n × n grid of S in place, so that (x, y)
// then holds what was at ((x + n/2) mod n, (y + n/2) mod n). Odd n or n <= 0
// changes nothing. A store that is not square shows "quaterc: Error in Dimensions"
// and the exchange still runs on the pairs that lie inside the store.
void quaterc(float_store& S, int n);

// A := circular convolution of A with B on the n × n grid, zero shift at (n/2, n/2).
// Images smaller than the grid are zero-padded; only A's pixels inside the grid change.
void fft_convolution(float_store& A, const float_store& B, int n);

// A := circular cross-correlation: position (n/2, n/2) + s holds the sum over p of
// A(p + s)·B(p), indices modulo n.
void fft_cross_correlation(float_store& A, const float_store& B, int n);

// As fft_cross_correlation with the cross-power normalised to unit magnitude.
void phase_only_correlation(float_store& A, const float_store& B, int n);
