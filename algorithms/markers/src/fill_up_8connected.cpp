/*
 * Replaces region pixels by a mean of the values found where eight rays reach the rim of the
 * region, each weighted by one over its distance. Ray lengths are tabulated once per direction,
 * the fill reads the unchanged input while it writes to a copy, and a median filter over the
 * region finishes the copy before it goes back to the caller. The flat-field routine divides an
 * image by its normalised flat and hands the pixels with extreme gains to that fill.
 */
#include "algorithms/markers/fill_up_8connected.h"

#include "algorithms/core/median_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/flat_field_correction.h"
#include "count_check.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The rays in the order their terms are summed.
constexpr int ray_dx[8] = {0, 0, -1, 1, -1, 1, -1, 1};
// The first four rays run along the axes and the last four along the diagonals; the distance step
// relies on this split through r < 4.
constexpr int ray_dy[8] = {1, -1, 0, 0, 1, 1, -1, -1};

// The two rays of each preferred axis, by direction code mod 4.
constexpr int axis_rays[4][2] = {{0, 1}, {5, 6}, {3, 2}, {7, 4}};

// Steps that each pixel's ray in direction (dx, dy) takes over ROI pixels
// inside the image: a pixel's length is 1 + its next pixel's when that one is
// in the ROI, so one sweep against the direction fills the table.
void ray_lengths(const bool_store &roi, int dx, int dy, std::vector<std::int32_t> &len) {
    const int nx = roi.size[0], ny = roi.size[1];
    len.assign(std::size_t(nx) * ny, 0);
    for (int k = 0; k < ny; ++k) {
        // Rows and columns are visited from the side the ray points to, so the neighbour's length
        // is final before it is read. In a row of four ROI pixels with dx = 1 the lengths come out
        // as 3, 2, 1, 0.
        const int y = dy > 0 ? ny - 1 - k : k;
        const int ny_next = y + dy;
        const bool row_in = ny_next >= 0 && ny_next < ny;
        for (int i = 0; i < nx; ++i) {
            const int x = dx > 0 ? nx - 1 - i : i;
            const int x_next = x + dx;
            if (!row_in || x_next < 0 || x_next >= nx || !roi(x_next, ny_next))
                continue;
            len[std::size_t(y) * nx + x] = 1 + len[std::size_t(ny_next) * nx + x_next];
        }
    }
}

} // namespace

void fill_up_8connected(float_store &data, bool_store &bkgr, const bool_store &roi,
                        int bg_fill_flag, int direction, float scale) {
    algo::detail::require_masks(data, bkgr, roi);
    if (double(scale) < 0.001) {
        algo::report("Scale < 0.001" + std::to_string(0));
        return;
    }
    // Scales from 0.001 up to 0.01 pass the check above but switch the preferred axis off, and
    // direction is then neither checked nor used.
    const bool preferred = double(scale) >= 0.01;
    if (preferred && (direction < 0 || direction > 7)) {
        // Refused before any change rather than after part of the image.
        algo::report_always("LOUT");
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    float_store result;
    result = data;
    bool_store bk;
    bk = bkgr;
    std::vector<std::int32_t> len[8];
    for (int r = 0; r < 8; ++r)
        ray_lengths(roi, ray_dx[r], ray_dy[r], len[r]);
    const float diagonal = std::sqrt(2.0f);
    bool scaled[8] = {};
    if (preferred)
        for (int r : axis_rays[direction % 4])
            scaled[r] = true;

    for (int y = ny - 1; y >= 0; --y) {
        const bool *rr = roi.row(y), *bb = bkgr.row(y);
        for (int x = 0; x < nx; ++x) {
            if (!rr[x] || (bg_fill_flag != 1 && bb[x]))
                continue;
            const std::size_t at = std::size_t(y) * nx + x;
            // A zero length puts the pixel on the rim of the region or image in that direction.
            // Such pixels get no mean and serve as ray ends for the inner ones.
            bool open = true;
            for (int r = 0; r < 8 && open; ++r)
                open = len[r][at] > 0;
            if (!open)
                continue;
            float W = 0, S = 0;
            for (int r = 0; r < 8; ++r) {
                const int n = len[r][at];
                const int ex = x + n * ray_dx[r], ey = y + n * ray_dy[r];
                if (bkgr(ex, ey))
                    continue;
                float d = r < 4 ? float(n) : float(n) * diagonal;
                // A scale above 1 shortens the distance and so raises the weight: 4 steps at scale
                // 2 count as 2, giving weight 0.5 instead of 0.25.
                if (scaled[r])
                    d /= scale;
                if (d < 0.001f)
                    continue;
                W += 1.0f / d;
                S += data(ex, ey) / d;
            }
            // No ray gave a usable end, so the pixel gets no mean and its background flag stays.
            if (W == 0)
                continue;
            result(x, y) = S / W;
            if (bg_fill_flag == 1)
                bk(x, y) = false;
        }
    }
    median_filter(result, bk, roi, 1, 3);
    data = result;
    bkgr = bk;
}

void flat_field_correction_into(const float_store &image, const float_store &flat,
                                float_store &output) {
    if (!masked_ops::same_sizes(image, flat) || !masked_ops::same_sizes(image, output)) {
        algo::report("Images have different dimensions. Procedure is terminated");
        return;
    }
    const int nx = image.size[0], ny = image.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    const float m = algo::flat_field_mean(flat);
    if (m == 0 || !std::isfinite(m)) {
        algo::report("Flat field mean is zero. Procedure is terminated");
        return;
    }
    bool_store flagged(nx, ny), none(nx, ny);
    none.fill(false);
    bool any = false;
    for (int y = 0; y < ny; ++y) {
        const float *im = image.row(y), *f = flat.row(y);
        float *o = output.row(y);
        bool *g = flagged.row(y);
        for (int x = 0; x < nx; ++x) {
            const float q = f[x] / m;
            // With a flat mean of 100, a flat value of 20 gives q = 0.2, which is divided but also
            // flagged for the fill. A value of 10 gives 0.1, which is flagged and copied
            // undivided, so zero and negative gains never become divisors.
            g[x] = q < 0.25f || q > 4.0f;
            any = any || g[x];
            o[x] = q > 0.125f ? im[x] / q : im[x];
        }
    }
    if (any)
        fill_up_8connected(output, none, flagged, 0, 0, 1);
}
