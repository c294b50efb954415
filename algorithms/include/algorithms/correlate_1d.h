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
