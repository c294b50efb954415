#include "filter_window_rows.h"

#include "algorithms/camera/filter_template.h"
#include "algorithms/core/row_workers.h"
#include "api/image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double ask_plain = std::numeric_limits<double>::quiet_NaN();

// What a worker keeps for one target row: the column sums, the window sums,
// and per pixel the value with its count (or weight) of good pixels; a NaN
// count leaves the pixel to the per-pixel filter.
struct row_buffers {
    explicit row_buffers(int nx)
        : columns(3 * std::size_t(nx)), sums(3 * std::size_t(nx)), n(std::size_t(nx)),
          value(std::size_t(nx)) {}
    std::vector<double> columns, sums, n;
    std::vector<float> value;
};

// Adds, for every x, the values of in[x - h] .. in[x + h] that lie inside
// 0 .. nx - 1 into out[x] (k arrays of nx each), each tap times weight[tap]
// (none: 1). Tap by tap across the row, so that the inner loop runs in lanes.
void row_window(const double *in, double *out, int k, int nx, int h, const double *weight) {
    std::fill(out, out + std::size_t(k) * std::size_t(nx), 0.0);
    for (int tap = 0; tap <= 2 * h; ++tap) {
        const int o = tap - h, x0 = std::max(0, -o), x1 = std::min(nx, nx - o);
        const double g = weight ? weight[tap] : 1.0;
        for (int j = 0; j < k; ++j) {
            const double *src = in + std::size_t(j) * std::size_t(nx);
            double *dst = out + std::size_t(j) * std::size_t(nx);
            if (weight)
                for (int x = x0; x < x1; ++x)
                    dst[x] += g * src[x + o];
            else
                for (int x = x0; x < x1; ++x)
                    dst[x] += src[x + o];
        }
    }
}

// The pass over the target as apply_filter runs it, the rows on the
// workers: fill(y, buffers) sets value and n for row y, and the pixels with
// a NaN count take the plain filter's own value.
template <class Plain> class by_rows : public Plain {
  public:
    using Plain::Plain;

    template <class Fill> void run(qor::image &target, Fill fill) {
        const bool darn = this->darning_fraction > 0.0005;
        const int nx = target.nx;
        auto &d = target.data();
        auto &b = target.bkgr();
        const bool has_roi = target.has_roi();
        std::vector<std::unique_ptr<row_buffers>> buffers(
            static_cast<std::size_t>(algo::detail::row_workers()));
        algo::detail::for_rows(
            target.ny, std::int64_t(nx) * 4 * (this->width + this->height),
            [&](int worker, int y) {
                auto &slot = buffers[std::size_t(worker)];
                if (!slot)
                    slot = std::make_unique<row_buffers>(nx);
                row_buffers &r = *slot;
                fill(y, r);
                float *dr = d.row(y);
                bool *br = b.row(y);
                const bool *roi = has_roi ? target.roi_mask().row(y) : nullptr;
                for (int x = 0; x < nx; ++x) {
                    if ((roi && !roi[x]) || (br[x] && !darn))
                        continue;
                    if (std::isnan(r.n[std::size_t(x)]))
                        this->Plain::filtered_value(x, y, dr[x], br[x]);
                    else
                        this->verdict(x, y, r.n[std::size_t(x)], r.value[std::size_t(x)], dr[x],
                                      br[x]);
                }
            },
            [](int) {});
    }

  protected:
    // Sums over the rows of y's window, clipped at the image: per column the
    // weighted values and weights of the good pixels (background adds +0,
    // as skipping it would) and the weighted magnitudes.
    void column_sums(int y, const double *weight, double *cs) const {
        const int nx = this->source->nx, ny = this->source->ny, hh = this->height / 2;
        double *ca = cs + nx, *cn = ca + nx;
        std::fill(cs, cs + 3 * std::size_t(nx), 0.0);
        for (int r = std::max(0, y - hh); r < std::min(ny, y + hh + 1); ++r) {
            const float *dr = this->values_->row(r);
            const bool *br = this->background_->row(r);
            const double g = weight ? weight[r - y + hh] : 1.0;
            for (int x = 0; x < nx; ++x) {
                const double v = br[x] ? 0.0 : g * double(dr[x]);
                cs[x] += v;
                ca[x] += std::fabs(v);
                cn[x] += br[x] ? 0.0 : g;
            }
        }
    }
};

