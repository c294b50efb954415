#include "algorithms/filters/marker_direction_filter.h"

#include "algorithms/core/marker_order.h"
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/filters/directional_filters.h"
#include "algorithms/filters/quad_warp.h"
#include "algorithms/markers/scale_rotate.h"
#include "api/wide_loops.h"
#include "canvas_copy.h"
#include "count_check.h"
#include "kept_buffers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr float pi_f = 3.1415927f, half_pi_f = 1.5707964f;

float folded(float a) {
    while (a <= -half_pi_f)
        a += pi_f;
    while (a > half_pi_f)
        a -= pi_f;
    return a;
}

bool finite_markers(const qor::markersArray &m) {
    return std::all_of(m.markers.begin(), m.markers.end(), [](const ::marker &k) {
        return std::isfinite(k.x) && std::isfinite(k.y);
    });
}

struct point {
    float x, y;
};

// The point on the line y = slope x + icpt at distance r from the apex, on the
// side of the column `side`.
point at_distance(double j, float slope, double icpt, double r, float side) {
    const double step = r / std::sqrt(double(slope) * slope + 1.0);
    const double x = j > side ? j - step : j + step;
    return {float(x), float(slope * x + icpt)};
}

// ---- The turn with a Gaussian along the rows, on the parts of the canvas that matter ----
//
// Two markers without a median and without a pass across the rows: the canvas
// is turned (bilinear values, nearest masks), smoothed along its rows and
// turned back, and only the image's part is kept. Each output pixel reads the
// smoothed canvas around one position, and each smoothed pixel only the used
// pixels of its own row, which all lie where the image landed. So only the
// rows the return turn reads are made, each over the columns read and the
// columns the image covers, straight from the image (the canvas around it is
// 0, not background, outside the ROI): the same operations per pixel as the
// whole canvas, a fraction of the pixels.

constexpr unsigned char t_background = 1, t_roi = 2;

// An affine map as the warps evaluate a three-term map.
struct affine_map {
    poly_map2d map{};
    affine_map(const double a[3], const double b[3]) {
        std::copy(a, a + 3, map.cx);
        std::copy(b, b + 3, map.cy);
    }
    void at(double x, double y, double &px, double &py) const {
        px = x;
        py = y;
        map.eval(3, x, y, px, py);
    }
};

// The x range of a convex quadrilateral within the rows ylo .. yhi.
bool band_range(const double (&qx)[4], const double (&qy)[4], double ylo, double yhi, double &xlo,
                double &xhi) {
    xlo = std::numeric_limits<double>::infinity();
    xhi = -xlo;
    const auto take = [&](double x) {
        xlo = std::min(xlo, x);
        xhi = std::max(xhi, x);
    };
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        if (qy[k] >= ylo && qy[k] <= yhi)
            take(qx[k]);
        for (const double y : {ylo, yhi})
            if ((qy[k] - y) * (qy[n] - y) < 0)
                take(qx[k] + (y - qy[k]) * (qx[n] - qx[k]) / (qy[n] - qy[k]));
    }
    return xlo <= xhi;
}

// One canvas row made: columns lo .. hi at offset `at` of the packed rows.
struct made_row {
    int y, lo, hi;
    std::size_t at;
};

// A run of up to one tile of pixels: source positions and the four values
// read around each.
constexpr int run_length = 128;
struct run_corners {
    double px[run_length], py[run_length];
    float c00[run_length], c10[run_length], c01[run_length], c11[run_length];
};

// Source positions of the pixels x0 .. x0 + n - 1 of row y.
QOR_WIDE_FLAT_LOOPS void run_positions(const poly_map2d &map, int x0, int n, int y, double *px,
                                       double *py) {
    const double row = y;
    for (int k = 0; k < n; ++k)
        map.eval(3, double(x0 + k), row, px[k], py[k]);
}

// The warps' bilinear value (inside the image) from the values read around
// each position: (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1).
QOR_WIDE_LOOPS void run_bilinear(const run_corners &q, int n, float *v) {
    for (int k = 0; k < n; ++k) {
        const double fx = q.px[k] - double(int(q.px[k])), fy = q.py[k] - double(int(q.py[k]));
        v[k] = float((double(q.c11[k]) * fy + double(q.c10[k]) * (1 - fy)) * fx +
                     (1 - fx) * (double(q.c01[k]) * fy + double(q.c00[k]) * (1 - fy)));
    }
}

