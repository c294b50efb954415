#include "algorithms/markers/poly_map.h"

#include "algorithms/camera/point_matching.h"
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/core/subpixel_peak.h"
#include "algorithms/markers/markers_stats.h"
#include "centre_splines.h"
#include "count_check.h"
#include "kept_buffers.h"
#include "streamed_rows.h"

#include "api/array_store.h"
#include "api/wide_loops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "lane_kernels.h"
#include "x86_lanes.h"

namespace {

// ---- Source positions ----

// Row y of output pixels carried through one map with a term count fixed per
// call (the switch leaves the loop); an invalid count leaves the positions.
QOR_WIDE_FLAT_LOOPS void map_row(const poly_map2d &map, int terms, int y, int nx, double *sx,
                                 double *sy) {
    const double row = y;
    const auto run = [&](auto k) {
        for (int x = 0; x < nx; ++x) {
            sx[x] = x;
            sy[x] = row;
            map.eval(k, double(x), row, sx[x], sy[x]);
        }
    };
    switch (terms) {
    case 0:
        return run(std::integral_constant<int, 0>());
    case 1:
        return run(std::integral_constant<int, 1>());
    case 3:
        return run(std::integral_constant<int, 3>());
    case 6:
        return run(std::integral_constant<int, 6>());
    case 10:
        return run(std::integral_constant<int, 10>());
    default:
        return run(-1);
    }
}

// The polynomial's partial sums and products that depend on the column alone,
// per column of one call, for term counts 3, 6 and 10: a row then adds the
// same products in the same order as the map's own sum, so the positions are
// the same bit for bit.
struct column_sums {
    // Per column: c0 + c1 x of both outputs, x^2, and c4 x^2 and c8 x^3 of both.
    std::vector<double> ax, ay, xx, x4, y4, x8, y8;
};

QOR_WIDE_FLAT_LOOPS void fill_column_sums(const poly_map2d &map, int terms, int nx,
                                          column_sums &c) {
    const std::size_t n = std::size_t(nx);
    c.ax.resize(n), c.ay.resize(n);
    if (terms != 3)
        c.xx.resize(n), c.x4.resize(n), c.y4.resize(n), c.x8.resize(n), c.y8.resize(n);
    for (int i = 0; i < nx; ++i) {
        const double x = i, xx = x * x;
        c.ax[std::size_t(i)] = map.cx[0] + map.cx[1] * x;
        c.ay[std::size_t(i)] = map.cy[0] + map.cy[1] * x;
        if (terms == 3)
            continue;
        c.xx[std::size_t(i)] = xx;
        c.x4[std::size_t(i)] = map.cx[4] * xx;
        c.y4[std::size_t(i)] = map.cy[4] * xx;
        c.x8[std::size_t(i)] = map.cx[8] * (xx * x);
        c.y8[std::size_t(i)] = map.cy[8] * (xx * x);
    }
}

// map_row() for term count 3 from the column sums.
QOR_WIDE_LOOPS void affine_row(const poly_map2d &map, const column_sums &c, int y, int nx,
                               double *__restrict sx, double *__restrict sy) {
    const double row = y, rx = map.cx[2] * row, ry = map.cy[2] * row;
    const double *ax = c.ax.data(), *ay = c.ay.data();
    for (int x = 0; x < nx; ++x) {
        sx[x] = ax[x] + rx;
        sy[x] = ay[x] + ry;
    }
}

// map_row() for term counts 6 and 10 from the column sums.
template <int Terms>
[[gnu::always_inline]] inline void polynomial_row_body(const poly_map2d &map, const column_sums &c,
                                                       int y, int nx, double *__restrict sx,
                                                       double *__restrict sy) {
    const double row = y, yy = row * row;
    const double x2 = map.cx[2] * row, y2 = map.cy[2] * row;
    const double x5 = map.cx[5] * yy, y5 = map.cy[5] * yy;
    const double x9 = map.cx[9] * (yy * row), y9 = map.cy[9] * (yy * row);
    const double x3 = map.cx[3], y3 = map.cy[3], x6 = map.cx[6], y6 = map.cy[6];
    const double x7 = map.cx[7], y7 = map.cy[7];
    const double *__restrict ax = c.ax.data(), *__restrict ay = c.ay.data();
    const double *__restrict xxs = c.xx.data();
    const double *__restrict x4 = c.x4.data(), *__restrict y4 = c.y4.data();
    const double *__restrict x8 = c.x8.data(), *__restrict y8 = c.y8.data();
    for (int i = 0; i < nx; ++i) {
        const double x = i, xy = x * row, xx = xxs[i];
        double px = ax[i], py = ay[i];
        px += x2, py += y2;
        px += x3 * xy, py += y3 * xy;
        px += x4[i], py += y4[i];
        px += x5, py += y5;
        if constexpr (Terms == 10) {
            const double xxy = xx * row, xyy = x * yy;
            px += x6 * xxy, py += y6 * xxy;
            px += x7 * xyy, py += y7 * xyy;
            px += x8[i], py += y8[i];
            px += x9, py += y9;
        }
        sx[i] = px;
        sy[i] = py;
    }
}

template <int Terms>
QOR_WIDE_LOOPS void polynomial_row(const poly_map2d &map, const column_sums &c, int y, int nx,
                                   double *__restrict sx, double *__restrict sy) {
    polynomial_row_body<Terms>(map, c, y, nx, sx, sy);
}

#ifdef VARNOK_X86_HAND_LANES
// The same in eight lanes where the processor has them.
template <int Terms>
__attribute__((target("avx512f,prefer-vector-width=512"))) void
polynomial_row_512(const poly_map2d &map, const column_sums &c, int y, int nx,
                   double *__restrict sx, double *__restrict sy) {
    polynomial_row_body<Terms>(map, c, y, nx, sx, sy);
}
#endif

template <int Terms>
void polynomial_positions(const poly_map2d &map, const column_sums &c, int y, int nx, double *sx,
                          double *sy) {
#ifdef VARNOK_X86_HAND_LANES
    if (algo::detail::cpu_has_avx512())
        return polynomial_row_512<Terms>(map, c, y, nx, sx, sy);
#endif
    polynomial_row<Terms>(map, c, y, nx, sx, sy);
}

// Source positions through the forward map, row by row.
class map_rows {
  public:
    map_rows(int terms, int nx) : _terms(terms) {
        if (terms == 3 || terms == 6 || terms == 10)
            fill_column_sums(forward_map, terms, nx, _columns);
    }
    void row(int y, int nx, double *sx, double *sy) const {
        switch (_terms) {
        case 3:
            return affine_row(forward_map, _columns, y, nx, sx, sy);
        case 6:
            return polynomial_positions<6>(forward_map, _columns, y, nx, sx, sy);
        case 10:
            return polynomial_positions<10>(forward_map, _columns, y, nx, sx, sy);
        default:
            return map_row(forward_map, _terms, y, nx, sx, sy);
        }
    }

