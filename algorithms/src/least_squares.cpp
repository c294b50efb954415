/*
 * Solves small dense linear systems, above all the normal equations of a least-squares fit. A
 * design matrix and right-hand side are condensed into a square system; two parameters are then
 * solved by determinants, larger systems by inverting the matrix and multiplying. Two inversions
 * are offered, which differ in how they scale rows, and both work on a private copy, so input and
 * output may be the same storage. Singular systems are reported by a false return, with the output
 * left unwritten.
 */
#include "algorithms/least_squares.h"

#include "count_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using algo::detail::require_size;

// Widened before multiplying: from n = 46341 on, n * n no longer fits a 32-bit int.
std::int64_t square(int n) {
    return std::int64_t(n) * n;
}

// A work copy W of a square matrix with R, the identity, carried beside it:
// every row operation is done on both.
class carried_identity {
  public:
    // Reads n * n values from the span without a check of its own, so callers run require_size
    // first. At every stage R times the original matrix equals W; once W is the identity, R is the
    // inverse.
    carried_identity(std::span<const double> matrix, int n)
        : _n(n), _w(matrix.begin(), matrix.begin() + std::ptrdiff_t(square(n))),
          _r(std::size_t(square(n)), 0.0) {
        for (int i = 0; i < n; ++i)
            R(i)[i] = 1;
    }

    double *W(int row) { return _w.data() + std::size_t(row) * _n; }
    double *R(int row) { return _r.data() + std::size_t(row) * _n; }

    // A zero pivot (i, i) is repaired by adding to row i the first later row
    // with a non-zero entry in column i; false when there is none.
    bool repair_pivot(int i) {
        // For the rows (0, 1) and (1, 0), row 0 becomes (1, 1) and the carried row 0 becomes (1,
        // 1) as well. Adding instead of swapping leaves the later row as it was.
        if (W(i)[i] != 0)
            return true;
        for (int k = i + 1; k < _n; ++k)
            if (W(k)[i] != 0) {
                for (int c = 0; c < _n; ++c) {
                    W(i)[c] += W(k)[c];
                    R(i)[c] += R(k)[c];
                }
                return true;
            }
        return false;
    }

    const std::vector<double> &carried() const { return _r; }

  private:
    int _n;
    std::vector<double> _w, _r;
};

struct normal_system {
    std::vector<double> matrix; // params x params, row-major
    std::vector<double> rhs;    // params
};

// N[i][j] = sum over k of D_i[k] D_j[k] (j >= i, mirrored), r_i = sum D_i[k] b[k].
normal_system normal_equations(std::span<const double> design, std::span<const double> b,
                               int params, int equations) {
    require_size(design.size(), std::int64_t(params) * equations);
    require_size(b.size(), equations);
    normal_system s{std::vector<double>(std::size_t(square(params))),
                    std::vector<double>(std::size_t(params))};
    // The design is stored parameter by parameter: the value of parameter t in equation k is at t
    // * equations + k.
    const auto column = [&](int t) { return design.data() + std::size_t(t) * equations; };
    for (int i = 0; i < params; ++i) {
        const double *di = column(i);
        for (int j = i; j < params; ++j) {
            const double *dj = column(j);
            double sum = 0;
            for (int k = 0; k < equations; ++k)
                sum += di[k] * dj[k];
            s.matrix[std::size_t(i) * params + j] = sum;
            s.matrix[std::size_t(j) * params + i] = sum;
        }
        double sum = 0;
        for (int k = 0; k < equations; ++k)
            sum += di[k] * b[k];
        s.rhs[i] = sum;
    }
    return s;
}

// With matrix (2, 1; 1, 3) and right-hand side (5, 10), det is 5 and the solution is (15 - 10) / 5
// = 1 and (20 - 5) / 5 = 3. Only an exact zero counts as singular.
bool cramer2(const normal_system &s, std::span<double> solution) {
    const double *n = s.matrix.data();
    const double *r = s.rhs.data();
    const double det = n[3] * n[0] - n[1] * n[2];
    if (det == 0)
        return false;
    solution[0] = (n[3] * r[0] - n[1] * r[1]) / det;
    solution[1] = (n[0] * r[1] - n[2] * r[0]) / det;
    return true;
}

} // namespace

