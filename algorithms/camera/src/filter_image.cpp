#include "algorithms/camera/filter_image.h"

#include "algorithms/camera/filter_template.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/core/row_workers.h"
#include "api/image.h"
#include "count_check.h"
#include "filter_window_3x3.h"
#include "filter_window_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A cut beyond the float range cuts nothing (or everything) as the infinity would.
float as_float(double v) {
    constexpr double top = std::numeric_limits<float>::max();
    if (v > top)
        return std::numeric_limits<float>::infinity();
    if (v < -top)
        return -std::numeric_limits<float>::infinity();
    return float(v);
}

// The pass copy as the filters read it: values, background and ROI of the
// target with the cuts made (what copying it and cutting it would give).
void cut_copy(const qor::image &target, float lo, float hi, qor::image &S) {
    const int nx = target.nx;
    const bool has_roi = target.has_roi();
    S.create(target.size(), true, true, has_roi, 5);
    const auto &d = target.data_const();
    const auto &b = target.bkgr_const();
    auto &sd = S.data();
    auto &sb = S.bkgr();
    const bool_store *roi_in = has_roi ? &target.roi_mask() : nullptr;
    bool_store *roi_out = has_roi ? &S.roi() : nullptr;
    const auto as_flags = [](const bool *p) { return reinterpret_cast<const std::uint8_t *>(p); };
    // In bands on the workers: the copy's pages are new, and their first
    // touch costs more than the cutting.
    constexpr int band = 32;
    algo::detail::for_rows(
        (target.ny + band - 1) / band, std::int64_t(nx) * band * 4,
        [&](int, int k) {
            for (int y = k * band; y < std::min(target.ny, (k + 1) * band); ++y) {
                const bool *roi = roi_in ? roi_in->row(y) : nullptr;
                if (roi)
                    std::memcpy(roi_out->row(y), roi, std::size_t(nx) * sizeof(bool));
                algo::detail::cut_row(d.row(y), as_flags(b.row(y)), roi ? as_flags(roi) : nullptr,
                                      nx, lo, hi, sd.row(y),
                                      reinterpret_cast<std::uint8_t *>(sb.row(y)));
            }
        },
        [](int) {});
}

// The median filter with the medians of the windows that are whole and hold
// no background pixel and no NaN found for all such pixels at once. Without
// NaN the values rank alike however they are selected, so the middle one is
// the same; only the sign of a zero middle value depends on how a selection
// meets the ties, and those pixels, like all others, take the filter's own.
// The source must not change while the filter lives.
class median_by_squares : public filter_median {
  public:
    median_by_squares(qor::image &source, int width, int height, double darning_fraction,
                      double threshold_fraction)
        : filter_median(source, width, height, darning_fraction, threshold_fraction) {
        const int nx = source.nx, ny = source.ny, h = this->width / 2;
        if (this->width != this->height || this->width < 3 || this->width > nx || this->width > ny)
            return;
        // Bad pixels (background or NaN) counted over rectangles from the origin.
        const auto &d = *values_;
        const auto &b = *background_;
        const std::size_t stride = std::size_t(nx) + 1;
        std::vector<std::int32_t> bad(stride * (std::size_t(ny) + 1), 0);
        for (int y = 0; y < ny; ++y) {
            const float *dr = d.row(y);
            const bool *br = b.row(y);
            std::int32_t run = 0;
            const std::int32_t *above = bad.data() + std::size_t(y) * stride;
            std::int32_t *here = bad.data() + std::size_t(y + 1) * stride;
            for (int x = 0; x < nx; ++x) {
                run += br[x] || std::isnan(dr[x]);
                here[x + 1] = above[x + 1] + run;
            }
        }
        _fast.resize(nx, ny);
        _fast.fill(false);
        for (int y = h; y < ny - h; ++y) {
            const std::int32_t *top = bad.data() + std::size_t(y - h) * stride;
            const std::int32_t *bottom = bad.data() + std::size_t(y + h + 1) * stride;
            bool *f = _fast.row(y);
            for (int x = h; x < nx - h; ++x)
                f[x] = bottom[x + h + 1] - bottom[x - h] - top[x + h + 1] + top[x - h] == 0;
        }
        algo::detail::median_whole_into(d, _medians, &_fast, this->width);
        _on = true;
    }

