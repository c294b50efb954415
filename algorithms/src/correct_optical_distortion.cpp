#include "algorithms/correct_optical_distortion.h"

#include "algorithms/row_workers.h"
#include "api/markers.h"
#include "api/wide_loops.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Pixels whose factors are iterated side by side: each lane takes the same
// steps in the same order as a lone pixel would, so the values are the same.
constexpr int lanes = 16;

// The factors M with M = 1 + a2 (M r)² + a4 (M r)⁴, from the first guess on,
// of the pixels x0 ... x0 + n - 1 of a row (n <= lanes). Four lanes per
// vector; a lane that has stopped keeps its value through a bitwise blend, so
// every lane's arithmetic is a lone pixel's.
QOR_WIDE_LOOPS void source_factors(int x0, int n, double cx, double dy, double a2, double a4,
                                   double *M) {
    typedef double v4d __attribute__((vector_size(32)));
    typedef long long v4i __attribute__((vector_size(32)));
    constexpr int vectors = lanes / 4;
    v4d dx[vectors], m[vectors];
    v4i active[vectors];
    bool any = false;
    for (int v = 0; v < vectors; ++v)
        for (int k = 0; k < 4; ++k) {
            // Lanes past n repeat the last pixel: they change no result.
            const double d = (x0 + std::min(4 * v + k, n - 1)) - cx;
            const double r2 = d * d + dy * dy;
            dx[v][k] = d;
            m[v][k] = 1.0 + a2 * r2 + a4 * r2 * r2;
            active[v][k] = std::fabs(m[v][k] - 1.0) > 1e-6 ? -1 : 0;
            any = any || active[v][k] != 0;
        }
    const v4i magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL,
                           0x7fffffffffffffffLL};
    for (int it = 0; it < 99 && any; ++it) {
        any = false;
        for (int v = 0; v < vectors; ++v) {
            const v4d s = (m[v] * dx[v]) * (m[v] * dx[v]) + (m[v] * dy) * (m[v] * dy);
            const v4d N = 1.0 + a2 * s + a4 * s * s;
            const v4d change = (v4d)((v4i)(N - m[v]) & magnitude);
            const v4i close = change <= 1e-6;
            m[v] = (v4d)(((v4i)N & active[v]) | ((v4i)m[v] & ~active[v]));
            active[v] = active[v] & ~close;
            any = any || (active[v][0] | active[v][1] | active[v][2] | active[v][3]) != 0;
        }
    }
    for (int l = 0; l < n; ++l)
        M[l] = m[l / 4][l % 4];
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
