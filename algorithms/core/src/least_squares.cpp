/*
 * Solves small linear least squares problems through their normal equations and inverts the square
 * matrices this needs. The design is laid out parameter by parameter; its products with itself and
 * with the right-hand side form a params x params system, which goes to Cramer's rule for two
 * parameters and otherwise to an inverse multiplied by the right-hand side. Two inversion routes
 * exist, one scaling rows to a unit pivot and one subtracting multiples of the pivot row, and both
 * work on a private copy with the identity carried along. A false result means that the sizes were
 * refused or an exactly zero pivot or determinant was met.
 */
#include "algorithms/core/least_squares.h"

#include "count_check.h"
#include "lane_kernels.h"
#include "normal_solve.h"
#include "x86_lanes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace {

using algo::detail::require_size;

// Widened before the multiplication, because the product of two ints overflows from n = 46341 on.
std::int64_t square(int n) {
    return std::int64_t(n) * n;
}

// Work arrays of the small systems (up to 10 parameters) on the stack: the
// fits of the marker matching run once per candidate.
template <std::size_t N> class work_array {
  public:
    explicit work_array(std::size_t size, double value = 0) : _size(size) {
        // Just the first size elements are set on the stack; the rest of the array stays
        // uninitialized and must not be read.
        if (size > N)
            _heap.assign(size, value);
        else
            std::fill_n(_small.begin(), size, value);
    }
    // The storage is looked up on each call instead of being kept as a pointer, so a copied or
    // moved object refers to its own array.
    double *data() { return _size > N ? _heap.data() : _small.data(); }
    const double *data() const { return _size > N ? _heap.data() : _small.data(); }
    double &operator[](std::size_t i) { return data()[i]; }
    const double &operator[](std::size_t i) const { return data()[i]; }
    double *begin() { return data(); }
    double *end() { return data() + _size; }

  private:
    std::size_t _size;
    std::array<double, N> _small;
    std::vector<double> _heap;
};

using square_work = work_array<100>;
using vector_work = work_array<10>;

// A work copy W of a square matrix with R, the identity, carried beside it:
// every row operation is done on both.
class carried_identity {
  public:
    // _wp and _rp point into _w and _r, so those two must be declared first, and copying is
    // deleted because a copy would still point into the source.
    carried_identity(std::span<const double> matrix, int n)
        : _n(n), _w(std::size_t(square(n))), _r(std::size_t(square(n))), _wp(_w.data()),
          _rp(_r.data()) {
        // The input is fully copied here, which lets callers pass the same storage for the matrix
        // and its inverse.
        std::copy(matrix.begin(), matrix.begin() + std::ptrdiff_t(square(n)), _w.begin());
        for (int i = 0; i < n; ++i)
            R(i)[i] = 1;
    }
    carried_identity(const carried_identity &) = delete;
    carried_identity &operator=(const carried_identity &) = delete;

    double *W(int row) { return _wp + std::size_t(row) * _n; }
    double *R(int row) { return _rp + std::size_t(row) * _n; }

    // A zero pivot (i, i) is repaired by adding to row i the first later row
    // with a non-zero entry in column i; false when there is none.
    bool repair_pivot(int i) {
        // Only an exact zero counts; a tiny pivot is used as it is.
        if (W(i)[i] != 0)
            return true;
        for (int k = i + 1; k < _n; ++k)
            if (W(k)[i] != 0) {
                // Adding a row instead of exchanging two keeps the row order, and since R gets the
                // same addition it still records every operation done on W. For column i = 0 of
                // rows (0, 1) and (2, 3), row 0 becomes (2, 4).
                for (int c = 0; c < _n; ++c) {
                    W(i)[c] += W(k)[c];
                    R(i)[c] += R(k)[c];
                }
                return true;
            }
        return false;
    }

    const double *carried() const { return _rp; }

  private:
    int _n;
    square_work _w, _r;
    double *_wp, *_rp;
};

struct normal_system {
    square_work matrix; // params x params, row-major
    vector_work rhs;    // params
};

// r_i = sum over k of D_i[k] b[k].
void normal_rhs(std::span<const double> design, std::span<const double> b, int params,
                int equations, double *rhs) {
    // Row i of the design holds the values of parameter i in all equations, so the sum runs over
    // contiguous memory.
    for (int i = 0; i < params; ++i) {
        const double *di = design.data() + std::size_t(i) * equations;
        double sum = 0;
        for (int k = 0; k < equations; ++k)
            sum += di[k] * b[k];
        rhs[i] = sum;
    }
}

