#include "filter_window_rows.h"

#include "filter_window_3x3.h"

#include "algorithms/camera/filter_template.h"
#include "algorithms/core/row_workers.h"
#include "api/counted_lanes.h"
#include "api/image.h"
#include "x86_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct row_kernels {
    void (*add_flat_row)(const float *v, const bool *b, int n, double g, const double *in_a,
                         const double *in_c, double *out_a, double *out_c);
    void (*column_taps)(const float *const *rows, const bool *const *flags, int count,
                        const double *g, int n, double *out_a, double *out_c);
    void (*add_arrays)(const double *x, const double *y, double *out, int n);
    void (*row_taps)(const double *in, double *out, int n, int w, const double *weight);
    void (*gauss3d_sums)(const double *const *rows, const bool *const *bg, const double *centre,
                         int x0, int x1, int width, int height, const double *w, double *ns,
                         double *ss);
    void (*gauss3d_down)(const double *const *cols, const bool *const *bg, const double *centre,
                         int count, int cw, int height, const double *w, double *ns, double *ss);
    void (*ratios)(const double *s, const double *n, int count, double scale, double limit,
                   float *value, double *counts);
    bool (*take_values)(const double *n, const float *v, float *dr, int count);
    void (*window_dot)(const float *const *rows, const bool *const *flags, int count, int x0,
                       int cw, const double *w, double *n, double *s);
};

// Four-double lanes without AVX pass in pairs of registers: these functions
// stay inside this file, so the calling convention does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"
namespace lanes_base {
constexpr int L = 4;
using V = double __attribute__((vector_size(32)));
using I = long long __attribute__((vector_size(32)));
using F = float __attribute__((vector_size(16)));
using C = signed char __attribute__((vector_size(4)));
inline I load_flags(const bool *p) {
    C c;
    __builtin_memcpy(&c, p, sizeof c);
    return __builtin_convertvector(c, I) != I{};
}
inline V load_floats(const float *p) {
    F f;
    __builtin_memcpy(&f, p, sizeof f);
    return __builtin_convertvector(f, V);
}
inline V max_one(V t, V one) {
    const I m = one < t;
    return (V)(((I)t & m) | ((I)one & ~m));
}
#include "filter_window_rows_body.h"
} // namespace lanes_base

#ifdef VARNOK_X86_HAND_LANES
#pragma GCC push_options
#pragma GCC target("avx2")
namespace lanes_avx2 {
constexpr int L = 4;
using V = double __attribute__((vector_size(32)));
using I = long long __attribute__((vector_size(32)));
using F = float __attribute__((vector_size(16)));
inline I load_flags(const bool *p) {
    int bytes;
    __builtin_memcpy(&bytes, p, sizeof bytes);
    return (I)_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(bytes)) != I{};
}
// One conversion (gcc splits the generic one into halves).
inline V load_floats(const float *p) {
    return (V)_mm256_cvtps_pd(_mm_loadu_ps(p));
}
// maxpd keeps its second operand where either is NaN: t where 1 < t, else 1.
inline V max_one(V t, V one) {
    return (V)_mm256_max_pd((__m256d)t, (__m256d)one);
}
#include "filter_window_rows_body.h"
} // namespace lanes_avx2
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f")
// gcc 12's intrinsics start several results from an undefined vector.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
namespace lanes_avx512 {
constexpr int L = 8;
using V = double __attribute__((vector_size(64)));
using I = long long __attribute__((vector_size(64)));
using F = float __attribute__((vector_size(32)));
inline I load_flags(const bool *p) {
    long long bytes;
    __builtin_memcpy(&bytes, p, sizeof bytes);
    return (I)_mm512_cvtepu8_epi64(_mm_cvtsi64_si128(bytes)) != I{};
}
inline V load_floats(const float *p) {
    return (V)_mm512_cvtps_pd(_mm256_loadu_ps(p));
}
inline V max_one(V t, V one) {
    return (V)_mm512_max_pd((__m512d)t, (__m512d)one);
}
#include "filter_window_rows_body.h"
} // namespace lanes_avx512
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

int lane_set_limit = 2;

const row_kernels &kernels() {
#ifdef VARNOK_X86_HAND_LANES
    if (lane_set_limit >= 2 && algo::detail::cpu_has_avx512())
        return lanes_avx512::kernels;
    if (lane_set_limit >= 1 && algo::detail::cpu_has_avx2())
        return lanes_avx2::kernels;
#endif
    return lanes_base::kernels;
}

