/*
 * Advances one generator state, passed by reference, and turns its steps into uniform, Gaussian,
 * chi-square and logarithmic deviates that scale and shift a vector. Every noise draws the factors
 * for the whole vector before the first increment, so the order of draws is part of the result.
 * Deviates are rounded to float and kept in doubles, which fixes the bits that are compared.
 */
#pragma once
// The generator, deviates and noises written out plainly, step by step with
// fmod and with a work array per pass, to check the fast forms against.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace plain {

// The state must be a whole number from 1 to 2147483646; 0 would stay 0. The product stays below
// 2^53, so fmod is exact. State 1 becomes 16807 and returns about 7.83e-6.
inline double step(double &s) {
    s = std::fmod(16807.0 * s, 2147483647.0);
    return s * 4.656612873077393e-10;
}

// Keeps the logarithm in gaussian finite and its root real.
inline double clamped(double u) {
    return u < 1e-10 ? 1e-10 : u > 0.9999999999 ? 0.9999999999 : u;
}

inline std::vector<double> uniform(std::size_t n, double &s) {
    std::vector<double> w(n);
    for (double &x : w)
        x = float(clamped(step(s)));
    return w;
}

inline std::vector<double> gaussian(std::size_t n, double &s) {
    std::vector<double> g(n);
    for (double &x : g) {
        // Two statements fix which step feeds which factor; inside one expression the order of the
        // calls would be open.
        double u1 = clamped(step(s));
        double u2 = clamped(step(s));
        // There is no factor 2 under the root, so the variance is 1/2, not 1.
        x = float(std::sqrt(-std::log(u1)) * std::cos(6.283185307179586 * u2));
    }
    return g;
}

// v := (m cm + 1) v, then v := a ca + v, factor and increment rounded to float.
inline void mult_then_add(std::vector<double> &v, const std::vector<double> &m, float cm,
                          const std::vector<double> &a, float ca) {
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = double(float(m[i] * cm + 1)) * v[i];
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = double(float(a[i] * ca)) + v[i];
}

inline void flat(std::vector<double> &v, float ca, float cm, double &s) {
    std::vector<double> m = uniform(v.size(), s);
    std::vector<double> a = uniform(v.size(), s);
    mult_then_add(v, m, cm, a, ca);
}

inline void normal(std::vector<double> &v, float ca, float cm, double &s) {
    std::vector<double> m = gaussian(v.size(), s);
    std::vector<double> a = gaussian(v.size(), s);
    mult_then_add(v, m, cm, a, ca);
}

// Goes through the whole vector once per degree, so one element's draws lie 2n steps apart. With k
// = 0 the sums are 0 and the state does not move.
inline std::vector<double> chi_square_sum(std::size_t n, int k, double &s) {
    std::vector<double> q(n, 0.0);
    for (int j = 0; j < k; ++j) {
        std::vector<double> g = gaussian(n, s);
        for (std::size_t i = 0; i < n; ++i)
            q[i] += g[i] * g[i];
    }
    return q;
}

inline void chi_square(std::vector<double> &v, int k, float ca, float cm, double &s) {
    std::vector<double> m = chi_square_sum(v.size(), k, s);
    std::vector<double> a = chi_square_sum(v.size(), k, s);
    mult_then_add(v, m, cm, a, ca);
}

inline void poisson(std::vector<double> &v, float ca, float cm, double &s) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The floor matters only for a zero state, as a valid one gives at least 4.6e-10. The
        // logarithm is negative, so the factor is at least 1 and the increment below at least 0.
        double L = std::log(std::max(step(s), 1e-30));
        v[i] = double(float(cm * (-2 * cm * L) + 1)) * v[i];
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        double L = std::log(std::max(step(s), 1e-30));
        v[i] = double(float(ca * (-2 * ca * L))) + v[i];
    }
}

} // namespace plain
