/*
 * Pixel rectangles whose right and bottom edges lie outside them, and a copy of an image's values
 * and background flags that clips the requested rectangle to the image first.
 */
#include "pictra/image_utils.h"

#include <algorithm>

ui::rect image_rect(const qor::image& im) {
    return {0, 0, im.nx, im.ny};
}

ui::rect square_around(ui::point p, int n) {
    // The side is 2n + 1 with p in the middle: n = 0 gives one pixel, n = 2 a 5 by 5 square.
    return {p.x - n, p.y - n, p.x + n + 1, p.y + n + 1};
}

bool image_values_in_rect(const qor::image& im, float* values, bool* flags, const ui::rect& r) {
    const ui::rect on{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, im.nx),
                      std::min(r.bottom, im.ny)};
    if (on.empty())
        return false;
    const auto& data = im.data_const();
    const auto& bkgr = im.bkgr_const();
    const std::size_t w = std::size_t(on.width());
    for (int y = on.top; y < on.bottom; ++y) {
        const std::size_t at = std::size_t(y) * std::size_t(im.nx) + std::size_t(on.left);
        // Rows are packed without gaps: both arrays need room for the clipped width times height.
        values = std::copy_n(data.data + at, w, values);
        flags = std::copy_n(bkgr.data + at, w, flags);
    }
    return true;
}
