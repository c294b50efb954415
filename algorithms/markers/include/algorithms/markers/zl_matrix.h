#pragma once
// Least-squares fit of a two-dimensional polynomial map from source points to
// target points through the normal equations, solved by a Cholesky factor of
// the normal matrix on coordinates scaled by 1/100.

#include <span>

// At most this many point pairs per fit.
constexpr int zl_max_pairs = 1000;

// Fits a map of `terms` terms (0, 1, 3, 6 or 10) carrying the n source points
// onto their targets and writes all ten coefficients of each axis, in the term
// order of poly_map2d (entries beyond the term count 0).
// - 0 terms: the identity (whatever n is), true.
// - 1 term: the mean displacement in entry 0, true.
// - 3, 6, 10 terms: the least-squares fit, true.
// False, with both outputs all zero, for more than zl_max_pairs pairs, fewer
// pairs than terms or another term count (silently), and for a normal matrix
// that is not positive definite, which also shows a message whatever
// quiet_mode says. Allocates nothing; arrays shorter than n raise
// qor::IndexError.
bool ZlMatrix(std::span<const double> source_x, std::span<const double> source_y,
              std::span<const double> target_x, std::span<const double> target_y, int n, int terms,
              std::span<double, 10> coef_x, std::span<double, 10> coef_y);

namespace algo::detail {

// ZlMatrix, with the message on a matrix that is not positive definite shown
// only when `report` is set.
bool zl_fit(std::span<const double> source_x, std::span<const double> source_y,
            std::span<const double> target_x, std::span<const double> target_y, int n, int terms,
            std::span<double, 10> coef_x, std::span<double, 10> coef_y, bool report);

// The factored normal matrix of one set of source points, so that several
// target sets can be fitted to the same sources. Each solve gives exactly the
// coefficients that ZlMatrix gives for those pairs. Keeps pointers to the
// source arrays, which must outlive the solves.
class zl_sources {
  public:
    // 3, 6 or 10 terms and 1 <= n <= zl_max_pairs (not checked). False, with
    // no message, when the normal matrix is not positive definite.
    bool factor(const double *x, const double *y, int n, int terms);
    // After a successful factor: the coefficients for these targets, all ten
    // entries of each axis written.
    void solve(const double *target_x, const double *target_y, double coef_x[10],
               double coef_y[10]) const;

  private:
    // solve() with the pair and term counts fixed when not 0.
    template <int N, int T>
    void solve_sized(const double *target_x, const double *target_y, double coef_x[10],
                     double coef_y[10]) const;

    // The terms of the first pairs, kept for the solves (a triangle's fits).
    static constexpr int cached_rows = 3;
    double _rows[cached_rows][10] = {};
    const double *_x = nullptr;
    const double *_y = nullptr;
    int _n = 0;
    int _terms = 0;
    double _l[55] = {};   // the factor's lower triangle, row by row
    double _inv[10] = {}; // reciprocals of its diagonal
};

} // namespace algo::detail
