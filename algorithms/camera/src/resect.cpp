#include "algorithms/camera/resect.h"

#include "algorithms/camera/calibration_refinement.h"
#include "algorithms/core/normal_rows.h"

#include "close_pairs.h"
#include "lane_kernels.h"
#include "normal_solve.h"
#include "x86_lanes.h"

#include "api/generic_error.h"
#include "api/number_text.h"
#include "count_check.h"
#include "daxo/messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace {

using algo::detail::require_size;

void require_arrays(std::span<double> x, std::span<double> y, std::span<const bool> active,
                    std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
                    int count) {
    for (std::size_t size : {x.size(), y.size(), active.size(), X.size(), Y.size(), Z.size()})
        require_size(size, count);
}

// Pixels to sensor coordinates of the camera and back, the horizontal scale 1.
constexpr double sx = 1;

void pixels_to_sensor(const qor::cameraFeatures &c, std::span<double> x, std::span<double> y,
                      int count) {
    for (int i = 0; i < count; ++i) {
        x[i] = (x[i] - c.cx) * c.ncx * c.dx / (c.nfx * sx);
        y[i] = (y[i] - c.cy) * c.ncy * c.dy / c.nfy;
    }
}

void sensor_to_pixels(const qor::cameraFeatures &c, double &x, double &y) {
    x = x * c.nfx * sx / (c.ncx * c.dx) + c.cx;
    y = y * c.nfy / (c.ncy * c.dy) + c.cy;
}

void sensor_to_pixels(const qor::cameraFeatures &c, std::span<double> x, std::span<double> y,
                      int count) {
    for (int i = 0; i < count; ++i)
        sensor_to_pixels(c, x[i], y[i]);
}

int sign(double v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// The active pairs, in order: one equation each in the fits.
class active_pairs {
  public:
    active_pairs(std::span<const bool> active, int count) {
        for (int i = 0; i < count; ++i)
            if (active[i])
                _rows.push_back(i);
    }
    int rows() const { return int(_rows.size()); }
    int pair(int r) const { return _rows[std::size_t(r)]; }

  private:
    std::vector<int> _rows;
};

// f(r0, r1) over [0, n) in chunks whose held equations (8 doubles a row)
// stay in the first-level cache between their writing and their summing.
template <class F> void in_chunks(int n, F &&f) {
    constexpr int chunk = 256;
    for (int r0 = 0; r0 < n; r0 += chunk)
        f(r0, std::min(n, r0 + chunk));
}

// Tsai's choice of the image axis that fixes f and Tz: the axis whose close
// point pairs are the sparser over five scales from a 81st of the smaller span.
bool use_x_axis(std::span<const double> xs, std::span<const double> ys, int count) {
    double x_low = 0, x_high = 0, y_low = 0, y_high = 0;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || xs[i] < x_low)
            x_low = xs[i];
        if (i == 0 || xs[i] > x_high)
            x_high = xs[i];
        if (i == 0 || ys[i] < y_low)
            y_low = ys[i];
        if (i == 0 || ys[i] > y_high)
            y_high = ys[i];
    }
    // The largest |a - b| over all pairs is the largest minus the smallest.
    double K[6];
    K[0] = 0;
    K[1] = std::min(x_high - x_low, y_high - y_low) / 81;
    for (int k = 2; k < 6; ++k)
        K[k] = 3 * K[k - 1];
    // Pairs with K[k-1] < |difference| <= K[k], per scale k = 1 .. 5.
    long cx[6], cy[6];
    algo::detail::close_pair_counts(xs, count, K, cx);
    algo::detail::close_pair_counts(ys, count, K, cy);
    double Sx = 0, Sy = 0;
    for (int k = 1; k < 6; ++k) {
        if (cy[k] < cx[k])
            Sx += double(cx[k]) / K[k];
        else
            Sy += double(cy[k]) / K[k];
    }
    return Sx <= Sy;
}

// The text of the Part's messages: "Resection: <title>\n\n<text>".
void tell(bool interactive, const std::string &title, const char *text) {
    if (interactive)
        qor::message("Resection: " + title + "\n\n" + text, false);
}

