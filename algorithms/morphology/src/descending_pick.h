#pragma once
// The element at index k / 2 of window values in non-increasing order: the
// median for odd k, the lower middle value for even k. NaN sorts after every
// number, so the order stays a strict weak ordering and the pick is defined.

#include <algorithm>

namespace algo::detail {

// a goes before b in non-increasing order with NaN last.
inline bool descending_nan_last(float a, float b) {
    return a > b || (a == a && b != b);
}

// Reorders v[0] .. v[k - 1]; k must be at least 1.
inline float descending_middle(float *v, int k) {
    std::nth_element(v, v + k / 2, v + k, descending_nan_last);
    return v[k / 2];
}

} // namespace algo::detail
