/*
 * Minimises a function of n variables from values alone, estimating gradients by finite
 * differences and keeping a packed L D L^T factor of an approximate second-derivative matrix.
 * run() drives a small state machine: direction() solves for a step and calls line_search(), whose
 * accepted point leads to update(), which revises the factor and hands back to direction(). The
 * caller's x is the working point, moved in place, and _F has to match it whenever forward
 * differences are taken. A failed or tiny step first switches to central differences, and only
 * then can it end the run.
 */
#include "algorithms/camera/quasi_newton.h"

#include "algorithms/core/ldl_modify.h"

#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr double reps = 9.537e-07; // relative precision
constexpr double ax = 0.1;         // smallest magnitude that scales a parameter

// 10^-nsig, raising 10 to |nsig| by repeated squaring.
double ten_to_minus(int nsig) {
    unsigned e = unsigned(nsig < 0 ? -nsig : nsig);
    double base = 10, power = 1;
    for (; e != 0; e >>= 1) {
        if (e & 1u)
            power *= base;
        base *= base;
    }
    return nsig > 0 ? 1 / power : power;
}

class minimiser {
  public:
    minimiser(const objective_function &f, int n, int nsig, int maxfn, std::span<double> x)
        : _f(f), _n(n), _maxfn(maxfn), _x(x), _eps(ten_to_minus(nsig)), _hh(std::sqrt(reps)),
          _factor(std::size_t(n) * std::size_t(n + 1) / 2, 0.0), _g(std::size_t(n)),
          _g_prev(std::size_t(n)), _p(std::size_t(n)), _z(std::size_t(n)), _w(std::size_t(n)),
          _trial(std::size_t(n)) {}

    int run();
    void report(quasi_newton_report &r) const;

  private:
    enum class next { direction, update, stop_test, limit };

    double eval(std::span<const double> point) {
        ++_ifn;
        return _f(point);
    }
    // Row i of the lower triangle starts at i(i+1)/2, so D(2) is element 5 and L(2, 1) element 4.
    // The unit diagonal of L is implied, which leaves its place free for D.
    double &D(int i) { return _factor[std::size_t(i) * std::size_t(i + 1) / 2 + std::size_t(i)]; }
    double &L(int i, int j) {
        return _factor[std::size_t(i) * std::size_t(i + 1) / 2 + std::size_t(j)];
    }
    // Checked between steps only, so a gradient, which costs n or 2n evaluations, can carry the
    // count past _maxfn.
    bool limit_reached() const { return _ifn >= _maxfn; }
    void step_to_trial(double alpha) {
        for (int i = 0; i < _n; ++i)
            _trial[i] = _x[i] + alpha * _p[i];
    }

    void gradient();
    next direction();
    next line_search(double alpha);
    next update();
    void modify(double sigma, double eps) {
        ldl_modify<double>(_factor, _n, _z, sigma, _w, _ir, eps);
    }

    const objective_function &_f;
    int _n, _maxfn;
    std::span<double> _x;
    double _eps, _hh;
    std::vector<double> _factor, _g, _g_prev, _p, _z, _w, _trial;
    double _F = 0, _FF = 0, _DF = -1, _relx = 0, _gs = 0, _amin = 0, _tot = 0;
    int _ifn = 0, _idiff = 1, _ir = 0, _code = 0;
};

// Perturbs _x one coordinate at a time and restores it from xi. The step is about 0.000977 of
// |x_i|, or of 0.1 when |x_i| is smaller, so a zero coordinate still gets a nonzero step. Forward
// differences reuse _F, which must therefore be the value at the current _x.
void minimiser::gradient() {
    for (int i = 0; i < _n; ++i) {
        const double xi = _x[i];
        const double h = _hh * std::max(std::fabs(xi), ax);
        _x[i] = xi + h;
        const double forward = _f(_x);
        if (_idiff == 1) {
            _x[i] = xi;
            _g[i] = (forward - _F) / h;
        } else {
            _x[i] = xi - h;
            const double backward = _f(_x);
            _x[i] = xi;
            _g[i] = (forward - backward) / (2 * h);
        }
    }
    _ifn += _idiff * _n;
}