// Per pixel of a run: the pixel (i, j) = trunc(position) and the nearest
// pixel, relative to the image's corner (ox, oy).
struct run_cells {
    int i[run_length], j[run_length], ri[run_length], rj[run_length];
};

QOR_WIDE_LOOPS void cells_of(const run_corners &q, int n, int ox, int oy, run_cells &c) {
    for (int k = 0; k < n; ++k) {
        c.i[k] = int(q.px[k]) - ox;
        c.j[k] = int(q.py[k]) - oy;
        c.ri[k] = int(q.px[k] + 0.5) - ox;
        c.rj[k] = int(q.py[k] + 0.5) - oy;
    }
}

class turned_rows {
    // Rows per work item and columns per tile.
    static constexpr int band = 16, tile = run_length;

  public:
    turned_rows(float_store &data, bool_store &bkgr, bool_store &roi,
                const algo::detail::direction_canvas &g, const double there_a[3],
                const double there_b[3], const double home_a[3], const double home_b[3])
        : _data(data), _bkgr(bkgr), _roi(roi), _g(g), _there(there_a, there_b),
          _home(home_a, home_b) {}

    // False (nothing done) where a read could reach the canvas's edge.
    bool plan() {
        const int nx = _data.size[0], ny = _data.size[1];
        double hx[4], hy[4], ux[4], uy[4];
        // Positions the return turn reads from (the image's pixels carried home).
        const double cx[4] = {0, double(nx - 1), double(nx - 1), 0};
        const double cy[4] = {0, 0, double(ny - 1), double(ny - 1)};
        for (int k = 0; k < 4; ++k)
            _home.at(_g.ox + cx[k], _g.oy + cy[k], hx[k], hy[k]);
        // Canvas pixels whose nearest source pixel is the image's: the image's
        // rectangle through the inverse of the first turn.
        const double *a = _there.map.cx, *b = _there.map.cy;
        const double det = a[1] * b[2] - a[2] * b[1];
        if (!(det != 0) || !std::isfinite(det))
            return false;
        const double ex[4] = {-0.5, nx - 0.5, nx - 0.5, -0.5};
        const double ey[4] = {-0.5, -0.5, ny - 0.5, ny - 0.5};
        for (int k = 0; k < 4; ++k) {
            const double px = _g.ox + ex[k] - a[0], py = _g.oy + ey[k] - b[0];
            ux[k] = (b[2] * px - a[2] * py) / det;
            uy[k] = (a[1] * py - b[1] * px) / det;
        }
        if (_bkgr.stride[1] != _roi.stride[1])
            return false;
        constexpr double m = 1.0; // room for rounding
        const double top = std::min({hy[0], hy[1], hy[2], hy[3]}) - 2 - m;
        const double bottom = std::max({hy[0], hy[1], hy[2], hy[3]}) + 2 + m;
        if (!(top >= 1 && bottom <= _g.ny - 2))
            return false;
        _offset.assign(std::size_t(_g.ny), 0);
        std::size_t at = 0;
        for (int y = int(std::floor(top)); y <= int(std::ceil(bottom)); ++y) {
            double lo = 0, hi = 0, ulo = 0, uhi = 0;
            // Rows y - 1 and y are read at the columns around px.
            if (!band_range(hx, hy, y - 1 - m, y + 1 + m, lo, hi))
                continue;
            lo = std::floor(lo) - 1 - m;
            hi = std::ceil(hi) + 1 + m;
            if (band_range(ux, uy, y - m, y + m, ulo, uhi)) {
                lo = std::min(lo, std::floor(ulo) - m);
                hi = std::max(hi, std::ceil(uhi) + m);
            }
            if (!(lo >= 1 && hi <= _g.nx - 2))
                return false;
            _rows.push_back({y, int(lo), int(hi), at});
            _offset[std::size_t(y)] = std::ptrdiff_t(at) - std::ptrdiff_t(lo);
            at += std::size_t(hi - lo + 1);
        }
        // Uncleared: every value and mask is written before it is read.
        _value_memory = algo::detail::kept_buffer(at * sizeof(float));
        _mask_memory = algo::detail::kept_buffer(at);
        _values = static_cast<float *>(_value_memory.data());
        _masks = static_cast<unsigned char *>(_mask_memory.data());
        return true;
    }

