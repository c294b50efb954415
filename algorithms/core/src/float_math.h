#pragma once
// Single-precision steps that several filters share.

#include <cmath>

namespace algo::detail {

// The exponential of the filters' single-precision weights: the argument
// widened to double, the result rounded to single precision. It is the one
// definition the weight loops and their vector lanes share.
inline float exp_float(float x) {
    return float(std::exp(double(x)));
}

// A Gaussian pass's result for a pixel from its weighted sum and its weights:
// their quotient, or the old value where the weights sum to 1e-10 or less or
// the quotient reaches 1e20 in magnitude.
inline float normalised(float s, float w, float old) {
    if (!(double(w) > 1.0e-10))
        return old;
    const float q = s / w;
    return double(std::fabs(q)) < 1.0e20 ? q : old;
}

} // namespace algo::detail
