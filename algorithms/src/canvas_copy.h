#pragma once
// Moving an image and its masks onto a larger canvas and back, for the filters
// that turn their work image.

#include "algorithms/mask_arithmetic.h"

#include <algorithm>

namespace algo::detail {

// Copies data and both masks into the canvas stores at (ox, oy).
inline void place_on_canvas(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                            float_store &canvas, bool_store &cb, bool_store &cr, int ox, int oy) {
    const int nx = data.size[0];
    for (int y = 0; y < data.size[1]; ++y) {
        std::copy_n(data.row(y), nx, canvas.row(y + oy) + ox);
        std::copy_n(bkgr.row(y), nx, cb.row(y + oy) + ox);
        std::copy_n(roi.row(y), nx, cr.row(y + oy) + ox);
    }
}

// The reverse: the image and its masks take the canvas's part at (ox, oy).
inline void take_from_canvas(float_store &data, bool_store &bkgr, bool_store &roi,
                             const float_store &canvas, const bool_store &cb, const bool_store &cr,
                             int ox, int oy) {
    const int nx = data.size[0];
    for (int y = 0; y < data.size[1]; ++y) {
        std::copy_n(canvas.row(y + oy) + ox, nx, data.row(y));
        std::copy_n(cb.row(y + oy) + ox, nx, bkgr.row(y));
        std::copy_n(cr.row(y + oy) + ox, nx, roi.row(y));
    }
}

// A canvas of nx x ny: value 0, background false, ROI margin_roi, with the
// image and its masks placed at (ox, oy).
struct image_canvas {
    float_store data;
    bool_store bkgr, roi;
    image_canvas(const float_store &image, const bool_store &image_bkgr,
                 const bool_store &image_roi, int nx, int ny, int ox, int oy, bool margin_roi)
        : data(nx, ny), bkgr(nx, ny), roi(nx, ny) {
        data.fill(0.0f);
        bkgr.fill(false);
        roi.fill(margin_roi);
        place_on_canvas(image, image_bkgr, image_roi, data, bkgr, roi, ox, oy);
    }
};

} // namespace algo::detail
