#pragma once
// The last step of fit_linear_least_squares, shared with the fits whose normal
// equations are gathered row by row.

#include <span>

namespace algo::detail {

// The solution from the normal matrix (params x params, row-major; it is
// overwritten) and its right side, with a second right side when solution2 is
// not empty: one parameter directly (false when the matrix is 0), two by
// Cramer's rule, more through invert_by_elimination. False on a singular matrix.
bool solve_normal_matrix(std::span<double> matrix, std::span<const double> rhs,
                         std::span<const double> rhs2, int params, std::span<double> solution,
                         std::span<double> solution2);

} // namespace algo::detail
