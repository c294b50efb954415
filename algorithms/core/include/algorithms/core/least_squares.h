#pragma once
// Small dense linear algebra: matrix inverses, the matrix-vector product and
// least-squares solves through the normal equations.
//
// Square matrices are row-major. A design matrix of `params` parameters over
// `equations` equations is stored column by column: parameter t occupies
// entries t * equations to t * equations + equations - 1. Outputs are written
// only on success. Arrays shorter than their counts raise qor::IndexError.

#include <span>

// Gauss-Jordan elimination without row exchanges; a zero pivot is repaired by
// adding the first later row with a non-zero entry in its column. False for
// n < 2, when no such row exists or the last pivot is 0. The input is copied
// first, so matrix and inverse may be one array.
bool invert_matrix(std::span<const double> matrix, int n, std::span<double> inverse);

// result = matrix * vector; nothing when n < 1. result must not overlap vector.
void mat_vec_mul(std::span<const double> matrix, std::span<const double> vector, int n,
                 std::span<double> result);

// Least squares through the normal matrix: false when params or equations is
// 0; two parameters by Cramer's rule (false for a zero determinant); more
// through invert_matrix, so one parameter fails.
bool solve_normal_equations(std::span<const double> design, std::span<const double> rhs, int params,
                            int equations, std::span<double> solution);

// The two-camera numerics call the same solve by this name.
inline bool least_squares_solve(std::span<const double> design, std::span<const double> rhs,
                                int params, int equations, std::span<double> solution) {
    return solve_normal_equations(design, rhs, params, equations, solution);
}

// Least squares through the normal matrix: false when params or equations is
// 0 or there are fewer equations than parameters; one parameter solved
// directly (false when the normal matrix is 0), two by Cramer's rule, three or
// more through invert_by_elimination. False on a singular normal matrix.
bool fit_linear_least_squares(std::span<const double> design, std::span<const double> rhs,
                              int params, int equations, std::span<double> solution);

// The same for a second right-hand side over the same design (the normal
// matrix formed and inverted once; each solution as its own call gives it).
// An empty solution2 solves the first only.
bool fit_linear_least_squares(std::span<const double> design, std::span<const double> rhs,
                              std::span<const double> rhs2, int params, int equations,
                              std::span<double> solution, std::span<double> solution2);

// Gaussian elimination with the identity carried beside the matrix, then back
// substitution column by column. A zero pivot is repaired by adding the first
// later row with a non-zero entry in its column. False for n < 1, when no such
// row exists or the last pivot is 0. matrix and inverse may be one array.
bool invert_by_elimination(std::span<const double> matrix, int n, std::span<double> inverse);