// N[i][j] = sum over k of D_i[k] D_j[k] (j >= i, mirrored), r_i = sum D_i[k] b[k].
normal_system normal_equations(std::span<const double> design, std::span<const double> b,
                               int params, int equations) {
    // Checked before any element is read; the product is formed in 64 bits so that large counts do
    // not wrap.
    require_size(design.size(), std::int64_t(params) * equations);
    require_size(b.size(), equations);
    normal_system s{square_work(std::size_t(square(params))), vector_work(std::size_t(params))};
    const auto column = [&](int t) { return design.data() + std::size_t(t) * equations; };
    for (int i = 0; i < params; ++i) {
        const double *di = column(i);
        // The matrix is symmetric, so each sum is computed once for j >= i and stored at both
        // places.
        for (int j = i; j < params; ++j) {
            const double *dj = column(j);
            double sum = 0;
            for (int k = 0; k < equations; ++k)
                sum += di[k] * dj[k];
            s.matrix[std::size_t(i) * params + j] = sum;
            s.matrix[std::size_t(j) * params + i] = sum;
        }
    }
    normal_rhs(design, b, params, equations, s.rhs.data());
    return s;
}

bool cramer2(const double *n, const double *r, std::span<double> solution) {
    // For the matrix (2, 1; 1, 3) and r = (3, 4), det = 6 - 1 = 5 and the solution is ((9 - 4) /
    // 5, (8 - 3) / 5) = (1, 1).
    const double det = n[3] * n[0] - n[1] * n[2];
    if (det == 0)
        return false;
    // solution[0] is written before r[0] is read for the second value, so solution and r must not
    // overlap.
    solution[0] = (n[3] * r[0] - n[1] * r[1]) / det;
    solution[1] = (n[0] * r[1] - n[2] * r[0]) / det;
    return true;
}

} // namespace

bool invert_matrix(std::span<const double> matrix, int n, std::span<double> inverse) {
    // A 1 x 1 matrix is refused here, unlike in invert_by_elimination.
    if (n < 2)
        return false;
    require_size(matrix.size(), square(n));
    require_size(inverse.size(), square(n));
    carried_identity m(matrix, n);

    // Forward pass: each pivot row is scaled to a unit pivot, then the column below is cleared.
    // For (2, 1; 1, 1) this leaves W = (1, 0.5; 0, 0.5) and R = (0.5, 0; -0.5, 1).
    for (int i = 0; i + 1 < n; ++i) {
        if (!m.repair_pivot(i))
            return false;
        double *wi = m.W(i), *ri = m.R(i);
        // Kept in a variable because the loop over wi overwrites the pivot itself with 1.
        const double pivot = wi[i];
        for (int c = 0; c < n; ++c)
            ri[c] /= pivot;
        for (int c = i; c < n; ++c)
            wi[c] /= pivot;
        for (int k = i + 1; k < n; ++k) {
            double *wk = m.W(k), *rk = m.R(k);
            // Row k is divided by its own entry and then reduced by the pivot row, so the row
            // changes its scale. A zero entry needs no work and could not be divided by.
            const double o = wk[i];
            if (o == 0)
                continue;
            for (int c = 0; c < n; ++c)
                rk[c] = rk[c] / o - ri[c];
            for (int c = i + 1; c < n; ++c)
                wk[c] = wk[c] / o - wi[c];
            wk[i] = 0;
        }
    }
    // The loop above stops before the last row, so its pivot is tested here, ahead of the first
    // division by it.
    if (m.W(n - 1)[n - 1] == 0)
        return false;
    // Backward pass: clears the entries above each diagonal element. Rows above are rescaled by
    // their own entry again, so their diagonal does not stay 1 and d has to be read afresh for
    // every row.
    for (int row = n - 1; row >= 1; --row) {
        double *wr = m.W(row), *rr = m.R(row);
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
            // Columns from row onward are left stale, because no later step reads them.
            for (int c = 0; c < row; ++c)
                wa[c] = wa[c] / o - wr[c];
        }
    }
    // Row 0 has no row above it and still needs its scale removed. In the 2 x 2 example d0 is 2
    // and R(0) goes from (2, -2) to (1, -1), giving the inverse (1, -1; -1, 2).
    const double d0 = m.W(0)[0];
    for (int c = 0; c < n; ++c)
        m.R(0)[c] /= d0;
    // The output is written only after success, so a false return leaves inverse untouched.
    std::copy(m.carried(), m.carried() + square(n), inverse.begin());
    return true;
}

void mat_vec_mul(std::span<const double> matrix, std::span<const double> vector, int n,
                 std::span<double> result) {
    if (n < 1)
        return;
    require_size(matrix.size(), square(n));
    require_size(vector.size(), n);
    require_size(result.size(), n);
    // result[i] is stored while later rows still read vector, so the two must not share storage.
    for (int i = 0; i < n; ++i) {
        const double *row = matrix.data() + std::size_t(i) * n;
        double sum = 0;
        for (int j = 0; j < n; ++j)
            sum += row[j] * vector[j];
        result[i] = sum;
    }
}

