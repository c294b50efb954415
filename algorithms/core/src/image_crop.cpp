/*
 * Cuts or pads an image, its two masks and its markers to a new frame, whose size is the one
 * destination already has on entry. One offset per axis ties the frames together: destination (x,
 * y) shows source (x + dx, y + dy), for pixels and markers alike. A new width or height of 9 or
 * less, or of 16369 or more, is reported and leaves the outputs untouched. Otherwise aliased
 * inputs are copied first, then the outputs are filled, then the overlap is written over the fill.
 */
#include "algorithms/core/image_crop.h"

#include "algorithms/core/quiet_mode.h"

#include "count_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Offset of the new frame in the old image: keep the first pixels (-1), the
// last ones (1) or centre (anything else), truncating toward zero.
std::int64_t frame_offset(int old_size, int new_size, int regime) {
    const std::int64_t grow = std::int64_t(old_size) - new_size;
    if (regime == -1)
        return 0;
    if (regime == 1)
        return grow;
    // Centred, cropping 100 to 60 gives 20, padding 60 to 100 gives -20, and padding 10 to 15
    // gives -5 / 2 = -2.
    return grow / 2;
}

} // namespace

void ImageCrop(const float_store &source, const bool_store &source_bkgr,
               const bool_store &source_roi, const qor::markersArray &source_markers,
               float_store &destination, bool_store &destination_bkgr, bool_store &destination_roi,
               qor::markersArray &destination_markers, int horizontal_regime, int vertical_regime) {
    algo::detail::require_masks(source, source_bkgr, source_roi);
    const int nx1 = destination.size[0], ny1 = destination.size[1];
    if (nx1 <= 9) {
        algo::report_always("ImageCrop: Image new width is too small, Procedure is Canceled");
        return;
    }
    if (ny1 <= 9) {
        algo::report_always("ImageCrop: Image new height is too small, Procedure is Canceled");
        return;
    }
    if (nx1 >= 16369) {
        algo::report_always(
            "ImageCrop: Image new width is much more bigger than old one, Procedure is Canceled");
        return;
    }
    if (ny1 >= 16369) {
        algo::report_always(
            "ImageCrop: Image new height is much moer bigger than old one, Procedure is Canceled");
        return;
    }
    const int nx = source.size[0], ny = source.size[1];
    // Vertically the regimes run the other way: -1 keeps the last row.
    const std::int64_t dx = frame_offset(nx, nx1, horizontal_regime);
    const std::int64_t dy = frame_offset(ny, ny1,
                                         vertical_regime == -1  ? 1
                                         : vertical_regime == 1 ? -1
                                                                : 0);

    // A destination that is also the source is read from a copy.
    float_store data_copy;
    bool_store bkgr_copy, roi_copy;
    const float_store *src = &source;
    const bool_store *src_bkgr = &source_bkgr;
    const bool_store *src_roi = &source_roi;
    if (&source == &destination)
        data_copy = source, src = &data_copy;
    // Either destination mask may be the same object as this input, and both are resized and
    // filled before the source rows are read.
    if (&source_bkgr == &destination_bkgr || &source_bkgr == &destination_roi)
        bkgr_copy = source_bkgr, src_bkgr = &bkgr_copy;
    if (&source_roi == &destination_bkgr || &source_roi == &destination_roi)
        roi_copy = source_roi, src_roi = &roi_copy;
    // Copied without a test for aliasing, since clear() below would empty the source list if both
    // arguments were one object.
    const std::vector<marker> markers = source_markers.markers;

    // Pixels with no source under them keep these fills: value 0, not background, inside the roi.
    destination.fill(0.0f);
    destination_bkgr.resize(nx1, ny1);
    destination_roi.resize(nx1, ny1);
    destination_bkgr.fill(false);
    destination_roi.fill(true);
    // Destination columns x0 .. x1 - 1 and rows y0 .. y1 - 1 lie over the source.
    const int x0 = int(std::max<std::int64_t>(0, -dx));
    // Padding 60 to 100 centred has dx = -20, so x0 = 20 and x1 = min(100, 80) = 80: columns 20 to
    // 79 take source columns 0 to 59.
    const int x1 = int(std::min<std::int64_t>(nx1, nx - dx));
    const int y0 = int(std::max<std::int64_t>(0, -dy));
    const int y1 = int(std::min<std::int64_t>(ny1, ny - dy));
    for (int y = y0; y < y1 && x0 < x1; ++y) {
        const int from = int(x0 + dx), row = int(y + dy), count = x1 - x0;
        std::copy_n(src->row(row) + from, count, destination.row(y) + x0);
        std::copy_n(src_bkgr->row(row) + from, count, destination_bkgr.row(y) + x0);
        std::copy_n(src_roi->row(row) + from, count, destination_roi.row(y) + x0);
    }

    destination_markers.clear();
    for (const marker &m : markers) {
        const double x = m.x - double(dx), y = m.y - double(dy);
        // A marker must lie at least half a pixel inside the frame: with width 60 and dx = 20,
        // source x = 50 becomes 30 and stays, while 20.4 becomes 0.4 and is dropped.
        if (x >= 0.5 && x <= nx1 - 0.5 && y >= 0.5 && y <= ny1 - 0.5)
            destination_markers.add_full(x, y, m.z, m.f, m.active, m.id);
    }
}