// The fits of Tsai's f, Tz and distortion: (z s rr, z s rr^2) (k1, k2) =
// f c - z s with z = w + Tz, then (c, -u) (f, Tz) = w u with u the
// undistorted s, repeated until f, Tz and k1 settle. A fit that fails or goes
// beyond 1e25 fails the resection.
template <class Fits>
bool tsai_passes(const std::vector<double> &w, const std::vector<double> &ci,
                 const std::vector<double> &si, const std::vector<double> &rr, double &f,
                 double &Tz, double &d0, double &d1) {
    Fits fits(w, ci, si, rr);
    double ft[2];
    if (!fits.f_tz(nullptr, ft))
        return false;
    f = ft[0], Tz = ft[1], d0 = 0, d1 = 0;
    for (int pass = 0; pass < 10000; ++pass) {
        double k12[2];
        if (!fits.distortion(f, Tz, k12) || k12[0] > 1e25 || k12[1] > 1e25)
            return false;
        if (!fits.f_tz(k12, ft) || ft[0] > 1e25 || ft[1] > 1e25)
            return false;
        const double f_change = std::fabs((ft[0] - f) / ft[0]);
        const double tz_change = std::fabs((ft[1] - Tz) / ft[1]);
        const double k_change = std::fabs((k12[0] - d0) / k12[0]);
        f = ft[0];
        Tz = ft[1];
        d0 = k12[0];
        d1 = k12[1];
        if (!(f_change > 1e-5) && !(tz_change > 1e-5) && !(k_change > 1e-5))
            break;
    }
    return true;
}

// Tsai's fits through normal_rows, the equations written out first.
class plain_tsai_fits {
  public:
    plain_tsai_fits(const std::vector<double> &w, const std::vector<double> &ci,
                    const std::vector<double> &si, const std::vector<double> &rr)
        : _w(w), _ci(ci), _si(si), _rr(rr), _u(w.size()), _h(int(w.size())) {}

    // u = s without k12, else s (1 + k1 rr + k2 rr^2).
    bool f_tz(const double *k12, double out[2]) {
        if (k12)
            for (int r = 0; r < _h; ++r)
                _u[r] = _si[r] * (1 + k12[0] * _rr[r] + k12[1] * _rr[r] * _rr[r]);
        const std::vector<double> &u = k12 ? _u : _si;
        _fit.clear();
        _fit.add_rows(_h, [&](int r, double *d) {
            d[0] = _ci[r];
            d[1] = -u[r];
            d[2] = _w[r] * u[r];
        });
        return _fit.solve(std::span<double>(out, 2));
    }

    bool distortion(double f, double Tz, double out[2]) {
        _fit.clear();
        _fit.add_rows(_h, [&](int r, double *d) {
            const double z = _w[r] + Tz;
            d[0] = z * _si[r] * _rr[r];
            d[1] = z * _si[r] * _rr[r] * _rr[r];
            d[2] = f * _ci[r] - z * _si[r];
        });
        return _fit.solve(std::span<double>(out, 2));
    }

  private:
    const std::vector<double> &_w, &_ci, &_si, &_rr;
    std::vector<double> _u;
    int _h;
    normal_rows _fit{2};
};

// The same fits with each equation summed as it is made, in registers: the
// five sums of a two-parameter fit are chains from 0 in pair order with
// normal_rows' products, so the bits are the same.
class fused_tsai_fits {
  public:
    fused_tsai_fits(const std::vector<double> &w, const std::vector<double> &ci,
                    const std::vector<double> &si, const std::vector<double> &rr)
        : _w(w.data()), _ci(ci.data()), _si(si.data()), _rr(rr.data()), _h(int(w.size())) {}

    bool f_tz(const double *k12, double out[2]) const {
        sums s;
        if (k12) {
            const double k1 = k12[0], k2 = k12[1];
            for (int r = 0; r < _h; ++r) {
                const double u = _si[r] * (1 + k1 * _rr[r] + k2 * _rr[r] * _rr[r]);
                s.add(_ci[r], -u, _w[r] * u);
            }
        } else {
            for (int r = 0; r < _h; ++r)
                s.add(_ci[r], -_si[r], _w[r] * _si[r]);
        }
        return s.solve(_h, out);
    }

    bool distortion(double f, double Tz, double out[2]) const {
        sums s;
        for (int r = 0; r < _h; ++r) {
            const double z = _w[r] + Tz;
            s.add(z * _si[r] * _rr[r], z * _si[r] * _rr[r] * _rr[r], f * _ci[r] - z * _si[r]);
        }
        return s.solve(_h, out);
    }