constexpr double ask_plain = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// What a worker keeps between its bands: sums by rows, the padded column
// sums, the window sums, and per pixel of the row being settled the value
// with its count (or weight) of good pixels; a NaN count leaves the pixel to
// the per-pixel filter.
struct row_buffers {
    std::vector<double> suffixes, prefix, columns, sums, scratch, n;
    std::vector<float> value;
    std::vector<const float *> rows;
    std::vector<const bool *> flags;
    // The 3-D Gauss: the band's window rows as doubles, and the columns of
    // its cut windows stored down the image, with their flags.
    std::vector<double> wide, down, down_sums;
    std::unique_ptr<bool[]> down_flags;
    std::size_t down_flags_size = 0;
    std::vector<const double *> wide_rows, down_cols;
    std::vector<const bool *> down_bg;
};

// The window sums of a padded row: out[x] = in[x] + ... + in[x + w - 1] for
// x < n (in holds n + w - 1 values), each a sum of its own window's terms
// only: within blocks of w, the suffix of x's block plus the prefix of the
// next, so that no value is ever taken away again.
void box_sums(const double *in, double *out, int n, int w, double *prefix) {
    const int length = n + w - 1;
    for (int i = 0; i < length; ++i)
        prefix[i] = i % w == 0 ? in[i] : prefix[i - 1] + in[i];
    for (int start = 0; start < n; start += w) {
        const int end = std::min(start + w, length);
        double run = 0.0;
        for (int i = end - 1; i >= start; --i) {
            run = i == end - 1 ? in[i] : in[i] + run;
            if (i < n)
                out[i] = i == start ? run : run + prefix[i + w - 1];
        }
    }
}

// The pass over the target as apply_filter runs it, bands of rows on the
// workers: fill(y0, y1, buffers, settle) sets value and n for each row y of
// the band and calls settle(y), which gives the pixels with a NaN count the
// plain filter's own value.
template <class Plain> class by_rows : public Plain {
  public:
    using Plain::Plain;

  protected:
    template <class Fill> void run_bands(qor::image &target, int band, Fill fill) {
        const bool darn = this->darning_fraction > 0.0005;
        const int nx = target.nx, ny = target.ny;
        auto &d = target.data();
        auto &b = target.bkgr();
        const bool has_roi = target.has_roi();
        const std::size_t row = std::size_t(nx);
        const row_kernels &k = kernels();
        std::vector<std::unique_ptr<row_buffers>> buffers(
            static_cast<std::size_t>(algo::detail::row_workers()));
        const auto settle = [&](int y, const row_buffers &r) {
            float *dr = d.row(y);
            bool *br = b.row(y);
            const bool *roi = has_roi ? target.roi_mask().row(y) : nullptr;
            const bool *sb = this->background_->row(y);
            const double *n = r.n.data();
            const float *v = r.value.data();
            // A row without background in the target or the source and
            // wholly inside the ROI: every pixel takes its value but where
            // its window holds no good pixel or the plain filter answers.
            if (!std::memchr(br, 1, row) && !std::memchr(sb, 1, row) &&
                (!roi || !std::memchr(roi, 0, row))) {
                if (k.take_values(n, v, dr, nx))
                    for (int x = 0; x < nx; ++x) {
                        if (std::isnan(n[x]))
                            this->Plain::filtered_value(x, y, dr[x], br[x]);
                        else if (n[x] == 0.0)
                            br[x] = true;
                    }
                return;
            }
            for (int x = 0; x < nx; ++x) {
                if ((roi && !roi[x]) || (br[x] && !darn))
                    continue;
                if (std::isnan(n[x])) {
                    this->Plain::filtered_value(x, y, dr[x], br[x]);
                    continue;
                }
                const bool stays = this->stays_background(sb[x], n[x]);
                dr[x] = stays ? dr[x] : v[x];
                br[x] = stays;
            }
        };
        algo::detail::for_rows(
            (ny + band - 1) / band, std::int64_t(nx) * band * (16 + this->width + this->height),
            [&](int worker, int k) {
                auto &slot = buffers[std::size_t(worker)];
                if (!slot) {
                    slot = std::make_unique<row_buffers>();
                    slot->n.resize(std::size_t(nx));
                    slot->value.resize(std::size_t(nx));
                }
                row_buffers &r = *slot;
                fill(k * band, std::min(ny, (k + 1) * band), r, [&](int y) { settle(y, r); });
            },
            [](int) {});
    }
};

