#pragma once
// The exponential of the filters' single-precision weights: the argument
// widened to double, the result rounded to single precision. It is the one
// definition the weight loops and their vector lanes share.

#include <cmath>

namespace algo::detail {

inline float exp_float(float x) {
    return float(std::exp(double(x)));
}

} // namespace algo::detail
