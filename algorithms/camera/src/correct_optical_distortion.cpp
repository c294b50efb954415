#include "algorithms/camera/correct_optical_distortion.h"

#include "kept_buffers.h"
#include "streamed_rows.h"

#include "algorithms/core/row_workers.h"
#include "api/markers.h"
#include "api/wide_loops.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Pixels whose factors are iterated side by side: each lane takes the same
// steps in the same order as a lone pixel would, so the values are the same.
constexpr int lanes = 32;

using qor::any_lane;
using v8i = qor::lanes8i;

// The factors M with M = 1 + a2 (M r)² + a4 (M r)⁴, from the first guess on,
// of the pixels x0 ... x0 + n - 1 of a row (n <= lanes) into M[0 ... lanes
// - 1] (lanes past n repeat the last pixel). Eight lanes per
// vector; a lane that has stopped keeps its value through a bitwise blend, so
// every lane's arithmetic is a lone pixel's. A lane whose change is not a
// number (it holds a NaN, or meets the same infinity again) would keep its
// value to the step cap: it stops at once.
[[gnu::always_inline]] inline void source_factors(int x0, int n, double cx, double dy, double a2,
                                                  double a4, double *M) {
    typedef double v8d __attribute__((vector_size(64)));
    constexpr int vectors = lanes / 8;
    const v8i magnitude = v8i{} + 0x7fffffffffffffffLL;
    const v8d lane = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
    v8d dx[vectors], m[vectors];
    v8i active[vectors];
    bool any = false;
    for (int v = 0; v < vectors; ++v) {
        v8d x;
        if (8 * v + 7 < n) {
            x = double(x0 + 8 * v) + lane;
        } else {
            // Lanes past n repeat the last pixel: they change no result.
            for (int k = 0; k < 8; ++k)
                x[k] = x0 + std::min(8 * v + k, n - 1);
        }
        dx[v] = x - cx;
        const v8d r2 = dx[v] * dx[v] + dy * dy;
        m[v] = 1.0 + a2 * r2 + a4 * r2 * r2;
        active[v] = (v8d)((v8i)(m[v] - 1.0) & magnitude) > 1e-6;
        any = any || any_lane(active[v]);
    }
    for (int it = 0; it < 99 && any; ++it) {
        any = false;
        for (int v = 0; v < vectors; ++v) {
            // A vector whose lanes have all stopped would change nothing; a
            // round that finds every vector so ends the loop.
            if (!any_lane(active[v]))
                continue;
            any = true;
            const v8d s = (m[v] * dx[v]) * (m[v] * dx[v]) + (m[v] * dy) * (m[v] * dy);
            const v8d N = 1.0 + a2 * s + a4 * s * s;
            const v8d change = (v8d)((v8i)(N - m[v]) & magnitude);
            m[v] = (v8d)(((v8i)N & active[v]) | ((v8i)m[v] & ~active[v]));
            active[v] = active[v] & (change > 1e-6);
        }
    }
    std::memcpy(M, m, sizeof m);
}

// Cell bits of a source pixel: its 2 x 2 cell (the pixel, its right and lower
// neighbours where the image has them) holds background / lies wholly in the ROI.
constexpr std::uint8_t any_background = 1, all_roi = 2;

