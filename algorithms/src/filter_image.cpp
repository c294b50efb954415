/*
 * Runs a chosen filter over an image for a number of passes. Each pass builds a second image from
 * the target, applies the intensity cuts to it, constructs the filter on it and writes the
 * filtered values back to the target. The next pass therefore starts from filtered data, while
 * within a pass the filter reads from the cut image.
 */
#include "algorithms/filter_image.h"

#include "algorithms/filter_template.h"
#include "api/image.h"
#include "count_check.h"
#include "filter_window_3x3.h"

#include <limits>
#include <memory>

namespace {

// A cut beyond the float range cuts nothing (or everything) as the infinity would.
float as_float(double v) {
    // The limits are tested first because converting an out-of-range double to float is undefined;
    // NaN fails both tests and is passed on.
    constexpr double top = std::numeric_limits<float>::max();
    if (v > top)
        return std::numeric_limits<float>::infinity();
    if (v < -top)
        return -std::numeric_limits<float>::infinity();
    return float(v);
}

} // namespace

void apply_filter(qor::image &target, double darning_fraction, filter_template &filter) {
    // The filter reads its source at the target's positions.
    if (filter.source->nx != target.nx || filter.source->ny != target.ny)
        qor::raise<qor::DimError>(algo::detail::file_part(__FILE__), __LINE__);
    const bool darn = darning_fraction > 0.0005;
    auto &d = target.data();
    auto &b = target.bkgr();
    // Stays null without a ROI, which lets every pixel through.
    const bool *roi_row = nullptr;
    for (int y = 0; y < target.ny; ++y) {
        float *dr = d.row(y);
        bool *br = b.row(y);
        if (target.has_roi())
            roi_row = target.roi_mask().row(y);
        for (int x = 0; x < target.nx; ++x) {
            if (roi_row && !roi_row[x])
                continue;
            // Background pixels are visited only when darning is on, as only then may they be
            // filled.
            if (!br[x] || darn)
                filter.filtered_value(x, y, dr[x], br[x]);
        }
    }
}

void filter_image(qor::image &target, const qor::filter_options &options) {
    // Returns before the cuts, so the target stays wholly unchanged.
    if (options.dx < 2 || options.dy < 2)
        return;
    const double darning = options.darning / 100.0, threshold = options.threshold / 100.0;
    for (int pass = 0; pass < options.count; ++pass) {
        qor::image S(target);
        S.mask_below(as_float(options.min_f));
        S.clamp_max(as_float(options.max_f));
        // Declared after S, so the filter is destroyed before the image it reads.
        std::unique_ptr<filter_template> filter;
        switch (options.method_id) {
        case 0:
            target.assign(S);
            continue;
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
                target.assign(S);
                continue;
            }
            filter = std::move(g);
            break;
        }
        case 4:
            filter = std::make_unique<filter_median>(S, options.dx, options.dy, darning, threshold);
            break;
        default:
            // An unknown method drops the cut image and leaves the target as it was.
            continue;
        }
        // Decided by the filter's own window size, not by dx and dy.
        if (filter->width == 3 && filter->height == 3)
            algo::detail::apply_filter_3x3(target, darning, *filter, options.method_id);
        else
            apply_filter(target, darning, *filter);
    }
}