  private:
    // d0 p0 + d1 p1 = d2, one equation after another.
    struct sums {
        double s00 = 0, s01 = 0, s02 = 0, s11 = 0, s12 = 0;
        void add(double e0, double e1, double e2) {
            s00 += e0 * e0, s01 += e0 * e1, s02 += e0 * e2;
            s11 += e1 * e1, s12 += e1 * e2;
        }
        bool solve(int equations, double out[2]) const {
            if (equations < 2)
                return false;
            double matrix[4] = {s00, s01, s01, s11};
            const double rhs[2] = {s02, s12};
            return algo::detail::solve_normal_matrix(matrix, rhs, {}, 2, std::span(out, 2), {});
        }
    };

    const double *_w, *_ci, *_si, *_rr;
    int _h;
};

} // namespace

void project_resected_point(const qor::cameraFeatures &camera, const resect_camera &rows, double X,
                            double Y, double Z, double &x, double &y) {
    const auto &a = rows.x_row;
    const auto &b = rows.y_row;
    const double xu =
        (a[0] + a[1] * X + a[2] * Y + a[3] * Z) / (a[4] + a[5] * X + a[6] * Y + a[7] * Z);
    const double yu =
        (b[0] + b[1] * X + b[2] * Y + b[3] * Z) / (b[4] + b[5] * X + b[6] * Y + b[7] * Z);
    const double r = std::sqrt(xu * xu + yu * yu);
    const double r2 = r * r;
    const double g = 1 / (1 + rows.distortion[0] * r2 + rows.distortion[1] * r2 * r2);
    x = g * xu;
    y = g * yu;
    sensor_to_pixels(camera, x, y);
}

bool project_resected_points(std::span<const double> X, std::span<const double> Y,
                             std::span<const double> Z, int count,
                             const qor::cameraFeatures &camera, const resect_camera &rows,
                             std::span<double> x, std::span<double> y) {
    for (std::size_t size : {X.size(), Y.size(), Z.size(), x.size(), y.size()})
        require_size(size, count);
    for (int i = 0; i < count; ++i)
        project_resected_point(camera, rows, X[i], Y[i], Z[i], x[i], y[i]);
    return true;
}

