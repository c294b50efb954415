#pragma once
// Park-Miller streams for the hot loops. A whole-number state is stepped in
// integer arithmetic, which gives the same states as the double form (16807 s
// stays below 2^46, so the double product and fmod are exact) at a fraction of
// the cost of fmod; it can also jump ahead. Any other state takes the double form.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace algo::pm {

inline constexpr std::uint64_t modulus = 2147483647;
inline constexpr std::uint64_t multiplier = 16807;
inline constexpr double scale = 4.656612873077393e-10; // 2^-31

// True for a state the integer stream can carry.
inline bool whole(double s) {
    return s >= 0 && s < double(modulus) && s == std::floor(s);
}

struct int_stream {
    std::uint64_t s;
    double next() {
        s = s * multiplier % modulus;
        return double(s) * scale;
    }
    double state() const { return double(s); }
};

struct double_stream {
    double s;
    double next() {
        s = std::fmod(16807.0 * s, 2147483647.0);
        return s * scale;
    }
    double state() const { return s; }
};

// The state after `steps` steps from s: s * 16807^steps mod (2^31 - 1).
inline std::uint64_t jump(std::uint64_t s, std::uint64_t steps) {
    std::uint64_t a = multiplier, r = s % modulus;
    for (; steps; steps >>= 1) {
        if (steps & 1)
            r = r * a % modulus;
        a = a * a % modulus;
    }
    return r;
}

inline double clamped(double u) {
    return std::min(std::max(u, 1e-10), 0.9999999999);
}

// The uniform deviate of one step.
template <class S> double uniform(S &st) {
    return double(float(clamped(st.next())));
}

// The normal deviate of two steps.
template <class S> double gaussian(S &st) {
    const double u1 = clamped(st.next());
    const double u2 = clamped(st.next());
    return double(float(std::sqrt(-std::log(u1)) * std::cos(6.283185307179586 * u2)));
}

// Runs f with the integer stream when the state allows it, else with the double
// stream, and stores the stream's final state.
template <class F> void with_stream(double &state, F f) {
    if (whole(state)) {
        int_stream st{std::uint64_t(state)};
        f(st);
        state = st.state();
    } else {
        double_stream st{state};
        f(st);
        state = st.state();
    }
}

} // namespace algo::pm