minimiser::next minimiser::direction() {
    if (limit_reached())
        return next::limit;
    for (int i = 0; i < _n; ++i)
        _p[i] = -_g[i];
    // With _ir below _n the solve is skipped and p stays the steepest descent direction -g.
    if (_ir >= _n) {
        // L D L^T p = -g: forward with the unit L, through D, back with L^T.
        for (int i = 0; i < _n; ++i) {
            double v = _p[i];
            for (int k = 0; k < i; ++k)
                v -= L(i, k) * _p[k];
            _p[i] = v;
        }
        for (int i = 0; i < _n; ++i)
            _p[i] /= D(i);
        for (int i = _n - 1; i >= 0; --i) {
            double v = _p[i];
            for (int k = i + 1; k < _n; ++k)
                v -= L(k, i) * _p[k];
            _p[i] = v;
        }
    }
    // _relx is the largest relative change a full step would make, and _gs the slope along p.
    // Steps shorter than _amin change no parameter by more than _eps relatively.
    _relx = 0;
    _gs = 0;
    for (int i = 0; i < _n; ++i) {
        _relx = std::max(_relx, std::fabs(_p[i]) / std::max(std::fabs(_x[i]), ax));
        _gs += _p[i] * _g[i];
    }
    _amin = _eps / _relx;
    _code = qn_rounding_errors;
    // A slope that is not negative, or a last search that gained nothing, leaves no descent to
    // follow.
    if (_gs >= 0 || _DF == 0)
        return next::stop_test;
    _code = qn_converged;
    // The step at which a parabola with this slope would repeat the last decrease: _DF = 1 and _gs
    // = -4 give 0.5. The initial _DF of -1 makes alpha negative, so the first search starts from
    // 1.
    double alpha = -2 * _DF / _gs;
    if (alpha <= 0 || alpha > 1)
        alpha = 1;
    if (_idiff == 2 && alpha < 0.1)
        alpha = 0.1;
    _FF = _F;
    return line_search(alpha);
}

minimiser::next minimiser::line_search(double alpha) {
    enum class mode { fresh, interpolated, ending } m = mode::fresh;
    double f_start = _F, f_trial = 0;
    // Steps along p until a point below F is found, halving and interpolating.
    for (;;) {
        if (limit_reached())
            return next::limit;
        step_to_trial(alpha);
        const double f1 = eval(_trial);
        if (f1 < _F) {
            f_start = _F;
            _tot = alpha;
            f_trial = f1;
            break;
        }
        // This code stands if the search gives up, and a later lower point resets it to
        // qn_converged.
        if (_F == _FF && _idiff == 2 && _relx > _eps)
            _code = qn_rounding_errors;
        if (alpha < _amin)
            return next::stop_test;
        if (limit_reached())
            return next::limit;
        alpha *= 0.5;
        step_to_trial(alpha);
        const double f2 = eval(_trial);
        if (f2 < _F) {
            _code = qn_converged;
            _F = f2;
            _tot = alpha;
            std::copy(_trial.begin(), _trial.end(), _x.begin());
            if (_tot < _amin)
                return next::stop_test;
            _g_prev = _g;
            gradient();
            return next::update;
        }
        // alpha is now the half step. The parabola through _F at 0, f2 at alpha and f1 at 2 alpha
        // has its minimum at alpha times this factor: _F = 1, f2 = 1.5, f1 = 5 give 1/3. The floor
        // of 0.1 also serves when the three values do not curve upward.
        double factor = 0.1;
        if (_F + f1 > 2 * f2)
            factor = std::max(1 + 0.5 * (_F - f1) / (_F + f1 - 2 * f2), 0.1);
        alpha *= factor;
        m = mode::interpolated;
    }
    // Accept the trial point; from a fresh start keep doubling while it pays.
    for (;;) {
        _code = qn_converged;
        _F = f_trial;
        std::copy(_trial.begin(), _trial.end(), _x.begin());
        if (m == mode::interpolated) {
            if (_tot < _amin)
                return next::stop_test;
            break;
        }
        if (m == mode::ending)
            break;
        if (limit_reached())
            return next::limit;
        // _x has already moved, so the trial starts from the accepted point: with alpha = 1 the
        // totals run 1, 2, 4, 8. A trial that is no better is dropped with _x, _F and _tot
        // untouched.
        step_to_trial(alpha);
        const double f3 = eval(_trial);
        if (f3 >= _F)
            break;
        // Ends the doubling after this step once gains fade: f_start = 10, _F = 6, f3 = 4 give 14
        // >= 12 and 78 > 72.
        if (f_start + f3 >= 2 * _F && 5 * f_start + 7 * f3 > 12 * _F)
            m = mode::ending;
        _tot += alpha;
        alpha *= 2;
        f_trial = f3;
    }
    // The old gradient must be saved before gradient() overwrites it, as update() needs both.
    _g_prev = _g;
    gradient();
    return next::update;
}

