/*
 * Fits an asked rectangle to the file, cuts its sides to multiples of 4 and sizes the image to
 * match. When either side ends up below 4, it returns an empty region before touching the image.
 */
#include "frame2d/reader_region.h"

#include <algorithm>
#include <cstdint>

qor::qorRect reader_region(int nx, int ny, qor::image& im, const qor::qorRect& region,
                           bool cleared) {
    std::int64_t x0, x1, y0, y1; // wide: a region far outside the file must not overflow
    if (region.is_empty()) {
        x0 = 0;
        x1 = nx - nx % 4;
        y0 = 0;
        y1 = ny - ny % 4;
    } else {
        x0 = std::max<std::int64_t>(region.x0, 0);
        x1 = std::min<std::int64_t>(region.x1, nx);
        // The asked y counts from the bottom: with ny 100, y0 90 and y1 70 become 10 and 30.
        y0 = std::max<std::int64_t>(std::int64_t(ny) - region.y0, 0);
        y1 = std::min<std::int64_t>(std::int64_t(ny) - region.y1, ny);
        if (x1 > x0)
            x1 -= (x1 - x0) % 4;
        if (y1 > y0)
            y1 -= (y1 - y0) % 4;
    }
    if (x1 - x0 < 4 || y1 - y0 < 4)
        return {};
    if (cleared)
        im.recreate(int(x1 - x0), int(y1 - y0));
    else
        im.create({int(x1 - x0), int(y1 - y0)}, true, true, true, 5);
    return {std::int32_t(x0), std::int32_t(y0), std::int32_t(x1), std::int32_t(y1)};
}
