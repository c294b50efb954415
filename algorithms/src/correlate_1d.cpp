/*
 * Correlates a 1-D array with a kernel that is first normalised in place, so the caller's kernel
 * changes too. The output starts as a copy of source, and only elements whose trimmed window fits
 * inside source are replaced.
 */
#include "algorithms/correlate_1d.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void correlate_1d(const qor::arrayStore<float, 1>& source, qor::arrayStore<float, 1>& kernel,
                  qor::arrayStore<float, 1>& dest) {
    const int n = source.data ? source.size[0] : 0;
    const int out = dest.data ? std::min(dest.size[0], n) : 0;
    std::copy_n(source.data, out, dest.data);

    const int L = kernel.data ? kernel.size[0] : 0;
    if (L == 0)
        return;
    double sum = 0;
    for (int j = 0; j < L; ++j)
        sum += kernel.data[j];
    // A zero sum has no normalisation; the kernel stays as passed.
    if (sum == 0)
        return;
    std::vector<float> k(L);
    for (int j = 0; j < L; ++j)
        k[j] = float(kernel.data[j] / sum);

    const int h = L / 2;
    int b = 0;
    for (int j = 0; j < h; ++j)
        if (k[j] > 0.01) {
            b = j;
            break;
        }
    int e = L;
    for (int j = L - 1; j >= h; --j)
        if (k[j] > 0.01) {
            e = j + 1;
            break;
        }
    double kept = 0;
    for (int j = b; j < e; ++j)
        kept += k[j];
    if (kept == 0)
        return;
    for (int j = 0; j < L; ++j)
        kernel.data[j] = float(k[j] / kept);

    const float* s = source.data;
    const float* kk = kernel.data;
    const std::int64_t first = h - b;
    // For the kernel 0, 1, 2, 1, 0 the trimming gives b = 1 and e = 4. With 10 elements in source
    // and dest, o runs from 1 to 8, and elements 0 and 9 keep their source values.
    const std::int64_t last = std::min<std::int64_t>(std::int64_t(n) + L - e - h - 1, out - 1);
    for (std::int64_t o = first; o <= last; ++o) {
        double acc = 0;
        for (int j = b; j < e; ++j)
            acc += double(kk[j] * s[o + j - h]);
        dest.data[o] = float(acc);
    }
}
