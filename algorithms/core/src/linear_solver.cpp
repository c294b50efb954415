#include "algorithms/core/linear_solver.h"

#include "count_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

void solve_linear_full_pivot(qor::arrayStore<float, 1> &R, qor::arrayStore<float, 1> &A, int M,
                             int N, float EPS, int &IER) {
    IER = 0;
    if (M <= 0)
        return;
    const std::ptrdiff_t m = M, mm = m * m, nm = N > 0 ? std::ptrdiff_t(N) * m : 0;
    algo::detail::require_size(A.count, mm);
    algo::detail::require_size(R.count, nm);
    float *a = A.data;
    float *r = R.data;

    // Positions are flat and 0-based: row i, column j (0-based) at j m + i.
    float piv = 0;
    std::ptrdiff_t at = 0; // position of the pivot
    for (std::ptrdiff_t l = 0; l < mm; ++l) {
        const float tb = std::fabs(a[l]);
        if (tb > piv) {
            piv = tb;
            at = l;
        }
    }
    const float tol = EPS * piv;

    std::ptrdiff_t lst = 0; // position of the diagonal element of step k
    for (std::ptrdiff_t k = 1; k <= m; ++k) {
        if (!(piv > 0)) {
            IER = -1; // an exactly singular system is no success
            return;
        }
        if (IER == 0 && piv <= tol)
            IER = int(k - 1);
        const float pivi = 1.0f / a[at];
        std::ptrdiff_t col = at / m;
        const std::ptrdiff_t drow = at - col * m - (k - 1); // pivot row - k
        col -= k - 1;                                       // pivot column - k

        // Right-hand sides: divide the pivot row, exchange it with row k.
        for (std::ptrdiff_t l = k - 1; l < nm; l += m) {
            const std::ptrdiff_t ll = l + drow;
            const float tb = pivi * r[ll];
            r[ll] = r[l];
            r[l] = tb;
        }
        if (k == m)
            break;

        // Column exchange in rows k .. M, then row exchange and division in
        // columns k .. M.
        const std::ptrdiff_t lend = lst + m - k;
        if (col > 0) {
            const std::ptrdiff_t shift = col * m;
            for (std::ptrdiff_t l = lst; l <= lend; ++l) {
                const float tb = a[l];
                a[l] = a[l + shift];
                a[l + shift] = tb;
            }
        }
        for (std::ptrdiff_t l = lst; l < mm; l += m) {
            const std::ptrdiff_t ll = l + drow;
            const float tb = pivi * a[ll];
            a[ll] = a[l];
            a[l] = tb;
        }
        a[lst] = float(col); // the column exchange, read back below

        // Eliminate below the pivot, searching the next pivot row by row.
        piv = 0;
        ++lst;
        std::ptrdiff_t below = 0;
        for (std::ptrdiff_t ii = lst; ii <= lend; ++ii) {
            const float f = -a[ii];
            ++below;
            for (std::ptrdiff_t l = ii + m; l < mm; l += m) {
                a[l] = a[l] + f * a[l - below];
                const float tb = std::fabs(a[l]);
                if (tb > piv) {
                    piv = tb;
                    at = l;
                }
            }
            for (std::ptrdiff_t l = k - 1; l < nm; l += m)
                r[l + below] = r[l + below] + f * r[l];
        }
        lst += m;
    }

    // Back substitution and the column exchanges undone, row M - 1 up to 1
    // (1-based positions as in the elimination's layout, shifted on access).
    if (m > 1) {
        std::ptrdiff_t ist = mm + m;
        const std::ptrdiff_t step = m + 1;
        for (std::ptrdiff_t i = 2; i <= m; ++i) {
            const std::ptrdiff_t row = step - i;
            ist -= step; // element (row, row + 1)
            const std::ptrdiff_t d = std::ptrdiff_t(double(a[ist - m - 1]) + 0.5);
            for (std::ptrdiff_t j = row; j <= nm; j += m) {
                float tb = r[j - 1];
                std::ptrdiff_t ll = j;
                for (std::ptrdiff_t c = ist; c <= mm; c += m) {
                    ++ll;
                    tb = tb - a[c - 1] * r[ll - 1];
                }
                r[j - 1] = r[j + d - 1];
                r[j + d - 1] = tb;
            }
        }
    }
}
