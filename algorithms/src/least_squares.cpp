#include "algorithms/least_squares.h"

#include "count_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using algo::detail::require_size;

std::int64_t square(int n) {
    return std::int64_t(n) * n;
}

// Row k += row i over all n columns.
void add_row(double *m, int n, int to, int from) {
    double *d = m + std::size_t(to) * n;
    const double *s = m + std::size_t(from) * n;
    for (int c = 0; c < n; ++c)
        d[c] += s[c];
}

// The first row below `row` with a non-zero entry in column `col`, or -1.
int first_nonzero_below(const double *w, int n, int row, int col) {
    for (int k = row + 1; k < n; ++k)
        if (w[std::size_t(k) * n + col] != 0)
            return k;
    return -1;
}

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

bool invert_matrix(std::span<const double> matrix, int n, std::span<double> inverse) {
    if (n < 2)
        return false;
    require_size(matrix.size(), square(n));
    require_size(inverse.size(), square(n));
    const std::size_t nn = std::size_t(square(n));
    std::vector<double> w(matrix.begin(), matrix.begin() + nn);
    std::vector<double> r(nn, 0.0);
    for (int i = 0; i < n; ++i)
        r[std::size_t(i) * n + i] = 1;
    const auto W = [&](int row) { return w.data() + std::size_t(row) * n; };
    const auto R = [&](int row) { return r.data() + std::size_t(row) * n; };

    for (int i = 0; i + 1 < n; ++i) {
        if (W(i)[i] == 0) {
            const int k = first_nonzero_below(w.data(), n, i, i);
            if (k < 0)
                return false;
            add_row(w.data(), n, i, k);
            add_row(r.data(), n, i, k);
        }
        const double pivot = W(i)[i];
        for (int c = 0; c < n; ++c)
            R(i)[c] /= pivot;
        for (int c = i; c < n; ++c)
            W(i)[c] /= pivot;
        for (int k = i + 1; k < n; ++k) {
            const double o = W(k)[i];
            if (o == 0)
                continue;
            for (int c = 0; c < n; ++c)
                R(k)[c] = R(k)[c] / o - R(i)[c];
            for (int c = i + 1; c < n; ++c)
                W(k)[c] = W(k)[c] / o - W(i)[c];
            W(k)[i] = 0;
        }
    }
    if (W(n - 1)[n - 1] == 0)
        return false;
    for (int row = n - 1; row >= 1; --row) {
        const double d = W(row)[row];
        for (int c = 0; c < n; ++c)
            R(row)[c] /= d;
        for (int above = row - 1; above >= 0; --above) {
            const double o = W(above)[row];
            if (o == 0)
                continue;
            for (int c = 0; c < n; ++c)
                R(above)[c] = R(above)[c] / o - R(row)[c];
            for (int c = 0; c < row; ++c)
                W(above)[c] = W(above)[c] / o - W(row)[c];
        }
    }
    const double d0 = W(0)[0];
    for (int c = 0; c < n; ++c)
        R(0)[c] /= d0;
    std::copy(r.begin(), r.end(), inverse.begin());
    return true;
}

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

bool solve_normal_equations(std::span<const double> design, std::span<const double> rhs, int params,
                            int equations, std::span<double> solution) {
    if (params <= 0 || equations <= 0)
        return false;
    require_size(solution.size(), params);
    normal_system s = normal_equations(design, rhs, params, equations);
    if (params == 2)
        return cramer2(s, solution);
    if (!invert_matrix(s.matrix, params, s.matrix))
        return false;
    mat_vec_mul(s.matrix, s.rhs, params, solution);
    return true;
}

bool fit_linear_least_squares(std::span<const double> design, std::span<const double> rhs,
                              int params, int equations, std::span<double> solution) {
    if (params <= 0 || equations <= 0 || equations < params)
        return false;
    require_size(solution.size(), params);
    normal_system s = normal_equations(design, rhs, params, equations);
    if (params == 1) {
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

bool invert_by_elimination(std::span<const double> matrix, int n, std::span<double> inverse) {
    if (n < 1)
        return false;
    require_size(matrix.size(), square(n));
    require_size(inverse.size(), square(n));
    const std::size_t nn = std::size_t(square(n));
    std::vector<double> u(matrix.begin(), matrix.begin() + nn);
    std::vector<double> e(nn, 0.0);
    for (int i = 0; i < n; ++i)
        e[std::size_t(i) * n + i] = 1;
    const auto U = [&](int row) { return u.data() + std::size_t(row) * n; };
    const auto E = [&](int row) { return e.data() + std::size_t(row) * n; };

    for (int j = 0; j + 1 < n; ++j) {
        if (U(j)[j] == 0) {
            const int k = first_nonzero_below(u.data(), n, j, j);
            if (k < 0)
                return false;
            add_row(u.data(), n, j, k);
            add_row(e.data(), n, j, k);
        }
        const double pivot = U(j)[j];
        for (int r = j + 1; r < n; ++r) {
            const double f = U(r)[j] / pivot;
            for (int c = j; c < n; ++c)
                U(r)[c] -= f * U(j)[c];
            for (int c = 0; c < n; ++c)
                E(r)[c] -= f * E(j)[c];
        }
    }
    if (U(n - 1)[n - 1] == 0)
        return false;
    // Column by column: x_k = (e_k - sum over t > k of u_kt x_t) / u_kk.
    std::vector<double> x(static_cast<std::size_t>(n));
    std::vector<double> result(nn);
    for (int col = 0; col < n; ++col) {
        for (int k = n - 1; k >= 0; --k) {
            double s = E(k)[col];
            for (int t = k + 1; t < n; ++t)
                s -= U(k)[t] * x[std::size_t(t)];
            x[std::size_t(k)] = s / U(k)[k];
        }
        for (int k = 0; k < n; ++k)
            result[std::size_t(k) * n + col] = x[std::size_t(k)];
    }
    std::copy(result.begin(), result.end(), inverse.begin());
    return true;
}
