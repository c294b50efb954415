/*
 * Converts image positions between pixels and sensor units, and fits and applies a camera model
 * made of two rational functions of a 3-D point and a two-term radial distortion. Fitting takes
 * measured pixels to the sensor, solves the rational rows, then the radial terms, then the rows
 * again; projection evaluates the rows, applies the radial factor and goes back to pixels.
 * Overloads without a sensor argument pass ReferenceSensor on. Results go into the caller's
 * arrays, and a count of zero or less ends a call before any array is looked at.
 */
#include "algorithms/camera/camera_model.h"

#include "algorithms/core/least_squares.h"

#include "count_check.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using algo::detail::require_size;

// Holds four array lengths to one count. Callers run it after ruling out a count of zero or less
// and before the first element access.
void require_pairs(std::size_t a, std::size_t b, std::size_t c, std::size_t d, int count) {
    require_size(a, count);
    require_size(b, count);
    require_size(c, count);
    require_size(d, count);
}

// Undistorted sensor position of a 3-D point; the Z coefficients of the
// denominators are passed apart, since the fit takes them as 1.
void rational(const camera_model &m, double a7, double b7, double X, double Y, double Z, double &xu,
              double &yu) {
    const auto &a = m.a;
    const auto &b = m.b;
    xu = (a[0] + a[1] * X + a[2] * Y + a[3] * Z) / (a[4] + a[5] * X + a[6] * Y + a7 * Z);
    yu = (b[0] + b[1] * X + b[2] * Y + b[3] * Z) / (b[4] + b[5] * X + b[6] * Y + b7 * Z);
}

// One rational row fitted to (u, 3-D point) pairs: [1, X, Y, Z, -u, -u X, -u Y]
// against u Z. The design is stored column by column.
void rational_fit(const std::vector<double> &u, std::span<const double> X,
                  std::span<const double> Y, std::span<const double> Z, int n,
                  std::vector<double> &design, std::vector<double> &rhs,
                  std::array<double, 8> &row) {
    const std::size_t m = std::size_t(n);
    double *c = design.data();
    for (std::size_t i = 0; i < m; ++i) {
        // Multiplying u = (a0 + a1 X + a2 Y + a3 Z) / (a4 + a5 X + a6 Y + Z) by its denominator
        // and moving the u terms left gives an equation linear in the seven unknowns, with u Z on
        // the right.
        c[i] = 1;
        c[m + i] = X[i];
        c[2 * m + i] = Y[i];
        c[3 * m + i] = Z[i];
        c[4 * m + i] = -u[i];
        c[5 * m + i] = -u[i] * X[i];
        c[6 * m + i] = -u[i] * Y[i];
        rhs[i] = u[i] * Z[i];
    }
    // Only the first seven coefficients are solved for; the eighth is the Z coefficient fixed at
    // 1, which the fit stores when it ends.
    least_squares_solve(design, rhs, 7, n, std::span(row).first(7));
}

} // namespace

int pixel_to_sensor(std::span<const double> x, std::span<const double> y, int count, double s,
                    std::span<double> x_out, std::span<double> y_out) {
    return pixel_to_sensor(ReferenceSensor, x, y, count, s, x_out, y_out);
}

int pixel_to_sensor(const reference_sensor &c, std::span<const double> x, std::span<const double> y,
                    int count, double s, std::span<double> x_out, std::span<double> y_out) {
    if (count <= 0)
        return 0;
    require_pairs(x.size(), y.size(), x_out.size(), y_out.size(), count);
    for (int i = 0; i < count; ++i) {
        // Each element is read before the same index is written, so the outputs may be the input
        // arrays, as the fit relies on. The factor s scales x alone.
        x_out[i] = (x[i] - c.cx) * (c.ncx * c.dx) / (c.nfx * s);
        y_out[i] = (y[i] - c.cy) * (c.ncy * c.dy) / c.nfy;
    }
    return 1;
}