// The flat window's sum is added in doubles here and in floats, pixel by
// pixel, by filter_flat: for a window of n good values of mean magnitude A
// the two means differ by at most (n + 2) * 2^-24 * A. A window whose
// magnitudes add up to 2^127 or more (where the float sum could overflow),
// or that holds an infinity or a NaN, takes the float sum itself.
class flat_rows : public by_rows<filter_flat> {
  public:
    using by_rows::by_rows;
    void run(qor::image &target) {
        const int nx = source->nx, hw = width / 2;
        by_rows::run(target, [&](int y, row_buffers &r) {
            column_sums(y, nullptr, r.columns.data());
            row_window(r.columns.data(), r.sums.data(), 3, nx, hw, nullptr);
            const double *s = r.sums.data(), *a = s + nx, *n = a + nx;
            for (int x = 0; x < nx; ++x) {
                const bool plain = !(a[x] < 0x1p127);
                r.n[std::size_t(x)] = plain ? ask_plain : n[x];
                r.value[std::size_t(x)] = n[x] != 0.0 && !plain ? float(s[x] / n[x]) : 0.0f;
            }
        });
    }
};

// The Gaussian weight of a tap is taken as the product of its column and
// row factors, exp(-a) * exp(-b) for the per-pixel filter's exp(-a - b), and
// the window is added column by column: both sums in doubles, so for a
// window of weighted mean magnitude A (sum of weight times |value| over the
// weight sum) the two values differ by at most one float step of the value
// plus 2^-40 * A. Only whole windows are summed so: at a cut border the
// per-pixel filter gives the visited pixels the weights in visiting order,
// which do not factor. The darning rule reads the weight sum, which may
// differ in its last bits.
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
        by_rows::run(target, [&](int y, row_buffers &r) {
            std::fill(r.n.begin(), r.n.end(), ask_plain);
            if (y < hh || y >= ny - hh || nx < width)
                return;
            column_sums(y, down_.data(), r.columns.data());
            // The weighted sums and weights (the magnitudes are not needed).
            double *cs = r.columns.data(), *cn = cs + 2 * std::size_t(nx);
            std::copy(cn, cn + nx, cs + nx);
            row_window(cs, r.sums.data(), 2, nx, hw, across_.data());
            const double *s = r.sums.data(), *n = s + nx;
            for (int x = hw; x < nx - hw; ++x) {
                r.n[std::size_t(x)] = n[x];
                r.value[std::size_t(x)] = n[x] != 0.0 ? float(s[x] / n[x]) : 0.0f;
            }
        });
    }

  private:
    std::vector<double> across_, down_;
};

// The fast 3-D Gaussian's weights hang on the centre value, so its windows
// do not factor; whole windows are summed tap by tap in the per-pixel
// filter's order across the row, each pixel in its own lane, with background
// taps adding +0 (as skipping them would, both sums starting at +0): the
// same values bit for bit.
class gauss3d_rows : public by_rows<filter_gauss3d> {
  public:
    using by_rows::by_rows;

    void run(qor::image &target) {
        const int nx = source->nx, ny = source->ny, hw = width / 2, hh = height / 2;
        const double s_scale = scale();
        by_rows::run(target, [&](int y, row_buffers &r) {
            std::fill(r.n.begin(), r.n.end(), ask_plain);
            if (y < hh || y >= ny - hh || nx < width)
                return;
            double *ns = r.sums.data(), *ss = ns + nx;
            std::fill(ns, ns + 2 * std::size_t(nx), 0.0);
            const float *centre = values_->row(y);
            const double *wk = weights_.data();
            for (int ii = 0; ii < height; ++ii) {
                const float *dr = values_->row(y - hh + ii);
                const bool *br = background_->row(y - hh + ii);
                for (int jj = 0; jj < width; ++jj, ++wk) {
                    const int o = jj - hw;
                    const double w = *wk;
                    for (int x = hw; x < nx - hw; ++x) {
                        const double v = dr[x + o], dv = v - double(centre[x]);
                        const double g = w * std::max(1.0, 10.0 - dv * dv);
                        const bool bad = br[x + o];
                        ns[x] += bad ? 0.0 : g;
                        ss[x] += bad ? 0.0 : g * v;
                    }
                }
            }
            for (int x = hw; x < nx - hw; ++x) {
                r.n[std::size_t(x)] = ns[x];
                r.value[std::size_t(x)] = ns[x] != 0.0 ? float(ss[x] * s_scale / ns[x]) : 0.0f;
            }
        });
    }
};

} // namespace

namespace algo::detail {

bool filter_pass_rows(qor::image &target, qor::image &S, int method, int width, int height,
                      double darning_fraction, double threshold_fraction) {
    if (method == 1) {
        flat_rows(S, width, height, darning_fraction, threshold_fraction).run(target);
        return true;
    }
    if (method == 2) {
        gauss_rows(S, width, height, darning_fraction, threshold_fraction).run(target);
        return true;
    }
    if (method == 3) {
        gauss3d_rows g(S, width, height, darning_fraction, threshold_fraction);
        if (!g.usable())
            return false;
        g.run(target);
        return true;
    }
    return false;
}

} // namespace algo::detail