    void filtered_value(int column, int row, float &value, bool &background) override {
        if (_on && _fast(column, row)) {
            const float v = _medians(column, row);
            if (v != 0.0f) {
                verdict(column, row, area, v, value, background);
                return;
            }
        }
        filter_median::filtered_value(column, row, value, background);
    }

  private:
    float_store _medians;
    bool_store _fast;
    bool _on = false;
};

} // namespace

void apply_filter(qor::image &target, double darning_fraction, filter_template &filter) {
    // The filter reads its source at the target's positions.
    if (filter.source->nx != target.nx || filter.source->ny != target.ny)
        qor::raise<qor::DimError>(algo::detail::file_part(__FILE__), __LINE__);
    const bool darn = darning_fraction > 0.0005;
    auto &d = target.data();
    auto &b = target.bkgr();
    const bool *roi_row = nullptr;
    for (int y = 0; y < target.ny; ++y) {
        float *dr = d.row(y);
        bool *br = b.row(y);
        if (target.has_roi())
            roi_row = target.roi_mask().row(y);
        for (int x = 0; x < target.nx; ++x) {
            if (roi_row && !roi_row[x])
                continue;
            if (!br[x] || darn)
                filter.filtered_value(x, y, dr[x], br[x]);
        }
    }
}

void filter_image(qor::image &target, const qor::filter_options &options) {
    if (options.dx < 2 || options.dy < 2)
        return;
    const double darning = options.darning / 100.0, threshold = options.threshold / 100.0;
    const float lo = as_float(options.min_f), hi = as_float(options.max_f);
    // The cut copy made the plain way; the cuts alone make the pass.
    const auto cuts_alone = [&] {
        qor::image S(target);
        S.mask_below(lo);
        S.clamp_max(hi);
        target.assign(S);
    };
    for (int pass = 0; pass < options.count; ++pass) {
        if (options.method_id == 0) {
            cuts_alone();
            continue;
        }
        // 3 x 3 windows over images that have inner pixels: in bands of rows.
        const bool three = (options.dx == 2 || options.dx == 3) &&
                           (options.dy == 2 || options.dy == 3) && target.nx >= 3 &&
                           target.ny >= 3 && options.method_id >= 1 && options.method_id <= 4 &&
                           (options.method_id != 3 || target.has_roi());
        if (three) {
            if (algo::detail::filter_pass_3x3(target, options.method_id, lo, hi, darning,
                                              threshold) == algo::detail::pass_3x3::cuts_only)
                cuts_alone();
            continue;
        }
        // The fast 3-D Gauss by rows makes its own copy, cut and scaled at once.
        if (options.method_id == 3 && (options.dx > 3 || options.dy > 3) && target.has_roi()) {
            if (!algo::detail::filter_pass_gauss3d_rows(target, lo, hi, options.dx, options.dy,
                                                        darning, threshold))
                cuts_alone();
            continue;
        }
        qor::image S;
        cut_copy(target, lo, hi, S);
        // Wider windows by rows (3 x 3 ones on images too small for bands keep
        // the per-pixel filters).
        if ((options.dx > 3 || options.dy > 3) &&
            algo::detail::filter_pass_rows(target, S, options.method_id, options.dx, options.dy,
                                           darning, threshold))
            continue;
        std::unique_ptr<filter_template> filter;
        switch (options.method_id) {
        case 1:
            filter = std::make_unique<filter_flat>(S, options.dx, options.dy, darning, threshold);
            break;
        case 2:
            filter = std::make_unique<filter_gauss>(S, options.dx, options.dy, darning, threshold);
            break;
        case 3: {
            auto g =
                std::make_unique<filter_gauss3d>(S, options.dx, options.dy, darning, threshold);
            // No intensity scale (all counted values equal): the cuts alone.
            if (!g->usable()) {
                cuts_alone();
                continue;
            }
            filter = std::move(g);
            break;
        }
        case 4:
            filter =
                std::make_unique<median_by_squares>(S, options.dx, options.dy, darning, threshold);
            break;
        default:
            continue;
        }
        apply_filter(target, darning, *filter);
    }
}
