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
#include <limits>
#include <memory>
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

// The count of good taps of the inner pixels.
[[gnu::always_inline]] inline int good_taps(const three_rows &r, int x) {
    return 9 -
           (int(r.b0[x - 1]) + int(r.b0[x]) + int(r.b0[x + 1]) + int(r.b1[x - 1]) + int(r.b1[x]) +
            int(r.b1[x + 1]) + int(r.b2[x - 1]) + int(r.b2[x]) + int(r.b2[x + 1]));
}

// The window's verdict of an inner pixel with k good taps: background when k
// is 0 or when the centre is background and k <= k_max (the darning rule).
[[gnu::always_inline]] inline std::uint8_t counted_background(const three_rows &r, int x, int k,
                                                              int k_max) {
    return std::uint8_t(k == 0) | (r.b1[x] & std::uint8_t(k <= k_max));
}

// The means of the inner pixels 1 .. nx - 2, taps summed in window order,
// and their windows' verdicts.
QOR_WIDE_LOOPS
void flat_means(const three_rows &r, int nx, int k_max, float *__restrict mean,
                std::uint8_t *__restrict window_bg) {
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
        const int k = good_taps(r, x);
        mean[x] = s / float(k);
        window_bg[x] = counted_background(r, x, k, k_max);
    }
}

// The value where the flag is 0, else +infinity: background taps sort last.
inline float or_top(float v, std::uint8_t background) {
    const std::uint32_t m = 0u - std::uint32_t(background);
    return std::bit_cast<float>(
        (std::bit_cast<std::uint32_t>(v) & ~m) |
        (std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity()) & m));
}
[[gnu::always_inline]] inline void order(float &a, float &b) {
    const float lo = b < a ? b : a, hi = b < a ? a : b;
    a = lo;
    b = hi;
}

// The medians of the inner pixels of a row whose window values hold no NaN
// and no -0, so that equal values are equal bits: the good taps sorted
// (background taps as +infinity after them) and the one at n / 2 taken, the
// element nth_element would place there.
QOR_WIDE_LOOPS
void median_values(const three_rows &r, int nx, int k_max, float *__restrict median,
                   std::uint8_t *__restrict window_bg) {
    const auto [v0, v1, v2, b0, b1, b2] = r;
    for (int x = 1; x < nx - 1; ++x) {
        float a0 = or_top(v0[x - 1], b0[x - 1]), a1 = or_top(v0[x], b0[x]),
              a2 = or_top(v0[x + 1], b0[x + 1]), a3 = or_top(v1[x - 1], b1[x - 1]),
              a4 = or_top(v1[x], b1[x]), a5 = or_top(v1[x + 1], b1[x + 1]),
              a6 = or_top(v2[x - 1], b2[x - 1]), a7 = or_top(v2[x], b2[x]),
              a8 = or_top(v2[x + 1], b2[x + 1]);
        // A 25-comparator sorting network for nine values.
        order(a0, a3), order(a1, a7), order(a2, a5), order(a4, a8);
        order(a0, a7), order(a2, a4), order(a3, a8), order(a5, a6);
        order(a0, a2), order(a1, a3), order(a4, a5), order(a7, a8);
        order(a1, a4), order(a3, a6), order(a5, a7);
        order(a0, a1), order(a2, a4), order(a3, a5), order(a6, a8);
        order(a2, a3), order(a4, a5), order(a6, a7);
        order(a1, a2), order(a3, a4), order(a5, a6);
        const int k = good_taps(r, x), m = k >> 1;
        float v = a0;
        v = m == 1 ? a1 : v;
        v = m == 2 ? a2 : v;
        v = m == 3 ? a3 : v;
        v = m == 4 ? a4 : v;
        median[x] = v;
        window_bg[x] = counted_background(r, x, k, k_max);
    }
}

// Whether a row holds a good NaN or -0, whose order nth_element leaves to
// its own steps.
bool unordered_values(const float *v, const bool *b, int nx) {
    bool any = false;
    for (int x = 0; x < nx; ++x) {
        const std::uint32_t u = std::bit_cast<std::uint32_t>(v[x]);
        any |= (!b[x]) & ((u == 0x80000000u) | ((u & 0x7fffffffu) > 0x7f800000u));
    }
    return any;
}

// The Gaussian sums of the inner pixels in registers, their values and
// verdicts (the weight sum t against the window's area in the darning rule);
// Floor: the fast 3-D filter's weights, wk * max(1, 10 - (v - centre)^2),
// and its values scaled back.
struct gauss_rule {
    const double *w;
    double scale, darning_fraction, area;
};
template <bool Floor>
[[gnu::always_inline]] inline void weighted_sums(const three_rows &r, int nx,
                                                 const gauss_rule &rule, float *__restrict value,
                                                 std::uint8_t *__restrict window_bg) {
    const double *w = rule.w;
    const double scale = rule.scale, darning_fraction = rule.darning_fraction, area = rule.area;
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
        if constexpr (Floor)
            value[x] = float(s * scale / t);
        else
            value[x] = float(s / t);
        window_bg[x] =
            std::uint8_t(t == 0.0) | (b1[x] & std::uint8_t(darning_fraction <= (area - t) / area));
    }
}