bool solve_normal_equations(std::span<const double> design, std::span<const double> rhs, int params,
                            int equations, std::span<double> solution) {
    if (params <= 0 || equations <= 0)
        return false;
    require_size(solution.size(), params);
    normal_system s = normal_equations(design, rhs, params, equations);
    // Two parameters skip the inversion. A single one ends in false, as invert_matrix takes no
    // size below 2.
    if (params == 2)
        return cramer2(s.matrix.data(), s.rhs.data(), solution);
    const std::span<double> matrix(s.matrix.data(), std::size_t(square(params)));
    // The inverse replaces the normal matrix in place, which the copy inside invert_matrix allows.
    if (!invert_matrix(matrix, params, matrix))
        return false;
    mat_vec_mul(matrix, {s.rhs.data(), std::size_t(params)}, params, solution);
    return true;
}

bool fit_linear_least_squares(std::span<const double> design, std::span<const double> rhs,
                              int params, int equations, std::span<double> solution) {
    return fit_linear_least_squares(design, rhs, {}, params, equations, solution, {});
}

bool fit_linear_least_squares(std::span<const double> design, std::span<const double> rhs,
                              std::span<const double> rhs2, int params, int equations,
                              std::span<double> solution, std::span<double> solution2) {
    // Fewer equations than parameters cannot determine a unique solution, so they are refused
    // before any product is formed.
    if (params <= 0 || equations <= 0 || equations < params)
        return false;
    // The size of solution2, not of rhs2, decides whether a second right-hand side is solved; both
    // share one matrix and one inversion.
    const bool two = !solution2.empty();
    require_size(solution.size(), params);
    normal_system s = normal_equations(design, rhs, params, equations);
    vector_work r2{two ? std::size_t(params) : 0};
    if (two) {
        require_size(rhs2.size(), equations);
        require_size(solution2.size(), params);
        normal_rhs(design, rhs2, params, equations, r2.data());
    }
    return algo::detail::solve_normal_matrix(
        {s.matrix.data(), std::size_t(square(params))}, {s.rhs.data(), std::size_t(params)},
        {r2.data(), two ? std::size_t(params) : 0}, params, solution, solution2);
}

bool algo::detail::solve_normal_matrix(std::span<double> matrix, std::span<const double> rhs,
                                       std::span<const double> rhs2, int params,
                                       std::span<double> solution, std::span<double> solution2) {
    const bool two = !solution2.empty();
    // Sizes 1 and 2 are solved directly and leave matrix as it was; larger ones overwrite it with
    // its inverse.
    if (params == 1) {
        if (matrix[0] == 0)
            return false;
        solution[0] = rhs[0] / matrix[0];
        if (two)
            solution2[0] = rhs2[0] / matrix[0];
        return true;
    }
    if (params == 2) {
        if (!cramer2(matrix.data(), rhs.data(), solution))
            return false;
        // The determinant is the same as in the first call, so the second solve cannot fail once
        // the first has succeeded.
        return !two || cramer2(matrix.data(), rhs2.data(), solution2);
    }
    if (!invert_by_elimination(matrix, params, matrix))
        return false;
    mat_vec_mul(matrix, rhs, params, solution);
    if (two)
        mat_vec_mul(matrix, rhs2, params, solution2);
    return true;
}