int sensor_to_pixel(std::span<const double> x, std::span<const double> y, int count, double s,
                    std::span<double> x_out, std::span<double> y_out) {
    return sensor_to_pixel(ReferenceSensor, x, y, count, s, x_out, y_out);
}

int sensor_to_pixel(const reference_sensor &c, std::span<const double> x, std::span<const double> y,
                    int count, double s, std::span<double> x_out, std::span<double> y_out) {
    if (count <= 0)
        return 0;
    require_pairs(x.size(), y.size(), x_out.size(), y_out.size(), count);
    for (int i = 0; i < count; ++i) {
        // Inverts pixel_to_sensor step by step, the centre added last; the two cancel, up to
        // rounding, only when given the same s.
        x_out[i] = x[i] * (c.nfx * s) / (c.ncx * c.dx) + c.cx;
        y_out[i] = y[i] * c.nfy / (c.ncy * c.dy) + c.cy;
    }
    return 1;
}

int fit_camera_model(std::span<double> x, std::span<double> y, std::span<const double> X,
                     std::span<const double> Y, std::span<const double> Z, int count,
                     camera_model &model) {
    return fit_camera_model(ReferenceSensor, x, y, X, Y, Z, count, model);
}

// The measured x and y serve as work space: they hold sensor coordinates during the fit and are
// turned back into pixels before the return. An empty input answers 1 and leaves the model as it
// was.
int fit_camera_model(const reference_sensor &sensor, std::span<double> x, std::span<double> y,
                     std::span<const double> X, std::span<const double> Y,
                     std::span<const double> Z, int count, camera_model &model) {
    if (count <= 0)
        return 1;
    require_pairs(x.size(), y.size(), X.size(), Y.size(), count);
    require_size(Z.size(), count);
    const std::size_t n = std::size_t(count);
    pixel_to_sensor(sensor, x, y, count, 1, x, y);
    // Clears what an earlier fit left, since the first pass already reads k1 and k2.
    model = camera_model{};

    std::vector<double> xu(n), yu(n), rm(n), design(7 * n), rhs(n);
    // The measured radii stay the same through both passes; only the distortion factor applied to
    // them changes.
    for (std::size_t i = 0; i < n; ++i)
        rm[i] = std::sqrt(x[i] * x[i] + y[i] * y[i]);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            const double r2 = rm[i] * rm[i];
            // Moves a measured point to its undistorted place. With k1 = 0.01, k2 = 0 and a radius
            // of 2, g is 1.04, so both coordinates grow by 4 percent.
            const double g = 1 + model.k1 * r2 + model.k2 * r2 * r2;
            xu[i] = g * x[i];
            yu[i] = g * y[i];
        }
        rational_fit(xu, X, Y, Z, count, design, rhs, model.a);
        rational_fit(yu, X, Y, Z, count, design, rhs, model.b);
        // The second pass only refits the rows with the radial terms found in the first, so a and
        // b are solved twice, k1 and k2 once.
        if (pass > 0)
            break;
        // The radial fit: [rm^3, rm^5] against ru - rm.
        double *c = design.data();
        // From ru = rm (1 + k1 rm^2 + k2 rm^4) follows ru - rm = k1 rm^3 + k2 rm^5, which is
        // linear in k1 and k2. The undistorted radius ru comes from the rows just fitted, and the
        // design buffer is reused for the two columns.
        for (std::size_t i = 0; i < n; ++i) {
            double pu, pv;
            rational(model, 1, 1, X[i], Y[i], Z[i], pu, pv);
            const double ru = std::sqrt(pu * pu + pv * pv);
            const double r3 = rm[i] * rm[i] * rm[i];
            c[i] = r3;
            c[n + i] = r3 * rm[i] * rm[i];
            rhs[i] = ru - rm[i];
        }
        // The solver works on a copy, so when it reports failure the model keeps its radial terms
        // and the second pass runs with those.
        double k[2] = {model.k1, model.k2};
        if (least_squares_solve(std::span(design).first(2 * n), rhs, 2, count, k)) {
            model.k1 = k[0];
            model.k2 = k[1];
        }
    }
    sensor_to_pixel(sensor, x, y, count, 1, x, y);
    // The fit passed 1 for these explicitly; project_points reads them from the model, so they
    // must be stored before it is used.
    model.a[7] = 1;
    model.b[7] = 1;
    return 1;
}

