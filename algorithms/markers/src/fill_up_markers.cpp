/*
 * Erases marker spots by filling discs from their rims, moves markers to the centroid of local
 * contrast, and paints Gaussian spots at marker positions. The erasing routines build a mask of
 * discs around the usable markers, fill a copy of the image and write back selected pixels.
 * Recentring and drawing both call the erasing routine first, to get an estimate of the image
 * without its active markers. The background and ROI masks are only read, and an empty marker list
 * ends a call before anything is changed.
 */
#include "algorithms/markers/fill_up_markers.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/marker_cell.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/fill_up_8connected.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>

namespace {

const char *const no_markers = "No markers in active zone. Procedure is terminated";

// Sets the mask on the processed pixels of the disc of radius r (r^2 in
// single precision) within the window of half-size h around the cell.
void mark_disc(bool_store &mask, const bool_store &bkgr, const bool_store &roi, int cx, int cy,
               int h, float r) {
    algo::for_disc_pixels(bkgr, roi, cx, cy, h, r * r, [&](int x, int y) { mask(x, y) = true; });
}

// Calls f(cell) for each marker whose cell is a processed pixel (active ones
// only, unless all).
template <class F>
void for_usable(const qor::markersArray &markers, const bool_store &bkgr, const bool_store &roi,
                bool all, F f) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    for (const marker &m : markers.markers) {
        if (!all && !m.active)
            continue;
        const algo::marker_cell_t c = algo::marker_cell(m, nx, ny);
        // The cell is tested first because it indexes both masks, so a marker outside the image is
        // dropped before they are read.
        if (c.inside && algo::processed(bkgr(c.x, c.y), roi(c.x, c.y)))
            f(c);
    }
}

bool_store cleared(int nx, int ny) {
    bool_store m(nx, ny);
    m.fill(false);
    return m;
}

} // namespace

void fill_up_markers(float_store &data, const bool_store &bkgr, const bool_store &roi,
                     const qor::markersArray &markers, int diameter) {
    algo::detail::require_masks(data, bkgr, roi);
    if (markers.size() == 0) {
        algo::report(no_markers);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    const double d = diameter;
    float_store f;
    f = data;
    bool_store outer = cleared(nx, ny), inner = cleared(nx, ny);
    // The caps keep the conversion to int from overflowing. The windows are wider than the discs,
    // so the radius decides: diameter 10 gives t = 15 around radius 10 and v = 7 around radius 5.
    const int t = int(std::min(3 * d + 0.5, 2e9)) / 2, v = int(std::min(1.5 * d + 0.5, 2e9)) / 2;
    for_usable(markers, bkgr, roi, false, [&](const algo::marker_cell_t &c) {
        mark_disc(outer, bkgr, roi, c.x, c.y, t, float(diameter));
    });
    // The filter covers twice the radius of the fill, so the rim pixels of the inner discs, which
    // the fill takes as its sources, are smoothed before they are read.
    median_filter(f, bkgr, outer, 1, 3);
    for_usable(markers, bkgr, roi, false, [&](const algo::marker_cell_t &c) {
        mark_disc(inner, bkgr, roi, c.x, c.y, v, float(diameter) / 2);
    });
    // The inner discs hold no background, so the fill clears no flag; it works
    // on a copy all the same, since the image's mask is the caller's.
    bool_store bk;
    bk = bkgr;
    // Scale 1 leaves the distances unchanged, so direction 0 favours no axis. Where discs overlap,
    // the rays run on to the rim of the joined shape.
    fill_up_8connected(f, bk, inner, 1, 0, 1);
    for (std::uint64_t i = 0; i < data.count; ++i)
        if (inner.data[i])
            data.data[i] = f.data[i];
}

// Unlike fill_up_markers it takes inactive markers too and does not smooth beforehand, so the fill
// reads its rim values from the raw image.
void fill_up_markers_plain(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           const qor::markersArray &markers, int diameter) {
    algo::detail::require_masks(data, bkgr, roi);
    if (markers.size() == 0) {
        algo::report_always("Sorry. No markers.");
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    float_store f;
    f = data;
    bool_store disc = cleared(nx, ny);
    const int h = int(std::min(1.5 * diameter + 0.5, 2e9)) / 2;
    for_usable(markers, bkgr, roi, true, [&](const algo::marker_cell_t &c) {
        mark_disc(disc, bkgr, roi, c.x, c.y, h, float(diameter) / 2);
    });
    bool_store bk;
    bk = bkgr;
    fill_up_8connected(f, bk, disc, 0, 0, 1);
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) { v = f(x, y); });
}