// The flat window's sum is added in doubles here and in floats, pixel by
// pixel, by filter_flat: for a window of n good values of mean magnitude A
// the two means differ by at most (n + 2) * 2^-24 * A. The column sums are
// made of suffix and prefix sums of blocks of h rows, the row sums tap by tap
// in lanes (or, wider than 63, of blocks of w columns likewise), so each
// window sum is a sum of its own window's values and the bound holds for
// every window alone. A window holding a
// value of magnitude 2^127 / area or more (where the float sum could
// overflow), an infinity or a NaN takes the float sum itself.
class flat_rows : public by_rows<filter_flat> {
  public:
    using by_rows::by_rows;
    void run(qor::image &target) {
        const int nx = source->nx, ny = source->ny, hw = width / 2, hh = height / 2;
        const int w = width, h = height, padded = nx + 2 * hw;
        const std::size_t row = std::size_t(nx);
        const double big = 0x1p127 / area;
        const row_kernels &k = kernels();
        // A block of h target rows reads the suffixes of the block of source
        // rows that starts hh above it and the prefixes of the next one.
        run_bands(target, h, [&](int y0, int y1, row_buffers &r, auto settle) {
            r.suffixes.resize(2 * std::size_t(h) * row);
            r.prefix.resize(2 * row);
            r.columns.resize(2 * std::size_t(padded), 0.0); // the pads stay +0
            r.sums.resize(2 * std::size_t(padded));
            r.scratch.resize(std::size_t(padded));
            const int top = y0 - hh;
            for (int i = h - 1; i >= 0; --i) {
                double *oa = r.suffixes.data() + 2 * std::size_t(i) * row, *oc = oa + row;
                const double *ia = i + 1 < h ? oa + 2 * row : nullptr;
                const int y = top + i;
                if (y < 0 || y >= ny) {
                    if (ia)
                        std::copy(ia, ia + 2 * row, oa);
                    else
                        std::fill(oa, oa + 2 * row, 0.0);
                    continue;
                }
                k.add_flat_row(values_->row(y), background_->row(y), nx, big, ia,
                               ia ? ia + row : nullptr, oa, oc);
            }
            double *pa = r.prefix.data(), *pc = pa + row;
            bool no_prefix = true;
            double *ca = r.columns.data() + hw, *cc = ca + padded;
            double *sa = r.sums.data(), *sc = sa + padded;
            for (int y = y0; y < y1; ++y) {
                const int i = y - y0;
                const double *fa = r.suffixes.data() + 2 * std::size_t(i) * row, *fc = fa + row;
                if (no_prefix) {
                    std::copy(fa, fa + row, ca);
                    std::copy(fc, fc + row, cc);
                } else {
                    k.add_arrays(fa, pa, ca, nx);
                    k.add_arrays(fc, pc, cc, nx);
                }
                if (w <= 63) {
                    k.row_taps(ca - hw, sa, nx, w, nullptr);
                    k.row_taps(cc - hw, sc, nx, w, nullptr);
                } else {
                    box_sums(ca - hw, sa, nx, w, r.scratch.data());
                    box_sums(cc - hw, sc, nx, w, r.scratch.data());
                }
                k.ratios(sa, sc, nx, 1.0, 0x1p26, r.value.data(), r.n.data());
                settle(y);
                const int below = top + h + i;
                if (below >= 0 && below < ny) {
                    k.add_flat_row(values_->row(below), background_->row(below), nx, big,
                                   no_prefix ? nullptr : pa, no_prefix ? nullptr : pc, pa, pc);
                    no_prefix = false;
                }
            }
        });
    }
};

