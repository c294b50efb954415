#include "filter_window_3x3.h"

#include "algorithms/filter_image.h"
#include "algorithms/filter_template.h"
#include "algorithms/row_workers.h"
#include "api/counted_lanes.h"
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

// Whether the three rows hold background in columns x0 - 1 .. x1: else
// the columns x0 .. x1 - 1 have whole windows of good taps.
bool any_background(const three_rows &r, int x0, int x1) {
    std::uint8_t any = 0;
    for (int x = x0 - 1; x <= x1; ++x)
        any |= r.b0[x] | r.b1[x] | r.b2[x];
    return any != 0;
}

// The means of the inner pixels x0 .. x1 - 1, taps summed in window order,
// and their windows' verdicts. Whole: no tap is background.
template <bool Whole>
[[gnu::always_inline]] inline void flat_sums(const three_rows &r, int x0, int x1, int k_max,
                                             float *__restrict mean,
                                             std::uint8_t *__restrict window_bg) {
    const auto [v0, v1, v2, b0, b1, b2] = r;
    const auto tap = [&](float &s, const float *v, const std::uint8_t *b, int x) {
        if constexpr (Whole)
            s += v[x];
        else
            s += kept(v[x], b[x]);
    };
    for (int x = x0; x < x1; ++x) {
        float s = 0.0f;
        tap(s, v0, b0, x - 1);
        tap(s, v0, b0, x);
        tap(s, v0, b0, x + 1);
        tap(s, v1, b1, x - 1);
        tap(s, v1, b1, x);
        tap(s, v1, b1, x + 1);
        tap(s, v2, b2, x - 1);
        tap(s, v2, b2, x);
        tap(s, v2, b2, x + 1);
        if constexpr (Whole) {
            mean[x] = s / 9.0f;
        } else {
            const int k = good_taps(r, x);
            mean[x] = s / float(k);
            window_bg[x] = counted_background(r, x, k, k_max);
        }
    }
}
QOR_WIDE_LOOPS
void flat_means(const three_rows &r, int x0, int x1, int k_max, float *mean,
                std::uint8_t *window_bg) {
    flat_sums<false>(r, x0, x1, k_max, mean, window_bg);
}
QOR_WIDE_LOOPS
void flat_means_whole(const three_rows &r, int x0, int x1, float *mean) {
    flat_sums<true>(r, x0, x1, 0, mean, nullptr);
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

// The medians of the inner pixels x0 .. x1 - 1 of a row whose window
// values hold no NaN and no -0, so that equal values are equal bits: the
// good taps sorted (background taps as +infinity after them) and the one at
// n / 2 taken, the element nth_element would place there.
QOR_WIDE_LOOPS
void median_values(const three_rows &r, int x0, int x1, int k_max, float *__restrict median,
                   std::uint8_t *__restrict window_bg) {
    const auto [v0, v1, v2, b0, b1, b2] = r;
    for (int x = x0; x < x1; ++x) {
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

// The same for windows of nine good taps: each column sorted once (lo,
// mid, hi), the median of nine is the median of the largest lo, the middle
// mid and the smallest hi. columns holds 3 * (x1 - x0 + 2) floats.
QOR_WIDE_LOOPS
void median_values_whole(const three_rows &r, int x0, int x1, float *__restrict columns,
                         float *__restrict median) {
    const int n = x1 - x0 + 2;
    float *__restrict lo = columns, *__restrict mid = columns + n, *__restrict hi = columns + 2 * n;
    const float *v0 = r.v0 + x0 - 1, *v1 = r.v1 + x0 - 1, *v2 = r.v2 + x0 - 1;
    for (int i = 0; i < n; ++i) {
        float a = v0[i], b = v1[i], c = v2[i];
        order(a, b), order(b, c), order(a, b);
        lo[i] = a;
        mid[i] = b;
        hi[i] = c;
    }
    for (int i = 1; i < n - 1; ++i) {
        float l0 = lo[i - 1], l1 = lo[i], l2 = lo[i + 1];
        float m0 = mid[i - 1], m1 = mid[i], m2 = mid[i + 1];
        float h0 = hi[i - 1], h1 = hi[i], h2 = hi[i + 1];
        order(l0, l1), order(l1, l2); // l2: the largest lo
        order(h1, h2), order(h0, h1); // h0: the smallest hi
        order(m0, m1), order(m1, m2), order(m0, m1); // m1: the middle mid
        order(l2, m1), order(m1, h0), order(l2, m1); // m1: their median
        median[x0 + i - 1] = m1;
    }
}

// Whether a row holds a good NaN or -0, whose order nth_element leaves to
// its own steps.
QOR_WIDE_LOOPS
bool unordered_values(const float *__restrict v, const std::uint8_t *__restrict b, int nx) {
    std::uint32_t any = 0;
    for (int x = 0; x < nx; ++x) {
        const std::uint32_t u = std::bit_cast<std::uint32_t>(v[x]);
        any |= (std::uint32_t(b[x]) ^ 1u) &
               (std::uint32_t(u == 0x80000000u) | std::uint32_t((u & 0x7fffffffu) > 0x7f800000u));
    }
    return any != 0;
}

// The Gaussian sums of the inner pixels in registers, their values and
// verdicts (the weight sum t against the window's area in the darning rule);
// Floor: the fast 3-D filter's weights, wk * max(1, 10 - (v - centre)^2),
// and its values scaled back. Whole: no tap is background.
struct gauss_rule {
    const double *w;
    double scale, darning_fraction, area;
    double whole_sum; // the weights summed in window order
};
template <bool Floor, bool Whole>
[[gnu::always_inline]] inline void weighted_sums(const three_rows &r, int x0, int x1,
                                                 const gauss_rule &rule, float *__restrict value,
                                                 std::uint8_t *__restrict window_bg) {
    const double *w = rule.w;
    const double scale = rule.scale, darning_fraction = rule.darning_fraction, area = rule.area;
    const auto [v0, v1, v2, b0, b1, b2] = r;
    const double w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3], w4 = w[4], w5 = w[5], w6 = w[6],
                 w7 = w[7], w8 = w[8];
    for (int x = x0; x < x1; ++x) {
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
            if constexpr (Whole) {
                if constexpr (Floor)
                    t += g;
                s += g * a;
            } else {
                t += kept(g, background);
                s += kept(g * a, background);
            }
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
        if constexpr (Whole && !Floor)
            t = rule.whole_sum;
        if constexpr (Floor)
            value[x] = float(s * scale / t);
        else
            value[x] = float(s / t);
        if constexpr (!Whole)
            window_bg[x] = std::uint8_t(t == 0.0) |
                           (b1[x] & std::uint8_t(darning_fraction <= (area - t) / area));
    }
}

QOR_WIDE_LOOPS
void gauss_values(const three_rows &r, int x0, int x1, const gauss_rule &g, float *value,
                  std::uint8_t *window_bg) {
    weighted_sums<false, false>(r, x0, x1, g, value, window_bg);
}
QOR_WIDE_LOOPS
void gauss_values_whole(const three_rows &r, int x0, int x1, const gauss_rule &g, float *value) {
    weighted_sums<false, true>(r, x0, x1, g, value, nullptr);
}
QOR_WIDE_LOOPS
void gauss3d_values(const three_rows &r, int x0, int x1, const gauss_rule &g, float *value,
                    std::uint8_t *window_bg) {
    weighted_sums<true, false>(r, x0, x1, g, value, window_bg);
}
QOR_WIDE_LOOPS
void gauss3d_values_whole(const three_rows &r, int x0, int x1, const gauss_rule &g, float *value) {
    weighted_sums<true, true>(r, x0, x1, g, value, nullptr);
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

// A worker's cut row and the range of the counted values it has seen.
struct range_lanes_row {
    explicit range_lanes_row(std::size_t n) : v(n), b(n) {}
    std::vector<float> v;
    std::vector<std::uint8_t> b;
    qor::range_lanes lanes;
};

// The counted values of the fast 3-D Gaussian's copy divided by its scale,
// as multiply_constant does them.
QOR_WIDE_LOOPS
void scale_row(float *__restrict v, const std::uint8_t *__restrict b, int nx, float factor) {
    for (int x = 0; x < nx; ++x) {
        const std::uint32_t m = std::uint32_t(b[x]) - 1u;
        const float scaled = v[x] * factor;
        v[x] = std::bit_cast<float>((std::bit_cast<std::uint32_t>(scaled) & m) |
                                    (std::bit_cast<std::uint32_t>(v[x]) & ~m));
    }
}

// The pass copy's stores, kept by each calling thread between passes and
// calls: fresh pages would cost more than the pass (no ROI: the filters read
// values and background only).
qor::image &pass_copy(const qor::image &target) {
    thread_local qor::image S;
    if (S.nx != target.nx || S.ny != target.ny || !S.has_bkgr())
        S.create(target.size(), true, true, false, 5);
    return S;
}

} // namespace

QOR_WIDE_LOOPS
void cut_row(const float *__restrict v, const std::uint8_t *__restrict b,
             const std::uint8_t *__restrict roi, int nx, float lo, float hi,
             float *__restrict out_v, std::uint8_t *__restrict out_b) {
    for (int x = 0; x < nx; ++x) {
        const float a = v[x];
        const std::uint32_t inside = roi ? roi[x] : 1u;
        const std::uint32_t below = inside & ~b[x] & std::uint32_t(lo > a) & 1u;
        const std::uint32_t clip = inside & ~(b[x] | below) & std::uint32_t(hi < a) & 1u;
        const std::uint32_t m = 0u - clip;
        out_v[x] = std::bit_cast<float>((std::bit_cast<std::uint32_t>(hi) & m) |
                                        (std::bit_cast<std::uint32_t>(a) & ~m));
        out_b[x] = std::uint8_t(b[x] | below);
    }
}

pass_3x3 filter_pass_3x3(qor::image &target, int method, float lo, float hi,
                         double darning_fraction, double threshold_fraction) {
    const int nx = target.nx, ny = target.ny;
    const std::size_t n_x = std::size_t(nx);
    auto &d = target.data();
    auto &b = target.bkgr();
    const bool has_roi = target.has_roi();
    const bool_store *roi = has_roi ? &target.roi_mask() : nullptr;
    const auto roi_row = [&](int y) { return has_roi ? flags(roi->row(y)) : nullptr; };
    qor::image &S = pass_copy(target);
    auto &sd = S.data();
    auto &sb = S.bkgr();
    const std::size_t workers = std::size_t(row_workers());

    std::unique_ptr<filter_template> filter;
    float factor = 1.0f; // the fast 3-D Gaussian's
    switch (method) {
    case 1:
        filter = std::make_unique<filter_flat>(S, 3, 3, darning_fraction, threshold_fraction);
        break;
    case 2:
        filter = std::make_unique<filter_gauss>(S, 3, 3, darning_fraction, threshold_fraction);
        break;
    case 3: {
        // The range of the cut copy's counted values first, as min_max would
        // find it (the sign of a zero extreme does not change the scale).
        std::vector<range_lanes_row> rows(workers, range_lanes_row(n_x));
        for_rows(
            ny, std::int64_t(nx) * 4,
            [&](int worker, int y) {
                range_lanes_row &r = rows[std::size_t(worker)];
                cut_row(d.row(y), flags(b.row(y)), roi_row(y), nx, lo, hi, r.v.data(),
                        r.b.data());
                r.lanes.add_row(r.v.data(), reinterpret_cast<const bool *>(r.b.data()),
                                roi->row(y), nx);
            },
            [](int) {});
        float mn = std::numeric_limits<float>::infinity(), mx = -mn;
        for (const range_lanes_row &r : rows) {
            mn = std::min(mn, r.lanes.min());
            mx = std::max(mx, r.lanes.max());
        }
        constexpr double largest = std::numeric_limits<double>::max();
        auto g = std::make_unique<filter_gauss3d>(
            S, 3, 3, darning_fraction, threshold_fraction, double(mn) < largest ? mn : largest,
            double(mx) > -largest ? mx : -largest);
        if (!g->usable())
            return pass_3x3::cuts_only;
        factor = float(1.0 / g->scale());
        filter = std::move(g);
        break;
    }
    default:
        filter = std::make_unique<filter_median>(S, 3, 3, darning_fraction, threshold_fraction);
        break;
    }

    const bool darn = darning_fraction > 0.0005;
    const double area = filter->area;
    std::vector<double> weights(9, 1.0);
    double scale = 1.0;
    if (method == 2 || method == 3)
        weights = static_cast<const filter_gauss &>(*filter).weights();
    if (method == 3)
        scale = static_cast<const filter_gauss3d &>(*filter).scale();
    // The darning rule of a background pixel with k good neighbours holds up
    // to k_max: (area - k) / area falls as k grows.
    int k_max = -1;
    while (k_max < 9 && darning_fraction <= (area - (k_max + 1)) / area)
        ++k_max;
    const std::vector<std::uint8_t> whole(n_x, 1);
    // Median rows whose windows hold a NaN or -0 ask the filter pixel by pixel.
    std::vector<std::uint8_t> unordered(method == 4 ? std::size_t(ny) : 0);

    // Row y of the pass copy, made from the target's row y before the pass
    // writes it.
    const auto make_copy_row = [&](int y) {
        float *v = sd.row(y);
        std::uint8_t *bg = reinterpret_cast<std::uint8_t *>(sb.row(y));
        cut_row(d.row(y), flags(b.row(y)), roi_row(y), nx, lo, hi, v, bg);
        if (method == 3)
            scale_row(v, bg, nx, factor);
        if (method == 4)
            unordered[std::size_t(y)] = unordered_values(v, bg, nx);
    };

    std::vector<float> values(workers * n_x);
    std::vector<std::uint8_t> window_bgs(workers * n_x);
    constexpr int stretch = 256;
    const std::size_t column_size = method == 4 ? 3 * (stretch + 2) : 0;
    std::vector<float> column_rows(workers * column_size);
    double whole_sum = 0.0;
    for (const double w : weights)
        whole_sum += w;
    const gauss_rule rule{weights.data(), scale, darning_fraction, area, whole_sum};
    // The median keeps a work buffer: one filter per worker.
    std::vector<std::unique_ptr<filter_median>> medians;
    if (method == 4)
        for (std::size_t k = 0; k < workers; ++k)
            medians.push_back(std::make_unique<filter_median>(S, 3, 3, darning_fraction,
                                                              threshold_fraction));
    const auto filter_row = [&](int worker, int y) {
        float *dr = d.row(y);
        bool *br = b.row(y);
        const std::uint8_t *rr = roi_row(y);
        const bool inner_row =
            y > 0 && y < ny - 1 &&
            (method != 4 || !(unordered[std::size_t(y - 1)] | unordered[std::size_t(y)] |
                              unordered[std::size_t(y + 1)]));
        float *value = values.data() + std::size_t(worker) * n_x;
        std::uint8_t *window_bg = window_bgs.data() + std::size_t(worker) * n_x;
        float *columns = column_rows.data() + std::size_t(worker) * column_size;
        if (inner_row) {
            const three_rows r{sd.row(y - 1),        sd.row(y),        sd.row(y + 1),
                               flags(sb.row(y - 1)), flags(sb.row(y)), flags(sb.row(y + 1))};
            // Stretches whose windows are all good skip the masks (and keep
            // their pixels: nine good taps, positive weights).
            for (int x0 = 1; x0 < nx - 1; x0 += stretch) {
                const int x1 = std::min(nx - 1, x0 + stretch);
                if (any_background(r, x0, x1)) {
                    if (method == 1)
                        flat_means(r, x0, x1, k_max, value, window_bg);
                    else if (method == 2)
                        gauss_values(r, x0, x1, rule, value, window_bg);
                    else if (method == 3)
                        gauss3d_values(r, x0, x1, rule, value, window_bg);
                    else
                        median_values(r, x0, x1, k_max, value, window_bg);
                    continue;
                }
                std::fill(window_bg + x0, window_bg + x1, std::uint8_t(0));
                if (method == 1)
                    flat_means_whole(r, x0, x1, value);
                else if (method == 2)
                    gauss_values_whole(r, x0, x1, rule, value);
                else if (method == 3)
                    gauss3d_values_whole(r, x0, x1, rule, value);
                else
                    median_values_whole(r, x0, x1, columns, value);
            }
            apply_verdicts(nx, value, window_bg, rr ? rr : whole.data(), std::uint8_t(darn), dr,
                           reinterpret_cast<std::uint8_t *>(br));
        }
        // Inner rows: their borders only.
        filter_template &f = method == 4 ? *medians[std::size_t(worker)] : *filter;
        for (int x = 0; x < nx; x += inner_row ? nx - 1 : 1) {
            if (rr && !rr[x])
                continue;
            if (br[x] && !darn)
                continue;
            f.filtered_value(x, y, dr[x], br[x]);
        }
    };

    // Bands of rows: a band makes the copy of its inner rows just ahead of
    // the pass; the copies of its first and last rows, which the next bands
    // read too, are made before any band starts.
    const int bands = int(std::min<std::size_t>(std::size_t(ny), workers * 4));
    const auto band_start = [&](int j) { return int(std::int64_t(ny) * j / bands); };
    for (int j = 0; j < bands; ++j) {
        const int first = band_start(j), last = band_start(j + 1) - 1;
        make_copy_row(first);
        if (last != first)
            make_copy_row(last);
    }
    for_rows(
        bands, std::int64_t(nx) * 40 * (ny / bands),
        [&](int worker, int j) {
            const int first = band_start(j), end = band_start(j + 1);
            for (int y = first; y < end; ++y) {
                if (y + 1 > first && y + 1 < end - 1)
                    make_copy_row(y + 1);
                filter_row(worker, y);
            }
        },
        [](int) {});
    return pass_3x3::done;
}

} // namespace algo::detail
