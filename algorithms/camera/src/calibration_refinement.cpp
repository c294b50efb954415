#include "algorithms/camera/calibration_refinement.h"
#include "algorithms/camera/remembered_objective.h"

#include "api/wide_loops.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

refinement_state Refinement;

void reset_refinement_state() {
    Refinement = refinement_state{};
}

namespace {

using algo::detail::require_size;

constexpr int parameter_count = 18;
constexpr int short_parameter_count = 11;

// The squared pixel distances of points [i0, i0 + count) under the set, into
// t. Inside the objective a denominator below 1e-30 in magnitude is held at
// +-1e-30 (+ for zero); the start value is taken without that guard. Written
// for lanes across the points: each point's operations are those of a loop
// over one point at a time.
template <bool guarded>
[[gnu::always_inline]] inline void squared_distances(const refinement_state &s,
                                                     const resect_camera &c, int i0, int count,
                                                     double *__restrict t) {
    const auto &a = c.x_row;
    const auto &b = c.y_row;
    const double d0 = c.distortion[0], d1 = c.distortion[1];
    const double *__restrict px = s.X.data() + i0, *__restrict py = s.Y.data() + i0;
    const double *__restrict pz = s.Z.data() + i0;
    const double *__restrict mx = s.x.data() + i0, *__restrict my = s.y.data() + i0;
    for (int i = 0; i < count; ++i) {
        const double X = px[i], Y = py[i], Z = pz[i];
        double dx = a[4] + a[5] * X + a[6] * Y + a[7] * Z;
        double dy = b[4] + b[5] * X + b[6] * Y + b[7] * Z;
        if constexpr (guarded) {
            const double hx = dx < 0 ? -1e-30 : 1e-30, hy = dy < 0 ? -1e-30 : 1e-30;
            dx = std::fabs(dx) < 1e-30 ? hx : dx;
            dy = std::fabs(dy) < 1e-30 ? hy : dy;
        }
        const double u = (a[0] + a[1] * X + a[2] * Y + a[3] * Z) / dx;
        const double v = (b[0] + b[1] * X + b[2] * Y + b[3] * Z) / dy;
        const double r2 = u * u + v * v;
        const double f = 1 / (d1 * r2 * r2 + (d0 * r2 + 1));
        const double ex = mx[i] - (s.sx * u * f + s.cx);
        const double ey = my[i] - (s.sy * v * f + s.cy);
        t[i] = ex * ex + ey * ey;
    }
}

// Mean squared pixel distance of the stored points under the set: the
// distances in blocks on the stack (nothing allocated per evaluation), summed
// in point order.
template <bool guarded>
[[gnu::always_inline]] inline double mean_of_squares(const refinement_state &s,
                                                     const resect_camera &c) {
    constexpr int block = 256;
    double t[block];
    double sum = 0;
    for (int i0 = 0; i0 < s.n; i0 += block) {
        const int count = std::min(block, s.n - i0);
        squared_distances<guarded>(s, c, i0, count, t);
        for (int k = 0; k < count; ++k)
            sum += t[k];
    }
    return sum / s.n;
}

QOR_WIDER_LOOPS
double guarded_mean_squared_distance(const refinement_state &s, const resect_camera &c) {
    return mean_of_squares<true>(s, c);
}

double mean_squared_distance(const refinement_state &s, const resect_camera &c) {
    return mean_of_squares<false>(s, c);
}

// Whether every parameter's spread over the n + 1 vertices is at most its
// tolerance. A NaN coordinate is passed over, as the comparisons do. The
// answer does not hang on the order the parameters are tried in, so the one
// that failed last is tried first: it mostly fails again.
bool spreads_within(const simplex_table &table, int n, std::span<const double> t, int &failed) {
    const auto within = [&](int i) {
        double low = 1e30, high = -1e30;
        for (int k = 0; k <= n; ++k) {
            const double c = table.vertex(k)[i];
            low = c < low ? c : low;
            high = c > high ? c : high;
        }
        return t[i] >= std::fabs(high - low);
    };
    if (failed < n && !within(failed))
        return false;
    for (int i = 0; i < n; ++i)
        if (i != failed && !within(i)) {
            failed = i;
            return false;
        }
    return true;
}

} // namespace

