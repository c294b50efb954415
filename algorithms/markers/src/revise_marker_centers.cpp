/*
 * Moves each marker towards the centre of the bright spot, or with pos_neg -1 the dark spot, that
 * it sits on. Both passes read one smoothed copy of the image and change only the markers. The
 * first takes the intensity-weighted centre around the marker's cell; the second starts from that
 * result, finds the peak nearby, checks it against the ring around it and takes a sharper centre
 * there. A marker that fails a test keeps the position it has reached.
 */
#include "algorithms/markers/revise_marker_centers.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/marker_cell.h"
#include "marker_set_start.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct frame {
    int nx, ny, l;
    // A square of half-size l + 1 around (x, y) lies inside the image.
    bool inside_margin(int x, int y) const {
        // Widened before adding, so l + 1 cannot overflow. With nx = 100 and l = 5, x may run from
        // 6 to 93, and 93 + 6 is still the last column, 99.
        const std::int64_t m = std::int64_t(l) + 1;
        return x >= m && y >= m && x <= nx - m - 1 && y <= ny - m - 1;
    }
};

// The marker takes part in a pass: active, its cell inside the margin and processed.
bool takes_part(const marker &m, const bool_store &bkgr, const bool_store &roi, const frame &f,
                algo::marker_cell_t &c) {
    return algo::usable_marker(m, bkgr, roi, c) && f.inside_margin(c.x, c.y);
}

// Weighted centre of the square of half-size l around (x0, y0), in single
// precision in row order; false when the weights sum to 1e-6 or less.
template <class Weight> bool centre_of(int x0, int y0, int l, Weight weight, float &fx, float &fy) {
    float S0 = 0, Sx = 0, Sy = 0;
    for (int y = y0 - l; y <= y0 + l; ++y)
        for (int x = x0 - l; x <= x0 + l; ++x) {
            float w = 0;
            if (!weight(x, y, w))
                continue;
            S0 += w;
            Sx += float(x) * w;
            Sy += float(y) * w;
        }
    if (!(S0 > 1e-6f))
        return false;
    fx = Sx / S0;
    fy = Sy / S0;
    return true;
}

// Each axis is judged alone: a marker may move in x and stay in y. A step of radius or more is
// dropped, not shortened.
void move_to(marker &m, float fx, float fy, double radius) {
    if (std::fabs(m.x - double(fx)) < radius)
        m.x = fx;
    if (std::fabs(m.y - double(fy)) < radius)
        m.y = fy;
}

} // namespace

marker_center_sizes marker_center_sizes_for(double radius) {
    const float Rf = float(radius);
    marker_center_sizes s{};
    s.zone = algo::clamped_trunc(4 * Rf);
    s.diameter = float(2 * radius);
    // For radius 5 this gives l = trunc(5.5) = 5 and surround = 8 * 6 = 48, the number of pixels
    // in the ring: 13 * 13 - 11 * 11.
    s.l = std::max(1, algo::clamped_trunc(2 * Rf * 0.5f + 0.5f));
    s.surround = 8 * (s.l + 1);
    return s;
}

void revise_marker_centers(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                           qor::markersArray &markers, int pos_neg, double radius) {
    if (!algo::detail::markers_to_process(data, bkgr, roi, markers))
        return;
    const int nx = data.size[0], ny = data.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    const float Rf = float(radius);
    const marker_center_sizes s = marker_center_sizes_for(radius);
    const frame f{nx, ny, s.l};

    float vmin = 1e30f, vmax = -1e30f;
    for (std::uint64_t i = 0; i < data.count; ++i) {
        if (data.data[i] < vmin)
            vmin = data.data[i];
        if (data.data[i] > vmax)
            vmax = data.data[i];
    }

    bool_store zone(nx, ny);
    algo::fill_marker_zone(zone, bkgr, roi, markers, s.zone, 4 * Rf);

    // Dark spots become bright ones: the image upside down within its range.
    float_store G;
    G = data;
    if (pos_neg == -1) {
        const float top = vmax + vmin;
        for (std::uint64_t i = 0; i < G.count; ++i)
            G.data[i] = top - G.data[i];
    }
    gauss_filter(G, bkgr, zone, 1, s.diameter);

    // The disc trims the square only for small radii: at radius 5 a corner has 50 against 100, at
    // radius 0.5 it has 2 against 1 and is left out.
    const float disc = (2 * Rf) * (2 * Rf);
    for (marker &m : markers.markers) {
        algo::marker_cell_t c;
        if (!takes_part(m, bkgr, roi, f, c))
            continue;
        float fx = 0, fy = 0;
        const bool found = centre_of(
            c.x, c.y, s.l,
            [&](int x, int y, float &w) {
                const float dx = float(x - c.x), dy = float(y - c.y);
                w = G(x, y);
                return dx * dx + dy * dy <= disc;
            },
            fx, fy);
        if (found)
            move_to(m, fx, fy, radius);
    }

    const int l = s.l;
    for (marker &m : markers.markers) {
        algo::marker_cell_t c;
        // The cell is worked out again because the first pass may have moved the marker, even out
        // of the margin.
        if (!takes_part(m, bkgr, roi, f, c))
            continue;
        float top = -1e30f;
        int px = c.x, py = c.y;
        for (int y = c.y - l; y <= c.y + l; ++y)
            for (int x = c.x - l; x <= c.x + l; ++x)
                if (G(x, y) > top) {
                    top = G(x, y);
                    px = x;
                    py = y;
                }
        // The peak can lie l pixels from the cell, so its own ring needs a fresh margin test
        // before G is read there.
        if (!f.inside_margin(px, py))
            continue;
        // The square ring of half-size l + 1 around the peak: its rows, then its columns.
        float sum = 0, b = -1e30f;
        auto take = [&](int x, int y) {
            const float v = G(x, y);
            sum += v;
            if (v > b)
                b = v;
        };
        for (int x = px - l; x <= px + l; ++x) {
            take(x, py - l - 1);
            take(x, py + l + 1);
        }
        for (int y = py - l - 1; y <= py + l + 1; ++y) {
            take(px - l - 1, y);
            take(px + l + 1, y);
        }
        // A peak that does not stand strictly above its whole ring, as on flat ground, gives no
        // second move.
        if (!(G(px, py) > b))
            continue;
        const float a = sum / float(s.surround);
        float fx = 0, fy = 0;
        const bool found = centre_of(
            px, py, l,
            [&](int x, int y, float &w) {
                float v = G(x, y) - a;
                if (v < 0)
                    v = 0;
                // Cubing favours the peak: with a = 10, a pixel of 14 weighs 64 and one of 11
                // weighs 1.
                w = v * v * v;
                return true;
            },
            fx, fy);
        if (found)
            move_to(m, fx, fy, radius);
    }
}