  private:
    int _terms;
    column_sums _columns;
};

// The source position of the blend: cubic_fit near the markers, giving way
// to quadratic_fit and then affine_fit with the distance E to the nearest
// moved marker.
class blend_positions {
  public:
    explicit blend_positions(const qor::markersArray &moved) {
        markers_stats record;
        clear_markers_stats(record);
        markers_geometry(moved, record);
        _g = record.min_distance;
        _f = record.mean_distance;
        _F = (_g + _f) / 2;
        for (const marker &m : moved.markers) {
            _x.push_back(m.x);
            _y.push_back(m.y);
        }
        _grid.build(_x.data(), _y.data(), int(_x.size()));
        // The grid finds nothing 1e5 or more away; only a set spread wider
        // than that needs the exact distance there.
        _scan_far = !(_f < 1e5);
    }

    void row(int y, int nx, double *sx, double *sy) const {
        for (int x = 0; x < nx; ++x)
            position(x, y, sx[x], sy[x]);
    }

  private:
    double nearest(double x, double y) const {
        double d2 = 0;
        if (_grid.nearest(x, y, d2) >= 0)
            return std::sqrt(d2);
        if (!_scan_far)
            return 1e30; // beyond f either way
        double e = 1e30;
        for (std::size_t k = 0; k < _x.size(); ++k) {
            const double d = std::sqrt((_x[k] - x) * (_x[k] - x) + (_y[k] - y) * (_y[k] - y));
            if (d < e)
                e = d;
        }
        return e;
    }

    static double weight(double w) { return std::clamp(w, 0.0, 1.0); }

    void position(double x, double y, double &sx, double &sy) const {
        const double e = nearest(x, y);
        double cx = x, cy = y, qx = x, qy = y, ax = x, ay = y;
        if (e < _g) {
            poly_map_eval_cubic(x, y, sx, sy);
        } else if (e > _f) {
            poly_map_eval_affine(x, y, sx, sy);
        } else if (_F <= e && e <= _f) {
            const double span = _f - _F;
            // A band of no width belongs to the fit nearer the markers.
            const double wq = weight(span != 0 ? (_f - e) / span : 1);
            const double wa = weight(span != 0 ? (e - _F) / span : 0);
            poly_map_eval_quadratic(x, y, qx, qy);
            poly_map_eval_affine(x, y, ax, ay);
            sx = wq * qx + wa * ax;
            sy = wq * qy + wa * ay;
        } else {
            const double span = _F - _g;
            const double wc = weight(span != 0 ? (_F - e) / span : 1);
            const double wq = weight(span != 0 ? (e - _g) / span : 0);
            poly_map_eval_cubic(x, y, cx, cy);
            poly_map_eval_quadratic(x, y, qx, qy);
            sx = wc * cx + wq * qx;
            sy = wc * cy + wq * qy;
        }
    }

    double _g = 0, _f = 0, _F = 0;
    bool _scan_far = false;
    std::vector<double> _x, _y;
    nearest_point_grid _grid;
};

class source_positions {
  public:
    source_positions(int terms, bool macro, const qor::markersArray &moved, int nx) {
        if (macro && terms == 10)
            _blend.emplace(moved);
        else
            _map.emplace(terms, nx);
    }
    void row(int y, int nx, double *sx, double *sy) const {
        if (_blend)
            _blend->row(y, nx, sx, sy);
        else
            _map->row(y, nx, sx, sy);
    }

  private:
    std::optional<map_rows> _map;
    std::optional<blend_positions> _blend;
};

void move_markers(qor::markersArray &markers, int terms) {
    for (marker &m : markers.markers) {
        double x = m.x, y = m.y;
        poly_map_eval_inverse(terms, m.x, m.y, x, y);
        m.x = x;
        m.y = y;
    }
}

// ---- Sampling ----

// Inside when trunc(px) and trunc(py) index the image; false for NaN.
bool truncates_inside(double px, double py, int nx, int ny) {
    return px > -1.0 && px < double(nx) && py > -1.0 && py < double(ny);
}

// Bilinear value at pixel p = (i, j) + (fx, fy), in double; in the last
// column or row only the pixels that exist are read.
[[gnu::always_inline]] inline double bilinear(const float *p, std::ptrdiff_t stride,
                                              bool last_column, bool last_row, double fx,
                                              double fy) {
    if (!last_column && !last_row)
        return (double(p[stride + 1]) * fy + double(p[1]) * (1 - fy)) * fx +
               (1 - fx) * (double(p[stride]) * fy + double(p[0]) * (1 - fy));
    if (!last_row)
        return double(p[stride]) * fy + double(p[0]) * (1 - fy);
    if (!last_column)
        return double(p[1]) * fx + double(p[0]) * (1 - fx);
    return p[0];
}

constexpr unsigned char any_background = 1, any_outside_roi = 2;
// Both masks of each pixel in one byte.
constexpr unsigned char is_background = 1, is_in_roi = 2;

// One output row: values and both masks.
using out_row = algo::detail::image_row;

// n pixels from `at` mapped outside the source: value 0, background, and
// the ROI flag the warp gives outside.
[[gnu::always_inline]] inline void write_outside(out_row out, int at, int n, bool outside_roi) {
    std::fill_n(out.value + at, n, 0.0f);
    std::fill_n(out.bkgr + at, n, true);
    std::fill_n(out.roi + at, n, outside_roi);
}

// Four flags, one per byte (0 or 1), into four bools.
[[gnu::always_inline]] inline void store_flags4(std::uint32_t flags, bool *to) {
    std::memcpy(to, &flags, 4);
}

// Both masks of a pixel read at the nearest pixel, from the packed table or,
// where it is null, from the masks themselves (row stride nx either way; roi
// null: every ROI flag is set).
struct nearest_masks {
    const unsigned char *packed;
    const bool *bkgr, *roi;

