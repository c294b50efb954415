#include "filter_window_3x3.h"

#include "algorithms/camera/filter_image.h"
#include "algorithms/camera/filter_template.h"
#include "algorithms/core/row_workers.h"
#include "api/counted_lanes.h"
#include "api/image.h"
#include "api/wide_loops.h"
#include "count_check.h"
#include "filter_window_3x3_lanes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace algo::detail {

namespace {

// The columns one kernel call takes: all-good stretches this long are common.
constexpr int stretch = 256;

bool avx512_lanes() {
#ifdef VARNOK_X86_HAND_LANES
    return cpu_has_avx512();
#else
    return false;
#endif
}

// Rows y - 1, y and y + 1 of the source, values and background flags.
struct three_rows {
    const float *v0, *v1, *v2;
    const std::uint8_t *b0, *b1, *b2;
    const double *d0, *d1, *d2; // the values as doubles (Gaussians only)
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
    const auto [v0, v1, v2, b0, b1, b2, d0, d1, d2] = r;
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
    const auto [v0, v1, v2, b0, b1, b2, d0, d1, d2] = r;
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
        order(l0, l1), order(l1, l2);                // l2: the largest lo
        order(h1, h2), order(h0, h1);                // h0: the smallest hi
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
// The fast 3-D filter's factor of a tap, max(1, 10 - dv^2) with dv = tap -
// centre (NaN gives 1) as a select on the bits. It is the same for -dv, so
// the two pixels of a pair share it.
[[gnu::always_inline]] inline double floor_factor(double dv) {
    const double f = 10.0 - dv * dv;
    const std::uint64_t above = 0u - std::uint64_t(f > 1.0);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(f) & above) |
                                 (std::bit_cast<std::uint64_t>(1.0) & ~above));
}

// The factors of the pairs between a row (centre) and the row below it, as
// the row's pixel x sees them: dl[x] with x - 1 below (x >= 1), dc[x] with x,
// dr[x] with x + 1 (x <= nx - 2).
struct pair_factors {
    double *dl, *dc, *dr;
};
// Those of the pixels x0 .. x1 - 1 of a row of nx.
QOR_WIDE_LOOPS
void factors_below(const double *__restrict centre, const double *__restrict below, int x0, int x1,
                   int nx, const pair_factors &f) {
    double *__restrict dl = f.dl, *__restrict dc = f.dc, *__restrict dr = f.dr;
    for (int x = x0; x < x1; ++x)
        dc[x] = floor_factor(below[x] - centre[x]);
    for (int x = std::max(x0, 1); x < x1; ++x)
        dl[x] = floor_factor(below[x - 1] - centre[x]);
    for (int x = x0; x < std::min(x1, nx - 1); ++x)
        dr[x] = floor_factor(below[x + 1] - centre[x]);
}
// h[x]: the pair of x and x + 1 in one row, for x0 <= x < x1.
QOR_WIDE_LOOPS
void factors_along(const double *__restrict v, int x0, int x1, double *__restrict h) {
    for (int x = x0; x < x1; ++x)
        h[x] = floor_factor(v[x + 1] - v[x]);
}

// The copy's values as doubles, once per row for the Gaussians' nine taps.
QOR_WIDE_LOOPS
void widen(const float *__restrict v, int nx, double *__restrict out) {
    for (int x = 0; x < nx; ++x)
        out[x] = double(v[x]);
}

// The factors a row's taps take: the pairs with the row above (found as that
// row's pairs below), along the row and with the row below.
struct floor_factors {
    pair_factors above, below;
    const double *along;
};

