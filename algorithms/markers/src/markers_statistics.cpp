/*
 * Measures the spots under a set of markers: a sign, a relative intensity and an equivalent
 * diameter for each, plus summary values. A length R, taken from the image size and the closest
 * pair of markers, sets filter windows, discs and margins. Two filtered versions of the image give
 * the contrast map K. K is thresholded for a first radius, then for a region grown from the
 * marker's pixel, and is finally overwritten to yield the intensities, so these steps must keep
 * their order. The same region growing also serves a routine that fills a closed region in a mask.
 */
#include "algorithms/markers/markers_statistics.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/marker_cell.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/filters/median_filter_fast.h"
#include "algorithms/markers/smooth_filter_fast.h"
#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"
#include "count_check.h"
#include "daxo/messages.h"
#include "marker_set_start.h"
#include "spot_peaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const double pi = 3.14159265359;
// States of a work entry: fresh is open and not reached, wall blocks the growth, grown is reached
// with its neighbours examined. The fill value v marks an entry reached but still waiting, so v
// has to differ from these three.
const int fresh = -10, wall = -1, grown = -5;

// The work entries of the columns ox.. and rows oy.. of a rectangle that holds the box.
struct work_area {
    std::vector<int> &cells;
    int ox, oy, width;
    int &at(int x, int y) { return cells[std::size_t(y - oy) * std::size_t(width) + (x - ox)]; }
};

// The passes of the region growing inside the box x0..x1-1, y0..y1-1 (which
// lies in the work area); true when the region reached the box's frame.
bool grow_region(work_area a, int n, int x0, int x1, int y0, int y1, int v, int &pass_limit) {
    // The scan works in place, so growth to the right or downwards runs on within one pass, while
    // a neighbour to the left or above waits for the next. With n of 1 or less there is no pass
    // and the seed stays v. The 64-bit type keeps n - 1 from overflowing.
    for (std::int64_t pass = 1; pass <= std::int64_t(n) - 1; ++pass) {
        bool added = false;
        for (int y = y0 + 1; y <= y1 - 2; ++y)
            for (int x = x0 + 1; x <= x1 - 2; ++x) {
                if (a.at(x, y) != v)
                    continue;
                const int nbx[4] = {x - 1, x + 1, x, x};
                const int nby[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4; ++k) {
                    int &e = a.at(nbx[k], nby[k]);
                    if (e != fresh)
                        continue;
                    // A fresh entry on the outermost row or column means the region is not closed
                    // inside the box. Growth stops at once with the entries half done, so callers
                    // must not count them. For x0 = 30 and x1 = 70 the frame columns are 30 and
                    // 69.
                    if (nbx[k] <= x0 || nbx[k] >= x1 - 1 || nby[k] <= y0 || nby[k] >= y1 - 1)
                        return true;
                    e = v;
                    added = true;
                }
                a.at(x, y) = grown;
            }
        if (!added)
            break;
        if (pass == std::int64_t(n) - 1)
            pass_limit = 1;
    }
    return false;
}

// A marker's pixel (trunc(x + 0.5), trunc(y + 0.5)) in double precision.
struct pixel_t {
    int x = 0, y = 0;
    bool inside = false;
};

pixel_t pixel_of(const marker &m, int nx, int ny) {
    pixel_t p;
    const double fx = m.x + 0.5, fy = m.y + 0.5;
    // Converting a double outside the range of int is undefined, so far positions, and NaN, which
    // fails the comparison, leave here with inside false.
    if (!(std::fabs(fx) < 1e9 && std::fabs(fy) < 1e9))
        return p;
    // Truncation goes towards zero: x = 3.6 gives pixel 4, and x = -1.2 gives -0.7 and so pixel 0,
    // which counts as inside.
    p.x = int(fx);
    p.y = int(fy);
    p.inside = p.x >= 0 && p.y >= 0 && p.x < nx && p.y < ny;
    return p;
}

// Calls f(x, y) for the pixels of the square of half-size h around (x0, y0)
// clipped to the image whose offsets pass the single-precision disc test.
template <class F> void for_disc(int nx, int ny, int x0, int y0, int h, float limit, F f) {
    // Sums in 64 bits keep x0 + h from overflowing. The limit is a squared radius: h = 2 with
    // limit 4 passes 13 pixels, offset (2, 0) among them but not (2, 1).
    const std::int64_t ya = std::max<std::int64_t>(std::int64_t(y0) - h, 0);
    const std::int64_t yb = std::min<std::int64_t>(std::int64_t(y0) + h, ny - 1);
    const std::int64_t xa = std::max<std::int64_t>(std::int64_t(x0) - h, 0);
    const std::int64_t xb = std::min<std::int64_t>(std::int64_t(x0) + h, nx - 1);
    for (std::int64_t y = ya; y <= yb; ++y)
        for (std::int64_t x = xa; x <= xb; ++x) {
            const float dx = float(x - x0), dy = float(y - y0);
            if (dx * dx + dy * dy <= limit)
                f(int(x), int(y));
        }
}

