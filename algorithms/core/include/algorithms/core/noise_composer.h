#pragma once
// Contamination of an image's processed pixels with a mix of four noises, each
// with a multiplicative and an additive coefficient, from the library's own
// random numbers (random_numbers.h).
//
// Each noise works on the values of a span and advances the shared generator
// state. Its multiplicative pass runs first, over all values, then its additive
// pass, each with fresh draws. Factors and increments are rounded to single
// precision before they meet the doubles.

#include "algorithms/core/mask_arithmetic.h"

#include <cstdint>
#include <optional>
#include <span>

// Uniform deviates w: v := (w cm + 1) v, then v := w ca + v.
void add_flat_noise(std::span<double> values, float ca, float cm, double &state);

// Normal deviates g (variance 1/2): v := (g cm + 1) v, then v := g ca + v.
void add_normal_noise(std::span<double> values, float ca, float cm, double &state);

// q = the sum of the squares of k arrays of normal deviates, drawn one array
// after the other: v := (cm q + 1) v, then with a new q, v := q ca + v. k <= 0
// gives q = 0.
void add_chi_square_noise(std::span<double> values, int k, float ca, float cm, double &state);

// One step per value, L = ln(max(u, 1e-30)) of its unclamped uniform value:
// v := (cm (-2 cm L) + 1) v, then v := ca (-2 ca L) + v (the coefficients enter
// squared).
void add_poisson_noise(std::span<double> values, float ca, float cm, double &state);

// Gathers the processed pixels (background false, ROI true) row by row, applies
// the flat, normal, chi-square and Poisson noises in this order, and writes a
// pixel's noisy value back when the uniform value of a fresh step does not
// exceed ratio. The generator starts from the calendar time in seconds, or
// from seed when one is given, so that a run can be repeated. A diameter
// above 2.999 then smooths the image with one pass of gauss_filter and the
// same masks. Masks of another size than the image are reported and change
// nothing.
void noise_composer(float_store &data, const bool_store &bkgr, const bool_store &roi,
                    float flat_additive, float flat_multiplicative, float normal_additive,
                    float normal_multiplicative, int degrees_of_freedom, float chi_additive,
                    float chi_multiplicative, float poisson_additive, float poisson_multiplicative,
                    float ratio, float diameter, std::optional<std::uint32_t> seed = std::nullopt);