// The Gaussian sums of the inner pixels in registers, their values and
// verdicts (the weight sum t against the window's area in the darning rule);
// f given: the fast 3-D filter's weights, wk * max(1, 10 - (v - centre)^2),
// and its values scaled back. Whole: no tap is background.
template <bool Floor, bool Whole>
[[gnu::always_inline]] inline void
weighted_sums(const three_rows &r, const floor_factors *f, int x0, int x1, const gauss_rule &rule,
              float *__restrict value, std::uint8_t *__restrict window_bg) {
    const double *w = rule.w;
    const double scale = rule.scale, darning_fraction = rule.darning_fraction, area = rule.area;
    const auto [v0, v1, v2, b0, b1, b2, d0, d1, d2] = r;
    const double w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3], w4 = w[4], w5 = w[5], w6 = w[6],
                 w7 = w[7], w8 = w[8];
    const double *up_l = nullptr, *up_c = nullptr, *up_r = nullptr, *along = nullptr,
                 *down_l = nullptr, *down_c = nullptr, *down_r = nullptr;
    if constexpr (Floor) {
        up_l = f->above.dr - 1; // the pixel above left sees x below right
        up_c = f->above.dc;
        up_r = f->above.dl + 1;
        along = f->along;
        down_l = f->below.dl;
        down_c = f->below.dc;
        down_r = f->below.dr;
    }
    for (int x = x0; x < x1; ++x) {
        double t = 0.0, s = 0.0;
        const auto tap = [&](double a, std::uint8_t background, double g) {
            if constexpr (Whole) {
                if constexpr (Floor)
                    t += g;
                s += g * a;
            } else {
                t += kept(g, background);
                s += kept(g * a, background);
            }
        };
        if constexpr (Floor) {
            const double c = d1[x];
            tap(d0[x - 1], b0[x - 1], w0 * up_l[x]);
            tap(d0[x], b0[x], w1 * up_c[x]);
            tap(d0[x + 1], b0[x + 1], w2 * up_r[x]);
            tap(d1[x - 1], b1[x - 1], w3 * along[x - 1]);
            tap(c, b1[x], w4 * floor_factor(c - c));
            tap(d1[x + 1], b1[x + 1], w5 * along[x]);
            tap(d2[x - 1], b2[x - 1], w6 * down_l[x]);
            tap(d2[x], b2[x], w7 * down_c[x]);
            tap(d2[x + 1], b2[x + 1], w8 * down_r[x]);
        } else {
            tap(d0[x - 1], b0[x - 1], w0);
            tap(d0[x], b0[x], w1);
            tap(d0[x + 1], b0[x + 1], w2);
            tap(d1[x - 1], b1[x - 1], w3);
            tap(d1[x], b1[x], w4);
            tap(d1[x + 1], b1[x + 1], w5);
            tap(d2[x - 1], b2[x - 1], w6);
            tap(d2[x], b2[x], w7);
            tap(d2[x + 1], b2[x + 1], w8);
        }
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
    weighted_sums<false, false>(r, nullptr, x0, x1, g, value, window_bg);
}
QOR_WIDE_LOOPS
void gauss_values_whole(const three_rows &r, int x0, int x1, const gauss_rule &g, float *value) {
    weighted_sums<false, true>(r, nullptr, x0, x1, g, value, nullptr);
}
QOR_WIDE_LOOPS
void gauss3d_values(const three_rows &r, const floor_factors &f, int x0, int x1,
                    const gauss_rule &g, float *value, std::uint8_t *window_bg) {
    weighted_sums<true, false>(r, &f, x0, x1, g, value, window_bg);
}
QOR_WIDE_LOOPS
void gauss3d_values_whole(const three_rows &r, const floor_factors &f, int x0, int x1,
                          const gauss_rule &g, float *value) {
    weighted_sums<true, true>(r, &f, x0, x1, g, value, nullptr);
}

