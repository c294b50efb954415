/*
 * Resamples an image and its two masks through the shared polynomial map. warp first moves the
 * markers by the inverse map, then finds a source position for each output pixel, from one map or
 * from a blend of three that depends on the nearest marker, and samples there in the way warp_kind
 * selects. Results collect in separate arrays and replace the inputs only at the end, because an
 * output pixel may read input pixels that lie anywhere. The image, the masks and the markers are
 * all changed in place.
 */
#pragma once
// The marker-based warps written out plainly, pixel by pixel, as references
// for the fast forms (tests only): every mask pixel read where it is used,
// the nearest marker by a scan, every spline built through splgn.

#include "algorithms/core/cubic_spline.h"
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/subpixel_peak.h"
#include "algorithms/markers/markers_stats.h"

#include <algorithm>
#include <cmath>

namespace plain {

// -1: bilinear (apply_poly_map); 0, 1, 2 and others: the spline warp's modes.
struct warp_kind {
    // Mode 0 takes the nearest pixel; a mode above 2 leaves the value 0 but still carries the
    // masks over.
    int mode;
    bool variant; // the 5 x 5 variant of the spline warp
};

// trunc toward zero, or false when the value is not a finite int.
inline bool truncated(double v, int &t) {
    // Written so that NaN fails too; the limit lies below the largest 32-bit int, 2147483647. -0.9
    // gives t = 0, so a position just before the first pixel can pass a test for t >= 0.
    if (!(std::fabs(v) < 2e9))
        return false;
    t = int(std::trunc(v));
    return true;
}

// Repeats the edge pixels: column -2 reads column 0.
inline float wide_value(const float_store &d, int i, int j) {
    return d(std::clamp(i, 0, d.size[0] - 1), std::clamp(j, 0, d.size[1] - 1));
}

// The four cases of the bilinear sampling, reading through get(i, j).
template <class Get>
double bilinear(Get get, int nx, int ny, int i, int j, double fx, double fy) {
    // The last column and row have no neighbour beyond them, so the fraction in that direction is
    // ignored. Elsewhere all four pixels are read even at weight 0, which matters where get also
    // gathers masks.
    if (i == nx - 1 && j < ny - 1)
        return get(i, j + 1) * fy + get(i, j) * (1 - fy);
    if (i < nx - 1 && j == ny - 1)
        return get(i + 1, j) * fx + get(i, j) * (1 - fx);
    if (i == nx - 1 && j == ny - 1)
        return get(i, j);
    return (get(i + 1, j + 1) * fy + get(i + 1, j) * (1 - fy)) * fx +
           (1 - fx) * (get(i, j + 1) * fy + get(i, j) * (1 - fy));
}

inline float centre_value(const qor::arrayStore<float, 1> &v, float t) {
    // The cubic piece that starts at the third of five samples, t being the distance past it: t =
    // 0 gives v(2).
    qor::arrayStore<float, 1> knots(5), b(5), c(5), d(5);
    splgn(1.0f, knots, v, 5, b, c, d);
    return v(2) + b(2) * t + c(2) * (t * t) + d(2) * (t * t * t);
}

// Interpolates down the columns and then across, next along the rows and then down, and averages
// the two results.
inline float spline(const float_store &d, int i, int j, float tx, float ty) {
    qor::arrayStore<float, 1> v(5), across(5);
    for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < 5; ++r)
            v(r) = wide_value(d, i - 2 + c, j - 2 + r);
        across(c) = centre_value(v, ty);
    }
    const float first = centre_value(across, tx);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c)
            v(c) = wide_value(d, i - 2 + c, j - 2 + r);
        across(r) = centre_value(v, tx);
    }
    const float second = centre_value(across, ty);
    return (first + second) / 2.0f;
}

inline float spline_by_interval(const float_store &d, double sx, double sy, int i, int j) {
    qor::arrayStore<float, 1> xk(5), yk(5);
    float_store w(5, 5);
    // The knots go on past the edge while the values repeat: i = 0 has knots -2 .. 2 over columns
    // 0, 0, 0, 1, 2.
    for (int k = 0; k < 5; ++k) {
        xk(k) = float(i - 2 + k);
        yk(k) = float(j - 2 + k);
    }
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            w(c, r) = wide_value(d, i - 2 + c, j - 2 + r);
    float a = 0, b = 0;
    spline_value_5x5(float(sx), float(sy), xk, yk, w, a, b);
    return (a + b) / 2.0f;
}