    [[gnu::always_inline]] void at(std::size_t k, bool &b, bool &r) const {
        if (packed) {
            const unsigned char m = packed[k];
            b = m & is_background;
            r = (m & is_in_roi) != 0;
        } else {
            b = bkgr[k];
            r = !roi || roi[k];
        }
    }

    // The masks of four pixels into out at `at`, each mask stored in one go.
    [[gnu::always_inline]] void at4(const int *cell, out_row out, int at) const {
        std::uint32_t b4 = 0, r4 = 0;
        for (int k = 0; k < 4; ++k) {
            bool b = false, r = false;
            this->at(std::size_t(cell[k]), b, r);
            b4 |= std::uint32_t(b) << (8 * k);
            r4 |= std::uint32_t(r) << (8 * k);
        }
        store_flags4(b4, out.bkgr + at);
        store_flags4(r4, out.roi + at);
    }
};

// Where the lanes take the masks of a group's pixels from: at the truncated
// pixel, a table of one byte per source pixel (row stride nx; the read-set
// flags: bit 0 background, bit 1 outside the ROI), or at the nearest pixel.
struct lane_masks {
    const unsigned char *table;
    nearest_masks near;
    int nx;
    bool nearest;
    bool outside_roi; // the ROI flag of a pixel whose position lies outside
};

#ifdef VARNOK_X86_HAND_LANES
// A group whose four positions p all lie outside (trunc(p + shift) indexes no
// pixel, NaN included) takes 0, background and the outside ROI flag.
__attribute__((target("avx2"))) inline bool outside_group(__m256d px, __m256d py, double shift,
                                                          int nx, int ny, bool outside_roi,
                                                          out_row out, int at) {
    const __m256d low = _mm256_set1_pd(-1.0), s = _mm256_set1_pd(shift);
    const __m256d ax = _mm256_add_pd(px, s), ay = _mm256_add_pd(py, s);
    const __m256d in =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ax, low, _CMP_GT_OQ),
                                    _mm256_cmp_pd(ax, _mm256_set1_pd(nx), _CMP_LT_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(ay, low, _CMP_GT_OQ),
                                    _mm256_cmp_pd(ay, _mm256_set1_pd(ny), _CMP_LT_OQ)));
    if (_mm256_movemask_pd(in) != 0)
        return false;
    write_outside(out, at, 4, outside_roi);
    return true;
}
#endif

// Groups of four positions of a row, sampled bilinearly in four lanes where
// every position of the group lies in (-1, hx) x (-1, hy), so that its
// truncated pixel (i, j) has a right and a lower neighbour in the image read
// from base (row stride `stride`): the same products and sums in the same
// order as bilinear()'s first case, in double, and the masks from the table.
// plain[g] tells whether group g was done (values and masks written); the
// other groups are left to the caller.
struct lane_groups {
    std::vector<unsigned char> plain;
    bool any = false;

    bool done(int x) const {
        return any && std::size_t(x / 4) < plain.size() && plain[std::size_t(x / 4)];
    }
};

#ifdef VARNOK_X86_HAND_LANES
// How far ahead along a row the lanes ask for the source lines they will read:
// the positions cross to the next source row every few dozen pixels under a
// turn, which the processor's own prefetching learns too late.
constexpr int ahead = 128;

// Asks for the lines that a position reads (clamped to the pixels (i, j) with
// a lower neighbour, hx = nx - 1 and hy = ny - 1 >= 1; NaN reads pixel 0): both
// rows of values and, at the nearest pixel, the masks.
[[gnu::always_inline]] inline void prefetch_read_set(const float *base, std::ptrdiff_t stride,
                                                     double hx, double hy, double px, double py,
                                                     const lane_masks &masks) {
    const int i = int(px > 0 ? (px < hx ? px : hx) : 0);
    const int j = int(py > 0 ? (py < hy - 1 ? py : hy - 1) : 0);
    const float *p = base + (std::ptrdiff_t(j) * stride + i);
    __builtin_prefetch(p);
    __builtin_prefetch(p + stride);
    const std::size_t cell = std::size_t(j) * std::size_t(masks.nx) + std::size_t(i);
    if (!masks.nearest)
        __builtin_prefetch(masks.table + cell);
    else if (masks.near.packed)
        __builtin_prefetch(masks.near.packed + cell);
    else
        __builtin_prefetch(masks.near.bkgr + cell);
}

