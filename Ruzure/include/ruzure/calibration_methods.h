#pragma once

// The two refinement methods of a camera's 11-parameter model, both on
// dlt_objective over the calibration state: the configuration method (a
// Nelder-Mead simplex) and the Velkan method (the image library's quasi-Newton
// minimiser). Both show their progress through the library's bar.
#include "algorithms/camera/calibration_refinement.h"
#include "algorithms/camera/quasi_newton.h"
#include "algorithms/core/ldl_modify.h"

#include <span>

namespace ruzure {

// The simplex from x (n parameters, at most 20; x holds at least the 11 the
// objective reads): vertex 0 is x with entry 0 raised by q s0 and every other
// entry i lowered by q si, vertex k (1 .. n - 1) x with entry k raised by
// q sk, vertex n x itself. Steps until every parameter's spread over the
// vertices is within its tolerance (a negative tolerance never is) or `limit`
// steps were taken. x serves as the scratch of every evaluation and ends on
// the best vertex; limit receives the steps taken less one, root the square
// root of the objective at x.
void simplex_minimize_dlt(int n, std::span<double> x, std::span<const double> s, double q,
                          int &limit, std::span<const double> tolerance, double &root);

// One step on a sorted table: reflection, expansion, contraction (taken when
// below the second worst value) or shrink towards the best vertex; the
// candidate replaces the worst vertex and the table is sorted again. The
// vertices are evaluated in `scratch`.
void simplex_step(std::span<double> scratch, simplex_table &table, int n);

// The quasi-Newton method on the objective from x (n parameters), to `digits`
// significant digits within `limit` evaluations; the bar follows the
// evaluations. Returns the exit code (0, 130 or 131), as the report does.
int quasi_newton_minimize_dlt(int n, int digits, int limit, std::span<double> x,
                              quasi_newton_report &report);

// The rank-one modification of the method's factors, sigma z z^T added.
inline void modify_ldl_factors(std::span<double> factors, int n, std::span<double> z, double sigma,
                               std::span<double> w, int &pivots, double eps) {
    ldl_modify<double>(factors, n, z, sigma, w, pivots, eps);
}

} // namespace ruzure