inline void blend_position(const qor::markersArray &moved, double g, double f, double F, double x,
                           double y, double &sx, double &sy) {
    double e = 1e30;
    for (const marker &m : moved.markers) {
        const double d = std::sqrt((m.x - x) * (m.x - x) + (m.y - y) * (m.y - y));
        if (d < e)
            e = d;
    }
    double cx, cy, qx, qy, ax, ay;
    poly_map_eval_cubic(x, y, cx, cy);
    poly_map_eval_quadratic(x, y, qx, qy);
    poly_map_eval_affine(x, y, ax, ay);
    const auto clamp = [](double w) { return w < 0 ? 0 : w > 1 ? 1 : w; };
    // With g = 10, F = 20 and f = 30, e = 12 mixes cubic and quadratic 0.8 to 0.2, and e = 25
    // mixes quadratic and affine half and half. The mix is all cubic at g, all quadratic at F and
    // all affine at f, so the position does not jump between the branches.
    if (e < g) {
        sx = cx, sy = cy;
    } else if (e > f) {
        sx = ax, sy = ay;
    } else if (F <= e && e <= f) {
        // These starting weights stand when f equals F, where the division would be by zero.
        double wq = 1, wa = 0;
        if (f - F != 0)
            wq = clamp((f - e) / (f - F)), wa = clamp((e - F) / (f - F));
        sx = wq * qx + wa * ax;
        sy = wq * qy + wa * ay;
    } else {
        double wc = 1, wq = 0;
        if (F - g != 0)
            wc = clamp((F - e) / (F - g)), wq = clamp((e - g) / (F - g));
        sx = wc * cx + wq * qx;
        sy = wc * cy + wq * qy;
    }
}

inline void warp(float_store &data, bool_store &bkgr, bool_store &roi,
                 qor::markersArray &markers, bool macro, warp_kind kind) {
    const int k = map_term_count;
    const int nx = data.size[0], ny = data.size[1];
    // Counted before the masks change: when roi covers the whole image, pixels mapped from outside
    // stay in it.
    int outside_roi = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            outside_roi += !roi(x, y);
    for (marker &m : markers.markers) {
        double x = m.x, y = m.y;
        // Takes the markers to the output frame, in which blend_position measures distances. It
        // has to precede markers_geometry, so that the thresholds come from the moved markers too.
        poly_map_eval_inverse(k, m.x, m.y, x, y);
        m.x = x, m.y = y;
    }
    const bool blend = macro && k == 10;
    double g = 0, f = 0, F = 0;
    if (blend) {
        markers_stats s;
        clear_markers_stats(s);
        markers_geometry(markers, s);
        g = s.min_distance, f = s.mean_distance, F = (g + f) / 2;
    }
    float_store out(nx, ny);
    bool_store ob(nx, ny), orr(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            float v = 0;
            bool b = false, r = true;
            double sx = x, sy = y;
            if (blend)
                blend_position(markers, g, f, F, x, y, sx, sy);
            else
                poly_map_eval(k, x, y, sx, sy);
            const auto outside = [&] {
                b = true;
                if (outside_roi > 0)
                    r = false;
            };
            int i = 0, j = 0;
            const bool ij = truncated(sx, i) && truncated(sy, j) && i >= 0 && i < nx && j >= 0 &&
                            j < ny;
            if (kind.mode < 0) {
                if (!ij) {
                    outside();
                } else {
                    const auto get = [&](int a, int c) {
                        // Each pixel read for the value also counts for the masks: one background
                        // pixel makes the result background, and one outside roi takes it out.
                        b = b || bkgr(a, c);
                        r = r && roi(a, c);
                        return double(data(a, c));
                    };
                    v = float(bilinear(get, nx, ny, i, j, sx - i, sy - j));
                }
            } else {
                int ri = 0, rj = 0;
                bool in = truncated(sx + 0.5, ri) && truncated(sy + 0.5, rj) && ri >= 0 &&
                          ri < nx && rj >= 0 && rj < ny;
                // This form reads data without clamping. sx = -1.2 gives ri = 0 but truncates to
                // -1, so the truncated position must lie inside as well.
                if (kind.variant && kind.mode == 1)
                    in = in && ij;
                if (!in) {
                    outside();
                } else {
                    // Here the masks come from the nearest pixel alone, even when the value draws
                    // on several.
                    b = bkgr(ri, rj);
                    r = roi(ri, rj);
                    int ti = 0, tj = 0;
                    truncated(sx, ti), truncated(sy, tj);
                    if (kind.mode == 0)
                        v = data(ri, rj);
                    else if (kind.mode == 1 && kind.variant)
                        v = float(bilinear([&](int a, int c) { return double(data(a, c)); }, nx,
                                           ny, ti, tj, sx - ti, sy - tj));
                    else if (kind.mode == 1)
                        v = float(bilinear(
                            [&](int a, int c) { return double(wide_value(data, a, c)); }, nx, ny,
                            ti, tj, sx - ti, sy - tj));
                    else if (kind.mode == 2 && kind.variant)
                        v = spline_by_interval(data, sx, sy, ti, tj);
                    else if (kind.mode == 2)
                        v = spline(data, ti, tj, float(sx - ti), float(sy - tj));
                }
            }
            out(x, y) = v;
            ob(x, y) = b;
            orr(x, y) = r;
        }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            data(x, y) = out(x, y);
            bkgr(x, y) = ob(x, y);
            roi(x, y) = orr(x, y);
        }
}

} // namespace plain
