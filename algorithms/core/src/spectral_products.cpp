/*
 * Multiplies spectra element by element and builds convolution and correlation of two images on
 * top of that. The three image routines share one path: both images go into n × n grids and are
 * transformed, the second spectrum is conjugated for the correlations, and the product is formed
 * in the first grid. Its inverse transform is scaled, written over A and has its quadrants
 * exchanged, while B is only read.
 */
#include "algorithms/core/spectral_products.h"

#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/spectral_packing.h"
#include "spectral_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Elements of the n·n grid whose floats lie in both stores; reports a length mismatch.
std::int64_t common_elements(const char* name, const complex_store& A, const complex_store& B,
                             int n) {
    if (A.count != B.count)
        algo::report(std::string(name) + ": Error in Dimensions");
    if (n <= 0 || !A.data || !B.data)
        return 0;
    // Counts are in floats, two to an element: stores of 10 and 14 floats share 5 elements, which
    // n = 2 then cuts to 4.
    const std::uint64_t whole = std::min(A.count, B.count) / 2;
    return std::min<std::int64_t>(std::int64_t(whole), std::int64_t(n) * n);
}

// op(A's real, A's imaginary, B's real, B's imaginary) on each common element.
template <class Op>
void combine(const char* name, complex_store& A, const complex_store& B, int n, Op op) {
    const std::int64_t count = common_elements(name, A, B, n);
    float* a = A.data;
    const float* b = B.data;
    for (std::int64_t e = 0; e < count; ++e)
        op(a[2 * e], a[2 * e + 1], b[2 * e], b[2 * e + 1]);
}

enum class spectral_kind { convolution, correlation, phase_only };

void correlate_through_fft(float_store& A, const float_store& B, int n, spectral_kind kind) {
    if (n <= 0 || !A.data)
        return;
    // Zeroed grids: images smaller than n × n are padded with zeros.
    algo::complex_grid a(n), b(n);
    // Both spectra are taken before A is written, so A and B may be the same image.
    algo::forward_spectrum(A, a, n);
    algo::forward_spectrum(B, b, n);
    if (kind != spectral_kind::convolution)
        conjugate_complex(b.store, n);
    if (kind == spectral_kind::phase_only)
        CNormData(a.store, b.store, n);
    else
        CMulData(a.store, b.store, n);
    const int dims[2] = {n, n};
    fft_nd(a.store, dims, 2, -1);
    // The factor 1/(n·n) of the transform pair is applied here, together with dropping the
    // imaginary parts.
    unpack_real_scaled(a.store, A, n);
    // Zero shift moves from pixel (0, 0) to (n/2, n/2); for odd n it stays in the corner, as
    // quaterc then does nothing.
    quaterc(A, n);
}

} // namespace

void CMulData(complex_store& A, const complex_store& B, int n) {
    combine("CMulData", A, B, n, algo::detail::complex_product);
}

// Leaves only the phase of each product: (3, 4)·(0, 2) = (-8, 6) is divided by 5·2 and gives
// (-0.8, 0.6).
void CNormData(complex_store& A, const complex_store& B, int n) {
    combine("CNormData", A, B, n, algo::detail::normalised_product);
}

void quaterc(float_store& S, int n) {
    if (S.size[0] != S.size[1])
        algo::report("quaterc: Error in Dimensions");
    if (n <= 0 || n % 2 != 0 || !S.data)
        return;
    const int h = n / 2, w = S.size[0], rows = S.size[1];
    // Each pair is exchanged only where both of its pixels lie in S.
    auto exchange = [&](int x0, int y0, int x1, int y1) {
        // With n = 8 and S 6 wide, h is 4 and the diagonal pair shares min(6, 2) = 2 columns.
        const int cols = std::clamp(std::min(w - x0, w - x1), 0, h);
        const int lines = std::clamp(std::min(rows - y0, rows - y1), 0, h);
        if (cols == 0 || lines == 0)
            return;
        for (int y = 0; y < lines; ++y) {
            float* p = S.row(y0 + y) + x0;
            float* q = S.row(y1 + y) + x1;
            std::swap_ranges(p, p + cols, q);
        }
    };
    exchange(0, 0, h, h);
    exchange(h, 0, 0, h);
}

void fft_convolution(float_store& A, const float_store& B, int n) {
    correlate_through_fft(A, B, n, spectral_kind::convolution);
}

void fft_cross_correlation(float_store& A, const float_store& B, int n) {
    correlate_through_fft(A, B, n, spectral_kind::correlation);
}

void phase_only_correlation(float_store& A, const float_store& B, int n) {
    correlate_through_fft(A, B, n, spectral_kind::phase_only);
}
