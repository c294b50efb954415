#pragma once
// Polynomials written in plain powers (computed with the C runtime's pow): one
// and two variables, the residual statistics of a two-variable fit, and the
// biquadratic calibration-type polynomial with its inverse.
//
// Stores shorter than the counts they are used with raise qor::IndexError.

#include "api/array_store.h"

#include <span>

// Sum of c(k) * x^k for k = 0 ... n; 0 when n < 0.
double poly1d_eval(const qor::arrayStore<double, 1> &c, int n, double x);

// f(u, v) = sum over M = 0 ... V and J = 0 ... U of a(J, M) * u^J * v^M, the
// coefficient of u^J v^M at column J, row M; 0 when U < 0.
double poly2d_eval(const qor::arrayStore<double, 2> &a, int V, int U, double v, double u);

// Residuals |f(u_i, v_i) - z_i| over the first n points: their mean, the root
// of their sum of squares over n - 1 (returned as well) and the largest with
// the index of the first point reaching it. The largest starts at 0 and only a
// strictly greater residual replaces it, so the index is left as it was when
// every residual is 0.
double poly2d_residuals(int n, const qor::arrayStore<double, 1> &z,
                        const qor::arrayStore<double, 1> &u, const qor::arrayStore<double, 1> &v,
                        int V, int U, const qor::arrayStore<double, 2> &a, double &mean,
                        double &rms, double &max, int &index);

// The table holds three rows A, B, C of three coefficients each, quadratics in
// s (A(s) = A0 + A1 s + A2 s^2); rows and columns must both be 3.

// A(s) + B(s) y + C(s) y^2 with y = x * x_scale_num / x_scale_den; -1000 when a
// dimension is not 3; 0 when x or x_scale_den is 0.
double biquadratic_eval(std::span<const double> table, int rows, int columns, double x,
                        double x_scale_den, double x_scale_num, double s);

// The y with A(s) + B(s) y + C(s) y^2 = value: (sqrt(D) - B(s)) / (2 C(s)),
// D = B(s)^2 - 4 C(s) (A(s) - value); -1000 when D <= 0 or a dimension is not
// 3. With C(s) = 0 the linear equation is solved (-1000 when B(s) is 0 too).
double biquadratic_solve(std::span<const double> table, int rows, int columns, double value,
                         double s);
