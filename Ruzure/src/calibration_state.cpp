// The calibration state: the pairs and camera copy, the 11-parameter vector,
// the objective over the pairs, and the projection and correlation the
// calibration report shows.
#include "ruzure/calibration_state.h"

#include "api/generic_error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ruzure {

calibration_state Calibration;

namespace {

constexpr const char *source = "calibration_state";

// Callers pass their own __LINE__, so the raised IndexError names the check that failed and not
// this helper.
void require(bool ok, int line) {
    if (!ok)
        qor::raise<qor::IndexError>(source, line);
}

// The state's pair count, checked against its lists once per call: the
// record is public, so a count set by hand must not reach past them.
int pair_count() {
    const refinement_state &s = Refinement;
    // A negative count becomes 0 before the conversion; as a size_t it would wrap to a huge
    // number. The loops over the pairs then run zero times.
    const std::size_t n = std::size_t(std::max(s.n, 0));
    require(s.n <= max_calibration_pairs, __LINE__);
    for (std::size_t size : {s.X.size(), s.Y.size(), s.Z.size(), s.x.size(), s.y.size()})
        require(size >= n, __LINE__);
    return int(n);
}

// Keeps a divisor off zero without changing its sign: 0 becomes 1e-30 and -1e-40 becomes -1e-30. A
// pair whose denominator vanishes then gives a huge quotient, not an infinity. A NaN passes
// through unchanged.
double guarded(double d) {
    if (std::fabs(d) < 1e-30)
        return d < 0 ? -1e-30 : 1e-30;
    return d;
}

// The value of one evaluation: the counter, and the best on a strict
// improvement.
double evaluated(double sum, int n) {
    refinement_state &s = Refinement;
    // The mean squared pixel distance per pair; with no pairs it is 0, which avoids dividing by
    // zero.
    const double F = n > 0 ? sum / n : 0;
    // Counted before the comparison, so evaluation_at_best includes the evaluation that made the
    // improvement.
    ++Calibration.evaluations;
    // A NaN mean compares false here and so never replaces the best.
    if (s.best_value > F) {
        s.best_value = F;
        // Takes no argument, so the trial vector must already be in the state: both objectives
        // call load_parameters_short before they get here.
        keep_best_parameters();
        Calibration.evaluation_at_best = Calibration.evaluations;
    }
    return F;
}

} // namespace

// The two states are cleared together because one search uses both: the best value lives in
// Refinement, the evaluation counters in Calibration. The camera copy goes too, so
// set_calibration_camera has to follow before anything is projected.
void reset_calibration_state() {
    reset_refinement_state();
    Calibration = calibration_state{};
}

reference_sensor sensor_of(const qor::cameraFeatures &camera) {
    return {.dx = camera.dx,
            .dy = camera.dy,
            .ncx = camera.ncx,
            .ncy = camera.ncy,
            .nfx = camera.nfx,
            .nfy = camera.nfy,
            .cx = camera.cx,
            .cy = camera.cy};
}

void set_calibration_camera(const qor::cameraFeatures &camera) {
    refinement_state &s = Refinement;
    Calibration.camera = sensor_of(camera);
    // Pixels per unit of length on the sensor: nfx = 640, ncx = 800 and dx = 0.01 give 640 / 8 =
    // 80. ncx, ncy, dx and dy are divisors and must not be zero.
    s.sx = double(camera.nfx) / (double(camera.ncx) * camera.dx);
    s.sy = double(camera.nfy) / (double(camera.ncy) * camera.dy);
    s.cx = camera.cx;
    s.cy = camera.cy;
}

void set_calibration_points(std::span<const double> x, std::span<const double> y,
                            std::span<const double> X, std::span<const double> Y,
                            std::span<const double> Z, int n) {
    // All checks come before the first assignment, so a refused call leaves the previous pairs
    // whole. The lists may be longer than n; only their first n entries are copied.
    require(n >= 0 && n <= max_calibration_pairs, __LINE__);
    for (std::size_t size : {x.size(), y.size(), X.size(), Y.size(), Z.size()})
        require(size >= std::size_t(n), __LINE__);
    refinement_state &s = Refinement;
    s.x.assign(x.begin(), x.begin() + n);
    s.y.assign(y.begin(), y.begin() + n);
    s.X.assign(X.begin(), X.begin() + n);
    s.Y.assign(Y.begin(), Y.begin() + n);
    s.Z.assign(Z.begin(), Z.begin() + n);
    s.n = n;
}

void store_parameters_short(std::span<double> p) {
    require(p.size() >= std::size_t(short_parameter_count), __LINE__);
    const resect_camera &c = Refinement.current;
    // The numerators are interleaved: p[0], p[2], p[4], p[6] come from x_row and p[1], p[3], p[5],
    // p[7] from y_row. The denominator follows in p[8] to p[10], so i = 5 lands in p[9].
    // dlt_objective unpacks the same order, so the two must change together.
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = c.x_row[i];
        p[2 * i + 1] = c.y_row[i];
    }
    for (int i = 4; i < 7; ++i)
        p[i + 4] = c.x_row[i];
}