namespace {

// The elimination for a size known at compile time (an integral constant) or
// not (an int): the same operations in the same order.
template <class Size>
bool eliminate(std::span<const double> matrix, Size size, std::span<double> inverse) {
    // With an integral constant this is a compile-time value, so the compiler can unroll the loops
    // for that size.
    const int n = size;
    carried_identity m(matrix, n);

    for (int j = 0; j + 1 < n; ++j) {
        if (!m.repair_pivot(j))
            return false;
        const double *uj = m.W(j), *ej = m.R(j);
        const double pivot = uj[j];
        for (int r = j + 1; r < n; ++r) {
            double *ur = m.W(r), *er = m.R(r);
            // f is taken before the inner loop starts, because that loop begins at column j and
            // overwrites ur[j]. For (2, 1; 1, 1), f = 0.5 turns row 1 into (0, 0.5) and its
            // carried row into (-0.5, 1).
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
    vector_work x_work(static_cast<std::size_t>(n));
    square_work result_work(nn);
    double *x = x_work.data(), *result = result_work.data();
    for (int col = 0; col < n; ++col) {
        // Runs from the last row up, since x_k needs every x_t with t > k. In the same example
        // column 0 gives x_1 = -0.5 / 0.5 = -1 and then x_0 = (1 + 1) / 2 = 1.
        for (int k = n - 1; k >= 0; --k) {
            const double *uk = m.W(k);
            double s = m.R(k)[col];
            for (int t = k + 1; t < n; ++t)
                s -= uk[t] * x[std::size_t(t)];
            x[std::size_t(k)] = s / uk[k];
        }
        for (int k = 0; k < n; ++k)
            result[std::size_t(k) * n + col] = x[std::size_t(k)];
    }
    std::copy(result, result + nn, inverse.begin());
    return true;
}

#ifdef VARNOK_X86_HAND_LANES
#pragma GCC push_options
#pragma GCC target("avx512f")
// gcc 12's intrinsics start several results from an undefined vector.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// eliminate for 7 x 7 with the columns of a row in the lanes of one vector (the
// eighth lane 0): every entry sees the same operations in the same order, and
// the back substitution runs all columns of the inverse at once, each lane its
// own column's. Entries left of the pivot column are updated too; no step
// reads them again.
bool eliminate_7_in_lanes(std::span<const double> matrix, std::span<double> inverse) {
    constexpr int n = 7;
    // The mask keeps the load and store of the last row within the 49 elements: that row starts at
    // 42, and a full vector would reach index 49.
    constexpr __mmask8 row_lanes = 0x7f;
    alignas(64) double w[n][8], e[n][8];
    for (int i = 0; i < n; ++i) {
        _mm512_store_pd(w[i], _mm512_maskz_loadu_pd(row_lanes, matrix.data() + i * n));
        _mm512_store_pd(e[i], _mm512_setzero_pd());
        e[i][i] = 1;
    }
    const auto add_row = [&](int to, int from) {
        _mm512_store_pd(w[to], _mm512_add_pd(_mm512_load_pd(w[to]), _mm512_load_pd(w[from])));
        _mm512_store_pd(e[to], _mm512_add_pd(_mm512_load_pd(e[to]), _mm512_load_pd(e[from])));
    };
    for (int j = 0; j + 1 < n; ++j) {
        // The same repair as repair_pivot, and it must come before wj and ej are loaded, or the
        // elimination would use the old row.
        if (w[j][j] == 0) {
            int k = j + 1;
            while (k < n && w[k][j] == 0)
                ++k;
            if (k == n)
                return false;
            add_row(j, k);
        }
        const __m512d wj = _mm512_load_pd(w[j]), ej = _mm512_load_pd(e[j]);
        const double pivot = w[j][j];
        for (int r = j + 1; r < n; ++r) {
            const __m512d f = _mm512_set1_pd(w[r][j] / pivot);
            _mm512_store_pd(w[r], _mm512_sub_pd(_mm512_load_pd(w[r]), _mm512_mul_pd(f, wj)));
            _mm512_store_pd(e[r], _mm512_sub_pd(_mm512_load_pd(e[r]), _mm512_mul_pd(f, ej)));
        }
    }
    if (w[n - 1][n - 1] == 0)
        return false;
    // x[k] holds row k of the inverse, one column per lane, so a single pass does the work of the
    // column loop in eliminate.
    __m512d x[n];
    for (int k = n - 1; k >= 0; --k) {
        __m512d s = _mm512_load_pd(e[k]);
        for (int t = k + 1; t < n; ++t)
            s = _mm512_sub_pd(s, _mm512_mul_pd(_mm512_set1_pd(w[k][t]), x[t]));
        x[k] = _mm512_div_pd(s, _mm512_set1_pd(w[k][k]));
    }
    // The input was loaded completely at the start, so inverse may be the same storage as matrix.
    for (int k = 0; k < n; ++k)
        _mm512_mask_storeu_pd(inverse.data() + k * n, row_lanes, x[k]);
    return true;
}

#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

} // namespace

bool invert_by_elimination(std::span<const double> matrix, int n, std::span<double> inverse) {
    if (n < 1)
        return false;
    require_size(matrix.size(), square(n));
    require_size(inverse.size(), square(n));
    // Three parameters: the affine fits of the marker matching, once per
    // candidate; seven: the rational rows of the resection, in every pass.
    if (n == 3)
        return eliminate(matrix, std::integral_constant<int, 3>{}, inverse);
    if (n == 7) {
#ifdef VARNOK_X86_HAND_LANES
        // The lane version is built for AVX-512 whatever the rest of the build targets, so it may
        // run only after the processor check.
        if (algo::detail::cpu_has_avx512() && algo::detail::lane_width_cap() >= 16)
            return eliminate_7_in_lanes(matrix, inverse);
#endif
        return eliminate(matrix, std::integral_constant<int, 7>{}, inverse);
    }
    return eliminate(matrix, n, inverse);
}