bool tsai_resection(std::span<double> x, std::span<double> y, std::span<const bool> active,
                    std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
                    int count, const qor::cameraFeatures &camera, resect_camera &rows) {
    if (count <= 0)
        return false;
    require_arrays(x, y, active, X, Y, Z, count);
    pixels_to_sensor(camera, x, y, count);
    const active_pairs sys(active, count);
    const int h = sys.rows();
    if (h == 0)
        return false;

    // (ys X, ys Y, ys Z, ys, -xs X, -xs Y, -xs Z) L = xs.
    double L[7];
    {
        normal_rows fit(7);
        fit.add_rows(h, [&](int r, double *d) {
            const int i = sys.pair(r);
            const double xs = x[i], ys = y[i];
            d[0] = ys * X[i], d[1] = ys * Y[i], d[2] = ys * Z[i], d[3] = ys;
            d[4] = -xs * X[i], d[5] = -xs * Y[i], d[6] = -xs * Z[i], d[7] = xs;
        });
        if (!fit.solve(L))
            return false;
    }

    const double s = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
    const double t = 1 / std::sqrt(L[4] * L[4] + L[5] * L[5] + L[6] * L[6]);
    double r1 = L[0] / s, r2 = L[1] / s, r3 = L[2] / s, Tx = L[3] / s;
    double r4 = t * L[4], r5 = t * L[5], r6 = t * L[6], Ty = t;

    // The signs are tested on the first active pair: an inactive one may be a
    // rejected marker anywhere.
    const int k = sys.pair(0);
    const double xc = r1 * X[k] + r2 * Y[k] + r3 * Z[k] + Tx;
    const double yc = r4 * X[k] + r5 * Y[k] + r6 * Z[k] + Ty;
    const bool x_agrees = sign(xc) == sign(x[k]);
    const bool y_agrees = sign(yc) == sign(y[k]);
    if (x_agrees != y_agrees)
        return false;
    if (!x_agrees) {
        r1 = -r1, r2 = -r2, r3 = -r3, r4 = -r4, r5 = -r5, r6 = -r6;
        Tx = -Tx, Ty = -Ty;
    }

    const double c1 = r2 * r6 - r3 * r5, c2 = r3 * r4 - r1 * r6, c3 = r1 * r5 - r2 * r4;
    const double det =
        r1 * (r5 * c3 - r6 * c2) - r2 * (r4 * c3 - r6 * c1) + r3 * (r4 * c2 - r5 * c1);
    const double r7 = c1 / det, r8 = c2 / det, r9 = c3 / det;

    // Per active pair: the camera-frame depth w without Tz, the along-axis
    // numerator c, the sensor coordinate s on the chosen axis, the radius^2.
    const bool on_x = use_x_axis(x, y, count);
    const std::size_t m = std::size_t(h);
    std::vector<double> w(m), ci(m), si(m), rr(m);
    for (int r = 0; r < h; ++r) {
        const int i = sys.pair(r);
        w[r] = r7 * X[i] + r8 * Y[i] + r9 * Z[i];
        ci[r] =
            on_x ? r1 * X[i] + r2 * Y[i] + r3 * Z[i] + Tx : r4 * X[i] + r5 * Y[i] + r6 * Z[i] + Ty;
        si[r] = on_x ? x[i] : y[i];
        rr[r] = x[i] * x[i] + y[i] * y[i];
    }
    double f = 0, Tz = 0, d0 = 0, d1 = 0;
    // The plain fits when the lanes are capped: tests compare the two.
    const bool solved = algo::detail::lane_width_cap() >= 16
                            ? tsai_passes<fused_tsai_fits>(w, ci, si, rr, f, Tz, d0, d1)
                            : tsai_passes<plain_tsai_fits>(w, ci, si, rr, f, Tz, d0, d1);
    if (!solved)
        return false;

    rows.x_row = {f * Tx, f * r1, f * r2, f * r3, Tz, r7, r8, r9};
    rows.y_row = {f * Ty, f * r4, f * r5, f * r6, Tz, r7, r8, r9};
    rows.distortion = {d0, d1};
    sensor_to_pixels(camera, x, y, count);
    return true;
}

namespace {

// The markers of the linear method side by side, read in every pass.
struct linear_markers {
    std::vector<double> X, Y, Z, x, y, rs;
    int h = 0;
};

template <class Fits> bool linear_passes(Fits &fits, resect_camera &rows) {
    if (!fits.fit_rows(rows, true))
        return false;
    for (int pass = 0; pass < 100; ++pass) {
        const double before = rows.distortion[0];
        if (!fits.fit_distortion(rows))
            break;
        fits.fit_rows(rows, false);
        const double d0 = rows.distortion[0];
        if (std::fabs(d0 - before) <= 1e-6 * std::fabs(d0))
            break;
    }
    return true;
}

// The plain fits: the equations of the two fits held row by row (8 to a row),
// with the columns that stay the same from pass to pass written once:
// (1, X, Y, Z) of the rational rows, (rs, rs^3, rs^5) of the radial fit.
class plain_linear_fits {
  public:
    explicit plain_linear_fits(const linear_markers &m)
        : _m(m), _rows(8 * std::size_t(m.h)), _radial(8 * std::size_t(m.h)) {
        for (int r = 0; r < m.h; ++r) {
            const double rs = m.rs[r];
            const double r3 = rs * rs * rs;
            double *e = &_rows[8 * std::size_t(r)];
            e[0] = 1, e[1] = m.X[r], e[2] = m.Y[r], e[3] = m.Z[r];
            double *d = &_radial[8 * std::size_t(r)];
            d[0] = rs, d[1] = r3, d[2] = r3 * rs * rs;
        }
    }

    // Both rational rows; with stop, the y row is not fitted after the x row failed.
    bool fit_rows(resect_camera &rows, bool stop) {
        const bool x_done = fit_row(_m.x, rows.distortion, rows.x_row);
        if (!x_done && stop)
            return false;
        return fit_row(_m.y, rows.distortion, rows.y_row) && x_done;
    }

