/*
 * Updates a packed L D L^T factorization in place so that it stands for the old matrix plus sigma
 * z z^T. The scalar t starts at 1 / sigma and passes from column to column while z is reduced
 * along the way, so the caller's z is overwritten. A negative sigma first needs a forward solve
 * into w, which decides whether the t values must be prepared in advance.
 */
#include "algorithms/core/ldl_modify.h"

#include "count_check.h"

#include <cstddef>

template <class T>
void ldl_modify(std::span<T> factor, int n, std::span<T> z, T sigma, std::span<T> w, int &ir,
                T eps) {
    if (n <= 0)
        return;
    const std::size_t m = std::size_t(n);
    algo::detail::require_size(factor.size(), std::int64_t(m * (m + 1) / 2));
    algo::detail::require_size(z.size(), n);
    algo::detail::require_size(w.size(), n);
    T *a = factor.data();
    // The rows of the lower triangle lie one after another, with D on the diagonal: at(2, 1) = 3 +
    // 1 = 4.
    auto at = [](std::size_t i, std::size_t j) { return i * (i + 1) / 2 + j; }; // j <= i
    if (n == 1) {
        a[0] = a[0] + sigma * z[0] * z[0];
        ir = 1;
        if (!(a[0] > 0)) {
            a[0] = 0;
            ir = 0;
        }
        return;
    }

    // t runs along the columns; with `ahead` its values come from w, worked
    // out beforehand (backwards from the end) for a cut or lost pivot.
    T t = 1 / sigma;
    bool ahead = false;
    if (!(sigma > 0)) {
        if (sigma == 0 || ir == 0)
            return;
        // Solve L w = z, skipping the columns without a pivot.
        T ti = 1 / sigma;
        for (std::size_t j = 0; j < m; ++j)
            w[j] = z[j];
        for (std::size_t j = 0; j < m; ++j) {
            const T v = w[j], d = a[at(j, j)];
            if (!(d > 0)) {
                w[j] = 0;
                continue;
            }
            ti = ti + v * v / d;
            for (std::size_t i = j + 1; i < m; ++i)
                w[i] = w[i] - v * a[at(i, j)];
        }
        if (ir <= 0) {
            // A negative ir says that the result is to lose a pivot: -3 becomes 2 here, and t is
            // made to end at exactly 0.
            ti = 0;
            ir = -ir - 1;
            ahead = true;
        } else if (ti > 0) { // the matrix would not stay positive definite
            ti = eps / sigma;
            if (eps == 0)
                ir = ir - 1;
            ahead = true;
        }
        if (ahead) {
            // w[k] is read as the solve result before it is replaced by the t that holds after
            // column k, so these steps cannot be reordered.
            for (std::size_t k = m; k-- > 0;) {
                const T d = a[at(k, k)];
                const T before = d != 0 ? ti - w[k] * w[k] / d : ti;
                w[k] = ti;
                ti = before;
            }
            t = ti;
        }
    }

    for (std::size_t j = 0; j < m; ++j) {
        const T v = z[j];
        T &d = a[at(j, j)];
        if (!(d > 0)) {
            if (ir <= 0 && !(sigma < 0) && v != 0) { // revive the pivot
                ir = 1 - ir;
                // Column j was empty and takes up the whole rest of the update: d l l^T with l = z
                // / v equals z z^T / t, so later columns stay as they are.
                d = v * v / t;
                for (std::size_t i = j + 1; i < m; ++i)
                    a[at(i, j)] = z[i] / v;
                return;
            }
            continue;
        }
        const T al = v / d;
        const T next = ahead ? w[j] : t + v * al;
        const T q = next / t;
        // With d = 2, v = 2 and t = 1, next is 3, q is 3 and d becomes 6 = 2 + 2 * 2.
        d = d * q;
        if (q == 0 || j + 1 == m)
            break;
        const T b = al / next;
        // Both branches compute the same l, since 1 - b v = t / next; they differ only in
        // rounding.
        if (q > 4) {
            const T gm = t / next;
            for (std::size_t i = j + 1; i < m; ++i) {
                T &l = a[at(i, j)];
                const T y = l;
                l = b * z[i] + y * gm;
                z[i] = z[i] - v * y;
            }
        } else {
            for (std::size_t i = j + 1; i < m; ++i) {
                T &l = a[at(i, j)];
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