// The Gaussian weight of a tap is taken as the product of its column and
// row factors, exp(-a) * exp(-b) for the per-pixel filter's exp(-a - b), and
// the window is added column by column: both sums in doubles, so for a
// window of weighted mean magnitude A (sum of weight times |value| over the
// weight sum) the two values differ by at most one float step of the value
// plus 2^-40 * A. Windows whose columns are whole are summed so, also where
// rows are cut: the per-pixel filter gives the visited pixels the weights in
// visiting order, which for whole rows are the rows' from the first on.
// Where columns are cut those weights do not factor: such a window is summed
// with them, row by row in lanes, within the same bound. The darning rule
// reads the weight sum, which may differ in its last bits.
class gauss_rows : public by_rows<filter_gauss> {
  public:
    gauss_rows(qor::image &source_, int width_, int height_, double darning_fraction_,
               double threshold_fraction_)
        : by_rows(source_, width_, height_, darning_fraction_, threshold_fraction_) {
        const auto factors = [](int size, double half) {
            std::vector<double> f(static_cast<std::size_t>(size));
            for (int j = 0; j < size; ++j) {
                const double t = half == 0.0 ? 0.0 : (j - half) / half;
                f[std::size_t(j)] = std::exp(-t * t);
            }
            return f;
        };
        across_ = factors(width, half_width);
        down_ = factors(height, half_height);
    }

    void run(qor::image &target) {
        const int nx = source->nx, ny = source->ny, hw = width / 2, hh = height / 2;
        const std::size_t row = std::size_t(nx);
        const row_kernels &k = kernels();
        run_bands(target, 8, [&](int y0, int y1, row_buffers &r, auto settle) {
            r.columns.resize(2 * row);
            r.sums.resize(2 * row);
            r.rows.resize(std::size_t(height));
            r.flags.resize(std::size_t(height));
            double *ca = r.columns.data(), *cc = ca + row, *sa = r.sums.data(), *sc = sa + row;
            for (int y = y0; y < y1; ++y) {
                const int first = std::max(0, y - hh), last = std::min(ny - 1, y + hh);
                for (int v = first; v <= last; ++v) {
                    r.rows[std::size_t(v - first)] = values_->row(v);
                    r.flags[std::size_t(v - first)] = background_->row(v);
                }
                if (nx >= width) {
                    // Without background in the window rows every column's
                    // weight sum is that of the rows' weights: the same sums,
                    // made once.
                    bool clean = true;
                    for (int v = first; v <= last && clean; ++v)
                        clean = !std::memchr(background_->row(v), 1, row);
                    k.column_taps(r.rows.data(), r.flags.data(), last - first + 1, down_.data(), nx,
                                  ca, clean ? nullptr : cc);
                    const int inner = nx - 2 * hw;
                    k.row_taps(ca, sa + hw, inner, width, across_.data());
                    if (clean) {
                        double column = 0.0, window = 0.0;
                        for (int v = first; v <= last; ++v)
                            column += down_[std::size_t(v - first)];
                        for (int t = 0; t < width; ++t)
                            window += across_[std::size_t(t)] * column;
                        std::fill(sc + hw, sc + hw + inner, window);
                    } else {
                        k.row_taps(cc, sc + hw, inner, width, across_.data());
                    }
                    k.ratios(sa + hw, sc + hw, inner, 1.0, inf, r.value.data() + hw,
                             r.n.data() + hw);
                }
                // Windows with cut columns: the visiting-order weights.
                for (int x = 0; x < nx; ++x) {
                    if (x == hw && nx - hw > hw)
                        x = nx - hw; // the whole-column windows are done
                    const int x0 = std::max(0, x - hw), x1 = std::min(nx - 1, x + hw);
                    double n, s;
                    k.window_dot(r.rows.data(), r.flags.data(), last - first + 1, x0, x1 - x0 + 1,
                                 weights_.data(), &n, &s);
                    k.ratios(&s, &n, 1, 1.0, inf, &r.value[std::size_t(x)], &r.n[std::size_t(x)]);
                }
                settle(y);
            }
        });
    }

  private:
    std::vector<double> across_, down_;
};

// The fast 3-D Gaussian's weights hang on the centre value, so its windows
// do not factor; they are summed tap by tap in the per-pixel filter's order,
// each pixel in its own lane, with background taps adding +0 (as skipping
// them would, both sums starting at +0): the same values bit for bit. The
// window rows are read as doubles, converted once per band and strip (a
// conversion per tap cost a fifth of the loop); the conversion is exact, as
// the per-pixel filter's own. Rows cut at the top or bottom take the weights
// from the first row on, as the per-pixel filter visits them. Windows with
// cut columns have one tap order per column: there the lanes hold pixels one
// below the other (a scalar pass over them took a quarter of the time at
// 31 x 31); where rows are cut too, the per-pixel sums.
class gauss3d_rows : public by_rows<filter_gauss3d> {
  public:
    using by_rows::by_rows;

