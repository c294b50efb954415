#include "algorithms/camera/filter_image.h"

#include "algorithms/camera/filter_template.h"
#include "api/image.h"
#include "count_check.h"
#include "filter_window_3x3.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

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
    // On the calling thread: a memory-bound pass gains little from threads
    // that a loaded machine starts late.
    for (int y = 0; y < target.ny; ++y) {
        const bool *roi = roi_in ? roi_in->row(y) : nullptr;
        if (roi)
            std::memcpy(roi_out->row(y), roi, std::size_t(nx) * sizeof(bool));
        algo::detail::cut_row(d.row(y), as_flags(b.row(y)), roi ? as_flags(roi) : nullptr, nx, lo,
                              hi, sd.row(y), reinterpret_cast<std::uint8_t *>(sb.row(y)));
    }
}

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
        qor::image S;
        cut_copy(target, lo, hi, S);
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
            filter = std::make_unique<filter_median>(S, options.dx, options.dy, darning, threshold);
            break;
        default:
            continue;
        }
        apply_filter(target, darning, *filter);
    }
}