__attribute__((target("avx2"))) void bilinear_groups_avx2(const float *base, std::ptrdiff_t stride,
                                                          double hx, double hy, const double *sx,
                                                          const double *sy, int n, out_row out,
                                                          lane_masks masks, unsigned char *plain) {
    const __m256d low = _mm256_set1_pd(-1.0), high_x = _mm256_set1_pd(hx),
                  high_y = _mm256_set1_pd(hy), one = _mm256_set1_pd(1.0),
                  half = _mm256_set1_pd(0.5);
    const __m256i row_step = _mm256_set1_epi64x(stride);
    const __m128i table_step = _mm_set1_epi32(masks.nx);
    for (int g = 0; g < n / 4; ++g) {
        if (g % 2 == 0 && 4 * g + ahead < n)
            prefetch_read_set(base, stride, hx, hy, sx[4 * g + ahead], sy[4 * g + ahead], masks);
        const __m256d px = _mm256_loadu_pd(sx + 4 * g), py = _mm256_loadu_pd(sy + 4 * g);
        const __m256d in = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(px, low, _CMP_GT_OQ),
                                                       _mm256_cmp_pd(px, high_x, _CMP_LT_OQ)),
                                         _mm256_and_pd(_mm256_cmp_pd(py, low, _CMP_GT_OQ),
                                                       _mm256_cmp_pd(py, high_y, _CMP_LT_OQ)));
        plain[g] = _mm256_movemask_pd(in) == 15;
        if (!plain[g]) {
            plain[g] = outside_group(px, py, masks.nearest ? 0.5 : 0.0, int(hx) + 1, int(hy) + 1,
                                     masks.outside_roi, out, 4 * g);
            continue;
        }
        const __m128i i = _mm256_cvttpd_epi32(px), j = _mm256_cvttpd_epi32(py);
        const __m256d fx = _mm256_sub_pd(px, _mm256_cvtepi32_pd(i));
        const __m256d fy = _mm256_sub_pd(py, _mm256_cvtepi32_pd(j));
        const __m256i at = _mm256_add_epi64(_mm256_mul_epi32(_mm256_cvtepi32_epi64(j), row_step),
                                            _mm256_cvtepi32_epi64(i));
        // Each lane's two neighbours in a row are one 8-byte load (no gathers:
        // they are slow on some processors).
        alignas(32) long long off[4];
        _mm256_store_si256(reinterpret_cast<__m256i *>(off), at);
        const auto pair = [](const float *q) {
            return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(q)));
        };
        const auto two = [&](const float *q0, const float *q1) {
            return _mm_movelh_ps(pair(q0), pair(q1));
        };
        const __m128 top01 = two(base + off[0], base + off[1]),
                     top23 = two(base + off[2], base + off[3]);
        const __m128 low01 = two(base + stride + off[0], base + stride + off[1]),
                     low23 = two(base + stride + off[2], base + stride + off[3]);
        const __m256d p00 = _mm256_cvtps_pd(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256d p01 = _mm256_cvtps_pd(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256d p10 = _mm256_cvtps_pd(_mm_shuffle_ps(low01, low23, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256d p11 = _mm256_cvtps_pd(_mm_shuffle_ps(low01, low23, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
        const __m256d right = _mm256_add_pd(_mm256_mul_pd(p11, fy), _mm256_mul_pd(p01, gy));
        const __m256d left = _mm256_add_pd(_mm256_mul_pd(p10, fy), _mm256_mul_pd(p00, gy));
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(right, fx), _mm256_mul_pd(gx, left));
        _mm_storeu_ps(out.value + 4 * g, _mm256_cvtpd_ps(v));
        // Positions here round to pixels inside too.
        const __m128i mi = masks.nearest ? _mm256_cvttpd_epi32(_mm256_add_pd(px, half)) : i;
        const __m128i mj = masks.nearest ? _mm256_cvttpd_epi32(_mm256_add_pd(py, half)) : j;
        alignas(16) int cell[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(cell),
                        _mm_add_epi32(_mm_mullo_epi32(mj, table_step), mi));
        if (masks.nearest) {
            masks.near.at4(cell, out, 4 * g);
        } else {
            std::uint32_t b4 = 0, r4 = 0;
            for (int k = 0; k < 4; ++k) {
                const unsigned char f = masks.table[cell[k]];
                b4 |= std::uint32_t(f & any_background) << (8 * k);
                r4 |= std::uint32_t(!(f & any_outside_roi)) << (8 * k);
            }
            store_flags4(b4, out.bkgr + 4 * g);
            store_flags4(r4, out.roi + 4 * g);
        }
    }
}

// The same groups for the nearest pixel: every position of a group rounds
// (by truncating p + 0.5) to a pixel (ri, rj) of the image, whose value is
// read from base.
__attribute__((target("avx2"))) void nearest_groups_avx2(const float *base, std::ptrdiff_t stride,
                                                         int nx, int ny, const double *sx,
                                                         const double *sy, int n, out_row out,
                                                         nearest_masks masks, bool outside_roi,
                                                         unsigned char *plain) {
    const __m256d low = _mm256_set1_pd(-1.0), high_x = _mm256_set1_pd(nx),
                  high_y = _mm256_set1_pd(ny), half = _mm256_set1_pd(0.5);
    const __m128i row_step = _mm_set1_epi32(int(stride)), table_step = _mm_set1_epi32(nx);
    for (int g = 0; g < n / 4; ++g) {
        const __m256d ax = _mm256_add_pd(_mm256_loadu_pd(sx + 4 * g), half);
        const __m256d ay = _mm256_add_pd(_mm256_loadu_pd(sy + 4 * g), half);
        const __m256d in = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ax, low, _CMP_GT_OQ),
                                                       _mm256_cmp_pd(ax, high_x, _CMP_LT_OQ)),
                                         _mm256_and_pd(_mm256_cmp_pd(ay, low, _CMP_GT_OQ),
                                                       _mm256_cmp_pd(ay, high_y, _CMP_LT_OQ)));
        if (_mm256_movemask_pd(in) != 15) {
            // The positions rounded lie outside exactly where this test fails.
            plain[g] = _mm256_movemask_pd(in) == 0;
            if (plain[g])
                write_outside(out, 4 * g, 4, outside_roi);
            continue;
        }
        plain[g] = 1;
        const __m128i ri = _mm256_cvttpd_epi32(ax), rj = _mm256_cvttpd_epi32(ay);
        alignas(16) int at[4], cell[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(at),
                        _mm_add_epi32(_mm_mullo_epi32(rj, row_step), ri));
        _mm_store_si128(reinterpret_cast<__m128i *>(cell),
                        _mm_add_epi32(_mm_mullo_epi32(rj, table_step), ri));
        for (int k = 0; k < 4; ++k)
            out.value[4 * g + k] = base[at[k]];
        masks.at4(cell, out, 4 * g);
    }
}
#endif

#ifdef VARNOK_X86_HAND_LANES
// The lanes address the copy and the mask table with 32-bit offsets.
bool lane_offsets_fit(std::ptrdiff_t stride, int nx, int ny) {
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    return std::int64_t(stride) * (ny + 1) < limit && std::int64_t(nx) * ny < limit;
}
#endif