// Gauss-Jordan elimination in which rows are divided by their own leading entry before the pivot
// row is subtracted. A 1 x 1 matrix is turned down here, while invert_by_elimination accepts it.
bool invert_matrix(std::span<const double> matrix, int n, std::span<double> inverse) {
    if (n < 2)
        return false;
    require_size(matrix.size(), square(n));
    require_size(inverse.size(), square(n));
    carried_identity m(matrix, n);

    for (int i = 0; i + 1 < n; ++i) {
        if (!m.repair_pivot(i))
            return false;
        double *wi = m.W(i), *ri = m.R(i);
        // Kept aside because the second loop overwrites wi[i] with 1.
        const double pivot = wi[i];
        for (int c = 0; c < n; ++c)
            ri[c] /= pivot;
        for (int c = i; c < n; ++c)
            wi[c] /= pivot;
        for (int k = i + 1; k < n; ++k) {
            double *wk = m.W(k), *rk = m.R(k);
            // Dividing by o makes the row's leading entry 1, like that of the pivot row, so a
            // plain subtraction clears it. A zero entry needs no clearing and could not be a
            // divisor.
            const double o = wk[i];
            if (o == 0)
                continue;
            for (int c = 0; c < n; ++c)
                rk[c] = rk[c] / o - ri[c];
            for (int c = i + 1; c < n; ++c)
                wk[c] = wk[c] / o - wi[c];
            // The loop above starts at i + 1, so the cleared entry is set by hand.
            wk[i] = 0;
        }
    }
    // The last row has no later row to repair it, so a zero here means the matrix is singular.
    if (m.W(n - 1)[n - 1] == 0)
        return false;
    for (int row = n - 1; row >= 1; --row) {
        double *wr = m.W(row), *rr = m.R(row);
        // Not simply 1: steps for lower rows divide this row by their o, which shrinks or grows
        // its diagonal. An o of 4 leaves 0.25 here, and R has to be divided by that.
        const double d = wr[row];
        for (int c = 0; c < n; ++c)
            rr[c] /= d;
        for (int above = row - 1; above >= 0; --above) {
            double *wa = m.W(above), *ra = m.R(above);
            const double o = wa[row];
            if (o == 0)
                continue;
            for (int c = 0; c < n; ++c)
                ra[c] = ra[c] / o - rr[c];
            // Stops before column `row`: that entry counts as cleared and is not read again.
            for (int c = 0; c < row; ++c)
                wa[c] = wa[c] / o - wr[c];
        }
    }
    // Row 0 has nothing above it, so only its remaining scale is taken out.
    const double d0 = m.W(0)[0];
    for (int c = 0; c < n; ++c)
        m.R(0)[c] /= d0;
    std::copy(m.carried().begin(), m.carried().end(), inverse.begin());
    return true;
}

// `result` must not overlap `vector` or `matrix`, since each sum is stored while later rows still
// need the inputs.
void mat_vec_mul(std::span<const double> matrix, std::span<const double> vector, int n,
                 std::span<double> result) {
    if (n < 1)
        return;
    require_size(matrix.size(), square(n));
    require_size(vector.size(), n);
    require_size(result.size(), n);
    for (int i = 0; i < n; ++i) {
        const double *row = matrix.data() + std::size_t(i) * n;
        double sum = 0;
        for (int j = 0; j < n; ++j)
            sum += row[j] * vector[j];
        result[i] = sum;
    }
}

// Accepts fewer equations than parameters and leaves it to the pivot tests to find the system
// singular.
bool solve_normal_equations(std::span<const double> design, std::span<const double> rhs, int params,
                            int equations, std::span<double> solution) {
    if (params <= 0 || equations <= 0)
        return false;
    require_size(solution.size(), params);
    normal_system s = normal_equations(design, rhs, params, equations);
    if (params == 2)
        return cramer2(s, solution);
    // The inverse replaces the matrix it was made from.
    if (!invert_matrix(s.matrix, params, s.matrix))
        return false;
    mat_vec_mul(s.matrix, s.rhs, params, solution);
    return true;
}

bool fit_linear_least_squares(std::span<const double> design, std::span<const double> rhs,
                              int params, int equations, std::span<double> solution) {
    // With fewer equations than parameters the normal matrix cannot have full rank, so the fit is
    // refused up front.
    if (params <= 0 || equations <= 0 || equations < params)
        return false;
    require_size(solution.size(), params);
    normal_system s = normal_equations(design, rhs, params, equations);
    if (params == 1) {
        // A single parameter is the dot product of column and right-hand side over the column's
        // squared length, which is zero for a column of zeros.
        if (s.matrix[0] == 0)
            return false;
        solution[0] = s.rhs[0] / s.matrix[0];
        return true;
    }
    if (params == 2)
        return cramer2(s, solution);
    if (!invert_by_elimination(s.matrix, params, s.matrix))
        return false;
    mat_vec_mul(s.matrix, s.rhs, params, solution);
    return true;
}

// Forward elimination leaves an upper triangle U in W and the combined row operations E in R;
// solving U x = E column by column gives the inverse.
bool invert_by_elimination(std::span<const double> matrix, int n, std::span<double> inverse) {
    if (n < 1)
        return false;
    require_size(matrix.size(), square(n));
    require_size(inverse.size(), square(n));
    carried_identity m(matrix, n);

    for (int j = 0; j + 1 < n; ++j) {
        if (!m.repair_pivot(j))
            return false;
        const double *uj = m.W(j), *ej = m.R(j);
        const double pivot = uj[j];
        for (int r = j + 1; r < n; ++r) {
            double *ur = m.W(r), *er = m.R(r);
            // Only a multiple of the pivot row is subtracted, so rows keep their scale, unlike in
            // invert_matrix.
            const double f = ur[j] / pivot;
            for (int c = j; c < n; ++c)
                ur[c] -= f * uj[c];
            for (int c = 0; c < n; ++c)
                er[c] -= f * ej[c];
        }
    }
    if (m.W(n - 1)[n - 1] == 0)
        return false;
    // Column by column: x_k = (e_k - sum over t > k of u_kt x_t) / u_kk.
    const std::size_t nn = std::size_t(square(n));
    std::vector<double> x(static_cast<std::size_t>(n)), result(nn);
    for (int col = 0; col < n; ++col) {
        for (int k = n - 1; k >= 0; --k) {
            const double *uk = m.W(k);
            double s = m.R(k)[col];
            for (int t = k + 1; t < n; ++t)
                s -= uk[t] * x[std::size_t(t)];
            // uk[k] is not zero: repair_pivot vouched for the earlier pivots and the test above
            // for the last.
            x[std::size_t(k)] = s / uk[k];
        }
        for (int k = 0; k < n; ++k)
            result[std::size_t(k) * n + col] = x[std::size_t(k)];
    }
    std::copy(result.begin(), result.end(), inverse.begin());
    return true;
}