void load_parameters(std::span<const double> p) {
    require_size(p.size(), parameter_count);
    resect_camera &c = Refinement.current;
    for (int i = 0; i < 8; ++i) {
        c.x_row[i] = p[2 * i];
        c.y_row[i] = p[2 * i + 1];
    }
    c.distortion = {p[16], p[17]};
}

void store_parameters(std::span<double> p) {
    require_size(p.size(), parameter_count);
    const resect_camera &c = Refinement.current;
    for (int i = 0; i < 8; ++i) {
        p[2 * i] = c.x_row[i];
        p[2 * i + 1] = c.y_row[i];
    }
    p[16] = c.distortion[0];
    p[17] = c.distortion[1];
}

void load_parameters_short(std::span<const double> p) {
    require_size(p.size(), short_parameter_count);
    resect_camera &c = Refinement.current;
    for (int i = 0; i < 4; ++i) {
        c.x_row[i] = p[2 * i];
        c.y_row[i] = p[2 * i + 1];
    }
    for (int i = 4; i < 7; ++i) {
        c.x_row[i] = p[i + 4];
        c.y_row[i] = p[i + 4];
    }
    c.x_row[7] = c.y_row[7] = 1;
    c.distortion = {0, 0};
}

void save_best_parameters() {
    Refinement.best = Refinement.current;
}

void restore_best_parameters() {
    Refinement.current = Refinement.best;
}

double calibration_objective(std::span<const double> parameters) {
    load_parameters(parameters);
    const double F = guarded_mean_squared_distance(Refinement, Refinement.current);
    if (F < Refinement.best_value) {
        Refinement.best_value = F;
        save_best_parameters();
    }
    return F;
}

void refine_calibration(std::span<const double> X, std::span<const double> Y,
                        std::span<const double> Z, std::span<const double> x,
                        std::span<const double> y, int n, const qor::cameraFeatures &camera,
                        resect_camera &rows) {
    if (n <= 0)
        return;
    for (std::size_t size : {X.size(), Y.size(), Z.size(), x.size(), y.size()})
        require_size(size, n);
    refinement_state &s = Refinement;
    s.current = rows;
    // The record is sized to the points handed over.
    s.X.assign(X.begin(), X.begin() + n);
    s.Y.assign(Y.begin(), Y.begin() + n);
    s.Z.assign(Z.begin(), Z.begin() + n);
    s.x.assign(x.begin(), x.begin() + n);
    s.y.assign(y.begin(), y.begin() + n);
    s.n = n;
    s.sx = double(camera.nfx) / (double(camera.ncx) * camera.dx);
    s.sy = double(camera.nfy) / (double(camera.ncy) * camera.dy);
    s.cx = camera.cx;
    s.cy = camera.cy;
    s.best_value = 1e30;

    const double F0 = mean_squared_distance(s, s.current);
    std::array<double, parameter_count> v{}, step{}, tolerance{};
    store_parameters(v);
    calibration_objective(v);

    // A parameter's own value is its step; its signed value sets its tolerance.
    for (int i = 0; i < parameter_count; ++i) {
        step[i] = v[i];
        tolerance[i] = 1e-6 * v[i];
    }
    // A point met again can neither change the best nor give another value,
    // so it is looked up. Only the current set is left unloaded, and it is
    // restored from the best after each minimiser.
    remembered_objective remembered(calibration_objective, parameter_count);
    const objective_function objective = remembered.function();
    simplex_minimize(objective, parameter_count, v, step, 0.1, 50000, tolerance);

    restore_best_parameters();
    std::array<double, parameter_count> w{};
    store_parameters(w);
    quasi_newton_minimize(objective, parameter_count, 6, 400000, w);
    restore_best_parameters();

    // With no evaluation below 1e30 no best set was recorded in this call.
    if (!(s.best_value < 1e30) || F0 < s.best_value)
        return;
    rows = s.current;
}