// The unchanged image every row reads while the rows are overwritten: the
// values and each pixel's cell bits. Kept between calls, so a repeated
// correction does not fault its pages in again.
// Row y of the pass copy (values only when given); answers whether the row
// has a pixel outside the ROI.
QOR_WIDE_LOOPS bool copy_row(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                             int y, float *values, std::uint8_t *cells) {
    const int nx = data.size[0], ny = data.size[1];
    if (values)
        std::copy_n(data.row(y), nx, values);
    const int y1 = std::min(y + 1, ny - 1);
    const bool *b0 = bkgr.row(y), *b1 = bkgr.row(y1);
    const bool *r0 = roi.row(y), *r1 = roi.row(y1);
    unsigned outside = 0;
    // bool bytes hold 0 or 1. Thirty-two cells at a time first (the bytes
    // and their right neighbours as two loads), the rest one by one.
    typedef unsigned char v32b __attribute__((vector_size(32)));
    v32b outside32 = {};
    int x0 = 0;
    for (; x0 + 33 <= nx; x0 += 32) {
        v32b p0, p1, q0, q1, s0, s1, t0, t1;
        std::memcpy(&p0, b0 + x0, 32);
        std::memcpy(&p1, b0 + x0 + 1, 32);
        std::memcpy(&q0, b1 + x0, 32);
        std::memcpy(&q1, b1 + x0 + 1, 32);
        std::memcpy(&s0, r0 + x0, 32);
        std::memcpy(&s1, r0 + x0 + 1, 32);
        std::memcpy(&t0, r1 + x0, 32);
        std::memcpy(&t1, r1 + x0 + 1, 32);
        const v32b b = p0 | p1 | q0 | q1;
        const v32b r = s0 & s1 & t0 & t1;
        const v32b cell = b * any_background | r * all_roi;
        std::memcpy(cells + x0, &cell, 32);
        outside32 |= s0 ^ 1;
    }
    for (int k = 0; k < 32; ++k)
        outside |= outside32[k];
    for (int x = x0; x + 1 < nx; ++x) {
        const unsigned b =
            unsigned(b0[x]) | unsigned(b0[x + 1]) | unsigned(b1[x]) | unsigned(b1[x + 1]);
        const unsigned r =
            unsigned(r0[x]) & unsigned(r0[x + 1]) & unsigned(r1[x]) & unsigned(r1[x + 1]);
        cells[x] = std::uint8_t(b * any_background | r * all_roi);
        outside |= unsigned(r0[x]) ^ 1u;
    }
    if (nx > 0) {
        const int x = nx - 1;
        const unsigned b = unsigned(b0[x]) | unsigned(b1[x]);
        const unsigned r = unsigned(r0[x]) & unsigned(r1[x]);
        cells[x] = std::uint8_t(b * any_background | r * all_roi);
        outside |= unsigned(r0[x]) ^ 1u;
    }
    return outside != 0;
}

struct correction {
    const float *values;
    const std::uint8_t *cells;
    int nx, ny;
    double cx, cy, a2, a4;
    bool whole; // no pixel outside the ROI
};