    // The rows take the mean radial scale of the distorted positions, so the
    // radial fit gets a free linear term (a scale of the rows) besides rs^3 and
    // rs^5, and the two fits are repeated until d0 settles.
    bool fit_distortion(resect_camera &rows) {
        const auto &a = rows.x_row;
        const auto &b = rows.y_row;
        const linear_markers &m = _m;
        _radial_fit.clear();
        in_chunks(m.h, [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const double xp = (a[0] + a[1] * m.X[r] + a[2] * m.Y[r] + a[3] * m.Z[r]) /
                                  (a[4] + a[5] * m.X[r] + a[6] * m.Y[r] + m.Z[r]);
                const double yp = (b[0] + b[1] * m.X[r] + b[2] * m.Y[r] + b[3] * m.Z[r]) /
                                  (b[4] + b[5] * m.X[r] + b[6] * m.Y[r] + m.Z[r]);
                const double F = std::sqrt(xp * xp + yp * yp);
                _radial[8 * std::size_t(r) + 3] = F - m.rs[r];
            }
            _radial_fit.add_rows_at(std::span(_radial).subspan(8 * std::size_t(r0)), r1 - r0, 8);
        });
        double e[3];
        if (!_radial_fit.solve(e))
            return false;
        rows.distortion = {e[1] / (1 + e[0]), e[2] / (1 + e[0])};
        return true;
    }

  private:
    // (1, X, Y, Z, -u, -u X, -u Y) (a0 .. a6) = u Z with u the undistorted
    // position of the current distortion.
    bool fit_row(const std::vector<double> &s, const std::array<double, 2> &distortion,
                 std::array<double, 8> &row) {
        const double d0 = distortion[0], d1 = distortion[1];
        const linear_markers &m = _m;
        _row_fit.clear();
        in_chunks(m.h, [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const double r2 = m.rs[r] * m.rs[r];
                const double u = (1 + d0 * r2 + d1 * r2 * r2) * s[r];
                double *e = &_rows[8 * std::size_t(r)];
                e[4] = -u, e[5] = -u * m.X[r], e[6] = -u * m.Y[r], e[7] = u * m.Z[r];
            }
            _row_fit.add_rows_at(std::span(_rows).subspan(8 * std::size_t(r0)), r1 - r0, 8);
        });
        return _row_fit.solve(std::span(row).first(7));
    }

    const linear_markers &_m;
    std::vector<double> _rows, _radial;
    normal_rows _row_fit{7}, _radial_fit{3};
};