    // The turned canvas over the planned rows, smoothed `passes` times.
    void smooth(float along, int passes) {
        int g = 0;
        const std::vector<float> K = algo::detail::directional_taps(along, _g.nx, g);
        const std::size_t workers = std::size_t(algo::detail::row_workers());
        const std::size_t w = std::size_t(_g.nx);
        std::vector<float> scratch(3 * workers * w);
        std::vector<std::uint8_t> used(workers * w);
        const int rows = int(_rows.size());
        algo::detail::for_rows(
            (rows + band - 1) / band, std::int64_t(_g.nx) * band * (60 + passes * (2 * g + 1) * 2),
            [&](int worker, int k) {
                const int first = k * band, last = std::min(rows, first + band);
                int lo = _g.nx, hi = -1;
                for (int r = first; r < last; ++r) {
                    lo = std::min(lo, _rows[std::size_t(r)].lo);
                    hi = std::max(hi, _rows[std::size_t(r)].hi);
                }
                // Tiles of the band, so that the image is read from cache.
                for (int c = lo; c <= hi; c += tile)
                    for (int r = first; r < last; ++r)
                        turn_row(_rows[std::size_t(r)], c, std::min(hi, c + tile - 1));
                if (passes <= 0)
                    return;
                std::uint8_t *u = used.data() + std::size_t(worker) * w;
                float *V = scratch.data() + 3 * std::size_t(worker) * w, *W = V + w, *own = W + w;
                for (int r = first; r < last; ++r) {
                    const made_row &m = _rows[std::size_t(r)];
                    const int n = m.hi - m.lo + 1;
                    float *t = _values + m.at;
                    const unsigned char *tm = _masks + m.at;
                    for (int x = 0; x < n; ++x)
                        u[x] = tm[x] == t_roi;
                    for (int p = 0; p < passes; ++p) {
                        std::copy_n(t, n, own);
                        algo::detail::directional_row_pass(own, u, n, K.data(), g, V, W, t);
                    }
                }
            },
            [](int) {});
    }

    // The image's pixels turned home from the smoothed rows, in tiles.
    void take_home() {
        const int nx = _data.size[0], ny = _data.size[1];
        algo::detail::for_rows((ny + band - 1) / band, std::int64_t(nx) * band * 40,
                               [&](int, int k) {
                                   const int first = k * band, last = std::min(ny, first + band);
                                   for (int c = 0; c < nx; c += tile)
                                       for (int y = first; y < last; ++y)
                                           home_row(y, c, std::min(nx, c + tile), _data.row(y),
                                                    _bkgr.row(y), _roi.row(y));
                               },
                               [](int) {});
    }

