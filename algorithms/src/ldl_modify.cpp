/*
 * Turns the factorisation A = L D L^T into that of A + sigma z z^T in place, without forming A. D
 * lies on the diagonal of the packed triangle, and the unit diagonal of L is implied. One pass
 * over the columns rescales each pivot, corrects L below it and reduces z for the columns that
 * follow. A negative sigma first needs a forward solve in w, to see whether the result stays
 * positive; z may be overwritten.
 */
#include "algorithms/ldl_modify.h"

#include "count_check.h"

#include <cstddef>
#include <cstdint>

namespace {

// Packed lower triangle: row i starts after the i (i + 1) / 2 values of the
// rows above it.
constexpr std::size_t row_start(int i) {
    // Row 3 starts at 3 * 4 / 2 = 6.
    return std::size_t(i) * std::size_t(i + 1) / 2;
}

} // namespace

template <class T>
void ldl_modify(std::span<T> factor, int n, std::span<T> z, T sigma, std::span<T> w, int &ir,
                T eps) {
    if (n <= 0)
        return;
    algo::detail::require_size(factor.size(), std::int64_t(n) * (n + 1) / 2);
    algo::detail::require_size(z.size(), n);
    algo::detail::require_size(w.size(), n);
    T *a = factor.data();
    const auto D = [a](int j) -> T & { return a[row_start(j) + std::size_t(j)]; };
    const auto L = [a](int i, int j) -> T & { return a[row_start(i) + std::size_t(j)]; };

    if (n == 1) {
        a[0] = a[0] + sigma * z[0] * z[0];
        ir = 1;
        if (a[0] <= 0) {
            a[0] = 0;
            ir = 0;
        }
        return;
    }

    // t runs from t_0 = 1 / sigma; t_j = t_(j-1) + z_j^2 / D_j is formed on the
    // way, or precomputed backwards into w when the result is to be kept
    // positive semi-definite.
    T t = 0;
    bool precomputed = false;
    if (sigma > 0) {
        t = 1 / sigma;
    } else if (sigma == 0 || ir == 0) {
        return;
    } else {
        // Solves L v = z forward with v kept in w; total ends as 1 / sigma plus the sum of v_j^2 /
        // D_j.
        T total = 1 / sigma;
        for (int j = 0; j < n; ++j) {
            const T *lj = a + row_start(j);
            T v = z[j];
            for (int k = 0; k < j; ++k)
                v -= lj[k] * w[k];
            if (D(j) <= 0) {
                w[j] = 0;
                continue;
            }
            w[j] = v;
            total += v * v / D(j);
        }
        if (ir <= 0) {
            total = 0;
            ir = -ir - 1;
            precomputed = true;
        } else if (total > 0) {
            // A + sigma z z^T would not stay positive definite.
            total = eps / sigma;
            if (eps == 0)
                ir = ir - 1;
            precomputed = true;
        } else {
            t = 1 / sigma;
        }
        if (precomputed) {
            T tj = total;
            for (int j = n - 1; j >= 0; --j) {
                // Read before it is replaced: w[j] turns from v_j into t_j, while tj steps back to
                // t_(j-1).
                const T wj = w[j];
                w[j] = tj;
                if (D(j) != 0)
                    tj = tj - wj * wj / D(j);
            }
            t = tj;
        }
    }

    for (int j = 0; j < n; ++j) {
        const T v = z[j];
        T &dj = D(j);
        if (dj <= 0) {
            if (ir < 1 && sigma >= 0 && v != 0) {
                // A lost pivot comes back.
                ir = 1 - ir;
                // The rest of the rank-one term goes wholly into this column, so later columns
                // need no change.
                dj = v * v / t;
                for (int i = j + 1; i < n; ++i)
                    L(i, j) = z[i] / v;
                return;
            }
            continue;
        }
        const T b0 = v / dj;
        const T next = precomputed ? w[j] : t + b0 * v;
        // With D = 2, v = 2 and t = 1, b0 is 1, next is 3 and q is 3, so the pivot becomes 6 = 2 +
        // 2 * 2.
        const T q = next / t;
        dj = q * dj;
        if (q == 0 || j == n - 1)
            break;
        const T b = b0 / next;
        if (q > 4) {
            // Equals the other branch in exact arithmetic, as gamma = 1 - b v; y keeps the old l,
            // which z[i] still needs.
            const T gamma = t / next;
            for (int i = j + 1; i < n; ++i) {
                T &l = L(i, j);
                const T y = l;
                l = b * z[i] + gamma * y;
                z[i] = z[i] - v * y;
            }
        } else {
            for (int i = j + 1; i < n; ++i) {
                T &l = L(i, j);
                // z[i] goes first here, because l is corrected with the reduced value.
                z[i] = z[i] - v * l;
                l = l + b * z[i];
            }
        }
        t = next;
    }
    if (ir < 0)
        ir = -ir;
}

template void ldl_modify<float>(std::span<float>, int, std::span<float>, float, std::span<float>,
                                int &, float);
template void ldl_modify<double>(std::span<double>, int, std::span<double>, double,
                                 std::span<double>, int &, double);