bool project_points(std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
                    int count, const camera_model &model, std::span<double> x,
                    std::span<double> y) {
    return project_points(ReferenceSensor, X, Y, Z, count, model, x, y);
}

bool project_points(const reference_sensor &sensor, std::span<const double> X,
                    std::span<const double> Y, std::span<const double> Z, int count,
                    const camera_model &model, std::span<double> x, std::span<double> y) {
    if (count <= 0)
        return true;
    require_pairs(X.size(), Y.size(), Z.size(), x.size(), count);
    require_size(y.size(), count);
    for (int i = 0; i < count; ++i) {
        double xu, yu;
        rational(model, model.a[7], model.b[7], X[i], Y[i], Z[i], xu, yu);
        const double ru = std::sqrt(xu * xu + yu * yu);
        const double r2 = ru * ru;
        // Divides by the polynomial the fit multiplies by, taken here at the undistorted radius.
        // With k1 = 0.01, k2 = 0 and ru = 2 the factor is 1 / 1.04, about 0.96.
        const double f = 1 / (1 + model.k1 * r2 + model.k2 * r2 * r2);
        x[i] = f * xu;
        y[i] = f * yu;
    }
    // Until here x and y hold sensor coordinates; they are converted in place, with the same s of
    // 1 as in the fit.
    sensor_to_pixel(sensor, x, y, count, 1, x, y);
    return true;
}

int project_with_camera_model(const camera_model &model, std::span<const double> X,
                              std::span<const double> Y, std::span<const double> Z, int count,
                              std::span<double> x, std::span<double> y) {
    return project_with_camera_model(ReferenceSensor, model, X, Y, Z, count, x, y);
}

int project_with_camera_model(const reference_sensor &sensor, const camera_model &model,
                              std::span<const double> X, std::span<const double> Y,
                              std::span<const double> Z, int count, std::span<double> x,
                              std::span<double> y) {
    // Tested here as well because project_points answers true for an empty input, while this
    // function answers 0.
    if (count <= 0)
        return 0;
    project_points(sensor, X, Y, Z, count, model, x, y);
    return 1;
}

int calibration_errors(std::span<const double> x, std::span<const double> y,
                       std::span<const double> x_projected, std::span<const double> y_projected,
                       int count, int p, calibration_error_stats &stats) {
    if (count <= 0)
        return 0;
    require_pairs(x.size(), y.size(), x_projected.size(), y_projected.size(), count);
    stats.x_max = 0;
    stats.y_max = 0;
    double x_sum = 0, y_sum = 0;
    for (int i = 0; i < count; ++i) {
        const double ex = std::fabs(x_projected[i] - x[i]);
        const double ey = std::fabs(y_projected[i] - y[i]);
        // The strict comparison keeps the first index among equal maxima, and leaves x_max_at
        // unwritten when no error is above 0.
        if (ex > stats.x_max) {
            stats.x_max = ex;
            stats.x_max_at = i;
        }
        if (ey > stats.y_max) {
            stats.y_max = ey;
            stats.y_max_at = i;
        }
        x_sum += ex * ex;
        y_sum += ey * ey;
    }
    // p is taken off the count in the divisor: errors 3 and 4 with p = 1 give sqrt(25 / 1) = 5.
    // When count does not exceed p that divisor would be zero or negative, so the plain sum of
    // squares is stored.
    if (count > p) {
        stats.x_average = std::sqrt(x_sum / (count - p));
        stats.y_average = std::sqrt(y_sum / (count - p));
    } else {
        stats.x_average = x_sum;
        stats.y_average = y_sum;
    }
    return 1;
}
