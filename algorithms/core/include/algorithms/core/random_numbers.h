#pragma once
// The image library's own random numbers: the Park-Miller minimal standard
// generator carried in a double, with uniform and normal deviates on it.
//
// The state is a whole number in 0 .. 2147483646 held in a double; the caller
// owns it and every routine advances it in place. A state of 0 stays 0.

#include <span>

// One step, s := fmod(16807 s, 2147483647); returns the step's uniform value
// s * 2^-31 (unclamped, in [0, 1)).
double park_miller_step(double &state);

// Each element: the uniform value of one step clamped to [1e-10, 0.9999999999]
// and rounded to single precision.
void fill_uniform(std::span<double> values, double &state);

// Each element: sqrt(-ln u1) * cos(2 pi u2) rounded to single precision, u1 and
// u2 the clamped uniform values of two successive steps (u1 first). The
// deviates are normal with mean 0 and variance 1/2.
void fill_gaussian(std::span<double> values, double &state);
