#pragma once

// The two alignments of one image onto another (op_shift_only_alignment and
// op_mellin_alignment, transform_operations.h), and the pieces of the
// scale-and-rotation search that depend on the image size alone.
#include "algorithms/core/mask_arithmetic.h"

namespace tarnis {

// The circular Blackman window over an nx × ny image: centred at
// (nx / 2, ny / 2), 0 beyond the radius (m - 1) / 2 - 1 with m = min(nx, ny).
float_store mellin_window(int nx, int ny);

// The scale factor for a scale offset of s rows on the polar-logarithmic grid
// of an image ny rows high whose smaller side is m.
float mellin_scale(int m, int ny, float s);

// The spectrum both searches correlate: power_spectrum_2d with the average
// compensated and no window, in decibels from -40 up, shifted to start at 0.
// The decibels are taken in the spectrum's last pass, on the row workers.
void decibel_spectrum(float_store &image);

// The decibel spectra of two distinct images, each as decibel_spectrum gives
// it, with their passes and transforms side by side.
void decibel_spectra(float_store &first, float_store &second);

// max(20 log10(max(v, 1e-5)), -40) + 40, the decibels of one scaled value.
float shifted_decibels(float v);

} // namespace tarnis