// Fills groups for a row of n positions (nothing done where the processor has
// no four-lane course).
void bilinear_groups(const float *base, std::ptrdiff_t stride, int nx, int ny, const double *sx,
                     const double *sy, int n, out_row out, lane_masks masks, lane_groups &groups) {
    groups.plain.assign(std::size_t(n / 4), 0);
    groups.any = false;
#ifdef VARNOK_X86_HAND_LANES
    if (n >= 4 && nx > 1 && ny > 1 && lane_offsets_fit(stride, nx, ny) &&
        algo::detail::cpu_has_avx2()) {
        bilinear_groups_avx2(base, stride, double(nx - 1), double(ny - 1), sx, sy, n, out, masks,
                             groups.plain.data());
        groups.any = true;
    }
#else
    (void)base, (void)stride, (void)nx, (void)ny, (void)sx, (void)sy, (void)out, (void)masks;
#endif
}

// The same for the nearest pixel (base: pixel (0, 0) of an image whose rows
// are `stride` apart).
void nearest_groups(const float *base, std::ptrdiff_t stride, int nx, int ny, const double *sx,
                    const double *sy, int n, out_row out, nearest_masks masks, bool outside_roi,
                    lane_groups &groups) {
    groups.plain.assign(std::size_t(n / 4), 0);
    groups.any = false;
#ifdef VARNOK_X86_HAND_LANES
    if (n >= 4 && lane_offsets_fit(stride, nx, ny) && algo::detail::cpu_has_avx2()) {
        nearest_groups_avx2(base, stride, nx, ny, sx, sy, n, out, masks, outside_roi,
                            groups.plain.data());
        groups.any = true;
    }
#else
    (void)base, (void)stride, (void)nx, (void)ny, (void)sx, (void)sy, (void)out, (void)masks;
    (void)outside_roi;
#endif
}

// A plane of bytes left unset when made (every byte is written before use).
class byte_plane {
  public:
    explicit byte_plane(std::size_t n) : _bytes(n) {}
    unsigned char *data() { return static_cast<unsigned char *>(_bytes.data()); }
    const unsigned char *data() const { return static_cast<const unsigned char *>(_bytes.data()); }
    unsigned char operator[](std::size_t k) const { return data()[k]; }

  private:
    algo::detail::kept_buffer _bytes;
};

// A float image whose buffer is a kept one (left unset when made).
class kept_image {
  public:
    kept_image(int nx, int ny)
        : _memory(std::size_t(nx) * std::size_t(ny) * sizeof(float)),
          _image(nx, ny, static_cast<float *>(_memory.data()), false) {}
    float_store &image() { return _image; }
    const float_store &image() const { return _image; }

  private:
    algo::detail::kept_buffer _memory;
    float_store _image;
};

// The read-set flags of one source row from rows j and min(j + 1, ny - 1) of
// both masks (r0 null: no ROI).
QOR_WIDE_LOOPS void flag_row(const bool *b0, const bool *b1, const bool *r0, const bool *r1, int nx,
                             unsigned char *f) {
    const auto *c0 = reinterpret_cast<const unsigned char *>(b0);
    const auto *c1 = reinterpret_cast<const unsigned char *>(b1);
    const int last = nx - 1;
    for (int i = 0; i < last; ++i)
        f[i] = (c0[i] | c0[i + 1] | c1[i] | c1[i + 1]) ? any_background : 0;
    f[last] = (c0[last] | c1[last]) ? any_background : 0;
    if (!r0)
        return;
    const auto *q0 = reinterpret_cast<const unsigned char *>(r0);
    const auto *q1 = reinterpret_cast<const unsigned char *>(r1);
    for (int i = 0; i < last; ++i)
        f[i] |= (q0[i] & q0[i + 1] & q1[i] & q1[i + 1]) ? 0 : any_outside_roi;
    f[last] |= (q0[last] & q1[last]) ? 0 : any_outside_roi;
}

// Whether every flag of a row is set.
QOR_WIDE_LOOPS bool row_all_set(const bool *r, int nx) {
    const auto *c = reinterpret_cast<const unsigned char *>(r);
    unsigned char all = 1;
    for (int i = 0; i < nx; ++i)
        all &= c[i];
    return all != 0;
}

// Per row of a mask, whether it is all set, filled by the rows of a pass.
class rows_all_set {
  public:
    explicit rows_all_set(int ny) : _rows(std::size_t(ny)) {}
    void check(const bool *row, int nx, int j) { _rows[std::size_t(j)] = row_all_set(row, nx); }
    bool any_clear() const { return std::find(_rows.begin(), _rows.end(), 0) != _rows.end(); }

  private:
    std::vector<unsigned char> _rows;
};

// Per source pixel (i, j): whether a pixel of its bilinear read set is
// background or outside the ROI (the read set clipped to the image). With
// `values` set, row j of the data is copied there too; with `roi_clear`,
// whether any ROI flag is clear.
byte_plane read_set_flags(const bool_store &bkgr, const bool_store *roi,
                          const float_store *data = nullptr, float_store *values = nullptr,
                          bool *roi_clear = nullptr) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    byte_plane flags(std::size_t(nx) * std::size_t(ny));
    rows_all_set in_roi(roi_clear ? ny : 0);
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 8,
        [&](int, int j) {
            if (values)
                std::copy_n(data->row(j), nx, values->row(j));
            const int j1 = std::min(j + 1, ny - 1);
            const bool *b0 = bkgr.row(j), *b1 = bkgr.row(j1);
            const bool *r0 = roi ? roi->row(j) : nullptr, *r1 = roi ? roi->row(j1) : nullptr;
            flag_row(b0, b1, r0, r1, nx, flags.data() + std::size_t(j) * std::size_t(nx));
            if (roi_clear)
                in_roi.check(r0, nx, j);
        },
        [](int) {});
    if (roi_clear)
        *roi_clear = in_roi.any_clear();
    return flags;
}

// A copy of the image's values when the sampler needs one (see warp()).
std::optional<kept_image> values_copy(bool copy, const float_store &data) {
    std::optional<kept_image> c;
    if (copy)
        c.emplace(data.size[0], data.size[1]);
    return c;
}

// The samplers read the image itself when the warp writes its results to new
// stores, else only what they copied when made.
class bilinear_sampler {
  public:
    bilinear_sampler(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                     bool copy, bool &roi_clear)
        : _copy(values_copy(copy, data)), _src(_copy ? &_copy->image() : &data),
          _flags(read_set_flags(bkgr, &roi, _copy ? &data : nullptr,
                                _copy ? &_copy->image() : nullptr, &roi_clear)),
          _nx(data.size[0]), _ny(data.size[1]), _outside_roi(!roi_clear) {}

