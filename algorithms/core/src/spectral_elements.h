#pragma once
// The element formulas of the spectral products, shared by the routines that
// apply them one pass at a time and those that fuse them with other passes.

#include <cmath>

namespace algo::detail {

// (ar, ai) := (ar, ai)·(br, bi).
inline void complex_product(float &ar, float &ai, float br, float bi) {
    const float re = ar * br - ai * bi;
    const float im = ar * bi + ai * br;
    ar = re, ai = im;
}

// (ar, ai) := (ar, ai)·(br, bi) / (|a|·|b|), or the plain product where that is 0.
inline void normalised_product(float &ar, float &ai, float br, float bi) {
    const float m = std::sqrt(ai * ai + ar * ar) * std::sqrt(bi * bi + br * br);
    float re = ar * br - ai * bi;
    float im = ar * bi + ai * br;
    if (m > 0) {
        re = re / m;
        im = im / m;
    }
    ar = re, ai = im;
}

} // namespace algo::detail