// The threshold halfway between the smallest and largest K of a disc.
float disc_threshold(const float_store &K, int x0, int y0, int h, float limit) {
    // A disc with lo 2 and hi 10 gives 6. In a flat disc the threshold equals the value itself, so
    // the callers' strict > finds no pixel.
    float lo = 1e30f, hi = -1e30f;
    for_disc(K.size[0], K.size[1], x0, y0, h, limit, [&](int x, int y) {
        if (K(x, y) < lo)
            lo = K(x, y);
        if (K(x, y) > hi)
            hi = K(x, y);
    });
    return float((double(hi) + double(lo)) / 2);
}

// Sign of the spot: -1 when the mean of the square ring of half-size P
// (pixels inside the image, the far side taken only when both sides are in)
// is above the pixel's own value.
int spot_sign(const float_store &data, int cx, int cy, int P) {
    const int nx = data.size[0], ny = data.size[1];
    auto in_x = [&](std::int64_t x) { return x >= 0 && x < nx; };
    auto in_y = [&](std::int64_t y) { return y >= 0 && y < ny; };
    const std::int64_t left = std::int64_t(cx) - P, right = std::int64_t(cx) + P;
    const std::int64_t top = std::int64_t(cy) - P, bottom = std::int64_t(cy) + P;
    float sum = 0;
    std::int64_t count = 0;
    for (std::int64_t y = std::max<std::int64_t>(top, 0);
         y <= std::min<std::int64_t>(bottom, ny - 1); ++y) {
        // With cx = 2 and P = 3 the left column is -1, so column 5 is left out too, even in a wide
        // image.
        if (in_x(left)) {
            sum += data(int(left), int(y));
            ++count;
            if (in_x(right)) {
                sum += data(int(right), int(y));
                ++count;
            }
        }
    }
    for (std::int64_t x = std::max<std::int64_t>(left + 1, 0);
         x <= std::min<std::int64_t>(right - 1, nx - 1); ++x) {
        if (in_y(top)) {
            sum += data(int(x), int(top));
            ++count;
            if (in_y(bottom)) {
                sum += data(int(x), int(bottom));
                ++count;
            }
        }
    }
    // Without a ring pixel inside the image the sign falls back to 1, as it does when the mean
    // equals the pixel.
    if (count == 0)
        return 1;
    const float mean = sum / float(count);
    return mean > data(cx, cy) ? -1 : 1;
}

// Pixels nearer than b to an edge become 0.
void clear_frame(float_store &img, int b) {
    const int nx = img.size[0], ny = img.size[1];
    for (int y = 0; y < ny; ++y) {
        float *r = img.row(y);
        for (int x = 0; x < nx; ++x)
            if (x < b || x >= nx - b || y < b || y >= ny - b)
                r[x] = 0;
    }
}

} // namespace

// R is one hundredth of the longer image side, but at most two thirds of the smallest marker
// distance. For 4000 x 3000 pixels R starts at 40; with a closest pair 45 apart, 1.5 * 40 exceeds
// 45 and R becomes 30. Fewer than two markers leave the cap unused, and two at one position make R
// 0.
double markers_statistics_scale(const qor::markersArray &markers, int nx, int ny) {
    float dmin = 1e30f;
    const auto &ms = markers.markers;
    for (std::size_t i = 0; i < ms.size(); ++i)
        for (std::size_t j = i + 1; j < ms.size(); ++j) {
            const float dx = float(ms[i].x) - float(ms[j].x);
            const float dy = float(ms[i].y) - float(ms[j].y);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < dmin)
                dmin = d;
        }
    double R = 0.01 * std::max(nx, ny);
    if (1.5 * R > dmin)
        R = dmin / 1.5;
    return R;
}