    // About the operations per pixel.
    int cost() const { return 40; }

    // Rows a worker takes at a time.
    int run_rows() const { return 1; }

    void row(int worker, const double *sx, const double *sy, out_row out) {
        const std::ptrdiff_t stride = _src->stride[1];
        const float *base = _src->data;
        const unsigned char *flags = _flags.data();
        const int nx = _nx, ny = _ny;
        lane_groups &groups = _groups[std::size_t(worker)];
        bilinear_groups(base, stride, nx, ny, sx, sy, nx, out, {flags, {}, nx, false, _outside_roi},
                        groups);
        for (int x = 0; x < nx; ++x) {
            if (groups.done(x)) {
                x += 3;
                continue;
            }
            const double px = sx[x], py = sy[x];
            if (!truncates_inside(px, py, nx, ny)) {
                write_outside(out, x, 1, _outside_roi);
                continue;
            }
            const int i = int(px), j = int(py);
            const float *p = base + (std::ptrdiff_t(j) * stride + i);
            const double fx = px - i, fy = py - j;
            if (i < nx - 1 && j < ny - 1) // bilinear()'s first case, written out
                out.value[x] = float((double(p[stride + 1]) * fy + double(p[1]) * (1 - fy)) * fx +
                                     (1 - fx) * (double(p[stride]) * fy + double(p[0]) * (1 - fy)));
            else
                out.value[x] = float(bilinear(p, stride, i == nx - 1, j == ny - 1, fx, fy));
            const unsigned char f = flags[std::size_t(j) * std::size_t(nx) + std::size_t(i)];
            out.bkgr[x] = f & any_background;
            out.roi[x] = !(f & any_outside_roi);
        }
    }

  private:
    std::optional<kept_image> _copy;
    const float_store *_src;
    byte_plane _flags;
    int _nx, _ny;
    bool _outside_roi;
    std::vector<lane_groups> _groups =
        std::vector<lane_groups>(std::size_t(algo::detail::row_workers()));
};

// The image widened by `margin` pixels on every side, the border repeated.
kept_image widened(const float_store &data, int margin) {
    const int nx = data.size[0], ny = data.size[1];
    kept_image wide(nx + 2 * margin, ny + 2 * margin);
    float_store &w = wide.image();
    algo::detail::for_rows(
        ny + 2 * margin, std::int64_t(nx) * 4,
        [&](int, int y) {
            const float *s = data.row(std::clamp(y - margin, 0, ny - 1));
            float *d = w.row(y);
            std::fill_n(d, margin, s[0]);
            std::copy_n(s, nx, d + margin);
            std::fill_n(d + margin + nx, margin, s[nx - 1]);
        },
        [](int) {});
    return wide;
}

constexpr int wide_margin = 3;

// Both masks of a row in one byte per pixel.
QOR_WIDE_LOOPS void pack_masks_row(const bool *b, const bool *r, int nx, unsigned char *m) {
    const auto *cb = reinterpret_cast<const unsigned char *>(b);
    const auto *cr = reinterpret_cast<const unsigned char *>(r);
    for (int i = 0; i < nx; ++i)
        m[i] = (cb[i] ? is_background : 0) | (cr[i] ? is_in_roi : 0);
}

// Also tells whether any ROI flag is clear; with `pack` clear that is all it
// does (the table stays empty). With `values` set, row j of the data is
// copied there too.
byte_plane mask_bits(const bool_store &bkgr, const bool_store &roi, bool &roi_clear, bool pack,
                     const float_store *data = nullptr, float_store *values = nullptr) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    byte_plane bits(pack ? std::size_t(nx) * std::size_t(ny) : 0);
    rows_all_set in_roi(ny);
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 8,
        [&](int, int j) {
            if (values)
                std::copy_n(data->row(j), nx, values->row(j));
            if (pack)
                pack_masks_row(bkgr.row(j), roi.row(j), nx,
                               bits.data() + std::size_t(j) * std::size_t(nx));
            in_roi.check(roi.row(j), nx, j);
        },
        [](int) {});
    roi_clear = in_roi.any_clear();
    return bits;
}

#ifdef VARNOK_X86_HAND_LANES
// gcc 12's intrinsics start several results from an undefined vector.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// Which of eight positions of a row at x lie inside (as truncates_inside has
// it, lane k in bit k). Where all of them do, they go into points, with the
// offsets of their nearest pixels in cell; otherwise nothing is added.
__attribute__((target("avx512f"))) unsigned
inside_points_avx512(const double *sx, const double *sy, int nx, int ny, int x,
                     algo::detail::spline_points &points, int (&cell)[8]) {
    const __m512d px = _mm512_loadu_pd(sx), py = _mm512_loadu_pd(sy);
    const __m512d half = _mm512_set1_pd(0.5), low = _mm512_set1_pd(-1.0);
    const __m512d ax = _mm512_add_pd(px, half), ay = _mm512_add_pd(py, half);
    const __mmask8 inside = _mm512_cmp_pd_mask(ax, low, _CMP_GT_OQ) &
                            _mm512_cmp_pd_mask(ax, _mm512_set1_pd(double(nx)), _CMP_LT_OQ) &
                            _mm512_cmp_pd_mask(ay, low, _CMP_GT_OQ) &
                            _mm512_cmp_pd_mask(ay, _mm512_set1_pd(double(ny)), _CMP_LT_OQ);
    if (inside != 0xff)
        return inside;
    const __m256i ri = _mm512_cvttpd_epi32(ax), rj = _mm512_cvttpd_epi32(ay);
    const __m256i i = _mm512_cvttpd_epi32(px), j = _mm512_cvttpd_epi32(py);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(cell),
                        _mm256_add_epi32(_mm256_mullo_epi32(rj, _mm256_set1_epi32(nx)), ri));
    const std::size_t n = points.n;
    _mm256_storeu_si256(
        reinterpret_cast<__m256i *>(&points.at[n]),
        _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(&points.i[n]), i);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(&points.j[n]), j);
    _mm256_storeu_ps(&points.tx[n], _mm512_cvtpd_ps(_mm512_sub_pd(px, _mm512_cvtepi32_pd(i))));
    _mm256_storeu_ps(&points.ty[n], _mm512_cvtpd_ps(_mm512_sub_pd(py, _mm512_cvtepi32_pd(j))));
    points.n = n + 8;
    return inside;
}
#pragma GCC diagnostic pop
#endif