    // clean: per source row, whether it holds no background.
    void run(qor::image &target, const std::uint8_t *clean_rows) {
        const int nx = source->nx, ny = source->ny, hw = width / 2, hh = height / 2;
        const double s_scale = scale();
        const std::size_t row = std::size_t(nx);
        const row_kernels &k = kernels();
        const auto all_clean = [&](int from, int to) { // rows from .. to - 1
            for (int v = from; v < to; ++v)
                if (!clean_rows[v])
                    return false;
            return true;
        };
        run_bands(target, 8, [&](int y0, int y1, row_buffers &r, auto settle) {
            if (nx < width) { // every window cut: the per-pixel filter
                for (int y = y0; y < y1; ++y) {
                    std::fill(r.n.begin(), r.n.end(), ask_plain);
                    settle(y);
                }
                return;
            }
            const int rows_in_band = y1 - y0;
            r.sums.resize(2 * row * std::size_t(rows_in_band));
            r.flags.resize(std::size_t(height));
            r.wide_rows.resize(std::size_t(height));
            const auto sums_of = [&](int y) {
                return r.sums.data() + 2 * row * std::size_t(y - y0);
            };
            const int top = std::max(0, y0 - hh), bottom = std::min(ny, y1 + hh);
            // The whole-column windows in strips of target columns, each with
            // its window rows as doubles: a strip's rows stay in the cache
            // for the band, and the copy stays near the window's size however
            // wide the image.
            constexpr int strip = 512;
            const int stride = std::min(strip, nx - 2 * hw) + 2 * hw;
            r.wide.resize(std::size_t(bottom - top) * std::size_t(stride));
            const auto wide_row = [&](int v) {
                return r.wide.data() + std::size_t(v - top) * std::size_t(stride);
            };
            for (int xs = hw; xs < nx - hw; xs += strip) {
                const int xe = std::min(nx - hw, xs + strip), span = xe - xs + 2 * hw;
                for (int v = top; v < bottom; ++v) {
                    const float *p = values_->row(v) + (xs - hw);
                    std::copy(p, p + span, wide_row(v));
                }
                for (int y = y0; y < y1; ++y) {
                    const int first = std::max(0, y - hh), last = std::min(ny - 1, y + hh);
                    for (int v = first; v <= last; ++v) {
                        r.wide_rows[std::size_t(v - first)] = wide_row(v);
                        r.flags[std::size_t(v - first)] = background_->row(v) + (xs - hw);
                    }
                    // Strip column x is image column xs - hw + x.
                    double *ns = sums_of(y) + (xs - hw), *ss = ns + row;
                    k.gauss3d_sums(r.wide_rows.data(),
                                   all_clean(first, last + 1) ? nullptr : r.flags.data(),
                                   wide_row(y), hw, hw + xe - xs, width, last - first + 1,
                                   weights_.data(), ns, ss);
                }
            }
            // The windows with cut columns but whole rows (target rows d0 ..
            // d1 - 1), a column at a time: 2 hw columns on each side, stored
            // down the image in slots, the left ones first.
            const int d0 = std::max(y0, hh), d1 = std::min(y1, ny - hh), across = 2 * hw;
            const int m = d1 - d0 + 2 * hh, nd = d1 - d0;
            if (d0 < d1) {
                const std::size_t slots = 2 * std::size_t(across), length = std::size_t(m);
                r.down.resize(slots * length);
                if (r.down_flags_size < slots * length) {
                    r.down_flags = std::make_unique<bool[]>(slots * length);
                    r.down_flags_size = slots * length;
                }
                for (std::size_t slot = 0; slot < slots; ++slot) {
                    const int column =
                        slot < std::size_t(across) ? int(slot) : nx - 2 * across + int(slot);
                    double *out = r.down.data() + slot * length;
                    bool *out_b = r.down_flags.get() + slot * length;
                    for (int t = 0; t < m; ++t) {
                        const int v = d0 - hh + t;
                        out[t] = (*values_)(column, v);
                        out_b[t] = (*background_)(column, v);
                    }
                }
                const bool clean = all_clean(d0 - hh, d1 + hh);
                r.down_sums.resize(2 * std::size_t(across) * std::size_t(nd));
                r.down_cols.resize(std::size_t(width));
                r.down_bg.resize(std::size_t(width));
                for (int e = 0; e < across; ++e) { // e: the border column's index
                    const int x = e < hw ? e : nx - across + e;
                    const int x0 = std::max(0, x - hw), cw = std::min(nx - 1, x + hw) - x0 + 1;
                    const int first_slot = x < hw ? 0 : x0 - (nx - 2 * across);
                    for (int j = 0; j < cw; ++j) {
                        const std::size_t at = std::size_t(first_slot + j) * length;
                        r.down_cols[std::size_t(j)] = r.down.data() + at;
                        r.down_bg[std::size_t(j)] = r.down_flags.get() + at;
                    }
                    const int centre_slot = x < hw ? x : x - (nx - 2 * across);
                    double *out = r.down_sums.data() + 2 * std::size_t(e) * std::size_t(nd);
                    k.gauss3d_down(r.down_cols.data(), clean ? nullptr : r.down_bg.data(),
                                   r.down.data() + std::size_t(centre_slot) * length + hh, nd, cw,
                                   height, weights_.data(), out, out + nd);
                }
            }
            for (int y = y0; y < y1; ++y) {
                double *ns = sums_of(y), *ss = ns + row;
                // Windows with cut columns: summed down the image above, or
                // (rows cut too) the per-pixel sums.
                for (int e = 0; e < across; ++e) {
                    const int x = e < hw ? e : nx - across + e;
                    if (y >= d0 && y < d1) {
                        const double *sums =
                            r.down_sums.data() + 2 * std::size_t(e) * std::size_t(nd);
                        ns[x] = sums[y - d0];
                        ss[x] = sums[nd + y - d0];
                    } else {
                        window_sums(x, y, ns[x], ss[x]);
                    }
                }
                k.ratios(ss, ns, nx, s_scale, inf, r.value.data(), r.n.data());
                settle(y);
            }
        });
    }
};

} // namespace

