// Statistics of an image over its counted pixels: not background and inside
// the ROI. Values are read as float and accumulated in double.
#include "api/image.h"

#include "api/generic_error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace qor {

namespace {

constexpr double largest_double = std::numeric_limits<double>::max();

struct counted_stores {
    const arrayStore<float, 2>& d;
    const arrayStore<bool, 2>& b;
    const arrayStore<bool, 2>& r;
    int nx() const { return d.size[0]; }
    int ny() const { return d.size[1]; }
};

// The three stores, checked once so the loops can read the masks by the data's rows.
counted_stores stores_of(const image& im) {
    counted_stores s{im.data_const(), im.bkgr_const(), im.roi_mask()};
    if (!masked_ops::same_sizes(s.d, s.b))
        raise<DimError>(masked_ops::error_file, masked_ops::error_line);
    if (!masked_ops::same_sizes(s.d, s.r))
        raise<IndexError>(masked_ops::error_file, masked_ops::error_line);
    return s;
}

} // namespace

namespace {

// The range found over every counted pixel.
range_lanes counted_range(const counted_stores& s) {
    range_lanes lanes;
    for (int j = 0; j < s.ny(); ++j)
        lanes.add_row(s.d.row(j), s.b.row(j), s.r.row(j), s.nx());
    return lanes;
}

// The first counted pixel, row by row, whose value equals the target; false
// when none does.
bool first_counted_equal(const counted_stores& s, float target, int& x, int& y) {
    for (int j = 0; j < s.ny(); ++j) {
        const float* v = s.d.row(j);
        const bool* b = s.b.row(j);
        const bool* r = s.r.row(j);
        for (int i = 0; i < s.nx(); ++i)
            if (!b[i] && r[i] && v[i] == target) {
                x = i;
                y = j;
                return true;
            }
    }
    return false;
}

// The lanes' extremes as one running comparison from the largest finite
// double (and its negative) gives them. Where both zeros count, that
// comparison keeps the first zero it meets, so its sign is looked up.
value_range finished_range(const counted_stores& s, const range_lanes& lanes) {
    const float lo = lanes.min(), hi = lanes.max();
    value_range r{largest_double, -largest_double};
    if (double(lo) < largest_double)
        r.first = lo;
    if (double(hi) > -largest_double)
        r.second = hi;
    if (lo == 0.0f || hi == 0.0f) {
        int x = 0, y = 0;
        if (first_counted_equal(s, 0.0f, x, y)) {
            const double zero = s.d(x, y);
            if (lo == 0.0f)
                r.first = zero;
            if (hi == 0.0f)
                r.second = zero;
        }
    }
    return r;
}

} // namespace

void image::keep_counted_range(const range_lanes& found) {
    known_range_ = finished_range(stores_of(*this), found);
    range_known_ = true;
}

void image::min_max(double& min, double& max) const {
    const counted_stores s = stores_of(*this);
    if (!range_known_) {
        ++range_scans;
        const value_range r = finished_range(s, counted_range(s));
        min = r.first;
        max = r.second;
        return;
    }
    min = known_range_.first;
    max = known_range_.second;
}

double image::min_value() const {
    double min, max;
    min_max(min, max);
    return min;
}

double image::max_value() const {
    double min, max;
    min_max(min, max);
    return max;
}

// The extremes first, then the first pixel that holds each.
void image::min_max_at(double& min, int& min_x, int& min_y, double& max, int& max_x,
                       int& max_y) const {
    const counted_stores s = stores_of(*this);
    const range_lanes lanes = counted_range(s);
    const float lo = lanes.min(), hi = lanes.max();
    min = largest_double;
    max = -largest_double;
    if (double(lo) < largest_double && first_counted_equal(s, lo, min_x, min_y))
        min = s.d(min_x, min_y);
    if (double(hi) > -largest_double && first_counted_equal(s, hi, max_x, max_y))
        max = s.d(max_x, max_y);
}

