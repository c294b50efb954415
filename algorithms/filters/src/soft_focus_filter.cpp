/*
 * Blurs the image with a bell-shaped kernel in which bright values weigh more, then mixes the
 * result with the input by softness. Each iteration is a column pass from T2 into T1 and a row
 * pass from T1 back into T2, where the next one starts. The passes take in all pixels, masked or
 * not; the masks decide only which pixels set the peak M and which are rewritten in data.
 */
#include "algorithms/filters/soft_focus_filter.h"

#include "algorithms/core/progress.h"
#include "api/wide_loops.h"
#include "count_check.h"
#include "float_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The quotient of a pass, or the pixel's input where it is not usable.
inline float quotient(float num, float den, float input) {
    // The division can yield infinity or NaN; the tests that follow then choose the input.
    const float r = num / den;
    return std::fabs(den) > 1.0e-10f && std::isfinite(r) ? r : input;
}

// Column pass of row y: out[x] from the rows y - h .. y + h of `in` (nx x ny).
// The taps run across the row one at a time, each pixel's sums in tap order.
QOR_WIDE_LOOPS
void column_pass(const float *in, int nx, int ny, int y, int h, const float *K, float q, float *num,
                 float *den, float *out) {
    for (int x = 0; x < nx; ++x) {
        num[x] = 0.0f;
        den[x] = 0.0f;
    }
    // Rows outside the image are left out, and den adds up only the taps used, so the borders stay
    // normalised. With y = 2 and h = 5, k starts at 3, which is row 0.
    for (int k = std::max(0, h - y); k <= 2 * h && y - h + k < ny; ++k) {
        const float *r = in + std::size_t(y - h + k) * std::size_t(nx);
        const float kk = K[k];
        for (int x = 0; x < nx; ++x) {
            // The weight contains the sample itself, so the quotient is the sum of K v^2 over the
            // sum of K v: values 1 and 3 under equal K give 10 / 4 = 2.5 and not 2. The factor q
            // cancels there, but makes the threshold on den relative to the peak.
            const float w = q * r[x] * kk;
            num[x] += w * r[x];
            den[x] += w;
        }
    }
    const float *own = in + std::size_t(y) * std::size_t(nx);
    for (int x = 0; x < nx; ++x)
        out[x] = quotient(num[x], den[x], own[x]);
}

// Row pass of one row: out[x] from in[x - h .. x + h].
QOR_WIDE_LOOPS
void row_pass(const float *in, int nx, int h, const float *K, float q, float *num, float *den,
              float *out) {
    for (int x = 0; x < nx; ++x) {
        num[x] = 0.0f;
        den[x] = 0.0f;
    }
    for (int k = 0; k <= 2 * h; ++k) {
        const int shift = k - h; // column x + shift
        // Shift -3 starts at column 3 and shift 3 ends before nx - 3; a shift beyond the width
        // leaves the range empty.
        const int x0 = std::max(0, -shift), x1 = std::min(nx, nx - shift);
        const float kk = K[k];
        for (int x = x0; x < x1; ++x) {
            const float v = in[x + shift];
            const float w = q * v * kk;
            num[x] += w * v;
            den[x] += w;
        }
    }
    for (int x = 0; x < nx; ++x)
        out[x] = quotient(num[x], den[x], in[x]);
}

} // namespace

void soft_focus_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, int half_size, float softness) {
    algo::detail::require_masks(data, bkgr, roi);
    const int h = half_size;
    if (h < 1 || h > 499 || softness < 0)
        return;
    if (softness > 1)
        softness = 1;
    algo::library_progress bar(algo::filter_bar_box);
    const int nx = data.size[0], ny = data.size[1];
    float M = -1.0e30f;
    algo::for_processed(data, bkgr, roi, [&](float v, int, int) { M = v > M ? v : M; });
    if (!(M > 0) || nx == 0 || ny == 0)
        return; // the weights need a positive scale
    const float q = 1.0f / M;
    std::vector<float> K(std::size_t(2 * h + 1));
    const float inv_h = 1.0f / float(h);
    for (int i = 0; i <= 2 * h; ++i) {
        const float a = float(i - h) * inv_h, t = a * a;
        const float e = algo::detail::exp_float(-8.0f * t);
        // The square makes the weight exp(-16 t): 1 at the centre, about 0.018 halfway out and
        // nearly 0 at the ends.
        K[std::size_t(i)] = e * e;
    }

    // T2 has to start as the input: the first column pass reads it, and with no iterations the
    // final mix gives back v.
    std::vector<float> T1(data.data, data.data + data.count), T2(T1);
    std::vector<float> num(static_cast<std::size_t>(nx)), den(static_cast<std::size_t>(nx));
    const std::int64_t rows = std::int64_t(iterations) * ny;
    for (int it = 0; it < iterations; ++it) {
        const std::int64_t o = std::int64_t(it) * ny;
        for (int y = 0; y < ny; ++y) {
            bar.set_done(o + y, rows);
            column_pass(T2.data(), nx, ny, y, h, K.data(), q, num.data(), den.data(),
                        T1.data() + std::size_t(y) * std::size_t(nx));
        }
        for (int y = 0; y < ny; ++y) {
            bar.set_done(o + y, rows);
            const std::size_t at = std::size_t(y) * std::size_t(nx);
            row_pass(T1.data() + at, nx, h, K.data(), q, num.data(), den.data(), T2.data() + at);
        }
    }
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) {
        v = softness * T2[std::size_t(y) * std::size_t(nx) + std::size_t(x)] + (1 - softness) * v;
    });
}