  private:
    // Values and masks of the columns from .. to of row r of the turned
    // canvas: the bilinear value of the canvas at each pixel's source position
    // and the masks of its nearest pixel.
    void turn_row(const made_row &r, int from, int to) {
        from = std::max(from, r.lo);
        to = std::min(to, r.hi);
        if (from > to)
            return;
        const int n = to - from + 1, nx = _data.size[0], ny = _data.size[1];
        const int ox = _g.ox, oy = _g.oy;
        const std::ptrdiff_t stride = _data.stride[1];
        const float *base = _data.data;
        float *t = _values + r.at + (from - r.lo);
        unsigned char *tm = _masks + r.at + (from - r.lo);
        run_corners q;
        run_cells c;
        run_positions(_there.map, from, n, r.y, q.px, q.py);
        cells_of(q, n, ox, oy, c);
        const bool *bk = _bkgr.data, *ro = _roi.data;
        const std::ptrdiff_t mstride = _bkgr.stride[1];
        int odd[tile], odds = 0;
        for (int k = 0; k < n; ++k) {
            const int ii = c.i[k], jj = c.j[k];
            if (ii >= 0 && ii < nx - 1 && jj >= 0 && jj < ny - 1) {
                // Inside the image with its neighbours, and so is the nearest pixel.
                const float *p = base + (std::ptrdiff_t(jj) * stride + ii);
                const std::ptrdiff_t near = std::ptrdiff_t(c.rj[k]) * mstride + c.ri[k];
                tm[k] = (bk[near] ? t_background : 0) | (ro[near] ? t_roi : 0);
                q.c00[k] = p[0];
                q.c10[k] = p[1];
                q.c01[k] = p[stride];
                q.c11[k] = p[stride + 1];
                continue;
            }
            const double px = q.px[k], py = q.py[k];
            const double ax = px + 0.5, ay = py + 0.5;
            q.c00[k] = q.c10[k] = q.c01[k] = q.c11[k] = 0;
            if (!(ax > -1.0 && ax < double(_g.nx) && ay > -1.0 && ay < double(_g.ny))) {
                tm[k] = t_background;
                odd[odds++] = k;
                continue;
            }
            const int ri = c.ri[k], rj = c.rj[k];
            tm[k] = 0;
            if (ri >= 0 && ri < nx && rj >= 0 && rj < ny)
                tm[k] = (_bkgr(ri, rj) ? t_background : 0) | (_roi(ri, rj) ? t_roi : 0);
            const int i = ii + ox, j = jj + oy;
            if (i < _g.nx - 1 && j < _g.ny - 1) {
                q.c00[k] = canvas_at(i, j);
                q.c10[k] = canvas_at(i + 1, j);
                q.c01[k] = canvas_at(i, j + 1);
                q.c11[k] = canvas_at(i + 1, j + 1);
            } else {
                odd[odds++] = k;
            }
        }
        run_bilinear(q, n, t);
        for (int o = 0; o < odds; ++o) {
            const int k = odd[o];
            if (tm[k] == t_background && !(q.px[k] + 0.5 > -1.0 && q.px[k] + 0.5 < double(_g.nx) &&
                                           q.py[k] + 0.5 > -1.0 && q.py[k] + 0.5 < double(_g.ny))) {
                t[k] = 0;
                continue;
            }
            // The canvas's last column or row: only the pixels that exist.
            const double px = q.px[k], py = q.py[k];
            const int i = int(px), j = int(py);
            const double fx = px - i, fy = py - j;
            const double c00 = canvas_at(i, j);
            if (j < _g.ny - 1)
                t[k] = float(double(canvas_at(i, j + 1)) * fy + c00 * (1 - fy));
            else if (i < _g.nx - 1)
                t[k] = float(double(canvas_at(i + 1, j)) * fx + c00 * (1 - fx));
            else
                t[k] = float(c00);
        }
    }

    // The canvas the image was placed on: 0 around the image, its edge too.
    float canvas_at(int i, int j) const {
        i -= _g.ox;
        j -= _g.oy;
        return i >= 0 && i < _data.size[0] && j >= 0 && j < _data.size[1] ? _data(i, j) : 0.0f;
    }

    // The columns from .. to - 1 of row y of the image from the smoothed rows
    // (every read lies in a planned row's columns, away from the canvas's edge).
    void home_row(int y, int from, int to, float *value, bool *bkgr, bool *roi) const {
        const float *f = _values;
        const unsigned char *fm = _masks;
        const std::ptrdiff_t *offset = _offset.data();
        const int n = to - from;
        run_corners q;
        run_cells c;
        run_positions(_home.map, _g.ox + from, n, _g.oy + y, q.px, q.py);
        cells_of(q, n, 0, 0, c);
        for (int k = 0; k < n; ++k) {
            const unsigned char m = fm[offset[c.rj[k]] + c.ri[k]];
            bkgr[from + k] = m & t_background;
            roi[from + k] = m & t_roi;
            const float *p0 = f + (offset[c.j[k]] + c.i[k]),
                        *p1 = f + (offset[c.j[k] + 1] + c.i[k]);
            q.c00[k] = p0[0];
            q.c10[k] = p0[1];
            q.c01[k] = p1[0];
            q.c11[k] = p1[1];
        }
        run_bilinear(q, n, value + from);
    }