// Modes 0 and 1 read the image (or its copy) with indices clamped to it, which
// is what repeating the border gives; mode 2 reads a widened copy, and
// outside the variant shares its splines through centre_splines.
class spline_sampler {
  public:
    spline_sampler(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                   bool copy, bool &roi_clear, int mode, bool variant)
        : _wide(mode == 2 ? std::optional<kept_image>(widened(data, wide_margin)) : std::nullopt),
          _copy(values_copy(copy && mode != 2, data)), _src(_copy ? &_copy->image() : &data),
          _masks(mask_bits(bkgr, roi, roi_clear, copy, _copy ? &data : nullptr,
                           _copy ? &_copy->image() : nullptr)),
          _near{copy ? _masks.data() : nullptr, bkgr.data, roi_clear ? roi.data : nullptr},
          _nx(data.size[0]), _ny(data.size[1]), _mode(mode), _variant(variant),
          _outside_roi(!roi_clear) {
        if (mode == 2 && !variant) {
            _centres.emplace(_wide->image(), _nx, _ny);
            _points.resize(std::size_t(algo::detail::row_workers()));
        }
        if (variant && mode == 2) {
            _scratch.resize(std::size_t(algo::detail::row_workers()));
            for (knot_scratch &k : _scratch) {
                k.x.resize(5);
                k.y.resize(5);
                k.window.resize(5, 5);
            }
        }
    }

    int cost() const { return _mode == 2 ? 2000 : 40; }

    // A worker that takes a band's worth of rows at a time reads the pieces
    // it has just fitted itself, still in its own cache.
    int run_rows() const { return _centres ? algo::detail::centre_splines::band_rows : 1; }

    void row(int worker, const double *sx, const double *sy, out_row out) {
        if (_centres)
            return centre_row(worker, sx, sy, out);
        const int nx = _nx, ny = _ny;
        lane_groups &groups = _groups[std::size_t(worker)];
        groups.any = false;
        if (_mode == 1) // positions in (-1, nx - 1) x (-1, ny - 1) are inside by either test
            bilinear_groups(_src->data, _src->stride[1], nx, ny, sx, sy, nx, out,
                            {nullptr, _near, nx, true, _outside_roi}, groups);
        else if (_mode == 0)
            nearest_groups(_src->data, _src->stride[1], nx, ny, sx, sy, nx, out, _near,
                           _outside_roi, groups);
        for (int x = 0; x < nx; ++x) {
            if (groups.done(x)) {
                x += 3;
                continue;
            }
            const double px = sx[x], py = sy[x];
            const double ax = px + 0.5, ay = py + 0.5;
            bool inside = truncates_inside(ax, ay, nx, ny);
            if (inside && _variant && _mode == 1)
                inside = truncates_inside(px, py, nx, ny);
            if (!inside) {
                write_outside(out, x, 1, _outside_roi);
                continue;
            }
            const int ri = int(ax), rj = int(ay);
            _near.at(std::size_t(rj) * std::size_t(nx) + std::size_t(ri), out.bkgr[x], out.roi[x]);
            out.value[x] = value(worker, px, py, ri, rj);
        }
    }

  private:
    // Mode 2 outside the variant: the row's points inside are collected, then
    // valued together.
    void centre_row(int worker, const double *sx, const double *sy, out_row out) {
        const int nx = _nx, ny = _ny;
        algo::detail::spline_points &points = _points[std::size_t(worker)];
        points.start(std::size_t(nx));
        const auto one = [&](int x) {
            const double px = sx[x], py = sy[x];
            const double ax = px + 0.5, ay = py + 0.5;
            if (!truncates_inside(ax, ay, nx, ny)) {
                write_outside(out, x, 1, _outside_roi);
                return;
            }
            const int ri = int(ax), rj = int(ay);
            _near.at(std::size_t(rj) * std::size_t(nx) + std::size_t(ri), out.bkgr[x], out.roi[x]);
            const int i = int(px), j = int(py);
            points.add(x, i, j, float(px - i), float(py - j));
        };
        int x = 0;
#ifdef VARNOK_X86_HAND_LANES
        // Eight at a time where the mask offsets fit an int; a group partly
        // inside goes one by one.
        if (algo::detail::cpu_has_avx512() && algo::detail::lane_width_cap() >= 16 &&
            std::int64_t(nx) * ny <= INT32_MAX)
            for (; x + 8 <= nx; x += 8) {
                int cell[8];
                const unsigned inside =
                    inside_points_avx512(sx + x, sy + x, nx, ny, x, points, cell);
                if (inside == 0xff)
                    for (int k = 0; k < 8; ++k)
                        _near.at(std::size_t(cell[k]), out.bkgr[x + k], out.roi[x + k]);
                else if (inside == 0)
                    write_outside(out, x, 8, _outside_roi);
                else
                    for (int k = 0; k < 8; ++k)
                        one(x + k);
            }
#endif
        for (; x < nx; ++x)
            one(x);
        _centres->ready(points, worker);
        _centres->values(points, out.value);
    }

    // Pixel (i, j) of the image, the indices clamped to it.
    float pixel(int i, int j) const {
        return _src->row(std::clamp(j, 0, _ny - 1))[std::clamp(i, 0, _nx - 1)];
    }

    float value(int worker, double px, double py, int ri, int rj) {
        // From here trunc(px) and trunc(py) lie in -1 .. size - 1.
        const int i = int(px), j = int(py);
        switch (_mode) {
        case 0:
            return pixel(ri, rj);
        case 1: {
            const float q[4] = {pixel(i, j), pixel(i + 1, j), pixel(i, j + 1), pixel(i + 1, j + 1)};
            return float(bilinear(q, 2, i == _nx - 1, j == _ny - 1, px - i, py - j));
        }
        case 2: // the variant's; the other mode 2 goes through _centres
            return knot_interval_spline(_scratch[std::size_t(worker)], px, py, i, j);
        default:
            return 0;
        }
    }

