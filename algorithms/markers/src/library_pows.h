#pragma once
// The chord damping's powers, many at a time.

namespace algo::detail {

// pow(q[k], e[k]) for k < n as the library gives it: in lanes where a double
// approximation settles the float's rounding, else by the library's pow.
void library_pows(const float *q, const float *e, int n, float *out);

} // namespace algo::detail
