#pragma once
// The chord damping's powers, many at a time.

namespace algo::detail {

// pow(q[k], e[k]) for k < n as the library gives it: in sixteen lanes by the
// library's own steps where library_pows_in_sixteen_lanes(); else in eight or
// four where a double approximation settles the float's rounding; the rest
// by the library's pow.
void library_pows(const float *q, const float *e, int n, float *out);

// Whether library_pows takes its sixteen lanes here: the processor has them
// and they gave the library's pow on a sample of its inputs.
bool library_pows_in_sixteen_lanes();

} // namespace algo::detail