// Moves each usable active marker to the contrast-weighted mean position of the pixels around it.
// The contrast image is finished before the loop, so moving one marker does not affect the result
// for another.
void recentre_markers_by_contrast(const float_store &data, const bool_store &bkgr,
                                  const bool_store &roi, qor::markersArray &markers, int polarity,
                                  double size) {
    algo::detail::require_masks(data, bkgr, roi);
    if (markers.size() == 0) {
        algo::report(no_markers);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    const float b = float(size);
    const float u = b * 4;
    bool_store zone = cleared(nx, ny);
    for_usable(markers, bkgr, roi, false, [&](const algo::marker_cell_t &c) {
        mark_disc(zone, bkgr, roi, c.x, c.y, std::isfinite(u) ? int(std::min(u, 1e8f)) : 0, u);
    });
    float_store q, c;
    q = data;
    // The diameter of 4 * size erases discs of radius 2 * size, and the difference between the
    // image and q then isolates the spots.
    fill_up_markers(q, bkgr, roi, markers, int(std::clamp(4 * size, -1e8, 1e8)));
    c = data;
    for (std::uint64_t i = 0; i < c.count; ++i) {
        // Polarity 1 keeps what is brighter than the fill and -1 what is darker; any other value
        // uses the image itself. Negative values become 0 because the centroid needs weights that
        // do not cancel.
        float v = c.data[i];
        if (polarity == 1)
            v = data.data[i] - q.data[i];
        else if (polarity == -1)
            v = q.data[i] - data.data[i];
        c.data[i] = v < 0 ? 0.0f : v;
    }
    gauss_filter(c, bkgr, zone, 1, 2 * b);
    // For size 5, g is 5 and limit is 100, while the window's corners lie at squared distance 50,
    // so the whole 11 x 11 square lies within the disc. The lower bound of 1 keeps a window for
    // sizes below 0.5.
    const int g = std::max(1, int(std::clamp(b + 0.5f, -1e8f, 1e8f)));
    const float limit = (2 * b) * (2 * b);
    for (marker &m : markers.markers) {
        if (!m.active)
            continue;
        const algo::marker_cell_t cell = algo::marker_cell(m, nx, ny);
        if (!cell.inside || !algo::processed(bkgr(cell.x, cell.y), roi(cell.x, cell.y)))
            continue;
        float W = 0, X = 0, Y = 0;
        algo::for_disc_pixels(bkgr, roi, cell.x, cell.y, g, limit, [&](int x, int y) {
            const float w = c(x, y);
            W += w;
            X += float(x) * w;
            Y += float(y) * w;
        });
        // Written as a negation so that a NaN sum is skipped along with a sum too small to divide
        // by.
        if (!(W > 0.000001f))
            continue;
        const double fx = X / W, fy = Y / W;
        // Each axis is accepted on its own: with size 5, a move of 5 or more in x is dropped while
        // a move of 2 in y still takes effect.
        if (std::fabs(fx - m.x) < size)
            m.x = fx;
        if (std::fabs(fy - m.y) < size)
            m.y = fy;
    }
}

void draw_markers(float_store &data, const bool_store &bkgr, const bool_store &roi,
                  const qor::markersArray &markers, int polarity, double diameter) {
    algo::detail::require_masks(data, bkgr, roi);
    if (markers.size() == 0) {
        algo::report(no_markers);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    float_store g;
    g = data;
    // Diameter 10 gives h = 50: discs of radius 25 are erased, and each spot is drawn up to 50
    // pixels away on each axis, where the Gaussian has fallen to exp(-25).
    const int h = std::max(3, int(std::clamp(5 * diameter, -1e8, 1e8)));
    fill_up_markers(g, bkgr, roi, markers, h);
    const float b = float(diameter);
    const float inv = 1.0f / b;
    const float level_r2 = (b / 2) * (b / 2);
    // Inactive markers are drawn too, whereas the erasing above covers active ones. Spots are
    // added to g one after another, so a marker close to an earlier one takes its level from
    // pixels that already contain that spot.
    for (const marker &m : markers.markers) {
        int cx = 0, cy = 0;
        if (!algo::cell_coordinate(m.x, cx) || !algo::cell_coordinate(m.y, cy))
            continue;
        const float x0 = float(m.x), y0 = float(m.y);
        float sum = 0;
        int n = 0;
        const int hl = h / 2;
        for (int y = std::max(cy - hl, 0); y <= std::min(cy + hl, ny - 1); ++y)
            for (int x = std::max(cx - hl, 0); x <= std::min(cx + hl, nx - 1); ++x) {
                const float dx = float(x) - x0, dy = float(y) - y0;
                if (dx * dx + dy * dy <= level_r2 && algo::processed(bkgr(x, y), roi(x, y))) {
                    sum += g(x, y);
                    ++n;
                }
            }
        // With no processed pixel inside the disc the level is 0 and the marker adds nothing.
        const float L = n > 0 ? sum / float(n) : 0.0f;
        for (int y = std::max(cy - h, 0); y <= std::min(cy + h, ny - 1); ++y)
            for (int x = std::max(cx - h, 0); x <= std::min(cx + h, nx - 1); ++x)
                if (algo::processed(bkgr(x, y), roi(x, y))) {
                    const float ex = (float(x) - x0) * inv, ey = (float(y) - y0) * inv;
                    // The peak equals the local level: around a level of 100, polarity 1 raises
                    // the centre to 200 and -1 brings it to 0. One diameter away the added part is
                    // 100 / e, about 37.
                    g(x, y) += float(polarity) * L * std::exp(-ex * ex - ey * ey);
                }
    }
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) { v = g(x, y); });
}
