#pragma once
// Filters that change an image's Fourier components: each places the image in
// its square work grid (margins repeating the edges), transforms, changes the
// spectrum, transforms back and writes the processed pixels (ROI true,
// background false); the other pixels keep their values. Masks of another shape
// than the data raise qor::DimError before anything changes; an empty image is
// left alone.

#include "algorithms/core/fft.h"
#include "algorithms/core/mask_arithmetic.h"

// Every component c of the n·n elements becomes |c|^power with its phase kept,
// in single precision. An exactly zero component shows "ForMcClellan: Zero
// Phase!" and takes phase 0, so power 0 makes it (1, 0); with a negative power it
// stays 0.
void ForMcClellan(complex_store &data, int n, float power);

// P (n × n) := the real part of the inverse transform of its spectrum after
// ForMcClellan, over n·n. Only the first zero-phase message of a call is shown;
// the others are counted in the log.
void mcclellan_fourier_step(float_store &P, int n, float power);

// Raises the magnitude of the image's Fourier components to the power (1 keeps
// the image, 0 keeps the phase alone) and stretches the whole image back to the
// range [min0, max0] it had before. Shows the working size first ("Original
// Space Span=" and "Resulting Space Span="). When the image comes out flat every
// pixel becomes the middle of the old range.
void mcclellan_transform(float_store &data, const bool_store &bkgr, const bool_store &roi,
                         float power);

// Divides every Fourier component c by max(|c|^power, 1e-30) (1: phase only,
// negative: soft focus) and stretches the image back as mcclellan_transform does,
// without a message.
void whiten_soft_focus(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       float power);

// One cyclic convolution over the square with a normalised Gaussian centred at
// (n/2, n/2) whose value falls to 1/e at diameter/2 (never cut off); shows the
// working size first. No stretch afterwards.
void gauss_filter_fft(float_store &data, const bool_store &bkgr, const bool_store &roi,
                      float diameter);