// Mode 0 writes v where the region grew, mode 1 where open entries were not reached, in the whole
// image and not just the box; barrier_flag 1 adds the barriers. If the region reaches the frame,
// output stays all 0 and *not_closed is 1. Hitting the pass limit still writes what was grown.
void fill_region_in_box(int_store &output, const int_store &barriers, int sx, int sy, int n, int x0,
                        int x1, int y0, int y1, int v, int mode, int barrier_flag, int *not_closed,
                        int *pass_limit) {
    if (output.size[0] != barriers.size[0] || output.size[1] != barriers.size[1])
        qor::raise<qor::DimError>(algo::detail::file_part(__FILE__), __LINE__);
    const int nx = output.size[0], ny = output.size[1];
    int closed_flag = 0, limit_flag = 0;
    // Output is cleared before the barriers are read, so the two must not share their data.
    output.fill(0);
    std::vector<int> cells(output.count);
    for (std::uint64_t i = 0; i < output.count; ++i)
        cells[i] = barriers.data[i] == 255 ? wall : fresh;
    work_area a{cells, 0, 0, nx};
    // The seed replaces a barrier at its pixel. With a seed outside the image nothing grows, and
    // mode 1 then marks every open entry.
    if (sx >= 0 && sy >= 0 && sx < nx && sy < ny)
        a.at(sx, sy) = v;
    // A box reaching past the image would scan outside it.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, nx);
    y1 = std::min(y1, ny);
    if (grow_region(a, n, x0, x1, y0, y1, v, limit_flag))
        closed_flag = 1;
    else
        for (std::uint64_t i = 0; i < output.count; ++i) {
            const int e = cells[i];
            if ((mode == 0 && e == grown) || (mode == 1 && e == fresh) ||
                (barrier_flag == 1 && e == wall))
                output.data[i] = v;
        }
    if (not_closed)
        *not_closed = closed_flag;
    if (pass_limit)
        *pass_limit = limit_flag;
}