double dlt_objective(std::span<const double> p) {
    load_parameters_short(p);
    const int n = pair_count();
    const refinement_state &s = Refinement;
    const double a0x = p[0], a0y = p[1], a1x = p[2], a1y = p[3], a2x = p[4], a2y = p[5];
    const double a3x = p[6], a3y = p[7], a4 = p[8], a5 = p[9], a6 = p[10];
    const double sx = s.sx, sy = s.sy, cx = s.cx, cy = s.cy;
    const double *X = s.X.data(), *Y = s.Y.data(), *Z = s.Z.data();
    const double *xm = s.x.data(), *ym = s.y.data();
    double *xc = Calibration.x_computed.data(), *yc = Calibration.y_computed.data();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        // Z has no coefficient: taking it as 1 fixes the free scale of the projection and leaves
        // 11 parameters. With a4 = 1, a5 = a6 = 0 and Z = 1, r is 0.5; a numerator of 4, sx = 80
        // and cx = 320 then give u = 4 * 0.5 * 80 + 320 = 480.
        const double r = 1 / guarded(a4 + a5 * X[i] + a6 * Y[i] + Z[i]);
        const double v = (a0y + a1y * X[i] + a2y * Y[i] + a3y * Z[i]) * r * sy + cy;
        const double u = (a0x + a1x * X[i] + a2x * Y[i] + a3x * Z[i]) * r * sx + cx;
        yc[i] = v;
        xc[i] = u;
        const double ey = ym[i] - v, ex = xm[i] - u;
        sum += ey * ey + ex * ex;
    }
    return evaluated(sum, n);
}

// The same mean error as dlt_objective, but computed from the loaded rows: each axis has its own
// denominator, Z has its coefficient there, and the radial distortion is applied.
double dlt_objective_full_form(std::span<const double> p) {
    load_parameters_short(p);
    const int n = pair_count();
    const refinement_state &s = Refinement;
    const auto &a = s.current.x_row;
    const auto &b = s.current.y_row;
    const double d0 = s.current.distortion[0], d1 = s.current.distortion[1];
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double X = s.X[i], Y = s.Y[i], Z = s.Z[i];
        const double u = (a[0] + a[1] * X + a[2] * Y + a[3] * Z) /
                         guarded(a[4] + a[5] * X + a[6] * Y + a[7] * Z);
        const double v = (b[0] + b[1] * X + b[2] * Y + b[3] * Z) /
                         guarded(b[4] + b[5] * X + b[6] * Y + b[7] * Z);
        const double r2 = u * u + v * v;
        // The radius is taken before scaling to pixels. The correction divides: d0 = 0.1, d1 = 0
        // and r2 = 1 give k = 1 / 1.1, about 0.909, and with both coefficients 0 it is exactly 1.
        const double k = 1 / (1 + d0 * r2 + d1 * r2 * r2);
        const double yv = s.sy * k * v + s.cy;
        const double xu = s.sx * k * u + s.cx;
        Calibration.y_computed[std::size_t(i)] = yv;
        Calibration.x_computed[std::size_t(i)] = xu;
        const double ey = s.y[i] - yv, ex = s.x[i] - xu;
        sum += ey * ey + ex * ex;
    }
    return evaluated(sum, n);
}

// Refills the computed positions from the current parameters without counting an evaluation or
// touching the best. An objective leaves the positions of its last trial there, which need not be
// the best one.
void project_calibration_points() {
    const int n = pair_count();
    const refinement_state &s = Refinement;
    const auto &a = s.current.x_row;
    const auto &b = s.current.y_row;
    for (int i = 0; i < n; ++i) {
        const double X = s.X[i], Y = s.Y[i], Z = s.Z[i];
        // As in dlt_objective, one denominator serves both axes and Z counts with coefficient 1;
        // distortion is left out.
        const double D = guarded(a[4] + a[5] * X + a[6] * Y + Z);
        Calibration.x_computed[std::size_t(i)] =
            (a[0] + a[1] * X + a[2] * Y + a[3] * Z) / D * s.sx + s.cx;
        Calibration.y_computed[std::size_t(i)] =
            (b[0] + b[1] * X + b[2] * Y + b[3] * Z) / D * s.sy + s.cy;
    }
}

double pearson_correlation(int n, std::span<const double> x, std::span<const double> y,
                           std::span<const double> x_computed, std::span<const double> y_computed) {
    if (n <= 0)
        return 0;
    for (std::size_t size : {x.size(), y.size(), x_computed.size(), y_computed.size()})
        require(size >= std::size_t(n), __LINE__);
    double x_mean = 0, y_mean = 0;
    for (int i = 0; i < n; ++i) {
        x_mean += x[i];
        y_mean += y[i];
    }
    x_mean /= n;
    y_mean /= n;
    double sxm = 0, sxc = 0, sym = 0, syc = 0;
    for (int i = 0; i < n; ++i) {
        sxm += (x[i] - x_mean) * (x[i] - x_mean);
        // The computed positions are measured from the mean of the measured ones, so a constant
        // shift between the two sets changes the result.
        sxc += (x_computed[i] - x_mean) * (x_computed[i] - x_mean);
        sym += (y[i] - y_mean) * (y[i] - y_mean);
        syc += (y_computed[i] - y_mean) * (y_computed[i] - y_mean);
    }
    // No spread of the measured pixels: the ratio has no bound, so the cap.
    if (sym * sxm == 0)
        return 1;
    // Equal spreads give 0. A ratio of 0.9375 with n = 4 gives 0.0625 to the power 0.25, which is
    // 0.5, and then 0.5 / 4 = 0.125.
    const double r = std::pow(std::fabs(1 - (syc * sxc) / (sym * sxm)), 0.25) / n;
    // Written this way round, a NaN also ends as 1.
    return r < 1 ? r : 1;
}

// Uses whatever positions were computed last, so an objective or project_calibration_points has to
// run first for the current pairs.
double pearson_correlation() {
    const int n = pair_count();
    const refinement_state &s = Refinement;
    return pearson_correlation(n, s.x, s.y, Calibration.x_computed, Calibration.y_computed);
}

} // namespace ruzure
