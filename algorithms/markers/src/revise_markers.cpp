/*
 * Moves each usable marker to a sub-pixel spot centre in a chain of local searches. Two stores are
 * prepared first: S, the signal, and C, its contrast against a median background, which takes over
 * B's memory. Each marker then goes from the contrast peak near its cell to the contrast-weighted
 * centre, on to the signal peak there, and last to the signal-weighted centre. The stores must be
 * finished before the workers start, because the markers share them.
 */
#include "algorithms/markers/revise_markers.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/marker_cell.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/filters/median_filter_fast.h"
#include "marker_set_start.h"

#include <algorithm>
#include <cmath>

// For radius 8: outer 16, inner 12, background and D 8, rc about 3.1 with hc 3, and rf at its
// floor of 2.01 with hf 2. The floor for rf holds until radius reaches 32, where rf becomes 2.1.
revise_sizes revise_sizes_for(double radius) {
    const float rf_ = float(radius);
    revise_sizes s{};
    s.outer = algo::clamped_trunc(2 * rf_);
    s.inner = algo::clamped_trunc(1.5 * rf_);
    s.presmooth = std::trunc(radius + 0.01) > 7;
    s.background = algo::clamped_trunc(radius);
    s.D = std::max(1, algo::clamped_trunc(rf_ + 0.5f));
    s.rc = float(std::pow(radius, 0.33333) + 1.1);
    if (!(s.rc >= 2.01f))
        s.rc = 2.01f;
    s.hc = algo::clamped_trunc(double(s.rc) + 0.5);
    s.rf = float(std::trunc(radius * 0.0625) + 0.1);
    if (!(s.rf >= 2.01f))
        s.rf = 2.01f;
    s.hf = algo::clamped_trunc(double(s.rf) + 0.5);
    return s;
}

void revise_markers(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                    qor::markersArray &markers, int pos_neg, double radius) {
    if (!algo::detail::markers_to_process(data, bkgr, roi, markers))
        return;
    const int nx = data.size[0], ny = data.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    const float Rf = float(radius);
    const revise_sizes s = revise_sizes_for(radius);
    bool_store zone(nx, ny);
    algo::fill_marker_zone(zone, bkgr, roi, markers, s.outer, 2 * Rf);
    float_store S, B;
    algo::detail::copy_store(S, data);
    if (s.presmooth) {
        // Signal and background start as the same copy smoothed alike: one
        // smoothing serves both.
        median_filter(S, bkgr, zone, 1, 3);
        gauss_filter(S, bkgr, zone, 1, float(radius / 10));
    }
    algo::detail::copy_store(B, S);
    // The order differs between the branches: the fast median still needs the outer zone, so the
    // inner one is filled after it, while the whole-image median is handed the inner zone.
    if (median_fast_sizes_for(s.background).k >= 1) {
        // The fast median rewrites the masks it is given: it gets copies.
        bool_store b2;
        b2 = bkgr;
        median_filter_fast(B, b2, zone, 1, s.background);
        algo::fill_marker_zone(zone, bkgr, roi, markers, s.inner, 1.5f * Rf);
    } else {
        // The whole-image median, silent and blind to the masks: only the
        // inner zone's contrast reads it.
        algo::fill_marker_zone(zone, bkgr, roi, markers, s.inner, 1.5f * Rf);
        if (pos_neg == 1 || pos_neg == -1)
            algo::detail::median_whole_into(S, B, &zone, s.background);
    }
    // The contrast takes the background's store.
    float_store &C = B;
    if (pos_neg != 1 && pos_neg != -1)
        algo::detail::copy_store(C, data);
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 2,
        [&](int, int y) {
            float *cr = C.row(y), *sr = S.row(y);
            const bool *zr = zone.row(y);
            for (int x = 0; x < nx; ++x) {
                // C and B are one store, so the background value must be read before the contrast
                // overwrites it. With pos_neg -1, signal 50 and background 80 give contrast 30.
                float c = cr[x];
                if (pos_neg == 1)
                    c = sr[x] - c;
                else if (pos_neg == -1)
                    c = c - sr[x];
                if (c < 0 || !zr[x])
                    c = 0;
                cr[x] = c;
                // The signal is negated once its contrast is taken, so the later search for a
                // maximum of S finds dark spots as well.
                if (pos_neg == -1)
                    sr[x] = -sr[x];
            }
        },
        [](int) {});
    // Squared reach of 1.2 * rc. At rc = 2.01 it is about 5.82, which takes in an offset of (2,
    // 1), squared 5, but not a corner (2, 2), squared 8.
    const float Lc = float(double(s.rc) * 1.44 * s.rc);
    const float Lf = float(double(s.rf) * 1.44 * s.rf);
    auto revise_one = [&](marker &m) {
        algo::marker_cell_t c;
        if (!algo::usable_marker(m, bkgr, roi, c))
            return;
        float best = -1e30f;
        int mx = c.x, my = c.y;
        algo::for_disc_pixels(bkgr, roi, c.x, c.y, s.D, Rf * Rf, [&](int x, int y) {
            if (C(x, y) > best) {
                best = C(x, y);
                mx = x;
                my = y;
            }
        });
        float W0 = 0, Wx = 0, Wy = 0;
        algo::for_disc_pixels(bkgr, roi, mx, my, s.hc, Lc, [&](int x, int y) {
            const float w = C(x, y) * C(x, y);
            W0 += w;
            Wx += float(x) * w;
            Wy += float(y) * w;
        });
        // Without contrast around the peak there is no centre: the marker is left untouched and
        // the division below does not meet a zero sum.
        if (!(W0 >= 1e-6f))
            return;
        const int ux = int(std::trunc(double(Wx / W0) + 0.5));
        const int uy = int(std::trunc(double(Wy / W0) + 0.5));
        float top = -1e30f, low = 1e30f;
        int px = 0, py = 0;
        // Stays false when the disc around the rounded centre yields no pixel; px, py and low
        // would then mean nothing.
        bool any = false;
        algo::for_disc_pixels(bkgr, roi, ux, uy, s.hc, Lc, [&](int x, int y) {
            any = true;
            if (S(x, y) > top) {
                top = S(x, y);
                px = x;
                py = y;
            }
            low = std::min(low, S(x, y));
        });
        if (!any)
            return;
        float V0 = 0, Vx = 0, Vy = 0;
        algo::for_disc_pixels(bkgr, roi, px, py, s.hf, Lf, [&](int x, int y) {
            const float a = S(x, y) - low;
            const float w = a * a;
            V0 += w;
            Vx += float(x) * w;
            Vy += float(y) * w;
        });
        if (!(V0 >= 1e-6f))
            return;
        const double fx = Vx / V0, fy = Vy / V0;
        if (std::fabs(m.x - fx) < radius)
            m.x = fx;
        if (std::fabs(m.y - fy) < radius)
            m.y = fy;
    };
    // Each marker reads only the fixed stores and writes only itself: the
    // markers go to the workers in runs.
    constexpr int run = 16;
    const int count = int(markers.markers.size());
    // Only the cost figure is capped at 4096, not the search itself: uncapped, the product with
    // side squared could overflow 64 bits.
    const std::int64_t side = 2 * std::int64_t(std::min(s.D, 4096)) + 1; // the peak's window
    algo::detail::for_rows(
        (count + run - 1) / run, run * 32 * side * side,
        [&](int, int first) {
            const int end = std::min(count, (first + 1) * run);
            for (int i = first * run; i < end; ++i)
                revise_one(markers.markers[std::size_t(i)]);
        },
        [](int) {});
}
