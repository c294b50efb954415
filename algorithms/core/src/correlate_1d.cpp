/*
 * Slides a normalised kernel along a line of floats, and averages the products of two lines over a
 * range of shifts. Corv1D passes a reversed copy of its kernel to correlate_1d, which turns
 * correlation into convolution and spares the caller's kernel the rescaling in place. Corl1D and
 * Corl1DTwoSided both rest on lag_means.
 */
#include "algorithms/core/correlate_1d.h"

#include "algorithms/core/quiet_mode.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void correlate_1d(const qor::arrayStore<float, 1>& source, qor::arrayStore<float, 1>& kernel,
                  qor::arrayStore<float, 1>& dest) {
    const int n = source.data ? source.size[0] : 0;
    const int out = dest.data ? std::min(dest.size[0], n) : 0;
    // The copy stands wherever the kernel does not fit, and is the whole result when the kernel is
    // empty or sums to 0.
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
    // Weights up to 0.01 are trimmed from both ends: 0.005, 0.2, 0.59, 0.2, 0.005 gives b = 1 and
    // e = 4. A half with no weight above 0.01 is kept whole.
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
    // Outputs whose trimmed kernel would reach past the source are left out: n = 10, L = 5, b = 1,
    // e = 4 gives o = 1 to 8.
    const std::int64_t first = h - b;
    const std::int64_t last = std::min<std::int64_t>(std::int64_t(n) + L - e - h - 1, out - 1);
    for (std::int64_t o = first; o <= last; ++o) {
        double acc = 0;
        for (int j = b; j < e; ++j)
            acc += double(kk[j] * s[o + j - h]);
        dest.data[o] = float(acc);
    }
}

namespace {

using line = qor::arrayStore<float, 1>;

int length(const line& l) {
    return l.data ? l.size[0] : 0;
}

// Corl1D; false when the result is too short.
bool lag_means(const line& x, const line& y, int LAG, line& result) {
    if (std::int64_t(length(result)) < std::int64_t(LAG) + 1) {
        algo::report_always("Corl1D: NR < LAG+1 incorrect");
        return false;
    }
    const int nx = length(x), ny = length(y);
    for (int L = 0; L <= LAG; ++L) {
        // x[k + L] pairs with y[k] while both exist, so the divisor shrinks with the lag: 5 values
        // each at L = 2 give 3 products.
        const std::int64_t c = std::min<std::int64_t>(std::int64_t(nx) - L, ny);
        if (c <= 0) {
            // No pair overlaps at this lag.
            result.data[L] = 0.0f;
            continue;
        }
        double sum = 0;
        for (std::int64_t k = 0; k < c; ++k)
            sum += double(x.data[k + L] * y.data[k]);
        result.data[L] = float(sum / double(c));
    }
    return true;
}

} // namespace

void Corv1D(const line& data, const line& kernel, line& result) {
    if (length(result) != length(data)) {
        algo::report_always("Corv1D: NR != NF incorrect");
        return;
    }
    const int m = length(kernel);
    line reversed(m);
    std::reverse_copy(kernel.data, kernel.data + m, reversed.data);
    correlate_1d(data, reversed, result);
}

void Corl1D(const line& x, const line& y, int LAG, line& result) {
    lag_means(x, y, LAG, result);
}

void Corl1DTwoSided(const line& x, const line& y, int count, line& result) {
    // Counts 4 and 5 both give lags -2 to 2, with lag 0 at result[2].
    const int h = count / 2;
    if (std::int64_t(length(result)) < 2 * std::int64_t(h) + 1) {
        algo::report_always("Corl1DTwoSided: NR < 2*LAG+1 incorrect");
        return;
    }
    if (h < 0)
        return;
    line work(length(x));
    // work has the length of x, so h must be below it; otherwise the call ends before result is
    // touched.
    if (!lag_means(x, y, h, work))
        return;
    for (int L = 0; L <= h; ++L)
        result.data[h + L] = work.data[L];
    lag_means(y, x, h, work); // the same length as before: not refused
    for (int L = 1; L <= h; ++L)
        result.data[h - L] = work.data[L];
}