namespace algo::detail {

void limit_filter_row_lanes(int widest) {
    lane_set_limit = widest;
}

bool filter_pass_rows(qor::image &target, qor::image &S, int method, int width, int height,
                      double darning_fraction, double threshold_fraction) {
    if (method == 1) {
        flat_rows f(S, width, height, darning_fraction, threshold_fraction);
        // Counts of good and of large values share one double.
        if (!(f.area < 0x1p26))
            return false;
        f.run(target);
        return true;
    }
    if (method == 2) {
        gauss_rows(S, width, height, darning_fraction, threshold_fraction).run(target);
        return true;
    }
    return false;
}

bool filter_pass_gauss3d_rows(qor::image &target, float lo, float hi, int width, int height,
                              double darning_fraction, double threshold_fraction) {
    const int nx = target.nx, ny = target.ny;
    double mn, mx;
    cut_copy_range(target, lo, hi, mn, mx);
    // The copy without ROI: the filter reads values and background only, and
    // its own construction would make the ROI whole.
    qor::image S;
    S.create(target.size(), true, true, false, 5);
    gauss3d_rows g(S, width, height, darning_fraction, threshold_fraction, mn, mx);
    if (!g.usable())
        return false;
    // The copy cut and scaled in one pass, in bands on the workers (its pages
    // are new: their first touch is shared too), with the rows that hold
    // background noted for the window rows that read them.
    const float factor = float(1.0 / g.scale());
    const auto &d = target.data_const();
    const auto &b = target.bkgr_const();
    const auto &roi = target.roi_mask();
    auto &sd = S.data();
    auto &sb = S.bkgr();
    const auto as_flags = [](const bool *p) { return reinterpret_cast<const std::uint8_t *>(p); };
    std::vector<std::uint8_t> clean(static_cast<std::size_t>(ny));
    constexpr int band = 32;
    algo::detail::for_rows((ny + band - 1) / band, std::int64_t(nx) * band * 4,
                           [&](int, int k) {
                               for (int y = k * band; y < std::min(ny, (k + 1) * band); ++y) {
                                   auto *out_b = reinterpret_cast<std::uint8_t *>(sb.row(y));
                                   gauss3d_cut_row(d.row(y), as_flags(b.row(y)),
                                                   as_flags(roi.row(y)), nx, lo, hi, factor,
                                                   sd.row(y), out_b);
                                   clean[std::size_t(y)] = !std::memchr(out_b, 1, std::size_t(nx));
                               }
                           },
                           [](int) {});
    g.run(target, clean.data());
    return true;
}

} // namespace algo::detail
