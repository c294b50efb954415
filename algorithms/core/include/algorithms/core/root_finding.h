#pragma once
// Roots of one-variable power polynomials (bisection and Brent's method) and
// the root-based rescaling of a two-variable polynomial.
//
// Status: 0 converged, 1 the ends do not bracket a sign change, 2 the
// iteration limit was reached.

#include "api/array_store.h"

// Bisection of p (coefficients c(0) ... c(n)) on [lo, hi] until the bracket is
// at most tol wide. Returns the root (the bracket's midpoint) and writes
// value = p(root); status 2 when the loop ends on its last allowed iteration,
// converged there or not. Status 1 returns 0 and leaves value alone.
double poly1d_root_bisect(const qor::arrayStore<double, 1> &c, int n, double lo, double hi,
                          double tol, int iteration_limit, double &value, int &status);

// Brent's method on [a, b]; stops when half the bracket is within
// 2e-11 |b| + tol / 2 or |p(b)| < 1e-10, writing value = p(b) and returning b.
// Status 1 returns 0 and leaves value alone; status 2 returns the last b.
double poly1d_root_brent(const qor::arrayStore<double, 1> &c, int n, double a, double b, double tol,
                         int iteration_limit, double &value, int &status);

// Finds the v where the surface a (coefficient of u^J v^M at column J, row M)
// reaches z_ref at u = u_ref, searching outwards from the start value in v by
// widening a bracket around it, and multiplies every coefficient of row M by
// v^M. True with the root in v; false with a and v unchanged when v starts at
// 0 or is not finite, when V or U is negative, or when no root is found within
// 200 widenings and 10 doublings of the iteration limit.
bool poly2d_normalise_by_root(qor::arrayStore<double, 2> &a, int V, int U, double z_ref,
                              double u_ref, double &v);
