#pragma once
// Pixel-by-pixel comparison of two images of the image library's tests.

#include "api/image.h"

namespace samples {

// Same size, values and background; the ROI too when asked.
inline bool same_pixels(const qor::image &a, const qor::image &b, bool with_roi = false) {
    if (a.nx != b.nx || a.ny != b.ny)
        return false;
    for (int y = 0; y < a.ny; ++y)
        for (int x = 0; x < a.nx; ++x)
            if (a.data_const()(x, y) != b.data_const()(x, y) ||
                a.bkgr_const()(x, y) != b.bkgr_const()(x, y) ||
                (with_roi && a.roi_mask()(x, y) != b.roi_mask()(x, y)))
                return false;
    return true;
}

} // namespace samples
