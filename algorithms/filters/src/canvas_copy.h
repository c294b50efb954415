#pragma once
// Moving an image and its masks onto a larger canvas and back, for the filters
// that turn their work image.

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/row_workers.h"

#include <algorithm>

namespace algo::detail {

// The image and its masks take the canvas's part at (ox, oy), rows shared
// among workers.
inline void take_from_canvas(float_store &data, bool_store &bkgr, bool_store &roi,
                             const float_store &canvas, const bool_store &cb, const bool_store &cr,
                             int ox, int oy) {
    const int nx = data.size[0];
    for_rows(
        data.size[1], std::int64_t(nx) * 6,
        [&](int, int y) {
            std::copy_n(canvas.row(y + oy) + ox, nx, data.row(y));
            std::copy_n(cb.row(y + oy) + ox, nx, bkgr.row(y));
            std::copy_n(cr.row(y + oy) + ox, nx, roi.row(y));
        },
        [](int) {});
}

// A canvas of nx x ny: value 0, background false, ROI margin_roi, with the
// image and its masks placed at (ox, oy). The rows are filled by several
// workers (each row is written once, so pages are first touched in parallel).
struct image_canvas {
    float_store data;
    bool_store bkgr, roi;
    image_canvas(const float_store &image, const bool_store &image_bkgr,
                 const bool_store &image_roi, int nx, int ny, int ox, int oy, bool margin_roi)
        : data(nx, ny), bkgr(nx, ny), roi(nx, ny) {
        const int w = image.size[0], h = image.size[1];
        for_rows(
            ny, std::int64_t(nx) * 6,
            [&](int, int y) {
                float *d = data.row(y);
                bool *b = bkgr.row(y), *r = roi.row(y);
                const bool inside = y >= oy && y < oy + h && w > 0;
                const int from = inside ? ox : nx, to = inside ? ox + w : nx;
                std::fill(d, d + from, 0.0f);
                std::fill(b, b + from, false);
                std::fill(r, r + from, margin_roi);
                if (inside) {
                    std::copy_n(image.row(y - oy), w, d + from);
                    std::copy_n(image_bkgr.row(y - oy), w, b + from);
                    std::copy_n(image_roi.row(y - oy), w, r + from);
                }
                std::fill(d + to, d + nx, 0.0f);
                std::fill(b + to, b + nx, false);
                std::fill(r + to, r + nx, margin_roi);
            },
            [](int) {});
    }
};

} // namespace algo::detail