double image::mean_value() const {
    const counted_stores s = stores_of(*this);
    sum_lanes sum;
    for (int j = 0; j < s.ny(); ++j)
        sum.add_row(s.d.row(j), s.b.row(j), s.r.row(j), s.nx());
    return sum.count() ? sum.sum() / double(sum.count()) : -largest_double;
}

namespace {

// A pivot near the mean: the mean of the counted pixels of a few rows spread
// over the image (0 when none counts there).
float sampled_pivot(const counted_stores& s) {
    constexpr int sampled_rows = 16;
    const int rows = std::min(sampled_rows, s.ny());
    sum_lanes sum;
    for (int k = 0; k < rows; ++k) {
        const int j = int((2 * std::int64_t(k) + 1) * s.ny() / (2 * rows));
        sum.add_row(s.d.row(j), s.b.row(j), s.r.row(j), s.nx());
    }
    return sum.count() ? float(sum.sum() / double(sum.count())) : 0.0f;
}

// The variance from one pass around a pivot p: with m1 = S1/n and m2 = S2/n
// (S1, S2 the sums of x - p and of its square), exactly m2 - m1^2. Each term
// carries the rounding of a sum like the two-pass form's; while m1^2 <= m2/4
// the subtraction magnifies it at most m2/(m2 - m1^2) <= 4/3 times, so the
// result is as good as the two-pass one. Otherwise (a pivot far from the mean,
// or values that are not finite) false, and the two passes are made.
bool one_pass_variance(const counted_stores& s, double& variance) {
    moment_lanes moments(sampled_pivot(s));
    for (int j = 0; j < s.ny(); ++j)
        moments.add_row(s.d.row(j), s.b.row(j), s.r.row(j), s.nx());
    if (moments.count() == 0)
        return false;
    const double n = double(moments.count());
    const double m1 = moments.sum() / n, m2 = moments.sum_of_squares() / n;
    if (!(std::isfinite(m2) && m1 * m1 <= 0.25 * m2))
        return false;
    variance = m2 - m1 * m1;
    return true;
}

} // namespace

double image::std_deviation() const {
    const counted_stores s = stores_of(*this);
    double variance;
    if (one_pass_variance(s, variance))
        return std::sqrt(variance);
    const double mean = mean_value();
    sum_lanes sum;
    for (int j = 0; j < s.ny(); ++j)
        sum.add_squares_row(s.d.row(j), s.b.row(j), s.r.row(j), s.nx(), mean);
    return sum.count() ? std::sqrt(sum.sum() / double(sum.count())) : -largest_double;
}

