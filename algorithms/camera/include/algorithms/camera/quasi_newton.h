#pragma once
// Quasi-Newton minimisation with finite-difference gradients: a factored
// Hessian approximation L D L^T, changed by rank-one modifications after every
// successful line search.

#include <functional>
#include <span>

// A function of n parameters to minimise.
using objective_function = std::function<double(std::span<const double>)>;

// Results of quasi_newton_minimize.
inline constexpr int qn_converged = 0;
inline constexpr int qn_rounding_errors = 130; // no descent left, or a failed line search
inline constexpr int qn_evaluation_limit = 131;

// Minimises f from x (n values, in and out) to nsig significant digits with at
// most maxfn evaluations, starting from the identity: forward differences
// until the first failure, central differences after it. x ends on the last
// accepted point. Nothing is allocated per iteration.
int quasi_newton_minimize(const objective_function &f, int n, int nsig, int maxfn,
                          std::span<double> x);

// What a run leaves beside x and its result: the function count (every
// evaluation of f), f at x, the norm of the last gradient and the digits of the
// last relative step, -log10 of it (at most 6.02, the precision's).
struct quasi_newton_report {
    int code = qn_converged;
    int evaluations = 0;
    double value = 0;
    double gradient_norm = 0;
    double digits = 0;
};
// The same run, with its report.
int quasi_newton_minimize(const objective_function &f, int n, int nsig, int maxfn,
                          std::span<double> x, quasi_newton_report &report);