#ifdef VARNOK_X86_HAND_LANES
#pragma GCC push_options
#pragma GCC target("avx512f")
// gcc 12's intrinsics start several results from an undefined vector.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The same fits in 512-bit lanes, with the same sums to the bit: every sum of
// the normal equations adds the same products in marker order from 0, as the
// plain fits' do. The sums of the columns that stay the same from pass to pass
// are made once; the two rational rows are summed in one sweep, the x row in
// the low four lanes and the y row in the high four; the radial residuals are
// made eight markers at a time.
class lane_linear_fits {
  public:
    explicit lane_linear_fits(const linear_markers &m)
        : _m(m), _c(4 * std::size_t(m.h)), _xy(2 * std::size_t(m.h)), _r2(std::size_t(m.h)),
          _powers(4 * std::size_t(m.h)) {
        for (int r = 0; r < m.h; ++r) {
            const std::size_t k = std::size_t(r);
            _c[4 * k] = 1, _c[4 * k + 1] = m.X[k], _c[4 * k + 2] = m.Y[k], _c[4 * k + 3] = m.Z[k];
            _xy[2 * k] = m.x[k], _xy[2 * k + 1] = m.y[k];
            const double rs = m.rs[k];
            _r2[k] = rs * rs;
            const double r3 = rs * rs * rs;
            _powers[4 * k] = rs, _powers[4 * k + 1] = r3, _powers[4 * k + 2] = r3 * rs * rs;
            _powers[4 * k + 3] = 0;
        }
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j) {
                double sum = 0;
                for (std::size_t k = 0; k < std::size_t(m.h); ++k)
                    sum += _c[4 * k + i] * _c[4 * k + j];
                _row_constant[i][j] = sum;
            }
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) {
                double sum = 0;
                for (std::size_t k = 0; k < std::size_t(m.h); ++k)
                    sum += _powers[4 * k + i] * _powers[4 * k + j];
                _radial_constant[i][j] = sum;
            }
    }

    bool fit_rows(resect_camera &rows, bool stop) {
        row_sums(rows.distortion[0], rows.distortion[1]);
        const bool x_done = solve_row(0, rows.x_row);
        if (!x_done && stop)
            return false;
        return solve_row(4, rows.y_row) && x_done;
    }

    bool fit_distortion(resect_camera &rows) {
        const auto &a = rows.x_row;
        const auto &b = rows.y_row;
        const linear_markers &m = _m;
        const int h = m.h;
        __m256d sums = _mm256_setzero_pd();
        alignas(64) double t[8];
        int r = 0;
        const auto add_marker = [&](int k, double residual) {
            sums = _mm256_add_pd(sums, _mm256_mul_pd(_mm256_loadu_pd(&_powers[4 * std::size_t(k)]),
                                                     _mm256_set1_pd(residual)));
        };
        for (; r + 8 <= h; r += 8) {
            const __m512d X = _mm512_loadu_pd(&m.X[std::size_t(r)]);
            const __m512d Y = _mm512_loadu_pd(&m.Y[std::size_t(r)]);
            const __m512d Z = _mm512_loadu_pd(&m.Z[std::size_t(r)]);
            const auto project = [&](const std::array<double, 8> &c) {
                __m512d n =
                    _mm512_add_pd(_mm512_set1_pd(c[0]), _mm512_mul_pd(_mm512_set1_pd(c[1]), X));
                n = _mm512_add_pd(n, _mm512_mul_pd(_mm512_set1_pd(c[2]), Y));
                n = _mm512_add_pd(n, _mm512_mul_pd(_mm512_set1_pd(c[3]), Z));
                __m512d d =
                    _mm512_add_pd(_mm512_set1_pd(c[4]), _mm512_mul_pd(_mm512_set1_pd(c[5]), X));
                d = _mm512_add_pd(d, _mm512_mul_pd(_mm512_set1_pd(c[6]), Y));
                d = _mm512_add_pd(d, Z);
                return _mm512_div_pd(n, d);
            };
            const __m512d xp = project(a), yp = project(b);
            const __m512d F =
                _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(xp, xp), _mm512_mul_pd(yp, yp)));
            _mm512_store_pd(t, _mm512_sub_pd(F, _mm512_loadu_pd(&m.rs[std::size_t(r)])));
            for (int k = 0; k < 8; ++k)
                add_marker(r + k, t[k]);
        }
        for (; r < h; ++r) {
            const double xp = (a[0] + a[1] * m.X[r] + a[2] * m.Y[r] + a[3] * m.Z[r]) /
                              (a[4] + a[5] * m.X[r] + a[6] * m.Y[r] + m.Z[r]);
            const double yp = (b[0] + b[1] * m.X[r] + b[2] * m.Y[r] + b[3] * m.Z[r]) /
                              (b[4] + b[5] * m.X[r] + b[6] * m.Y[r] + m.Z[r]);
            add_marker(r, std::sqrt(xp * xp + yp * yp) - m.rs[r]);
        }
        if (h < 3)
            return false;
        alignas(32) double varying[4];
        _mm256_store_pd(varying, sums);
        double matrix[9], rhs[3], e[3];
        for (int i = 0; i < 3; ++i) {
            for (int j = i; j < 3; ++j)
                matrix[3 * i + j] = matrix[3 * j + i] = _radial_constant[i][j];
            rhs[i] = varying[i];
        }
        if (!algo::detail::solve_normal_matrix(matrix, rhs, {}, 3, e, {}))
            return false;
        rows.distortion = {e[1] / (1 + e[0]), e[2] / (1 + e[0])};
        return true;
    }

  private:
    // The sums with the columns -u, -u X, -u Y, u Z of both rows: _cross[i]
    // with column i of (1, X, Y, Z), _own[i] with -u, -u X, -u Y (i = 0 .. 2).
    void row_sums(double d0, double d1) {
        const __m512d sign = _mm512_setr_pd(-1, -1, -1, 1, -1, -1, -1, 1);
        const __m512i halves = _mm512_setr_epi64(0, 0, 0, 0, 1, 1, 1, 1);
        const __m512i own0 = _mm512_setr_epi64(0, 0, 0, 0, 4, 4, 4, 4);
        const __m512i own1 = _mm512_setr_epi64(1, 1, 1, 1, 5, 5, 5, 5);
        const __m512i own2 = _mm512_setr_epi64(2, 2, 2, 2, 6, 6, 6, 6);
        __m512d c0 = _mm512_setzero_pd(), c1 = c0, c2 = c0, c3 = c0, o0 = c0, o1 = c0, o2 = c0;
        const double *c = _c.data(), *xy = _xy.data(), *r2 = _r2.data();
        for (int r = 0; r < _m.h; ++r, c += 4, xy += 2) {
            const double q = r2[r];
            const double g = 1 + d0 * q + d1 * q * q;
            const __m512d s =
                _mm512_permutexvar_pd(halves, _mm512_castpd128_pd512(_mm_loadu_pd(xy)));
            const __m512d u = _mm512_mul_pd(_mm512_set1_pd(g), s);
            const __m512d e =
                _mm512_mul_pd(_mm512_mul_pd(u, sign), _mm512_broadcast_f64x4(_mm256_loadu_pd(c)));
            c0 = _mm512_add_pd(c0, e); // 1 e: e
            c1 = _mm512_add_pd(c1, _mm512_mul_pd(_mm512_set1_pd(c[1]), e));
            c2 = _mm512_add_pd(c2, _mm512_mul_pd(_mm512_set1_pd(c[2]), e));
            c3 = _mm512_add_pd(c3, _mm512_mul_pd(_mm512_set1_pd(c[3]), e));
            o0 = _mm512_add_pd(o0, _mm512_mul_pd(_mm512_permutexvar_pd(own0, e), e));
            o1 = _mm512_add_pd(o1, _mm512_mul_pd(_mm512_permutexvar_pd(own1, e), e));
            o2 = _mm512_add_pd(o2, _mm512_mul_pd(_mm512_permutexvar_pd(own2, e), e));
        }
        _mm512_store_pd(_cross[0], c0), _mm512_store_pd(_cross[1], c1);
        _mm512_store_pd(_cross[2], c2), _mm512_store_pd(_cross[3], c3);
        _mm512_store_pd(_own[0], o0), _mm512_store_pd(_own[1], o1), _mm512_store_pd(_own[2], o2);
    }

    // The row of the lanes from `lane` on, as the plain fit solves it.
    bool solve_row(int lane, std::array<double, 8> &row) const {
        if (_m.h < 7)
            return false;
        const auto sum = [&](int i, int j) {
            if (j < 4)
                return _row_constant[i][j];
            return i < 4 ? _cross[i][lane + j - 4] : _own[i - 4][lane + j - 4];
        };
        double matrix[49], rhs[7];
        for (int i = 0; i < 7; ++i) {
            for (int j = i; j < 7; ++j)
                matrix[7 * i + j] = matrix[7 * j + i] = sum(i, j);
            rhs[i] = sum(i, 7);
        }
        return algo::detail::solve_normal_matrix(matrix, rhs, {}, 7, std::span(row).first(7), {});
    }

    const linear_markers &_m;
    std::vector<double> _c, _xy, _r2, _powers;
    double _row_constant[4][4] = {}, _radial_constant[3][3] = {};
    alignas(64) double _cross[4][8];
    alignas(64) double _own[3][8];
};

