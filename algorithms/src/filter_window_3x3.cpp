#include "filter_window_3x3.h"

#include "algorithms/filter_image.h"
#include "algorithms/row_workers.h"
#include "api/image.h"
#include "api/wide_loops.h"
#include "count_check.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace algo::detail {

namespace {

// Rows y - 1, y and y + 1 of the source, values and background flags.
struct three_rows {
    const float *v0, *v1, *v2;
    const std::uint8_t *b0, *b1, *b2;
};

// The value where the flag is 0, else +0: a select on the bits, so that the
// loops stay free of branches.
inline float kept(float v, std::uint8_t background) {
    const std::uint32_t m = std::uint32_t(background) - 1u;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) & m);
}
inline double kept(double v, std::uint8_t background) {
    const std::uint64_t m = std::uint64_t(background) - 1u;
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) & m);
}
inline const std::uint8_t *flags(const bool *b) {
    return reinterpret_cast<const std::uint8_t *>(b);
}

// sum[x] and n[x] of the inner pixels 1 .. nx - 2, taps in window order.
QOR_WIDE_LOOPS
void flat_sums(const three_rows &r, int nx, float *__restrict sum, int *__restrict n) {
    const auto [v0, v1, v2, b0, b1, b2] = r;
    for (int x = 1; x < nx - 1; ++x) {
        float s = 0.0f;
        s += kept(v0[x - 1], b0[x - 1]);
        s += kept(v0[x], b0[x]);
        s += kept(v0[x + 1], b0[x + 1]);
        s += kept(v1[x - 1], b1[x - 1]);
        s += kept(v1[x], b1[x]);
        s += kept(v1[x + 1], b1[x + 1]);
        s += kept(v2[x - 1], b2[x - 1]);
        s += kept(v2[x], b2[x]);
        s += kept(v2[x + 1], b2[x + 1]);
        sum[x] = s;
        n[x] = 9 - (int(b0[x - 1]) + int(b0[x]) + int(b0[x + 1]) + int(b1[x - 1]) + int(b1[x]) +
                    int(b1[x + 1]) + int(b2[x - 1]) + int(b2[x]) + int(b2[x + 1]));
    }
}

// The Gaussian sums of the inner pixels in registers; Floor: the fast 3-D
// filter's weights, wk * max(1, 10 - (v - centre)^2).
template <bool Floor>
[[gnu::always_inline]] inline void weighted_sums(const three_rows &r, int nx, const double *w,
                                                 double *__restrict sum, double *__restrict n) {
    const auto [v0, v1, v2, b0, b1, b2] = r;
    const double w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3], w4 = w[4], w5 = w[5], w6 = w[6],
                 w7 = w[7], w8 = w[8];
    for (int x = 1; x < nx - 1; ++x) {
        const double c = double(v1[x]);
        double t = 0.0, s = 0.0;
        const auto tap = [&](float value, std::uint8_t background, double g) {
            const double a = double(value);
            if constexpr (Floor) {
                // std::max(1.0, f) (NaN gives 1) as a select on the bits.
                const double dv = a - c, f = 10.0 - dv * dv;
                const std::uint64_t above = 0u - std::uint64_t(f > 1.0);
                g = g * std::bit_cast<double>((std::bit_cast<std::uint64_t>(f) & above) |
                                              (std::bit_cast<std::uint64_t>(1.0) & ~above));
            }
            t += kept(g, background);
            s += kept(g * a, background);
        };
        tap(v0[x - 1], b0[x - 1], w0);
        tap(v0[x], b0[x], w1);
        tap(v0[x + 1], b0[x + 1], w2);
        tap(v1[x - 1], b1[x - 1], w3);
        tap(v1[x], b1[x], w4);
        tap(v1[x + 1], b1[x + 1], w5);
        tap(v2[x - 1], b2[x - 1], w6);
        tap(v2[x], b2[x], w7);
        tap(v2[x + 1], b2[x + 1], w8);
        sum[x] = s;
        n[x] = t;
    }
}

QOR_WIDE_LOOPS
void gauss_sums(const three_rows &r, int nx, const double *w, double *sum, double *n) {
    weighted_sums<false>(r, nx, w, sum, n);
}
QOR_WIDE_LOOPS
void gauss3d_sums(const three_rows &r, int nx, const double *w, double *sum, double *n) {
    weighted_sums<true>(r, nx, w, sum, n);
}