    const float *wide_at(int i, int j) const {
        return _wide->image().row(j + wide_margin) + (i + wide_margin);
    }

    // Knots and window of spline_value_5x5, one set per worker.
    struct knot_scratch {
        qor::arrayStore<float, 1> x, y;
        float_store window;
    };

    float knot_interval_spline(knot_scratch &k, double px, double py, int i, int j) const {
        for (int n = 0; n < 5; ++n) {
            k.x(n) = float(i - 2 + n);
            k.y(n) = float(j - 2 + n);
        }
        for (int r = 0; r < 5; ++r)
            std::copy_n(wide_at(i - 2, j - 2 + r), 5, k.window.row(r));
        float first = 0, second = 0;
        spline_value_5x5(float(px), float(py), k.x, k.y, k.window, first, second);
        return (first + second) / 2.0f;
    }

    std::optional<kept_image> _wide, _copy;
    const float_store *_src;
    byte_plane _masks;
    nearest_masks _near;
    int _nx, _ny, _mode;
    bool _variant, _outside_roi;
    std::vector<knot_scratch> _scratch;
    std::optional<algo::detail::centre_splines> _centres; // mode 2
    std::vector<algo::detail::spline_points> _points;
    std::vector<lane_groups> _groups =
        std::vector<lane_groups>(std::size_t(algo::detail::row_workers()));
};

// The course shared by the warps: markers first, then every output pixel from
// its source position, the results copied over the image at the end.
template <class MakeSampler>
void warp(float_store &data, bool_store &bkgr, bool_store &roi, qor::markersArray &markers,
          bool macro, MakeSampler make_sampler) {
    algo::detail::require_masks(data, bkgr, roi);
    const int terms = map_term_count;
    const int nx = data.size[0], ny = data.size[1];
    move_markers(markers, terms);
    const source_positions positions(terms, macro, markers, nx);
    if (nx == 0 || ny == 0)
        return;
    // Positions and results of one row per worker; rows depend on nothing
    // another writes. Owned stores take new buffers, so the sampler reads the
    // image itself; any other image is rewritten from the sampler's copy.
    const std::size_t workers = std::size_t(algo::detail::row_workers());
    algo::detail::streamed_rows out(data, bkgr, roi, workers);
    // The sampler's pass over the masks tells whether any ROI flag is clear
    // (positions outside leave the ROI only then).
    bool roi_clear = false;
    auto sampler = make_sampler(out.in_place(), roi_clear);
    std::vector<double> sx(workers * std::size_t(nx)), sy(sx.size());
    // Runs short enough to leave every worker a few.
    const int run = std::clamp(ny / (4 * int(workers)), 1, sampler.run_rows());
    algo::detail::for_rows((ny + run - 1) / run,
                           std::int64_t(nx) * run * (sampler.cost() + (macro ? 200 : 0)),
                           [&](int worker, int r) {
                               double *px = sx.data() + std::size_t(worker) * std::size_t(nx);
                               double *py = sy.data() + std::size_t(worker) * std::size_t(nx);
                               const out_row row = out.buffer(worker);
                               for (int y = r * run; y < std::min(ny, r * run + run); ++y) {
                                   positions.row(y, nx, px, py);
                                   sampler.row(worker, px, py, row);
                                   out.write(row, y);
                               }
                           },
                           [](int) {});
    out.finish();
}

} // namespace

void apply_poly_map(float_store &data, bool_store &bkgr, bool_store &roi,
                    qor::markersArray &markers, bool macro) {
    warp(data, bkgr, roi, markers, macro, [&](bool copy, bool &roi_clear) {
        return bilinear_sampler(data, bkgr, roi, copy, roi_clear);
    });
}

void apply_poly_map_spline(float_store &data, bool_store &bkgr, bool_store &roi,
                           qor::markersArray &markers, bool macro, int mode) {
    warp(data, bkgr, roi, markers, macro, [&](bool copy, bool &roi_clear) {
        return spline_sampler(data, bkgr, roi, copy, roi_clear, mode, false);
    });
}

void apply_poly_map_spline_5x5(float_store &data, bool_store &bkgr, bool_store &roi,
                               qor::markersArray &markers, bool macro, int mode) {
    warp(data, bkgr, roi, markers, macro, [&](bool copy, bool &roi_clear) {
        return spline_sampler(data, bkgr, roi, copy, roi_clear, mode, true);
    });
}

void apply_forward_map_bkgr(float_store &data, bool_store &bkgr, int terms) {
    if (!masked_ops::same_sizes(data, bkgr))
        qor::raise<qor::DimError>(algo::detail::file_part(__FILE__), __LINE__);
    const int nx = data.size[0], ny = data.size[1];
    if (nx == 0 || ny == 0)
        return;
    const byte_plane flags = read_set_flags(bkgr, nullptr);
    float_store value(nx, ny);
    bool_store out_bkgr(nx, ny);
    std::vector<double> sx(static_cast<std::size_t>(nx)), sy(static_cast<std::size_t>(nx));
    const std::ptrdiff_t stride = data.stride[1];
    for (int y = 0; y < ny; ++y) {
        map_row(forward_map, terms, y, nx, sx.data(), sy.data());
        float *v = value.row(y);
        bool *b = out_bkgr.row(y);
        for (int x = 0; x < nx; ++x) {
            const double px = sx[x], py = sy[x];
            v[x] = 0;
            b[x] = true;
            if (!truncates_inside(px, py, nx, ny))
                continue;
            const int i = int(px), j = int(py);
            if (flags[std::size_t(j) * std::size_t(nx) + std::size_t(i)] & any_background)
                continue;
            v[x] =
                float(bilinear(data.row(j) + i, stride, i == nx - 1, j == ny - 1, px - i, py - j));
            b[x] = false;
        }
    }
    for (int y = 0; y < ny; ++y) {
        std::copy_n(value.row(y), nx, data.row(y));
        std::copy_n(out_bkgr.row(y), nx, bkgr.row(y));
    }
}
