/*
 * Fits the plane Ao + Ax X + Ay Y to the pixels taking part, by least squares in single precision.
 * One pass gathers the sums, a 3 x 3 solve gives the coefficients, and a second pass measures the
 * rms against whichever plane was settled on.
 */
#include "algorithms/core/plane_fit.h"

#include "algorithms/core/linear_solver.h"
#include "count_check.h"
#include "taking_part.h"

#include <algorithm>
#include <cmath>

int plane_fit(const float_store &data, const bool_store &bkgr, const bool_store &roi, int nx,
              int ny, int all, float &Ao, float &Ax, float &Ay, float &rms) {
    if (all == 0)
        algo::detail::require_masks(data, bkgr, roi);
    // Counts beyond the image are cut to its size, negative ones to 0.
    nx = std::clamp(nx, 0, data.size[0]);
    ny = std::clamp(ny, 0, data.size[1]);

    float n = 0, sx = 0, sy = 0, sxy = 0, sv = 0, sxx = 0, svx = 0, syy = 0, svy = 0;
    int count = 0;
    algo::detail::for_taking_part(data, bkgr, roi, nx, ny, all, [&](float v, float X, float Y) {
        n += 1.0f;
        sx += X;
        sy += Y;
        sxy += X * Y;
        sv += v;
        sxx += X * X;
        svx += v * X;
        syy += Y * Y;
        svy += v * Y;
        ++count;
    });

    int status = -1;
    // Three unknowns need three pixels; with fewer, or when the solver returns a negative ier,
    // status stays -1 and the flat plane is used.
    if (count >= 3) {
        // The normal equations divided by n; the matrix is symmetric, so its
        // rows read as its columns.
        float rhs[3] = {sv / n, svx / n, svy / n};
        float m[9] = {n / n, sx / n, sy / n, sx / n, sxx / n, sxy / n, sy / n, sxy / n, syy / n};
        qor::arrayStore<float, 1> R(3, rhs), A(9, m);
        int ier = 0;
        solve_linear_full_pivot(R, A, 3, 1, 1e-6f, ier);
        if (ier >= 0) {
            Ao = rhs[0];
            Ax = rhs[1];
            Ay = rhs[2];
            status = ier;
        }
    }
    if (status < 0) { // no plane: the flat one at the mean
        Ao = count > 0 ? sv / n : 0.0f;
        Ax = 0;
        Ay = 0;
    }

    float s2 = 0;
    int used = 0;
    algo::detail::for_taking_part(data, bkgr, roi, nx, ny, all, [&](float v, float X, float Y) {
        const float d = (X * Ax + Ao) + Ay * Y - v;
        s2 += d * d;
        ++used;
    });
    // With no pixels taking part, both the plane and the rms are 0.
    rms = used > 0 ? std::sqrt(s2 / float(used)) : 0.0f;
    return status;
}
