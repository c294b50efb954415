/*
 * Computes filtered values one pixel at a time: a plain mean, a middle value, a Gaussian mean, and
 * a Gaussian mean that favours values near the centre's. The base class fixes odd window sizes and
 * keeps pointers into the source image, which must therefore outlive the filter. Each
 * filtered_value clips its window to the image, gathers the pixels not flagged as background, and
 * passes the result with its count or weight sum to verdict, along with the references to the
 * output pixel.
 */
#include "algorithms/camera/filter_template.h"

#include "api/image.h"

#include <algorithm>
#include <cmath>

namespace {
// Even sizes grow by one so that the window has a centre pixel: 2 gives 3, 4 gives 5.
int odd_size(int n) {
    return n < 1 ? 1 : (n % 2 == 0 ? n + 1 : n);
}
} // namespace

filter_template::filter_template(qor::image &source_, int width_, int height_,
                                 double darning_fraction_, double threshold_fraction_)
    : source(&source_), width(odd_size(width_)), height(odd_size(height_)),
      darning_fraction(darning_fraction_), threshold_fraction(threshold_fraction_),
      half_width(double(width / 2)), half_height(double(height / 2)),
      area(double(width) * double(height)), values_(&source_.data_const()),
      background_(&source_.bkgr_const()) {}

// Bounds are inclusive. With width 5 and 100 columns, column 1 gives 0 to 3 and column 99 gives 97
// to 99.
filter_template::window filter_template::window_of(int column, int row) const {
    const int hw = width / 2, hh = height / 2;
    return {std::max(0, column - hw), std::min(source->nx, column + hw + 1) - 1,
            std::max(0, row - hh), std::min(source->ny, row + hh + 1) - 1};
}

void filter_flat::filtered_value(int column, int row, float &value, bool &background) {
    const window w = window_of(column, row);
    const auto &d = *values_;
    const auto &b = *background_;
    // Kept in float and added row by row, the order flat_sums uses; another type or order would
    // round differently from the rows done there.
    float sum = 0.0f;
    int n = 0;
    for (int y = w.y0; y <= w.y1; ++y) {
        const float *dr = d.row(y);
        const bool *br = b.row(y);
        for (int x = w.x0; x <= w.x1; ++x)
            if (!br[x]) {
                sum += dr[x];
                ++n;
            }
    }
    verdict(column, row, n, n ? sum / float(n) : 0.0f, value, background);
}

// The buffer is sized for a whole window, so clipped ones fit, and every call overwrites it.
filter_median::filter_median(qor::image &source_, int width_, int height_, double darning_fraction_,
                             double threshold_fraction_)
    : filter_template(source_, width_, height_, darning_fraction_, threshold_fraction_),
      work_(std::size_t(width) * std::size_t(height)) {}

void filter_median::filtered_value(int column, int row, float &value, bool &background) {
    const window w = window_of(column, row);
    const auto &d = *values_;
    const auto &b = *background_;
    std::size_t n = 0;
    for (int y = w.y0; y <= w.y1; ++y) {
        const float *dr = d.row(y);
        const bool *br = b.row(y);
        for (int x = w.x0; x <= w.x1; ++x)
            if (!br[x])
                work_[n++] = dr[x];
    }
    // The element at n / 2 of the ascending order, as a full sort would place it.
    float v = 0.0f;
    if (n) {
        // For an even count this is the upper middle, not an average: 1, 2, 3, 4 gives 3.
        std::nth_element(work_.begin(), work_.begin() + std::ptrdiff_t(n / 2),
                         work_.begin() + std::ptrdiff_t(n));
        v = work_[n / 2];
    }
    verdict(column, row, double(n), v, value, background);
}

