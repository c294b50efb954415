#pragma once
// Descending sort of a few floats by adjacent exchanges, without allocating.
//
// An exchange happens only where a later value is strictly greater, so equal
// values keep their order and no value passes a NaN. Every sort of that kind
// ends in the same order, whatever the order of its exchanges; this one
// therefore gives what a scan that restarts after each exchange gives, and
// what sort_floats_descending gives.

namespace algo::detail {

inline void exchange_sort_descending(float *v, int n) {
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && v[j] > v[j - 1]; --j) {
            const float t = v[j];
            v[j] = v[j - 1];
            v[j - 1] = t;
        }
}

} // namespace algo::detail