#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

} // namespace

bool linear_resection(std::span<double> x, std::span<double> y, std::span<const bool> active,
                      std::span<const double> X, std::span<const double> Y,
                      std::span<const double> Z, int count, const qor::cameraFeatures &camera,
                      resect_camera &rows) {
    if (count <= 0)
        return false;
    require_arrays(x, y, active, X, Y, Z, count);
    pixels_to_sensor(camera, x, y, count);
    rows = resect_camera{};
    const active_pairs sys(active, count);
    linear_markers m;
    m.h = sys.rows();
    for (auto *v : {&m.X, &m.Y, &m.Z, &m.x, &m.y, &m.rs})
        v->resize(std::size_t(m.h));
    for (int r = 0; r < m.h; ++r) {
        const int i = sys.pair(r);
        m.X[r] = X[i], m.Y[r] = Y[i], m.Z[r] = Z[i], m.x[r] = x[i], m.y[r] = y[i];
        m.rs[r] = std::sqrt(x[i] * x[i] + y[i] * y[i]);
    }
    bool solved;
#ifdef VARNOK_X86_HAND_LANES
    if (algo::detail::cpu_has_avx512() && algo::detail::lane_width_cap() >= 16) {
        lane_linear_fits fits(m);
        solved = linear_passes(fits, rows);
    } else
#endif
    {
        plain_linear_fits fits(m);
        solved = linear_passes(fits, rows);
    }
    if (!solved)
        return false;
    sensor_to_pixels(camera, x, y, count);
    rows.x_row[7] = 1;
    rows.y_row[7] = 1;
    return true;
}