filter_gauss::filter_gauss(qor::image &source_, int width_, int height_, double darning_fraction_,
                           double threshold_fraction_)
    : filter_template(source_, width_, height_, darning_fraction_, threshold_fraction_),
      weights_(std::size_t(width) * std::size_t(height)) {
    // A 1-wide side has only its centre: its term is 0.
    auto term = [](int j, double half) {
        // Here j is 0 too, so the division below would be 0 / 0 and make the weights NaN.
        if (half == 0.0)
            return 0.0;
        const double t = (j - half) / half;
        return t * t;
    };
    // For 3 x 3 the centre weighs 1, its side neighbours exp(-1) and the corners exp(-2).
    for (int ii = 0; ii < height; ++ii)
        for (int jj = 0; jj < width; ++jj)
            weights_[std::size_t(jj + ii * width)] =
                std::exp(-term(jj, half_width) - term(ii, half_height));
}

void filter_gauss::filtered_value(int column, int row, float &value, bool &background) {
    const window w = window_of(column, row);
    const auto &d = *values_;
    const auto &b = *background_;
    const double *wk = weights_.data();
    double n = 0.0, sum = 0.0;
    for (int y = w.y0; y <= w.y1; ++y) {
        const float *dr = d.row(y);
        const bool *br = b.row(y);
        // The weight pointer advances over background pixels too, so a gap does not shift the
        // weights after it.
        for (int x = w.x0; x <= w.x1; ++x, ++wk)
            if (!br[x]) {
                n += *wk;
                sum += *wk * double(dr[x]);
            }
    }
    verdict(column, row, n, n != 0.0 ? float(sum / n) : 0.0f, value, background);
}

// Changes the source: its range is taken first, then its values are scaled in place. An unusable
// range returns before scaling, so callers check usable() first.
filter_gauss3d::filter_gauss3d(qor::image &source_, int width_, int height_,
                               double darning_fraction_, double threshold_fraction_)
    : filter_gauss(source_, width_, height_, darning_fraction_, threshold_fraction_) {
    double mn, mx;
    source->min_max(mn, mx);
    take_range(mn, mx);
    if (!usable_)
        return;
    if (source->has_roi())
        source->set_roi(true);
    source->multiply_constant(float(inverse_scale_));
}

// Leaves the source alone: the caller supplies the unscaled range and fills in values already
// divided by the scale.
filter_gauss3d::filter_gauss3d(qor::image &source_, int width_, int height_,
                               double darning_fraction_, double threshold_fraction_, double min,
                               double max)
    : filter_gauss(source_, width_, height_, darning_fraction_, threshold_fraction_) {
    take_range(min, max);
}

void filter_gauss3d::take_range(double min, double max) {
    scale_ = (max - min) * threshold_fraction;
    // Equal extremes or a zero threshold give scale 0; the reciprocal test also rejects a scale so
    // tiny that 1 / scale overflows.
    usable_ = scale_ != 0.0 && std::isfinite(scale_) && std::isfinite(1.0 / scale_);
    if (usable_)
        inverse_scale_ = 1.0 / scale_;
}

void filter_gauss3d::window_sums(int column, int row, double &n_out, double &sum_out) const {
    const window w = window_of(column, row);
    const auto &d = *values_;
    const auto &b = *background_;
    const double c = d(column, row);
    const double *wk = weights_.data();
    double n = 0.0, sum = 0.0;
    for (int y = w.y0; y <= w.y1; ++y) {
        const float *dr = d.row(y);
        const bool *br = b.row(y);
        for (int x = w.x0; x <= w.x1; ++x, ++wk)
            if (!br[x]) {
                const double v = dr[x], dv = v - c;
                // In scaled units a difference of 0 gives factor 10, 2 gives 6, and 3 or more
                // gives 1. With 1.0 as first argument, a NaN difference also gives 1.
                const double g = *wk * std::max(1.0, 10.0 - dv * dv);
                n += g;
                sum += g * v;
            }
    }
    n_out = n;
    sum_out = sum;
}

void filter_gauss3d::filtered_value(int column, int row, float &value, bool &background) {
    double n, sum;
    window_sums(column, row, n, sum);
    // Multiplying by the scale returns the mean to the units of the unscaled image.
    verdict(column, row, n, n != 0.0 ? float(sum * scale_ / n) : 0.0f, value, background);
}
