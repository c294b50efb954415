/*
 * Small scalar helpers with fixed results for out-of-range input, such as 0 for the logarithm of a
 * nonpositive number.
 */
#include "algorithms/core/scalar_helpers.h"

#include <cmath>

void swap_ints(int &a, int &b) {
    int t = a;
    a = b;
    b = t;
}

double min_double(double a, double b) {
    return a < b ? a : b;
}

// Zero counts as differing from everything, so (0, 5) gives true.
bool signs_differ(double a, double b) {
    return !((a > 0 && b > 0) || (a < 0 && b < 0));
}

std::uint32_t power_of_two_capped(int n) {
    if (n < 0)
        return 0;
    if (n > 31)
        return 1000000;
    return std::uint32_t(1) << n;
}

double log2_double(double x) {
    return x > 0 ? std::log(x) / std::log(2.0) : 0.0;
}

float log2_float(float x) {
    return x > 0 ? float(double(std::log(x)) / std::log(2.0)) : 0.0f;
}