QOR_WIDE_LOOPS
void gauss_values(const three_rows &r, int nx, const gauss_rule &g, float *value,
                  std::uint8_t *window_bg) {
    weighted_sums<false>(r, nx, g, value, window_bg);
}
QOR_WIDE_LOOPS
void gauss3d_values(const three_rows &r, int nx, const gauss_rule &g, float *value,
                    std::uint8_t *window_bg) {
    weighted_sums<true>(r, nx, g, value, window_bg);
}

// The verdicts for the inner pixels of a row, as selects: a pixel is
// processed inside the ROI when it is good or darning is on; then it becomes
// background where its window says so, else it takes value[x].
QOR_WIDE_LOOPS
void apply_verdicts(int nx, const float *__restrict value_of,
                    const std::uint8_t *__restrict window_bg, const std::uint8_t *__restrict roi,
                    std::uint8_t darn, float *__restrict dr, std::uint8_t *__restrict br) {
    for (int x = 1; x < nx - 1; ++x) {
        const std::uint8_t bg = window_bg[x];
        const std::uint8_t old_b = br[x];
        const std::uint8_t process = roi[x] & ((old_b ^ 1) | darn);
        const float value = value_of[x];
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
    if (method == 2 || method == 3)
        weights = static_cast<const filter_gauss &>(filter).weights();
    if (method == 3)
        scale = static_cast<const filter_gauss3d &>(filter).scale();

    // The darning rule of a background pixel with k good neighbours holds up
    // to k_max: (area - k) / area falls as k grows.
    int k_max = -1;
    while (k_max < 9 && filter.darning_fraction <= (area - (k_max + 1)) / area)
        ++k_max;
    const std::vector<std::uint8_t> whole(std::size_t(nx), 1);
    // Median rows whose windows hold a NaN or -0 ask the filter pixel by pixel.
    std::vector<std::uint8_t> unordered(method == 4 ? std::size_t(ny) : 0);
    if (method == 4)
        for_rows(
            ny, std::int64_t(nx),
            [&](int, int y) {
                unordered[std::size_t(y)] = unordered_values(sd.row(y), sb.row(y), nx);
            },
            [](int) {});

    const std::size_t workers = std::size_t(row_workers());
    const std::size_t n_x = std::size_t(nx);
    std::vector<float> values(workers * n_x);
    std::vector<std::uint8_t> window_bgs(workers * n_x);
    const gauss_rule rule{weights.data(), scale, filter.darning_fraction, area};
    // The median keeps a work buffer: one filter per worker.
    std::vector<std::unique_ptr<filter_median>> medians;
    if (method == 4)
        for (std::size_t k = 0; k < workers; ++k)
            medians.push_back(std::make_unique<filter_median>(
                *filter.source, filter.width, filter.height, filter.darning_fraction,
                filter.threshold_fraction));
    for_rows(
        ny, std::int64_t(nx) * 40,
        [&](int worker, int y) {
            float *dr = d.row(y);
            bool *br = b.row(y);
            const bool *rr = has_roi ? roi->row(y) : nullptr;
            const bool inner_row =
                y > 0 && y < ny - 1 &&
                (method != 4 || !(unordered[std::size_t(y - 1)] | unordered[std::size_t(y)] |
                                  unordered[std::size_t(y + 1)]));
            float *value = values.data() + std::size_t(worker) * n_x;
            std::uint8_t *window_bg = window_bgs.data() + std::size_t(worker) * n_x;
            if (inner_row) {
                const three_rows r{sd.row(y - 1),        sd.row(y),        sd.row(y + 1),
                                   flags(sb.row(y - 1)), flags(sb.row(y)), flags(sb.row(y + 1))};
                if (method == 1)
                    flat_means(r, nx, k_max, value, window_bg);
                else if (method == 2)
                    gauss_values(r, nx, rule, value, window_bg);
                else if (method == 3)
                    gauss3d_values(r, nx, rule, value, window_bg);
                else
                    median_values(r, nx, k_max, value, window_bg);
                apply_verdicts(nx, value, window_bg, rr ? flags(rr) : whole.data(),
                               std::uint8_t(darn), dr, reinterpret_cast<std::uint8_t *>(br));
            }
            // Inner rows: their borders only.
            filter_template &f = method == 4 ? *medians[std::size_t(worker)] : filter;
            for (int x = 0; x < nx; x += inner_row ? nx - 1 : 1) {
                if (rr && !rr[x])
                    continue;
                if (br[x] && !darn)
                    continue;
                f.filtered_value(x, y, dr[x], br[x]);
            }
        },
        [](int) {});
}

} // namespace algo::detail