// Corrects the factor by two rank-one changes so that the new matrix maps the step _tot * p to the
// change in gradient.
minimiser::next minimiser::update() {
    if (limit_reached())
        return next::limit;
    double gys = 0;
    for (int i = 0; i < _n; ++i)
        gys += _p[i] * _g[i];
    // gys becomes p times the gradient change. Unless it is positive, no positive definite matrix
    // can fit the step, so the factor is kept.
    gys -= _gs;
    _DF = _FF - _F;
    if (gys > 0) {
        // The sum is positive when the gradient change outweighs the step's predicted one. With
        // _tot = 1 and _gs = -4, gys = 6 comes here (a = 0.1, c = -0.4) and gys = 3 takes the
        // other branch.
        if (_tot * _gs + gys > 0) {
            const double a = _tot / (gys - _tot * _gs);
            _z = _g_prev;
            modify(-a, reps);
            const double c = a * gys - 1;
            for (int i = 0; i < _n; ++i)
                _z[i] = _g[i] + c * _g_prev[i];
            modify(1 / (a * gys * gys), 0);
        } else {
            _ir = -_ir;
            _z = _g_prev;
            modify(1 / _gs, 0);
            _ir = -_ir;
            for (int i = 0; i < _n; ++i)
                _z[i] = _g[i] - _g_prev[i];
            modify(1 / (gys * _tot), 0);
        }
    }
    return next::direction;
}

int minimiser::run() {
    // The off-diagonal elements are already zero, so this makes the starting matrix the identity
    // and the first direction -g.
    for (int i = 0; i < _n; ++i)
        D(i) = 1;
    _ir = _n;
    _F = _f(_x);
    _ifn = 1;
    _idiff = 1;
    _DF = -1;
    gradient();
    next step = next::direction;
    for (;;) {
        switch (step) {
        case next::direction:
            step = direction();
            break;
        case next::update:
            step = update();
            break;
        case next::limit:
            return qn_evaluation_limit;
        case next::stop_test:
            // The first stop only buys more accurate gradients. After that, a stop with _relx
            // still above _eps and no rounding trouble resumes from a fresh gradient.
            if (_idiff == 1) {
                _idiff = 2;
            } else if (_relx <= _eps || _code != qn_converged) {
                return _code;
            }
            gradient();
            step = next::direction;
            break;
        }
    }
}

void minimiser::report(quasi_newton_report &r) const {
    double gg = 0;
    for (double g : _g)
        gg += g * g;
    r.evaluations = _ifn;
    r.value = _F;
    r.gradient_norm = std::sqrt(gg);
    // The floor at reps keeps the logarithm finite when _relx is 0 and caps the result at about
    // 6.02 digits.
    r.digits = -std::log10(std::max(_relx, reps));
}

} // namespace

int quasi_newton_minimize(const objective_function &f, int n, int nsig, int maxfn,
                          std::span<double> x) {
    quasi_newton_report report;
    return quasi_newton_minimize(f, n, nsig, maxfn, x, report);
}

int quasi_newton_minimize(const objective_function &f, int n, int nsig, int maxfn,
                          std::span<double> x, quasi_newton_report &report) {
    report = quasi_newton_report{};
    // Returns before the size check and without calling f, leaving the report at its defaults.
    if (n <= 0)
        return qn_converged;
    algo::detail::require_size(x.size(), n);
    minimiser m(f, n, nsig, maxfn, x);
    report.code = m.run();
    m.report(report);
    return report.code;
}