    float_store &_data;
    bool_store &_bkgr, &_roi;
    algo::detail::direction_canvas _g;
    affine_map _there, _home;
    std::vector<made_row> _rows;
    std::vector<std::ptrdiff_t> _offset;
    algo::detail::kept_buffer _value_memory{0}, _mask_memory{0};
    float *_values = nullptr;
    unsigned char *_masks = nullptr;
};

// The two-marker course without median and without a pass across the rows;
// false (nothing changed) where it does not apply.
bool turned_gauss_rows(float_store &data, bool_store &bkgr, bool_store &roi,
                       const algo::detail::direction_canvas &g, double degrees, float along,
                       int iterations) {
    if (data.size[0] == 0 || data.size[1] == 0)
        return false;
    double there_a[3], there_b[3], home_a[3], home_b[3];
    algo::detail::scale_rotate_shift_terms(g.nx, g.ny, 1.0f, 1.0f, float(-degrees), 0.0f, 0.0f,
                                           there_a, there_b);
    algo::detail::scale_rotate_shift_terms(g.nx, g.ny, 1.0f, 1.0f, float(degrees), 0.0f, 0.0f,
                                           home_a, home_b);
    turned_rows rows(data, bkgr, roi, g, there_a, there_b, home_a, home_b);
    if (!rows.plan())
        return false;
    rows.smooth(along, double(along) < 0.001 ? 0 : std::max(iterations, 0));
    rows.take_home();
    // The process-wide maps as the return turn leaves them.
    algo::detail::set_affine_maps(home_a, home_b);
    return true;
}

} // namespace

void marker_pair_angle(qor::markersArray markers, int id1, int id2, float *angle, int *error) {
    const int i1 = markers.index_of(id1, false), i2 = markers.index_of(id2, false);
    if (i1 < 0 || i2 < 0) {
        *error = 1;
        return;
    }
    const ::marker &a = markers.markers[std::size_t(i1)], &b = markers.markers[std::size_t(i2)];
    const float dx = float(b.x) - float(a.x), dy = float(b.y) - float(a.y);
    if (!(std::sqrt(dx * dx + dy * dy) >= 0.01f)) {
        *error = 1;
        return;
    }
    *angle = folded(float(std::atan2(dy, dx)));
}

algo::detail::direction_canvas algo::detail::direction_canvas_for(int nx, int ny) {
    const int s = int(std::sqrt(double(ny) * ny + double(nx) * nx) + 2.5) * 3 / 2;
    const int gw = (s - nx) % 2 ? s + 1 : s, gh = (s - ny) % 2 ? s + 1 : s;
    return {gw, gh, (gw - nx) / 2, (gh - ny) / 2};
}

