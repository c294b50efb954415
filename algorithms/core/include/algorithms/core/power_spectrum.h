#pragma once
// The centred amplitude spectrum of an image.

#include "algorithms/core/mask_arithmetic.h"

#include <functional>

// Replaces the n × n store by the magnitudes of its forward transform over n·n,
// zero frequency moved to (n/2, n/2). n is a power of two and the store n × n;
// the transform's blocks touch nothing outside either.
void amplitude_spectrum(float_store &P, int n);

// Replaces every pixel (masks play no part) by the image's amplitude spectrum on
// its square work grid (margins repeating the edges), cut back to the image's
// size with zero frequency at (n/2 - left, n/2 - top), negative values 0, scaled
// to a peak of 1; with decibels v := 20 log10(max(v, 1e-5)), in [-100, 0].
// Options: the image's average subtracted first; a radial Blackman window. A
// spectrum without a finite peak above 0 becomes all 0 (-100 in decibels).
void power_spectrum_2d(float_store &image, bool compensate_average, bool window, bool decibels);

// The same without decibels, finish(row, nx) then changing each row of the
// scaled spectrum in the same pass (on the row workers, rows in any order; a
// row's change may depend only on that row).
void power_spectrum_2d_rows(float_store &image, bool compensate_average, bool window,
                            const std::function<void(float *row, int nx)> &finish);

// power_spectrum_2d_rows of count distinct images, each the same as alone. Images of one
// size share each pass, and their transforms run side by side on the row
// workers; images of other sizes are done one after another.
void power_spectra_2d_rows(float_store *const *images, int count, bool compensate_average,
                           bool window, const std::function<void(float *row, int nx)> &finish);