void markers_statistics(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                        const qor::markersArray &markers, qor::arrayStore<int, 1> &signs,
                        qor::arrayStore<float, 1> &intensities,
                        qor::arrayStore<float, 1> &diameters, int *positive, int *negative,
                        float *min_diameter, float *mean_diameter, float *max_diameter,
                        float *mean_intensity, float *min_intensity) {
    if (!algo::detail::markers_to_process(data, bkgr, roi, markers))
        return;
    const int N = markers.size();
    algo::detail::require_size(signs.count, N);
    algo::detail::require_size(intensities.count, N);
    algo::detail::require_size(diameters.count, N);
    const int nx = data.size[0], ny = data.size[1];

    std::vector<pixel_t> pix(static_cast<std::size_t>(N));
    for (int k = 0; k < N; ++k) {
        pix[k] = pixel_of(markers.markers[k], nx, ny);
        // These defaults stay for a marker outside the image. It still enters the summaries: it
        // counts as positive and brings a 0 into the diameter and intensity means.
        signs(k) = 1;
        intensities(k) = 0;
        diameters(k) = 0;
    }

    const double R = markers_statistics_scale(markers, nx, ny);
    const float Rf = float(R);
    const int window = algo::clamped_trunc(R);
    const int b = algo::clamped_trunc(0.5 * R + 0.5);

    bool_store Z(nx, ny), Z0(nx, ny);
    algo::fill_marker_zone(Z0, bkgr, roi, markers, algo::clamped_trunc(2 * Rf), 2 * Rf);
    Z = Z0;
    float_store G, B;
    G = data;
    B = data;
    // This smoothing starts at an R of about 7.99 and is the same for both images, so they differ
    // only through the large-window filters that follow.
    if (std::trunc(R + 0.01) > 7) {
        for (float_store *t : {&G, &B}) {
            median_filter(*t, bkgr, Z, 1, 3);
            gauss_filter(*t, bkgr, Z, 1, float(R / 10));
        }
    }
    {
        // Both large-window routines rewrite the masks they are given.
        bool_store b2;
        b2 = bkgr;
        median_filter_fast(B, b2, Z, 1, window);
        Z = Z0;
        b2 = bkgr;
        smooth_filter_fast(G, b2, Z, window);
        Z = Z0;
    }
    algo::fill_marker_zone(Z, bkgr, roi, markers, algo::clamped_trunc(1.5f * Rf), 1.5f * Rf);

    float_store K(nx, ny);
    for (std::uint64_t i = 0; i < K.count; ++i)
        K.data[i] = Z.data[i] ? std::fabs(G.data[i] - B.data[i]) : 0.0f;
    clear_frame(K, b);

    // Sign and first radius.
    const int P = algo::clamped_trunc(Rf);
    const float disc1 = Rf * Rf;
    double rmax = -1e30;
    for (int k = 0; k < N; ++k) {
        if (!pix[k].inside)
            continue;
        const int cx = pix[k].x, cy = pix[k].y;
        const float t = disc_threshold(K, cx, cy, P, disc1);
        // The pixels above the threshold are taken as the area of a circle: 315 of them give
        // sqrt(315 / pi), about 10.01. The largest such radius over the markers sets one box size
        // for all of them, here R2 = 20.
        std::int64_t c1 = 0;
        for_disc(nx, ny, cx, cy, P, disc1, [&](int x, int y) { c1 += K(x, y) > t; });
        rmax = std::max(rmax, std::sqrt(double(c1) / pi));
        signs(k) = spot_sign(data, cx, cy, P);
    }

    // Equivalent diameters: the region of the spot grown from the marker's
    // pixel among the pixels of the disc above its threshold. Only the box's
    // entries are ever read, so the work area is the box.
    {
        const int R2 = std::max(0, algo::clamped_trunc(2 * rmax));
        const float disc2 = float((2 * rmax) * (2 * rmax));
        qor::message_flood_guard one_box;
        std::vector<int> cells;
        for (int k = 0; k < N; ++k) {
            if (!pix[k].inside)
                continue;
            const int cx = pix[k].x, cy = pix[k].y;
            const float t2 = disc_threshold(K, cx, cy, R2, disc2);
            // The box is one short on the far side: cx = 50 and R2 = 20 cover columns 30 to 69, so
            // the disc's pixel at column 70 must be dropped by the test below before it is used as
            // an index.
            const int x0 = std::max(cx - R2, 0), x1 = std::min(nx, cx + R2);
            const int y0 = std::max(cy - R2, 0), y1 = std::min(ny, cy + R2);
            std::int64_t c2 = 0;
            if (x1 > x0 && y1 > y0) {
                const int w = x1 - x0;
                cells.assign(std::size_t(w) * std::size_t(y1 - y0), wall);
                work_area a{cells, x0, y0, w};
                for_disc(nx, ny, cx, cy, R2, disc2, [&](int x, int y) {
                    if (x >= x0 && x < x1 && y >= y0 && y < y1 && K(x, y) > t2)
                        a.at(x, y) = fresh;
                });
                if (cx < x1 && cy < y1)
                    a.at(cx, cy) = 127;
                int limit_flag = 0;
                const bool open = grow_region(a, R2, x0, x1, y0, y1, 127, limit_flag);
                if (open || limit_flag)
                    algo::report("NonFermee or Error Fill PelRegion");
                // For an open region c2 stays 0 and so does the diameter. After the pass limit the
                // entries grown so far are counted; 79 of them give a diameter of about 10.03.
                if (!open)
                    c2 = std::count(cells.begin(), cells.end(), grown);
            }
            diameters(k) = float(2 * std::sqrt(double(c2) / pi));
        }
    }

    float dmin = 1e30f, dmax = -1e30f, dsum = 0;
    int pos = 0, neg = 0;
    for (int k = 0; k < N; ++k) {
        dmin = std::min(dmin, diameters(k));
        dmax = std::max(dmax, diameters(k));
        dsum += diameters(k);
        pos += signs(k) == 1;
        neg += signs(k) == -1;
    }

    // Contrast cleaning, peaks over their surrounding rings and an opening.
    gauss_filter(K, bkgr, Z, 1, float(R / 6));
    float ksum = 0;
    for (std::uint64_t i = 0; i < K.count; ++i)
        ksum += K.data[i];
    // The mean is taken over the whole image, pixels outside the zone included. With a mean of 3,
    // a value of 10 becomes 7 and one of 2 becomes 0.
    const float kmean = K.count ? ksum / float(K.count) : 0.0f;
    for (std::uint64_t i = 0; i < K.count; ++i) {
        const float v = K.data[i] - kmean;
        K.data[i] = v < 0 ? 0.0f : v;
    }
    // For R = 30 the radii are 4 and 30, and M below is 4. The lower bound of 1 keeps a small R
    // from giving a radius of 0.
    const int r1 = std::max(1, algo::clamped_trunc(0.125 * R + 0.5));
    const int r2 = std::max(1, algo::clamped_trunc(R + 0.5));
    algo::detail::spot_peaks(K, bkgr, Z, r1, r2, G);
    clear_frame(G, b);
    const int M = algo::clamped_trunc(double(float(0.25 * R)) + 0.5) / 2;
    algo::detail::open_square(G, B, M);
    gauss_filter(G, bkgr, Z, 1, float(0.5 * R));

    float top = -1e30f;
    for (int k = 0; k < N; ++k)
        if (pix[k].inside) {
            intensities(k) = G(pix[k].x, pix[k].y);
            top = std::max(top, intensities(k));
        }
    float imin = 1e30f, isum = 0;
    // Without a usable maximum the intensities all become 0. Otherwise they are relative to the
    // strongest marker: 8 and 2 become 1 and 0.25.
    const bool none = !(std::isfinite(top) && top != 0);
    for (int k = 0; k < N; ++k) {
        float v = pix[k].inside && !none ? intensities(k) / top : 0.0f;
        intensities(k) = v;
        imin = std::min(imin, v);
        isum += v;
    }

    *positive = pos;
    *negative = neg;
    *min_diameter = dmin;
    *max_diameter = dmax;
    *mean_diameter = dsum / float(N);
    *mean_intensity = isum / float(N);
    *min_intensity = imin;
}