algo::detail::strip_quads algo::detail::strip_geometry(const qor::markersArray &markers,
                                                       const direction_canvas &canvas) {
    strip_quads out;
    point m[4];
    for (int k = 0; k < 4; ++k)
        m[k] = {float(markers.markers[std::size_t(k)].x) + float(canvas.ox),
                float(markers.markers[std::size_t(k)].y) + float(canvas.oy)};
    point A = m[0], B = m[1], C = m[3], D = m[2];
    order_four_markers(A.x, A.y, B.x, B.y, C.x, C.y, D.x, D.y);
    if (B.x == A.x || C.x == D.x)
        return out;
    const float p = (B.y - A.y) / (B.x - A.x), q = (C.y - D.y) / (C.x - D.x);
    const double a0 = B.y - double(p) * B.x, b0 = C.y - double(q) * C.x;
    double J = 100000.0;
    if (p != q)
        J = std::clamp((b0 - a0) / (double(p) - double(q)), -100000.0, 100000.0);
    const double K = J * p + a0;
    auto dist = [&](point v) { return std::hypot(v.x - J, v.y - K); };
    const double rAD = (dist(A) + dist(D)) / 2, rBC = (dist(B) + dist(C)) / 2;
    const point A1 = at_distance(J, p, a0, rAD, A.x), D1 = at_distance(J, q, b0, rAD, D.x);
    const point B1 = at_distance(J, p, a0, rBC, B.x), C1 = at_distance(J, q, b0, rBC, C.x);
    const point M1{(A1.x + D1.x) / 2, (A1.y + D1.y) / 2}, M2{(B1.x + C1.x) / 2, (B1.y + C1.y) / 2};
    const float Q = folded(float(std::atan2(M2.y - M1.y, M2.x - M1.x)));
    const double ux = M2.x - M1.x, uy = M2.y - M1.y, U = std::sqrt(ux * ux + uy * uy);
    auto off_axis = [&](point v, point o) { return std::fabs((v.y - o.y) * ux - (v.x - o.x) * uy); };
    const double X = (off_axis(D1, M1) + off_axis(A1, M1)) / (2 * U);
    const double Wd = (off_axis(C1, M2) + off_axis(B1, M2)) / (2 * U);
    const double h = std::max(X, Wd);
    if (!(U > 0) || !std::isfinite(h)) // an axis without length has no direction
        return out;
    const double s = std::sin(Q), c = std::cos(Q);
    const float src[8] = {float(M1.x - s * X),  float(M1.y + c * X),  float(M2.x - s * Wd),
                          float(M2.y + c * Wd), float(M1.x + s * X),  float(M1.y - c * X),
                          float(M2.x + s * Wd), float(M2.y - c * Wd)};
    const double xc = canvas.nx / 2 + 1, yc = canvas.ny / 2 + 1;
    auto turned = [&](point v) {
        return point{float(xc + c * (v.x - xc) + s * (v.y - yc)),
                     float(yc - s * (v.x - xc) + c * (v.y - yc))};
    };
    const point T1 = turned(M1), T2 = turned(M2);
    const float dst[8] = {T1.x, float(T1.y + h), T2.x, float(T2.y + h),
                          T1.x, float(T1.y - h), T2.x, float(T2.y - h)};
    std::copy(src, src + 8, out.source);
    std::copy(dst, dst + 8, out.target);
    out.j = J;
    out.half_width = h;
    out.ok = true;
    return out;
}

void directional_filter(float_store &data, bool_store &bkgr, bool_store &roi,
                        const qor::markersArray &markers, int median_width, int median_height,
                        float gauss_along, float gauss_across, int iterations) {
    algo::detail::require_masks(data, bkgr, roi);
    const int count = markers.size();
    if ((count != 2 && count != 4) || !finite_markers(markers))
        return;
    const int nx = data.size[0], ny = data.size[1];
    const algo::detail::direction_canvas g = algo::detail::direction_canvas_for(nx, ny);
    float angle = 0.0f;
    algo::detail::strip_quads strip;
    if (count == 2) {
        int error = 0;
        marker_pair_angle(markers, 1, 2, &angle, &error);
        if (error)
            return;
    } else {
        strip = algo::detail::strip_geometry(markers, g);
        if (!strip.ok)
            return;
    }
    const double degrees = angle * 180 / 3.1415927410125732;
    if (count == 2 && median_width < 3 && !(gauss_across > 0.5f) &&
        turned_gauss_rows(data, bkgr, roi, g, degrees, gauss_along, iterations))
        return;
    algo::detail::image_canvas work(data, bkgr, roi, g.nx, g.ny, g.ox, g.oy, false);
    float_store &canvas = work.data;
    bool_store &cb = work.bkgr, &cr = work.roi;
    qor::markersArray none;
    auto warp = [&](const float *s, const float *t) {
        quad_warp(canvas, cb, cr, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], t[0], t[1], t[2],
                  t[3], t[4], t[5], t[6], t[7]);
    };
    if (count == 2)
        scale_rotate_shift(canvas, cb, cr, none, 1.0f, 1.0f, float(-degrees), 0.0f, 0.0f, 1);
    else
        warp(strip.source, strip.target);
    directional_median_core(canvas, cb, cr, iterations, median_width, median_height);
    directional_gauss_core(canvas, cb, cr, iterations, gauss_along, gauss_across);
    if (count == 2) {
        none.clear();
        scale_rotate_shift(canvas, cb, cr, none, 1.0f, 1.0f, float(degrees), 0.0f, 0.0f, 1);
    } else {
        warp(strip.target, strip.source);
    }
    algo::detail::take_from_canvas(data, bkgr, roi, canvas, cb, cr, g.ox, g.oy);
}
