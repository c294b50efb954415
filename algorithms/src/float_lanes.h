#pragma once
// Four single-precision lanes (one SSE register) for loops that run across the
// pixels of a row. Each lane does exactly the scalar arithmetic of its pixel
// (no contraction), so a lane's result is bit for bit the scalar one.

#include <cstring>

namespace algo::detail {

using f32x4 = float __attribute__((vector_size(16)));
using i32x4 = int __attribute__((vector_size(16)));
inline constexpr int lanes = 4;

inline f32x4 load4(const float *p) {
    f32x4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float *p, f32x4 v) {
    std::memcpy(p, &v, sizeof v);
}

// Per lane: a where the comparison mask is set (all ones), else b.
inline f32x4 select4(i32x4 mask, f32x4 a, f32x4 b) {
    return (f32x4)((mask & (i32x4)a) | (~mask & (i32x4)b));
}

} // namespace algo::detail
