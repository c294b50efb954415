#pragma once
// Iterative approximation of an image by the plane Z = a + b X + c Y (X the
// column, Y the row, from 0): a downhill-simplex search and a variable-metric
// search with numerical derivatives, both minimising the mean square deviation
// of the selected pixels, in single precision. A pixel is selected when `all`
// is non-zero, else when it is processed (background false, ROI true); masks
// of another shape than the data then raise qor::DimError. nx and ny are cut
// to the data's size. Exit codes: 7 ended by precision, 11 by the step limit.

#include "algorithms/core/mask_arithmetic.h"

#include <functional>
#include <span>

using float_line = qor::arrayStore<float, 1>;

// msq = the sum of d^2 over the selected pixels over their number, with
// d = (X b + a) + Y c - v and (a, b, c) the first three coefficients (NaN
// without a selected pixel). n is not used.
void plane_mean_square(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                       const float_line &coefficients, int nx, int ny, int n, int all, float &msq);

// Downhill simplex over n parameters (the plane's three; further ones are
// carried along), from start with the given steps times scale, until every
// parameter's spread over the vertices is within its tolerance (exit code 7 in
// all) or the iteration limit passed in iterations is reached (11). Writes the
// best vertex to start and to a, b, c, the iterations reported (the last
// index, so -1 when none ran) and rms; nothing at all without a selected pixel.
// Stores shorter than n raise qor::IndexError.
void plane_simplex_minimise(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                            int nx, int ny, int n, float_line &start, const float_line &steps,
                            float scale, int &iterations, const float_line &tolerances, float &a,
                            float &b, float &c, float &rms, int &all);

// The simplex search from a = b = c = m / 256 (m the selected pixels' mean),
// steps of the same size scaled by 0.1, tolerances 1e-6 and 1000 iterations;
// every_pixel brings the selection flag and receives the exit code. Without a
// selected pixel nothing is written.
void plane_fit_simplex(const float_store &values, const bool_store &background,
                       const bool_store &roi, int nx, int ny, int &every_pixel, float &a, float &b,
                       float &c, float &rms, int &iterations);

// A variable-metric (quasi-Newton) minimiser of f over x[0 .. n - 1] with the
// factorised second-derivative approximation h (packed as for ldl_modify;
// iopt 0 starts from the identity, 1 from h as given) and gradients by forward,
// later central differences. Stops with ier 130 when no progress is left in
// the central phase, 131 at maxfn evaluations, 129 when a supplied h is not
// positive definite. On return x is the last accepted point, f its value, g its
// gradient and w[0 .. 2] the gradient norm, the number of evaluations and an
// estimate of the significant digits reached. Spans shorter than n, n (n + 1)
// / 2 and 3 n raise qor::IndexError.
void variable_metric_minimise(const std::function<float(std::span<const float>)> &objective, int n,
                              int nsig, int maxfn, int iopt, std::span<float> x, std::span<float> h,
                              std::span<float> g, float &f, std::span<float> w, int &ier);

// The variable-metric search for the plane from a = b = c = m / 256, five
// significant digits, at most 200 evaluations; all brings the selection flag
// and receives the exit code (7 when the search ran out of progress, else 11),
// evaluations the number of objective evaluations. Without a selected pixel
// nothing is written.
void plane_fit_variable_metric(const float_store &data, const bool_store &bkgr,
                               const bool_store &roi, int nx, int ny, int &all, float &a, float &b,
                               float &c, float &rms, int &evaluations);
