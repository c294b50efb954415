#pragma once
// Rank-one modification of a factorised symmetric matrix (the composite
// t-method), in single or double precision.

#include <span>

// factor holds L D L^T packed row by row into n (n + 1) / 2 values: row i
// (from 0) is L(i, 0) .. L(i, i - 1), then D(i) in the diagonal place, L having
// a unit diagonal. It becomes the factorisation of A + sigma z z^T. z is
// consumed and w receives intermediate values (n each). ir counts the pivots
// in use (n for a positive definite factor); a sigma < 0 that would leave the
// matrix indefinite is cut to eps / sigma in the last pivot, and with eps 0 a
// pivot is given up (ir - 1); a later sigma > 0 can revive it. Spans shorter
// than their counts raise qor::IndexError.
template <class T>
void ldl_modify(std::span<T> factor, int n, std::span<T> z, T sigma, std::span<T> w, int &ir,
                T eps);

extern template void ldl_modify<float>(std::span<float>, int, std::span<float>, float,
                                       std::span<float>, int &, float);
extern template void ldl_modify<double>(std::span<double>, int, std::span<double>, double,
                                        std::span<double>, int &, double);