bool resection_report(std::span<const double> x, std::span<const double> y,
                      std::span<const bool> active, std::span<const double> x_projected,
                      std::span<const double> y_projected, std::span<const bool> active_projected,
                      int count, int degrees, const std::string &title) {
    if (count <= 0)
        return false;
    for (std::size_t size : {x.size(), y.size(), active.size(), x_projected.size(),
                             y_projected.size(), active_projected.size()})
        require_size(size, count);
    double x_max = 0, y_max = 0, x_sum = 0, y_sum = 0;
    int x_at = 0, y_at = 0;
    for (int i = 0; i < count; ++i) {
        if (!active[i] || !active_projected[i])
            continue;
        const double ex = std::fabs(x_projected[i] - x[i]);
        const double ey = std::fabs(y_projected[i] - y[i]);
        if (ex > x_max) {
            x_max = ex;
            x_at = i;
        }
        if (ey > y_max) {
            y_max = ey;
            y_at = i;
        }
        x_sum += ex * ex;
        y_sum += ey * ey;
    }
    std::string text = "Resection: " + title + "\n\n";
    if (!(x_max > 0) || !(y_max > 0)) {
        text += "There are no pairs to transform Image.\nCopy is available only.\n\n";
    } else {
        text += "x Max error = " + to_string(x_max, 10) + ",  n = " + to_string(x_at + 1) +
                "\ny Max error = " + to_string(y_max, 10) + ",  n = " + to_string(y_at + 1) +
                "\n\n";
        if (count > degrees)
            text += "x Average error = " + to_string(std::sqrt(x_sum / (count - degrees)), 10) +
                    "\ny Average error = " + to_string(std::sqrt(y_sum / (count - degrees)), 10);
    }
    return qor::message(text, true);
}

const char *const resection_unsolved = "Resection: Can not calculate transformation coeffitients";

const char *resection_refusal(const qor::markersArray &image_markers,
                              const qor::markersArray &model_markers) {
    if (image_markers.size() != model_markers.size())
        return "Different count of the Geometry and Image markers";
    int active_count = 0;
    for (const marker &m : image_markers.markers)
        active_count += m.active ? 1 : 0;
    return active_count < 9 ? "Real count of the markers is too small" : nullptr;
}

bool resect(const qor::markersArray &image_markers, const qor::markersArray &model_markers,
            const qor::cameraFeatures &camera, int method, bool optimise, resect_camera &rows,
            bool interactive, const std::string &title) {
    const int n = image_markers.size();
    if (const char *refusal = resection_refusal(image_markers, model_markers)) {
        tell(interactive, title, refusal);
        return false;
    }

    const std::size_t size = std::size_t(n);
    std::vector<double> X(size), Y(size), Z(size), x(size), y(size);
    const std::unique_ptr<bool[]> active(new bool[size]);
    for (std::size_t i = 0; i < size; ++i) {
        const marker &g = model_markers.markers[i];
        const marker &m = image_markers.markers[i];
        X[i] = g.x, Y[i] = g.y, Z[i] = g.z;
        x[i] = m.x, y[i] = m.y;
        active[i] = m.active;
    }
    const std::span<const bool> flags(active.get(), size);

    bool solved;
    if (method == 0)
        solved = tsai_resection(x, y, flags, X, Y, Z, n, camera, rows);
    else if (method == 1)
        solved = linear_resection(x, y, flags, X, Y, Z, n, camera, rows);
    else
        qor::raise<qor::GenericError>("resect_coeff.cpp", 82);
    if (!solved) {
        if (interactive)
            qor::message(resection_unsolved, false);
        return false;
    }
    if (optimise)
        refine_calibration(X, Y, Z, x, y, n, camera, rows);
    if (interactive) {
        std::vector<double> px(size), py(size);
        project_resected_points(X, Y, Z, n, camera, rows, px, py);
        return resection_report(x, y, flags, px, py, flags, n, 7, title);
    }
    return true;
}