// The verdicts for the inner pixels of a row, as selects: a pixel is
// processed inside the ROI when it is good or darning is on; then it becomes
// background where its window says so, else it takes value[x].
QOR_WIDE_LOOPS
void apply_verdicts(int x0, int x1, const float *__restrict value_of,
                    const std::uint8_t *__restrict window_bg, const std::uint8_t *__restrict roi,
                    std::uint8_t darn, float *__restrict dr, std::uint8_t *__restrict br) {
    for (int x = x0; x < x1; ++x) {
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

// A worker's cut row and the range of the counted values it has seen (in
// lanes or in low and high).
struct range_lanes_row {
    explicit range_lanes_row(std::size_t n) : v(n), b(n) {
        std::fill_n(low, 16, std::numeric_limits<float>::infinity());
        std::fill_n(high, 16, -std::numeric_limits<float>::infinity());
    }
    std::vector<float> v;
    std::vector<std::uint8_t> b;
    qor::range_lanes lanes;
    float low[16], high[16];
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

// Work rows that are written before they are read: not cleared first (the
// workers' rows together are megabytes, cleared on the calling thread).
template <class T> std::unique_ptr<T[]> uncleared(std::size_t n) {
    return std::unique_ptr<T[]>(new T[n]);
}

// Rows of the pass copy, values and background flags (wide: the values as
// doubles too).
struct copy_rows {
    copy_rows(std::size_t rows, std::size_t n, bool wide)
        : nx(n), v(uncleared<float>(rows * n)), b(uncleared<std::uint8_t>(rows * n)),
          d(wide ? uncleared<double>(rows * n) : nullptr) {}
    float *values(std::size_t i) { return v.get() + i * nx; }
    std::uint8_t *flags(std::size_t i) { return b.get() + i * nx; }
    double *doubles(std::size_t i) { return d ? d.get() + i * nx : nullptr; }
    std::size_t nx;
    std::unique_ptr<float[]> v;
    std::unique_ptr<std::uint8_t[]> b;
    std::unique_ptr<double[]> d;
};

std::unique_ptr<filter_template> make_filter(int method, qor::image &source,
                                             double darning_fraction, double threshold_fraction,
                                             double min, double max) {
    switch (method) {
    case 1:
        return std::make_unique<filter_flat>(source, 3, 3, darning_fraction, threshold_fraction);
    case 2:
        return std::make_unique<filter_gauss>(source, 3, 3, darning_fraction, threshold_fraction);
    case 3:
        return std::make_unique<filter_gauss3d>(source, 3, 3, darning_fraction, threshold_fraction,
                                                min, max);
    default:
        return std::make_unique<filter_median>(source, 3, 3, darning_fraction, threshold_fraction);
    }
}

// A small image holding the rows and columns of the copy that the windows
// cut by the image's border see, in their order, with the filter on it:
// such a window and its visiting order are the same there.
struct border_window {
    border_window(int nx, int ny, int method, double darning_fraction, double threshold_fraction,
                  double min, double max) {
        img.create({nx, ny}, true, true, false, 5);
        filter = make_filter(method, img, darning_fraction, threshold_fraction, min, max);
    }
    // Columns x0 .. x0 + img.nx - 1 of the given rows.
    void load(const float *const *v, const std::uint8_t *const *b, int x0) {
        const std::size_t n = std::size_t(img.nx);
        for (int i = 0; i < img.ny; ++i) {
            std::copy_n(v[i] + x0, n, img.data().row(i));
            std::copy_n(reinterpret_cast<const bool *>(b[i]) + x0, n, img.bkgr().row(i));
        }
    }
    qor::image img;
    std::unique_ptr<filter_template> filter;
};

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

void cut_copy_range(const qor::image &target, float lo, float hi, double &mn, double &mx) {
    const int nx = target.nx, ny = target.ny;
    const std::size_t n_x = std::size_t(nx);
    const auto &d = target.data_const();
    const auto &b = target.bkgr_const();
    const bool_store *roi = &target.roi_mask();
    const auto roi_row = [&](int y) { return flags(roi->row(y)); };
    const std::size_t workers = std::size_t(row_workers());
    // The range of the cut copy's counted values first, as min_max would
    // find it (the sign of a zero extreme does not change the scale).
    std::vector<range_lanes_row> rows(workers, range_lanes_row(n_x));
    const bool lanes = avx512_lanes();
    // Groups of rows, so that a worker fetches its next row ahead.
    constexpr int group = 8;
    for_rows((ny + group - 1) / group, std::int64_t(nx) * 4 * group,
             [&](int worker, int j) {
                 range_lanes_row &r = rows[std::size_t(worker)];
                 for (int y = j * group; y < std::min(ny, (j + 1) * group); ++y) {
#ifdef VARNOK_X86_HAND_LANES
                     if (lanes) {
                         const int next = y + 1 < ny ? y + 1 : y;
                         cut_range_avx512(d.row(y), flags(b.row(y)), roi_row(y), nx, lo, hi,
                                          {d.row(next), flags(b.row(next)), roi_row(next)}, r.low,
                                          r.high);
                         continue;
                     }
#endif
                     cut_row(d.row(y), flags(b.row(y)), roi_row(y), nx, lo, hi, r.v.data(),
                             r.b.data());
                     r.lanes.add_row(r.v.data(), reinterpret_cast<const bool *>(r.b.data()),
                                     roi->row(y), nx);
                 }
             },
             [](int) {});
    float low = std::numeric_limits<float>::infinity(), high = -low;
    for (const range_lanes_row &r : rows) {
        low = std::min(low, r.lanes.min());
        high = std::max(high, r.lanes.max());
        for (int k = 0; k < 16; ++k) {
            low = r.low[k] < low ? r.low[k] : low;
            high = r.high[k] > high ? r.high[k] : high;
        }
    }
    constexpr double largest = std::numeric_limits<double>::max();
    mn = double(low) < largest ? low : largest;
    mx = double(high) > -largest ? high : -largest;
}

void gauss3d_cut_row(const float *v, const std::uint8_t *b, const std::uint8_t *roi, int nx,
                     float lo, float hi, float factor, float *out_v, std::uint8_t *out_b) {
    cut_row(v, b, roi, nx, lo, hi, out_v, out_b);
    scale_row(out_v, out_b, nx, factor);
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
    const std::size_t workers = std::size_t(row_workers());

    double mn = 0.0, mx = 0.0; // the fast 3-D Gaussian's range
    float factor = 1.0f;       // and the factor of its copy
    if (method == 3)
        cut_copy_range(target, lo, hi, mn, mx);
    // What each worker keeps: its ring of copy rows, row buffers, and the
    // windows whose filters the border pixels ask (left and right columns,
    // the first and last rows, for the median whole rows; the median keeps a
    // work buffer, so none is shared).
    struct worker_state {
        worker_state(int nx, int method, double darning, double threshold, double mn, double mx)
            : ring(3, std::size_t(nx), method == 2 || method == 3), value(std::size_t(nx)),
              window_bg(std::size_t(nx)), columns(method == 4 ? 3 * (stretch + 2) : 0),
              left(2, 3, method, darning, threshold, mn, mx),
              right(2, 3, method, darning, threshold, mn, mx),
              edge(nx, 2, method, darning, threshold, mn, mx) {
            if (method == 4)
                three = std::make_unique<border_window>(nx, 3, method, darning, threshold, mn, mx);
            if (method == 3) {
                const std::size_t n = std::size_t(nx);
                factors = uncleared<double>(7 * n);
                double *p = factors.get();
                above = {p, p + n, p + 2 * n};
                below = {p + 3 * n, p + 4 * n, p + 5 * n};
                along = p + 6 * n;
            }
        }
        // The fast 3-D filter's pair factors: those below the row last
        // done (factor_row) serve as those above the next one.
        std::unique_ptr<double[]> factors;
        pair_factors above{}, below{};
        double *along = nullptr;
        int factor_row = -2;
        copy_rows ring; // the copy of a band's inner rows, by y % 3
        std::vector<float> value;
        std::vector<std::uint8_t> window_bg;
        std::vector<float> columns;
        border_window left, right, edge;
        std::unique_ptr<border_window> three;
    };
    std::vector<std::unique_ptr<worker_state>> state;
    for (std::size_t k = 0; k < workers; ++k)
        state.push_back(std::make_unique<worker_state>(nx, method, darning_fraction,
                                                       threshold_fraction, mn, mx));
    const filter_template &filter = *state[0]->left.filter;
    double scale = 1.0;
    if (method == 3) {
        const auto &g = static_cast<const filter_gauss3d &>(filter);
        if (!g.usable())
            return pass_3x3::cuts_only;
        scale = g.scale();
        factor = float(1.0 / scale);
    }

    const bool darn = darning_fraction > 0.0005;
    const double area = filter.area;
    std::vector<double> weights(9, 1.0);
    if (method == 2 || method == 3)
        weights = static_cast<const filter_gauss &>(filter).weights();
    // The darning rule of a background pixel with k good neighbours holds up
    // to k_max: (area - k) / area falls as k grows.
    int k_max = -1;
    while (k_max < 9 && darning_fraction <= (area - (k_max + 1)) / area)
        ++k_max;
    double whole_sum = 0.0;
    for (const double w : weights)
        whole_sum += w;
    const gauss_rule rule{weights.data(), scale, darning_fraction, area, whole_sum};
    // The fast 3-D Gaussian's copies, range and whole stretches on AVX-512
    // lanes where the processor has them (clang builds keep the plain loops).
    const bool gauss3d_lanes = method == 3 && avx512_lanes();
    const std::vector<std::uint8_t> whole(n_x, 1);
    // Median rows whose windows hold a NaN or -0 ask the filter pixel by pixel.
    std::vector<std::uint8_t> unordered(method == 4 ? std::size_t(ny) : 0);

    // Bands of rows: a band makes the copy of its inner rows just ahead of
    // the pass, from target rows it has not written yet; the copies of its
    // first and last rows, which the bands beside it read too, are made
    // before any band starts.
    const int bands = int(std::min<std::size_t>(std::size_t(ny), workers * 4));
    const auto band_start = [&](int j) { return int(std::int64_t(ny) * j / bands); };
    copy_rows edges(2 * std::size_t(bands), n_x, method == 2 || method == 3);
    const auto make_copy_row = [&](int y, copy_rows &rows, std::size_t i) {
        float *v = rows.values(i);
        std::uint8_t *bg = rows.flags(i);
#ifdef VARNOK_X86_HAND_LANES
        if (gauss3d_lanes) {
            // The next row the band copies is fetched meanwhile.
            const int next = y + 1 < ny ? y + 1 : y;
            gauss3d_copy_row_avx512(d.row(y), flags(b.row(y)), roi_row(y), nx, lo, hi, factor, v,
                                    bg, rows.doubles(i),
                                    {d.row(next), flags(b.row(next)), roi_row(next)});
            return;
        }
#endif
        cut_row(d.row(y), flags(b.row(y)), roi_row(y), nx, lo, hi, v, bg);
        if (method == 3)
            scale_row(v, bg, nx, factor);
        if (method == 2 || method == 3)
            widen(v, nx, rows.doubles(i));
        if (method == 4)
            unordered[std::size_t(y)] = unordered_values(v, bg, nx);
    };
    for (int j = 0; j < bands; ++j) {
        const std::size_t e = 2 * std::size_t(j);
        make_copy_row(band_start(j), edges, e);
        make_copy_row(band_start(j + 1) - 1, edges, e + 1);
    }

    // Row y of target from the copy's rows y - 1, y and y + 1 (those inside).
    const auto filter_row = [&](worker_state &w, int y, const float *const *v,
                                const std::uint8_t *const *bg, const double *const *wide) {
        float *dr = d.row(y);
        bool *br = b.row(y);
        const std::uint8_t *rr = roi_row(y);
        const auto ask = [&](border_window &win, int x, int wx, int wy) {
            if ((rr && !rr[x]) || (br[x] && !darn))
                return;
            win.filter->filtered_value(wx, wy, dr[x], br[x]);
        };
        if (y == 0 || y == ny - 1) {
            w.edge.load(v, bg, 0);
            for (int x = 0; x < nx; ++x)
                ask(w.edge, x, x, y == 0 ? 0 : 1);
            return;
        }
        if (method == 4 && (unordered[std::size_t(y - 1)] | unordered[std::size_t(y)] |
                            unordered[std::size_t(y + 1)])) {
            w.three->load(v, bg, 0);
            for (int x = 0; x < nx; ++x)
                ask(*w.three, x, x, 1);
            return;
        }
        const three_rows r{v[0], v[1], v[2], bg[0], bg[1], bg[2], wide[0], wide[1], wide[2]};
        floor_factors factors{};
        if (method == 3) {
            if (w.factor_row == y - 1)
                std::swap(w.above, w.below);
            else
                factors_below(wide[0], wide[1], 0, nx, nx, w.above);
            w.factor_row = y;
            factors = {w.above, w.below, w.along};
            if (!gauss3d_lanes) {
                factors_along(wide[1], 0, nx - 1, w.along);
                factors_below(wide[1], wide[2], 0, nx, nx, w.below);
            } else { // the factors of each stretch with it; here the side columns'
                factors_below(wide[1], wide[2], 0, 1, nx, w.below);
                factors_below(wide[1], wide[2], nx - 1, nx, nx, w.below);
            }
        }
        float *value = w.value.data();
        std::uint8_t *window_bg = w.window_bg.data();
        const std::uint8_t *inside = rr ? rr : whole.data();
        // Stretches whose windows are all good skip the masks (and keep
        // their pixels: nine good taps, positive weights).
        for (int x0 = 1; x0 < nx - 1; x0 += stretch) {
            const int x1 = std::min(nx - 1, x0 + stretch);
            if (any_background(r, x0, x1)) {
                if (method == 1)
                    flat_means(r, x0, x1, k_max, value, window_bg);
                else if (method == 2)
                    gauss_values(r, x0, x1, rule, value, window_bg);
                else if (method == 3) {
                    if (gauss3d_lanes) {
                        factors_along(wide[1], x0 - 1, x1, w.along);
                        factors_below(wide[1], wide[2], x0, x1, nx, w.below);
                    }
                    gauss3d_values(r, factors, x0, x1, rule, value, window_bg);
                } else
                    median_values(r, x0, x1, k_max, value, window_bg);
            } else {
#ifdef VARNOK_X86_HAND_LANES
                // Straight into the target: its pixels here are good.
                if (gauss3d_lanes) {
                    const auto rows = [](const pair_factors &f) {
                        return pair_factor_rows{f.dl, f.dc, f.dr};
                    };
                    gauss3d_whole_avx512(wide[0], wide[1], wide[2], rows(w.above), rows(w.below),
                                         x0, x1, weights.data(), scale, inside, dr);
                    continue;
                }
#endif
                std::fill(window_bg + x0, window_bg + x1, std::uint8_t(0));
                if (method == 1)
                    flat_means_whole(r, x0, x1, value);
                else if (method == 2)
                    gauss_values_whole(r, x0, x1, rule, value);
                else if (method == 3)
                    gauss3d_values_whole(r, factors, x0, x1, rule, value);
                else
                    median_values_whole(r, x0, x1, w.columns.data(), value);
            }
            apply_verdicts(x0, x1, value, window_bg, inside, std::uint8_t(darn), dr,
                           reinterpret_cast<std::uint8_t *>(br));
        }
        w.left.load(v, bg, 0);
        ask(w.left, 0, 0, 1);
        w.right.load(v, bg, nx - 2);
        ask(w.right, nx - 1, 1, 1);
    };

    // About the operations per pixel: the fast 3-D Gaussian's taps take
    // three times the others'.
    const std::int64_t pixel_work = method == 3 ? 120 : 40;
    for_rows(
        bands, std::int64_t(nx) * pixel_work * (ny / bands),
        [&](int worker, int j) {
            worker_state &w = *state[std::size_t(worker)];
            const int first = band_start(j), end = band_start(j + 1), last = end - 1;
            const std::size_t e = 2 * std::size_t(j);
            // The copy of row yy, which a band beside this one may have made.
            const auto copy_of = [&](int yy) -> std::pair<copy_rows *, std::size_t> {
                if (yy == first)
                    return {&edges, e};
                if (yy == last)
                    return {&edges, e + 1};
                if (yy == first - 1)
                    return {&edges, e - 1};
                if (yy == end)
                    return {&edges, e + 2};
                return {&w.ring, std::size_t(yy % 3)};
            };
            for (int y = first; y < end; ++y) {
                if (y + 1 > first && y + 1 < last)
                    make_copy_row(y + 1, w.ring, std::size_t((y + 1) % 3));
                const float *v[3] = {nullptr, nullptr, nullptr};
                const std::uint8_t *bg[3] = {nullptr, nullptr, nullptr};
                const double *wide[3] = {nullptr, nullptr, nullptr};
                const int from = std::max(0, y - 1), to = std::min(ny - 1, y + 1);
                for (int yy = from; yy <= to; ++yy) {
                    const auto [rows, i] = copy_of(yy);
                    v[yy - from] = rows->values(i);
                    bg[yy - from] = rows->flags(i);
                    wide[yy - from] = rows->doubles(i);
                }
                filter_row(w, y, v, bg, wide);
            }
        },
        [](int) {});
    return pass_3x3::done;
}

} // namespace algo::detail
