#pragma once
// One-dimensional correlation of a line with a normalised, trimmed kernel.

#include "api/array_store.h"

// dest := source, then every position whose window lies inside the source gets
// the sum of kernel(j)·source(o + j - h) over the kept taps (h = L/2). The kernel
// is normalised in place to sum 1, trimmed of its end taps not above 0.01 and
// normalised again over the kept taps. Products in single precision, sums in
// double. An empty kernel, or one whose sum or kept sum is 0, leaves the kernel
// as passed and dest as the copied source. dest is written only within its length.
void correlate_1d(const qor::arrayStore<float, 1>& source, qor::arrayStore<float, 1>& kernel,
                  qor::arrayStore<float, 1>& dest);

// Convolution of a line with a kernel: correlate_1d with a reversed copy of the
// kernel (the caller's kernel is left as it is). A result whose length differs
// from the data's shows "Corv1D: NR != NF incorrect" and is left untouched.
void Corv1D(const qor::arrayStore<float, 1>& data, const qor::arrayStore<float, 1>& kernel,
            qor::arrayStore<float, 1>& result);

// result(L) := mean over k < c of x(k + L)·y(k), c = min(nx - L, ny), for lags
// L = 0 .. LAG (products in single precision, summed in double in order of k);
// a lag without an overlapping pair gives 0. A result of fewer than LAG + 1
// values shows "Corl1D: NR < LAG+1 incorrect" and is not written; a negative LAG
// does nothing.
void Corl1D(const qor::arrayStore<float, 1>& x, const qor::arrayStore<float, 1>& y, int LAG,
            qor::arrayStore<float, 1>& result);

// result(h + L) := the mean of x(k + L)·y(k) for L = -h .. h, h = count/2, a
// negative L shifting y instead of x (two Corl1D calls through a work line as long
// as x). A result of fewer than 2h + 1 values shows "Corl1DTwoSided: NR <
// 2*LAG+1 incorrect"; when the work line is too short Corl1D's message shows. In
// both cases nothing is written.
void Corl1DTwoSided(const qor::arrayStore<float, 1>& x, const qor::arrayStore<float, 1>& y,
                    int count, qor::arrayStore<float, 1>& result);