// Pixels xa ... xb - 1 of corrected row y into v, b, r (indexed by x; xa a
// multiple of the lanes). Positions, their integer parts and the
// interpolation inside the image run four pixels at a time with a lone
// pixel's operations; the last row and column and the pixels whose source is
// off the image are taken one by one.
QOR_WIDER_LOOPS void correct_row(const correction &c, int y, int xa, int xb, float *v, bool *b,
                                 bool *r) {
    typedef double v4d __attribute__((vector_size(32)));
    typedef long long v4i __attribute__((vector_size(32)));
    typedef float v4f __attribute__((vector_size(16)));
    typedef int v4s __attribute__((vector_size(16)));
    // Unsigned for the run test: no overflow next to the int range's end.
    typedef unsigned v4u __attribute__((vector_size(16)));
    const int nx = c.nx, ny = c.ny;
    const double cx = c.cx, cy = c.cy;
    const double dy = y - cy;
    double Ms[lanes];
    for (int x0 = xa; x0 < xb; x0 += lanes) {
        const int n = std::min(lanes, xb - x0);
        source_factors(x0, n, cx, dy, c.a2, c.a4, Ms);
        for (int g = 0; g < n; g += 4) {
            const int x = x0 + g;
            // Lanes past n have the last pixel's factor and write nothing.
            v4d M;
            std::memcpy(&M, Ms + g, sizeof M);
            const v4d dx = (double(x) + (v4d){0.0, 1.0, 2.0, 3.0}) - cx;
            const v4d xs = cx + M * dx, ys = cy + M * dy;
            // Numbers inside the int range; the others become 0 before the
            // conversion and count as off the image.
            const v4i ok = (xs > -2147483649.0) & (xs < 2147483648.0) & (ys > -2147483649.0) &
                           (ys < 2147483648.0);
            const v4s ix = __builtin_convertvector((v4d)((v4i)xs & ok), v4s);
            const v4s iy = __builtin_convertvector((v4d)((v4i)ys & ok), v4s);
            const v4d fx = xs - __builtin_convertvector(ix, v4d);
            const v4d fy = ys - __builtin_convertvector(iy, v4d);
            // Four sources inside the image, off its last row and column:
            // no edge rule. The common case, four side by side on one row
            // (mild distortion, away from where the shift crosses a whole
            // pixel), loads its corners and cells as runs.
            const v4s inside = (ix >= 0) & (ix < nx - 1) & (iy >= 0) & (iy < ny - 1);
            if (g + 4 <= n && (ok[0] & ok[1] & ok[2] & ok[3]) != 0 &&
                (inside[0] & inside[1] & inside[2] & inside[3]) != 0) {
                const v4s run = ((v4u)ix == unsigned(ix[0]) + (v4u){0, 1, 2, 3}) & (iy == iy[0]);
                v4d p00, p01, p10, p11;
                std::uint32_t bs, rs;
                if ((run[0] & run[1] & run[2] & run[3]) != 0) {
                    const std::size_t k0 = std::size_t(iy[0]) * nx + ix[0];
                    const float *d0 = c.values + k0, *d1 = d0 + nx;
                    v4f q00, q01, q10, q11;
                    std::memcpy(&q00, d0, sizeof q00);
                    std::memcpy(&q01, d0 + 1, sizeof q01);
                    std::memcpy(&q10, d1, sizeof q10);
                    std::memcpy(&q11, d1 + 1, sizeof q11);
                    p00 = __builtin_convertvector(q00, v4d);
                    p01 = __builtin_convertvector(q01, v4d);
                    p10 = __builtin_convertvector(q10, v4d);
                    p11 = __builtin_convertvector(q11, v4d);
                    std::uint32_t cells;
                    std::memcpy(&cells, c.cells + k0, sizeof cells);
                    bs = cells & 0x01010101u * any_background;
                    rs = (cells & 0x01010101u * all_roi) >> 1;
                } else {
                    std::uint8_t bl[4], rl[4];
                    for (int l = 0; l < 4; ++l) {
                        const std::size_t kl = std::size_t(iy[l]) * nx + ix[l];
                        const float *d0 = c.values + kl;
                        p00[l] = d0[0];
                        p01[l] = d0[1];
                        p10[l] = d0[nx];
                        p11[l] = d0[nx + 1];
                        bl[l] = c.cells[kl] & any_background;
                        rl[l] = (c.cells[kl] & all_roi) >> 1;
                    }
                    std::memcpy(&bs, bl, sizeof bs);
                    std::memcpy(&rs, rl, sizeof rs);
                }
                const v4d value =
                    ((1.0 - fy) * p00 + fy * p10) * (1.0 - fx) + ((1.0 - fy) * p01 + fy * p11) * fx;
                const v4f narrow = __builtin_convertvector(value, v4f);
                std::memcpy(v + x, &narrow, sizeof narrow);
                std::memcpy(b + x, &bs, sizeof bs);
                std::memcpy(r + x, &rs, sizeof rs);
                continue;
            }
            enum { off, inner, edge } kind[4];
            std::size_t k[4];
            v4d p00 = {0, 0, 0, 0}, p01 = p00, p10 = p00, p11 = p00;
            for (int l = 0; l < 4; ++l) {
                if (!ok[l] || ix[l] < 0 || ix[l] >= nx || iy[l] < 0 || iy[l] >= ny) {
                    kind[l] = off;
                    continue;
                }
                k[l] = std::size_t(iy[l]) * nx + ix[l];
                if (ix[l] == nx - 1 || iy[l] == ny - 1) {
                    kind[l] = edge;
                    continue;
                }
                kind[l] = inner;
                const float *d0 = c.values + k[l];
                p00[l] = d0[0];
                p01[l] = d0[1];
                p10[l] = d0[nx];
                p11[l] = d0[nx + 1];
            }
            const v4d value =
                ((1.0 - fy) * p00 + fy * p10) * (1.0 - fx) + ((1.0 - fy) * p01 + fy * p11) * fx;
            const v4f narrow = __builtin_convertvector(value, v4f);
            for (int l = 0; l < std::min(4, n - g); ++l) {
                if (kind[l] == off) {
                    v[x + l] = 0.0f;
                    b[x + l] = true;
                    r[x + l] = c.whole;
                    continue;
                }
                if (kind[l] == inner) {
                    v[x + l] = narrow[l];
                } else {
                    const float *d0 = c.values + k[l];
                    const bool last_x = ix[l] == nx - 1, last_y = iy[l] == ny - 1;
                    double e;
                    if (last_x && last_y)
                        e = d0[0];
                    else if (last_x)
                        e = double(d0[0]) * (1.0 - fy[l]) + double(d0[nx]) * fy[l];
                    else
                        e = double(d0[0]) * (1.0 - fx[l]) + double(d0[1]) * fx[l];
                    v[x + l] = float(e);
                }
                const std::uint8_t cell = c.cells[k[l]];
                b[x + l] = (cell & any_background) != 0;
                r[x + l] = (cell & all_roi) != 0;
            }
        }
    }
}

} // namespace