// The flat filter's verdicts for the inner pixels of a row, as selects: a
// pixel is processed inside the ROI when it is good or darning is on; its
// window of k good pixels makes it background when k is 0 or when it is
// background itself and k <= k_max.
QOR_WIDE_LOOPS
void flat_verdicts(int nx, const float *__restrict sum, const int *__restrict n,
                   const std::uint8_t *__restrict centre_bg, const std::uint8_t *__restrict roi,
                   int k_max, std::uint8_t darn, float *__restrict dr,
                   std::uint8_t *__restrict br) {
    for (int x = 1; x < nx - 1; ++x) {
        const int k = n[x];
        const std::uint8_t bg = std::uint8_t(k == 0) | (centre_bg[x] & std::uint8_t(k <= k_max));
        const std::uint8_t old_b = br[x];
        const std::uint8_t process = roi[x] & ((old_b ^ 1) | darn);
        const float value = sum[x] / float(k);
        const std::uint32_t take = 0u - std::uint32_t(process & (bg ^ 1));
        dr[x] = std::bit_cast<float>((std::bit_cast<std::uint32_t>(value) & take) |
                                     (std::bit_cast<std::uint32_t>(dr[x]) & ~take));
        br[x] = std::uint8_t((process & bg) | ((process ^ 1) & old_b));
    }
}

} // namespace

void apply_filter_3x3(qor::image &target, double darning_fraction, filter_template &filter,
                      int method) {
    const qor::image &S = *filter.source;
    const int nx = target.nx, ny = target.ny;
    if (S.nx != nx || S.ny != ny)
        qor::raise<qor::DimError>(algo::detail::file_part(__FILE__), __LINE__);
    if (nx < 3 || ny < 3) {
        apply_filter(target, darning_fraction, filter);
        return;
    }
    const bool darn = darning_fraction > 0.0005;
    const double area = filter.area;
    const auto &sd = S.data_const();
    const auto &sb = S.bkgr_const();
    auto &d = target.data();
    auto &b = target.bkgr();
    const bool has_roi = target.has_roi();
    const bool_store *roi = has_roi ? &target.roi_mask() : nullptr;
    std::vector<double> weights(9, 1.0);
    double scale = 1.0;
    if (method != 1)
        weights = static_cast<const filter_gauss &>(filter).weights();
    if (method == 3)
        scale = static_cast<const filter_gauss3d &>(filter).scale();

    // The darning rule of a background pixel with k good neighbours holds up
    // to k_max: (area - k) / area falls as k grows.
    int k_max = -1;
    while (k_max < 9 && filter.darning_fraction <= (area - (k_max + 1)) / area)
        ++k_max;
    const std::vector<std::uint8_t> whole(std::size_t(nx), 1);

    const std::size_t workers = std::size_t(row_workers());
    const std::size_t n_x = std::size_t(nx);
    std::vector<double> sums(workers * n_x), counts(workers * n_x);
    std::vector<float> flat(workers * n_x);
    std::vector<int> flat_counts(workers * n_x);
    for_rows(
        ny, std::int64_t(nx) * 40,
        [&](int worker, int y) {
            float *dr = d.row(y);
            bool *br = b.row(y);
            const bool *rr = has_roi ? roi->row(y) : nullptr;
            const bool inner_row = y > 0 && y < ny - 1;
            double *sum = sums.data() + std::size_t(worker) * n_x;
            double *n = counts.data() + std::size_t(worker) * n_x;
            float *fsum = flat.data() + std::size_t(worker) * n_x;
            int *fn = flat_counts.data() + std::size_t(worker) * n_x;
            if (inner_row) {
                const three_rows r{sd.row(y - 1),        sd.row(y),        sd.row(y + 1),
                                   flags(sb.row(y - 1)), flags(sb.row(y)), flags(sb.row(y + 1))};
                if (method == 1) {
                    flat_sums(r, nx, fsum, fn);
                    flat_verdicts(nx, fsum, fn, flags(sb.row(y)), rr ? flags(rr) : whole.data(),
                                  k_max, std::uint8_t(darn), dr,
                                  reinterpret_cast<std::uint8_t *>(br));
                } else if (method == 2)
                    gauss_sums(r, nx, weights.data(), sum, n);
                else
                    gauss3d_sums(r, nx, weights.data(), sum, n);
            }
            const bool *centre_bg = sb.row(y);
            // Flat inner rows: their borders only.
            const int step = inner_row && method == 1 ? nx - 1 : 1;
            for (int x = 0; x < nx; x += step) {
                if (rr && !rr[x])
                    continue;
                if (br[x] && !darn)
                    continue;
                if (!inner_row || x == 0 || x == nx - 1) {
                    filter.filtered_value(x, y, dr[x], br[x]);
                    continue;
                }
                const double k = method == 1 ? double(fn[x]) : n[x];
                if (k == 0.0 || (centre_bg[x] && filter.darning_fraction <= (area - k) / area)) {
                    br[x] = true;
                    continue;
                }
                if (method == 1)
                    dr[x] = fsum[x] / float(fn[x]);
                else if (method == 2)
                    dr[x] = float(sum[x] / k);
                else
                    dr[x] = float(sum[x] * scale / k);
                br[x] = false;
            }
        },
        [](int) {});
}

} // namespace algo::detail
