/*
 * Copies an image, its two masks and its marker positions into a destination of the same width and
 * height. The mask checks and both size tests come before the first write, so a refused call
 * leaves the destination as it was. Pixels go first, then the marker list is rebuilt.
 */
#include "algorithms/core/copy_bms.h"

#include "algorithms/core/quiet_mode.h"
#include "count_check.h"

#include <algorithm>
#include <vector>

namespace {

template <class T> void copy_pixels(const qor::arrayStore<T, 2> &from, qor::arrayStore<T, 2> &to) {
    // Source and destination may share one store; there is then nothing to copy.
    if (from.data == to.data)
        return;
    const int nx = from.size[0], ny = from.size[1];
    for (int y = 0; y < ny; ++y)
        std::copy_n(from.row(y), nx, to.row(y));
}

} // namespace

void copy_bms(const float_store &source, const bool_store &source_bkgr,
              const bool_store &source_roi, const qor::markersArray &source_markers,
              float_store &destination, bool_store &destination_bkgr, bool_store &destination_roi,
              qor::markersArray &destination_markers) {
    algo::detail::require_masks(source, source_bkgr, source_roi);
    algo::detail::require_masks(destination, destination_bkgr, destination_roi);
    if (source.size[0] != destination.size[0]) {
        algo::report("(copy_bms) BitMaps Have Different Horizontal Dimensions!");
        return;
    }
    if (source.size[1] != destination.size[1]) {
        algo::report("(copy_bms) BitMaps Have Different Vertical Dimensions!");
        return;
    }
    copy_pixels(source, destination);
    copy_pixels(source_bkgr, destination_bkgr);
    copy_pixels(source_roi, destination_roi);

    // The positions are taken first: the two marker sets may be one.
    std::vector<marker> positions = source_markers.markers;
    destination_markers.clear();
    destination_markers.x_present = destination_markers.y_present = true;
    destination_markers.markers.reserve(positions.size());
    // After the clear, the largest id so far plus 1 is the count plus 1.
    int id = 0;
    // Only x and y carry over; ids are renumbered from 1 in source order, so markers with ids 7
    // and 3 arrive as 1 and 2.
    for (const marker &m : positions)
        destination_markers.add_xy(m.x, m.y, true, ++id);
}