void correct_optical_distortion(float_store &data, bool_store &bkgr, bool_store &roi,
                                qor::markersArray &markers, double cx, double cy, double a2,
                                double a4) {
    algo::detail::require_masks(data, bkgr, roi);
    if (std::fabs(a2) < 1e-30 && std::fabs(a4) < 1e-30)
        return;
    const int nx = data.size[0], ny = data.size[1];
    const std::size_t pixels = std::size_t(nx) * std::size_t(ny);
    constexpr int band = 16; // rows a worker makes before streaming them out
    // Each row is made in its worker's buffer and streamed out: the image's
    // lines are not read in before they are overwritten. Stores that own their
    // buffers take new ones holding the results, so the rows read the image's
    // values themselves; any other image is rewritten in place from a copy of
    // its values.
    algo::detail::streamed_rows out(data, bkgr, roi,
                                    std::size_t(algo::detail::row_workers()) * band);
    const bool fresh = !out.in_place();
    // Kept between calls: fresh pages for the copy cost more than the pass.
    algo::detail::kept_buffer values(fresh ? 0 : pixels * sizeof(float)), cells(pixels);
    float *copy_values = fresh ? nullptr : static_cast<float *>(values.data());
    auto *copy_cells = static_cast<std::uint8_t *>(cells.data());

    // The copy first (its rows fault in on the workers that write them), then
    // every row reads only the copy (and the image's values when fresh).
    std::unique_ptr<bool[]> row_outside(new bool[std::size_t(ny)]);
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 8,
        [&](int, int y) {
            const std::size_t k = std::size_t(y) * nx;
            row_outside[y] =
                copy_row(data, bkgr, roi, y, fresh ? nullptr : copy_values + k, copy_cells + k);
        },
        [](int) {});
    const correction c{
        fresh ? data.data : copy_values,
        copy_cells,
        nx,
        ny,
        cx,
        cy,
        a2,
        a4,
        std::none_of(row_outside.get(), row_outside.get() + ny, [](bool o) { return o; })};
    // Bands of rows are taken in strips of columns: the sources of a strip's
    // pixels lie close together even where the model bends rows strongly, so
    // they are still in cache for the band's next rows.
    constexpr int strip = 8 * lanes;
    const auto band_rows = [&](int worker, int k) {
        const int y0 = k * band, y1 = std::min(ny, y0 + band);
        for (int x0 = 0; x0 < nx; x0 += strip) {
            const int x1 = std::min(nx, x0 + strip);
            for (int y = y0; y < y1; ++y) {
                const algo::detail::image_row row = out.buffer(worker * band + y - y0);
                correct_row(c, y, x0, x1, row.value, row.bkgr, row.roi);
            }
        }
        for (int y = y0; y < y1; ++y)
            out.write(out.buffer(worker * band + y - y0), y);
    };
    algo::detail::for_rows((ny + band - 1) / band, std::int64_t(nx) * 64 * band, band_rows,
                           [](int) {});
    out.finish();
    for (marker &m : markers.markers) {
        const double dx = m.x - cx, dy = m.y - cy, r2 = dx * dx + dy * dy;
        const double F = 1.0 + a2 * r2 + a4 * r2 * r2;
        // F = 0 cannot be divided by: the marker stays where it is.
        if (F == 0.0)
            continue;
        m.x = dx / F + cx;
        m.y = dy / F + cy;
    }
}
