// The configuration method (simplex) and the Velkan method (quasi-Newton)
// on the 11-parameter objective.
#include "ruzure/calibration_methods.h"

#include "ruzure/calibration_state.h"

#include "algorithms/core/progress.h"
#include "api/generic_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace ruzure {

namespace {

constexpr const char *source = "calibration_methods";
constexpr int m = simplex_table::max_parameters;

// The bar of one method's run: its position moves only when it changes.
class method_progress {
  public:
    explicit method_progress(int total) : _total(total) {}
    void done(int count) {
        // The raw count may rise hundreds of thousands of times in a run, so the bar is touched
        // only when the position derived from it differs from the last one shown.
        const int pos = algo::progress_position(count, _total);
        if (pos != _shown) {
            _shown = pos;
            _bar.set_pos(pos);
        }
    }

  private:
    algo::library_progress _bar{algo::filter_bar_box};
    int _total;
    int _shown = 0;
};

// Every parameter's spread over the n + 1 vertices within its tolerance.
bool converged(const simplex_table &table, int n, std::span<const double> tolerance) {
    for (int i = 0; i < n; ++i) {
        double low = table.vertex(0)[i], high = low;
        for (int k = 1; k <= n; ++k) {
            low = std::min(low, table.vertex(k)[i]);
            high = std::max(high, table.vertex(k)[i]);
        }
        // Written as a negated comparison so that a NaN spread counts as not converged.
        if (!(tolerance[i] >= std::fabs(high - low)))
            return false;
    }
    return true;
}

} // namespace

// Works on a table of n + 1 trial points and uses x as the buffer handed to the objective, so x
// needs room for the full short parameter set even when n is smaller; entries past n keep the
// caller's values. On return x holds the best point and root the square root of its objective
// value.
void simplex_minimize_dlt(int n, std::span<double> x, std::span<const double> s, double q,
                          int &limit, std::span<const double> tolerance, double &root) {
    if (n < 1 || n > m)
        qor::raise<qor::IndexError>(source, __LINE__);
    for (std::size_t size : {s.size(), tolerance.size()})
        if (size < std::size_t(n))
            qor::raise<qor::IndexError>(source, __LINE__);
    if (x.size() < std::size_t(std::max(n, short_parameter_count)))
        qor::raise<qor::IndexError>(source, __LINE__);

    simplex_table table;
    for (int i = 0; i < n; ++i) {
        table.vertex(0)[i] = x[i] - q * s[i];
        for (int k = 1; k <= n; ++k)
            table.vertex(k)[i] = x[i];
        // This has to follow the inner loop, which sets the same entry to x[i]. With x = s = (10,
        // 20) and q = 0.1 the vertices become (11, 18), (10, 22) and (10, 20). A zero s[i] would
        // give the simplex no extent along parameter i.
        table.vertex(i)[i] = x[i] + q * s[i];
    }
    for (int k = 0; k <= n; ++k) {
        std::copy(table.vertex(k), table.vertex(k) + n, x.begin());
        table.values[k] = dlt_objective(x);
    }
    // simplex_step takes vertex 0 as the best and vertex n as the worst, so the table must be
    // sorted before the first step.
    simplex_sort(table, n);

    method_progress progress(limit);
    int steps = 0;
    while (steps < limit && !converged(table, n, tolerance)) {
        simplex_step(x, table, n);
        progress.done(++steps);
    }
    std::copy(table.vertex(0), table.vertex(0) + n, x.begin());
    limit = steps - 1;
    root = std::sqrt(dlt_objective(x));
}

// Replaces the worst vertex by a reflected, expanded or contracted point, or shrinks the simplex
// towards the best. In one dimension, with the centroid at 3 and the worst at 1, the reflection is
// 5, the expansion 7, and the contraction 4 or 2.
void simplex_step(std::span<double> scratch, simplex_table &table, int n) {
    if (n < 1 || n > m || scratch.size() < std::size_t(std::max(n, short_parameter_count)))
        qor::raise<qor::IndexError>(source, __LINE__);
    std::array<double, m> c{}, r{}, work{};
    const auto value = [&](const double *v) {
        std::copy(v, v + n, scratch.begin());
        return dlt_objective(scratch);
    };
    simplex_centroid(table, n, c);
    double *worst = table.vertex(n);
    const double *best = table.vertex(0);
    double *values = table.values.data();

    for (int i = 0; i < n; ++i)
        r[i] = 2 * c[i] - worst[i];
    const double fr = value(r.data());
    const double *accepted = r.data();
    double f_accepted = fr;

    if (fr < values[n - 1]) {
        if (fr < values[0]) {
            for (int i = 0; i < n; ++i)
                work[i] = 2 * r[i] - c[i];
            // The expansion is measured against the best vertex, not the reflection: with a best
            // of 5, a reflection of 3 and an expansion of 4, the expansion is taken.
            const double fe = value(work.data());
            if (fe < values[0]) {
                accepted = work.data();
                f_accepted = fe;
            }
        }
    } else {
        // Contracts on the reflected side if the reflection at least beats the worst vertex,
        // otherwise on the worst vertex's own side.
        const double *base = fr < values[n] ? r.data() : worst;
        for (int i = 0; i < n; ++i)
            work[i] = 0.5 * c[i] + 0.5 * base[i];
        const double fc = value(work.data());
        accepted = work.data();
        f_accepted = fc;
        // Only a contraction below the second worst value is taken.
        if (!(fc < values[n - 1])) {
            for (int k = 1; k < n; ++k) {
                double *v = table.vertex(k);
                for (int i = 0; i < n; ++i)
                    v[i] = (best[i] + v[i]) * 0.5;
                values[k] = value(v);
            }
            // The worst vertex shrinks through work, because accepted already points there and the
            // copy below writes it into the table.
            for (int i = 0; i < n; ++i)
                work[i] = (best[i] + worst[i]) * 0.5;
            f_accepted = value(work.data());
        }
    }
    std::copy(accepted, accepted + n, worst);
    values[n] = f_accepted;
    simplex_sort(table, n);
}

// The bar follows the number of objective evaluations, counted by wrapping the objective, and is
// scaled to the same limit that the minimizer gets.
int quasi_newton_minimize_dlt(int n, int digits, int limit, std::span<double> x,
                              quasi_newton_report &report) {
    method_progress progress(limit);
    int count = 0;
    const objective_function f = [&](std::span<const double> p) {
        const double F = dlt_objective(p);
        progress.done(++count);
        return F;
    };
    return quasi_newton_minimize(f, n, digits, limit, x, report);
}

} // namespace ruzure