// The window minimum and maximum are separable: first along each row, then
// across rows. Each pass takes the running extremes inside blocks of the
// window's length from both ends (van Herk / Gil-Werman), so a window costs
// a few comparisons whatever its size. Pixels that do not count read as +inf
// for the minimum and -inf for the maximum; a window around a counted centre
// always holds a counted pixel, so neither sentinel reaches a result.
void image::local_range(int w, int h, int& x, int& y, double& largest, double& mean) const {
    if (w < 3 || h < 3)
        return;
    const counted_stores s = stores_of(*this);
    x = y = 0;
    largest = mean = 0.0;
    const int nx_ = s.nx(), ny_ = s.ny();
    const int rx = w / 2, ry = h / 2;
    if (ry >= ny_ - ry || rx >= nx_ - rx)
        return;
    const int kx = 2 * rx + 1, ky = 2 * ry + 1;
    const int m = nx_ - 2 * rx; // centre columns rx .. nx - rx - 1
    constexpr float inf = std::numeric_limits<float>::infinity();

    std::vector<float> row_lo(nx_), row_hi(nx_), pre_lo(nx_), pre_hi(nx_), suf_lo(nx_),
        suf_hi(nx_);
    // Row results of the current block, suffixes of the last complete block and
    // the prefix of the current one.
    std::vector<float> block_lo(size_t(ky) * m), block_hi(size_t(ky) * m);
    std::vector<float> tail_lo(size_t(ky) * m), tail_hi(size_t(ky) * m);
    std::vector<float> head_lo(m), head_hi(m);
    std::vector<float> win_lo(m), win_hi(m);

    double best = 0.0, sum = 0.0;
    std::uint64_t windows = 0;

    for (int e = 0; e < ny_; ++e) {
        // Row e: extremes of every kx-wide window, for the centre columns.
        const float* v = s.d.row(e);
        const bool* b = s.b.row(e);
        const bool* r = s.r.row(e);
        for (int i = 0; i < nx_; ++i) {
            const bool counted = !b[i] && r[i];
            row_lo[i] = counted ? v[i] : inf;
            row_hi[i] = counted ? v[i] : -inf;
        }
        for (int i0 = 0; i0 < nx_; i0 += kx) {
            const int i1 = std::min(i0 + kx, nx_);
            pre_lo[i0] = row_lo[i0];
            pre_hi[i0] = row_hi[i0];
            for (int i = i0 + 1; i < i1; ++i) {
                pre_lo[i] = std::min(pre_lo[i - 1], row_lo[i]);
                pre_hi[i] = std::max(pre_hi[i - 1], row_hi[i]);
            }
            suf_lo[i1 - 1] = row_lo[i1 - 1];
            suf_hi[i1 - 1] = row_hi[i1 - 1];
            for (int i = i1 - 2; i >= i0; --i) {
                suf_lo[i] = std::min(suf_lo[i + 1], row_lo[i]);
                suf_hi[i] = std::max(suf_hi[i + 1], row_hi[i]);
            }
        }
        const int p = e % ky; // row within its block
        float* rl = &block_lo[size_t(p) * m];
        float* rh = &block_hi[size_t(p) * m];
        for (int t = 0; t < m; ++t) {
            rl[t] = std::min(suf_lo[t], pre_lo[t + kx - 1]);
            rh[t] = std::max(suf_hi[t], pre_hi[t + kx - 1]);
        }
        for (int t = 0; t < m; ++t) {
            head_lo[t] = p == 0 ? rl[t] : std::min(head_lo[t], rl[t]);
            head_hi[t] = p == 0 ? rh[t] : std::max(head_hi[t], rh[t]);
        }

        // The window of rows first .. e is complete: its centre row is e - ry.
        const int first = e - ky + 1;
        if (first >= 0) {
            const float* lo = head_lo.data();
            const float* hi = head_hi.data();
            if (first % ky != 0) { // it starts in the previous block
                const int q = first % ky;
                const float* tl = &tail_lo[size_t(q) * m];
                const float* th = &tail_hi[size_t(q) * m];
                for (int t = 0; t < m; ++t) {
                    win_lo[t] = std::min(tl[t], head_lo[t]);
                    win_hi[t] = std::max(th[t], head_hi[t]);
                }
                lo = win_lo.data();
                hi = win_hi.data();
            }
            const int cy = e - ry;
            const bool* cb = s.b.row(cy) + rx;
            const bool* cr = s.r.row(cy) + rx;
            for (int t = 0; t < m; ++t) {
                if (cb[t] || !cr[t])
                    continue;
                const double range = double(hi[t]) - double(lo[t]);
                if (range > best) {
                    best = range;
                    x = t + rx;
                    y = cy;
                }
                sum += range;
                ++windows;
            }
        }

        if (p == ky - 1) { // block complete: its suffixes serve the windows starting in it
            for (int t = 0; t < m; ++t) {
                tail_lo[size_t(p) * m + t] = block_lo[size_t(p) * m + t];
                tail_hi[size_t(p) * m + t] = block_hi[size_t(p) * m + t];
            }
            for (int q = p - 1; q >= 0; --q)
                for (int t = 0; t < m; ++t) {
                    tail_lo[size_t(q) * m + t] =
                        std::min(tail_lo[size_t(q + 1) * m + t], block_lo[size_t(q) * m + t]);
                    tail_hi[size_t(q) * m + t] =
                        std::max(tail_hi[size_t(q + 1) * m + t], block_hi[size_t(q) * m + t]);
                }
        }
    }
    largest = best;
    if (windows)
        mean = sum / double(windows);
}

} // namespace qor