int simplex_minimize(const objective_function &f, int n, std::span<double> x,
                     std::span<const double> s, double q, int limit, std::span<const double> t) {
    if (n <= 0)
        return 0;
    require_size(simplex_table::max_parameters, n);
    for (std::size_t size : {x.size(), s.size(), t.size()})
        require_size(size, n);
    simplex_table table;
    for (int i = 0; i < n; ++i) {
        table.vertex(0)[i] = x[i] - q * s[i];
        for (int k = 1; k <= n; ++k)
            table.vertex(k)[i] = x[i];
        table.vertex(i)[i] = x[i] + q * s[i];
    }
    for (int k = 0; k <= n; ++k)
        table.values[k] = f(std::span<const double>(table.vertex(k), std::size_t(n)));
    simplex_sort(table, n);

    int steps = 0, failed = 0;
    while (steps < limit && !spreads_within(table, n, t, failed)) {
        simplex_step(f, table, n);
        ++steps;
    }
    std::copy(table.vertex(0), table.vertex(0) + n, x.begin());
    return steps;
}

void simplex_centroid(const simplex_table &table, int n, std::span<double> centroid) {
    require_size(centroid.size(), n);
    // Vertex by vertex, so the parameters go in lanes; each sum still adds
    // the vertices in order.
    std::array<double, simplex_table::max_parameters> sum{};
    for (int k = 0; k < n; ++k) {
        const double *v = table.vertex(k);
        for (int i = 0; i < n; ++i)
            sum[i] += v[i];
    }
    for (int i = 0; i < n; ++i)
        centroid[i] = sum[i] / n;
}

void simplex_step(const objective_function &f, simplex_table &table, int n) {
    constexpr int m = simplex_table::max_parameters;
    std::array<double, m> c, r, work; // the first n of each are written before use
    const auto value = [&](const std::array<double, m> &p) {
        return f(std::span<const double>(p.data(), std::size_t(n)));
    };
    simplex_centroid(table, n, c);
    double *worst = table.vertex(n);
    const double *best = table.vertex(0);
    double *values = table.values.data();

    for (int i = 0; i < n; ++i)
        r[i] = 2 * c[i] - worst[i];
    const double fr = value(r);
    const std::array<double, m> *accepted = &r;
    double f_accepted = fr;

    if (fr < values[n - 1]) {
        if (fr < values[0]) {
            for (int i = 0; i < n; ++i)
                work[i] = 2 * r[i] - c[i];
            const double fe = value(work);
            if (fe < values[0]) {
                accepted = &work;
                f_accepted = fe;
            }
        }
    } else {
        const double *base = fr < values[n] ? r.data() : worst;
        for (int i = 0; i < n; ++i)
            work[i] = 0.5 * c[i] + 0.5 * base[i];
        const double fk = value(work);
        if (fk < values[n]) {
            accepted = &work;
            f_accepted = fk;
        } else {
            for (int k = 1; k < n; ++k) {
                double *v = table.vertex(k);
                for (int i = 0; i < n; ++i)
                    v[i] = (best[i] + v[i]) * 0.5;
                values[k] = f(std::span<const double>(v, std::size_t(n)));
            }
            for (int i = 0; i < n; ++i)
                work[i] = (worst[i] + best[i]) * 0.5;
            f_accepted = value(work);
            accepted = &work;
        }
    }
    std::copy(accepted->begin(), accepted->begin() + n, worst);
    values[n] = f_accepted;
    simplex_sort(table, n);
}

void simplex_sort(simplex_table &table, int n) {
    double *values = table.values.data();
    const auto swap = [&](int i, int k) {
        std::swap(values[i], values[k]);
        std::swap_ranges(table.vertex(i), table.vertex(i) + n, table.vertex(k));
    };
    // After a step only the last vertex is new. With the others in order (no
    // NaN among them), the selection below comes down to passing the last
    // vertex down: at each place it is the first smallest exactly when it is
    // smaller, and the vertex it displaces goes last.
    bool ordered = true;
    for (int i = 0; i + 1 < n && ordered; ++i)
        ordered = values[i] <= values[i + 1];
    if (ordered) {
        for (int i = 0; i < n; ++i)
            if (values[n] < values[i])
                swap(i, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        int smallest = i;
        double low = values[i];
        for (int k = i + 1; k <= n; ++k) {
            const bool less = values[k] < low;
            smallest = less ? k : smallest;
            low = less ? values[k] : low;
        }
        if (smallest != i)
            swap(i, smallest);
    }
}
