/*
 * Resamples an image, its two masks and its markers to the size that `destination` has on entry.
 * The source is laid into work stores large enough for both sizes, scale_rotate_relative rescales
 * them there, and the top-left corner of the wanted size is copied out. A refused size returns
 * before any destination is written.
 */
#include "algorithms/image_resize.h"

#include "algorithms/quiet_mode.h"
#include "algorithms/scale_rotate.h"

#include "count_check.h"

#include <algorithm>

namespace {

// Copies the source into the top-left corner of the work store and repeats
// its last column and row over the rest.
template <class T> void place_with_edges(const qor::arrayStore<T, 2> &source, qor::arrayStore<T, 2> &work) {
    // Needs nx and ny of at least 1, since from[nx - 1] and row ny - 1 are read, and a work store
    // no smaller than the source; ImageResize ensures both.
    const int nx = source.size[0], ny = source.size[1];
    const int wx = work.size[0], wy = work.size[1];
    for (int y = 0; y < ny; ++y) {
        const T *from = source.row(y);
        T *to = work.row(y);
        std::copy_n(from, nx, to);
        std::fill(to + nx, to + wx, from[nx - 1]);
    }
    // Row ny - 1 already has its right edge filled, so copying it fills the lower right corner
    // too.
    for (int y = ny; y < wy; ++y)
        std::copy_n(work.row(ny - 1), wx, work.row(y));
}

template <class T>
void take_corner(const qor::arrayStore<T, 2> &work, qor::arrayStore<T, 2> &destination, int nx1,
                 int ny1) {
    destination.resize(nx1, ny1);
    for (int y = 0; y < ny1; ++y)
        std::copy_n(work.row(y), nx1, destination.row(y));
}

} // namespace

void ImageResize(const float_store &source, const bool_store &source_bkgr,
                 const bool_store &source_roi, const qor::markersArray &source_markers,
                 float_store &destination, bool_store &destination_bkgr,
                 bool_store &destination_roi, qor::markersArray &destination_markers, int type) {
    algo::detail::require_masks(source, source_bkgr, source_roi);
    const int nx1 = destination.size[0], ny1 = destination.size[1];
    if (nx1 < 3) {
        algo::report_always("ImageResize: NX1 < 3 , Procedure is Canceled");
        return;
    }
    if (ny1 < 3) {
        algo::report_always("ImageResize: NY1 < 3 , Procedure is Canceled");
        return;
    }
    if (nx1 > 16368) {
        algo::report_always("ImageResize: NX1 > 16368 , Procedure is Canceled");
        return;
    }
    if (ny1 > 16368) {
        algo::report_always("ImageResize: NY1 > 16368 , Procedure is Canceled");
        return;
    }
    const int nx = source.size[0], ny = source.size[1];
    // Going from 100 columns to 250 gives wx = 250 and sx = 2.5; going from 250 to 100 keeps wx =
    // 250, with sx = 0.4.
    const int wx = std::max(nx, nx1), wy = std::max(ny, ny1);
    float_store data(wx, wy);
    bool_store bkgr(wx, wy), roi(wx, wy);
    qor::markersArray markers = source_markers;
    if (nx > 0 && ny > 0) {
        place_with_edges(source, data);
        place_with_edges(source_bkgr, bkgr);
        place_with_edges(source_roi, roi);
        const float sx = float(nx1) / float(nx), sy = float(ny1) / float(ny);
        scale_rotate_relative(data, bkgr, roi, markers, sx, sy, 0, 0, 0, 0, 0, type);
    } else {
        // An empty source has no edge to repeat and would put a zero under sx or sy, so a blank
        // image with the whole roi set is returned.
        data.fill(0.0f);
        bkgr.fill(false);
        roi.fill(true);
    }

    take_corner(data, destination, nx1, ny1);
    take_corner(bkgr, destination_bkgr, nx1, ny1);
    take_corner(roi, destination_roi, nx1, ny1);
    destination_markers.copy_markers(markers);
    destination_markers.name = markers.name;
}
