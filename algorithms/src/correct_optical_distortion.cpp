#include "algorithms/correct_optical_distortion.h"

#include "algorithms/row_workers.h"
#include "api/markers.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Pixels whose factors are iterated side by side: each lane takes the same
// steps in the same order as a lone pixel would, so the values are the same.
constexpr int lanes = 8;

// The factors M with M = 1 + a2 (M r)² + a4 (M r)⁴, from the first guess on,
// of the pixels x0 ... x0 + n - 1 of a row (n <= lanes).
inline void source_factors(int x0, int n, double cx, double dy, double a2, double a4,
                           double *M) {
    double dx[lanes];
    long long active[lanes];
    long long any = 0;
    for (int l = 0; l < lanes; ++l) {
        // Lanes past n repeat the last pixel: they change no result.
        dx[l] = (x0 + std::min(l, n - 1)) - cx;
        const double r2 = dx[l] * dx[l] + dy * dy;
        M[l] = 1.0 + a2 * r2 + a4 * r2 * r2;
        active[l] = std::fabs(M[l] - 1.0) > 1e-6;
        any |= active[l];
    }
    for (int it = 0; it < 99 && any; ++it) {
        any = 0;
        for (int l = 0; l < lanes; ++l) {
            const double s = (M[l] * dx[l]) * (M[l] * dx[l]) + (M[l] * dy) * (M[l] * dy);
            const double N = 1.0 + a2 * s + a4 * s * s;
            const long long go_on = active[l] & !(std::fabs(N - M[l]) <= 1e-6);
            M[l] = active[l] ? N : M[l];
            active[l] = go_on;
            any |= go_on;
        }
    }
}

// trunc(v) when it is a number inside the int range.
bool truncated(double v, int &out) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = int(std::trunc(v));
    return true;
}

} // namespace

void correct_optical_distortion(float_store &data, bool_store &bkgr, bool_store &roi,
                                qor::markersArray &markers, double cx, double cy, double a2,
                                double a4) {
    algo::detail::require_masks(data, bkgr, roi);
    if (std::fabs(a2) < 1e-30 && std::fabs(a4) < 1e-30)
        return;
    const int nx = data.size[0], ny = data.size[1];
    float_store V(nx, ny);
    bool_store B(nx, ny), R(nx, ny);
    std::uint64_t n_out = 0;
    for (std::uint64_t k = 0; k < roi.count; ++k)
        n_out += !roi.data[k];
    // Rows are independent: each reads the unchanged image and writes its own row.
    auto row = [&](int, int y) {
        float *v = V.row(y);
        bool *b = B.row(y);
        bool *r = R.row(y);
        const double dy = y - cy;
        double Ms[lanes];
        for (int x = 0; x < nx; ++x) {
            if (x % lanes == 0)
                source_factors(x, std::min(lanes, nx - x), cx, dy, a2, a4, Ms);
            const double dx = x - cx;
            const double M = Ms[x % lanes];
            const double xs = cx + M * dx, ys = cy + M * dy;
            int ix, iy;
            if (!truncated(xs, ix) || !truncated(ys, iy) || ix < 0 || ix >= nx || iy < 0 ||
                iy >= ny) {
                v[x] = 0.0f;
                b[x] = true;
                r[x] = n_out == 0;
                continue;
            }
            const double fx = xs - ix, fy = ys - iy;
            const bool last_x = ix == nx - 1, last_y = iy == ny - 1;
            // The source pixels used: the corner, and its right and lower
            // neighbours where the image has them.
            const int x1 = last_x ? ix : ix + 1, y1 = last_y ? iy : iy + 1;
            const float *d0 = data.row(iy);
            const float *d1 = data.row(y1);
            double value;
            if (last_x && last_y)
                value = d0[ix];
            else if (last_x)
                value = double(d0[ix]) * (1.0 - fy) + double(d1[ix]) * fy;
            else if (last_y)
                value = double(d0[ix]) * (1.0 - fx) + double(d0[x1]) * fx;
            else
                value = ((1.0 - fy) * d0[ix] + fy * d1[ix]) * (1.0 - fx) +
                        ((1.0 - fy) * d0[x1] + fy * d1[x1]) * fx;
            v[x] = float(value);
            const bool *b0 = bkgr.row(iy);
            const bool *b1 = bkgr.row(y1);
            const bool *r0 = roi.row(iy);
            const bool *r1 = roi.row(y1);
            b[x] = b0[ix] || b0[x1] || b1[ix] || b1[x1];
            r[x] = r0[ix] && r0[x1] && r1[ix] && r1[x1];
        }
    };
    algo::detail::for_rows(ny, std::int64_t(nx) * 64, row, [](int) {});
    for (marker &m : markers.markers) {
        const double dx = m.x - cx, dy = m.y - cy, r2 = dx * dx + dy * dy;
        const double F = 1.0 + a2 * r2 + a4 * r2 * r2;
        // F = 0 cannot be divided by: the marker stays where it is.
        if (F == 0.0)
            continue;
        m.x = dx / F + cx;
        m.y = dy / F + cy;
    }
    // Row by row: the stores keep their buffers and names.
    auto copy_row = [&](int, int y) {
        std::copy_n(V.row(y), nx, data.row(y));
        std::copy_n(B.row(y), nx, bkgr.row(y));
        std::copy_n(R.row(y), nx, roi.row(y));
    };
    algo::detail::for_rows(ny, std::int64_t(nx) * 8, copy_row, [](int) {});
}
