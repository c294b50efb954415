/*
 * Smooths an image along a direction given by two or four markers. The image is placed on a larger
 * canvas and turned, or for four markers warped, so that this direction runs along the rows; the
 * median and Gauss filters run there, and the opposite transform brings the result back. Two
 * markers give just an angle, four give a strip whose ends may differ in width. Unusable markers
 * end the call before the image is changed.
 */
#include "algorithms/marker_direction_filter.h"

#include "algorithms/directional_filters.h"
#include "algorithms/marker_order.h"
#include "algorithms/quad_warp.h"
#include "algorithms/scale_rotate.h"
#include "canvas_copy.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float pi_f = 3.1415927f, half_pi_f = 1.5707964f;

// Brings an angle into (-pi/2, pi/2], as a line has no forward or backward: 2.356 becomes -0.785.
// The input must be finite, because adding pi to an infinite value would never end the loop.
float folded(float a) {
    while (a <= -half_pi_f)
        a += pi_f;
    while (a > half_pi_f)
        a -= pi_f;
    return a;
}

bool finite_markers(const qor::markersArray &m) {
    return std::all_of(m.markers.begin(), m.markers.end(), [](const ::marker &k) {
        return std::isfinite(k.x) && std::isfinite(k.y);
    });
}

struct point {
    float x, y;
};

// The point on the line y = slope x + icpt at distance r from the apex, on the
// side of the column `side`.
point at_distance(double j, float slope, double icpt, double r, float side) {
    // With slope 0.75 and r = 5 the root is 1.25, so x moves by 4 and y by 3, which is a distance
    // of 5.
    const double step = r / std::sqrt(double(slope) * slope + 1.0);
    const double x = j > side ? j - step : j + step;
    return {float(x), float(slope * x + icpt)};
}

} // namespace

// `error` is set to 1 on failure but not reset on success, so the caller clears it beforehand;
// `angle` is written only on success.
void marker_pair_angle(qor::markersArray markers, int id1, int id2, float *angle, int *error) {
    const int i1 = markers.index_of(id1, false), i2 = markers.index_of(id2, false);
    if (i1 < 0 || i2 < 0) {
        *error = 1;
        return;
    }
    const ::marker &a = markers.markers[std::size_t(i1)], &b = markers.markers[std::size_t(i2)];
    const float dx = float(b.x) - float(a.x), dy = float(b.y) - float(a.y);
    // Written as a negated comparison so that a NaN distance is an error too.
    if (!(std::sqrt(dx * dx + dy * dy) >= 0.01f)) {
        *error = 1;
        return;
    }
    *angle = folded(float(std::atan2(dy, dx)));
}

algo::detail::direction_canvas algo::detail::direction_canvas_for(int nx, int ny) {
    // An image of 300 x 400 has a diagonal of 500, so s = 502 * 3 / 2 = 753. Both differences to
    // the image size are odd, so both sides grow to 754, and the margins are exactly 227 and 177
    // on either side.
    const int s = int(std::sqrt(double(ny) * ny + double(nx) * nx) + 2.5) * 3 / 2;
    const int gw = (s - nx) % 2 ? s + 1 : s, gh = (s - ny) % 2 ? s + 1 : s;
    return {gw, gh, (gw - nx) / 2, (gh - ny) / 2};
}

// Expects at least four markers; directional_filter checks the count and that the coordinates are
// finite.
algo::detail::strip_quads algo::detail::strip_geometry(const qor::markersArray &markers,
                                                       const direction_canvas &canvas) {
    strip_quads out;
    point m[4];
    for (int k = 0; k < 4; ++k)
        m[k] = {float(markers.markers[std::size_t(k)].x) + float(canvas.ox),
                float(markers.markers[std::size_t(k)].y) + float(canvas.oy)};
    point A = m[0], B = m[1], C = m[3], D = m[2];
    order_four_markers(A.x, A.y, B.x, B.y, C.x, C.y, D.x, D.y);
    // A vertical edge has no finite slope.
    if (B.x == A.x || C.x == D.x)
        return out;
    const float p = (B.y - A.y) / (B.x - A.x), q = (C.y - D.y) / (C.x - D.x);
    const double a0 = B.y - double(p) * B.x, b0 = C.y - double(q) * C.x;
    // (J, K) is the apex where the lines AB and DC meet. With y = 0.1 x and y = -0.1 x + 20, J is
    // 20 / 0.2 = 100 and K is 10. Parallel edges get an apex 100000 away instead, so the same
    // steps serve both cases.
    double J = 100000.0;
    if (p != q)
        J = std::clamp((b0 - a0) / (double(p) - double(q)), -100000.0, 100000.0);
    const double K = J * p + a0;
    auto dist = [&](point v) { return std::hypot(v.x - J, v.y - K); };
    // Averaging the distances from the apex puts each end's two corners equally far along their
    // edges, which makes the strip symmetric about the axis from M1 to M2.
    const double rAD = (dist(A) + dist(D)) / 2, rBC = (dist(B) + dist(C)) / 2;
    const point A1 = at_distance(J, p, a0, rAD, A.x), D1 = at_distance(J, q, b0, rAD, D.x);
    const point B1 = at_distance(J, p, a0, rBC, B.x), C1 = at_distance(J, q, b0, rBC, C.x);
    const point M1{(A1.x + D1.x) / 2, (A1.y + D1.y) / 2}, M2{(B1.x + C1.x) / 2, (B1.y + C1.y) / 2};
    const float Q = folded(float(std::atan2(M2.y - M1.y, M2.x - M1.x)));
    const double ux = M2.x - M1.x, uy = M2.y - M1.y, U = std::sqrt(ux * ux + uy * uy);
    // The cross product is the distance from the axis times U, hence the division by 2 * U for the
    // mean of two corners.
    auto off_axis = [&](point v, point o) { return std::fabs((v.y - o.y) * ux - (v.x - o.x) * uy); };
    const double X = (off_axis(D1, M1) + off_axis(A1, M1)) / (2 * U);
    const double Wd = (off_axis(C1, M2) + off_axis(B1, M2)) / (2 * U);
    // The wider end sets the height of the target, so the tapered strip is stretched to a
    // rectangle.
    const double h = std::max(X, Wd);
    if (!(U > 0) || !std::isfinite(h)) // an axis without length has no direction
        return out;
    const double s = std::sin(Q), c = std::cos(Q);
    // Corners are listed as M1 and M2 on one side of the axis, then M1 and M2 on the other; `dst`
    // must keep this order, as corners are paired by position.
    const float src[8] = {float(M1.x - s * X),  float(M1.y + c * X),  float(M2.x - s * Wd),
                          float(M2.y + c * Wd), float(M1.x + s * X),  float(M1.y - c * X),
                          float(M2.x + s * Wd), float(M2.y - c * Wd)};
    const double xc = canvas.nx / 2 + 1, yc = canvas.ny / 2 + 1;
    // Turns a point by -Q about the canvas centre, which makes the axis horizontal.
    auto turned = [&](point v) {
        return point{float(xc + c * (v.x - xc) + s * (v.y - yc)),
                     float(yc - s * (v.x - xc) + c * (v.y - yc))};
    };
    const point T1 = turned(M1), T2 = turned(M2);
    const float dst[8] = {T1.x, float(T1.y + h), T2.x, float(T2.y + h),
                          T1.x, float(T1.y - h), T2.x, float(T2.y - h)};
    std::copy(src, src + 8, out.source);
    std::copy(dst, dst + 8, out.target);
    out.j = J;
    out.half_width = h;
    out.ok = true;
    return out;
}

void directional_filter(float_store &data, bool_store &bkgr, bool_store &roi,
                        const qor::markersArray &markers, int median_width, int median_height,
                        float gauss_along, float gauss_across, int iterations) {
    algo::detail::require_masks(data, bkgr, roi);
    const int count = markers.size();
    if ((count != 2 && count != 4) || !finite_markers(markers))
        return;
    const int nx = data.size[0], ny = data.size[1];
    const algo::detail::direction_canvas g = algo::detail::direction_canvas_for(nx, ny);
    float angle = 0.0f;
    algo::detail::strip_quads strip;
    if (count == 2) {
        int error = 0;
        marker_pair_angle(markers, 1, 2, &angle, &error);
        if (error)
            return;
    } else {
        strip = algo::detail::strip_geometry(markers, g);
        if (!strip.ok)
            return;
    }
    algo::detail::image_canvas work(data, bkgr, roi, g.nx, g.ny, g.ox, g.oy, false);
    float_store &canvas = work.data;
    bool_store &cb = work.bkgr, &cr = work.roi;
    // Used for two markers only; with four, the angle stays 0 and the quads carry the direction.
    const double degrees = angle * 180 / 3.1415927410125732;
    qor::markersArray none;
    auto warp = [&](const float *s, const float *t) {
        quad_warp(canvas, cb, cr, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], t[0], t[1], t[2],
                  t[3], t[4], t[5], t[6], t[7]);
    };
    if (count == 2)
        scale_rotate_shift(canvas, cb, cr, none, 1.0f, 1.0f, float(-degrees), 0.0f, 0.0f, 1);
    else
        warp(strip.source, strip.target);
    directional_median_core(canvas, cb, cr, iterations, median_width, median_height);
    directional_gauss_core(canvas, cb, cr, iterations, gauss_along, gauss_across);
    if (count == 2) {
        none.clear();
        scale_rotate_shift(canvas, cb, cr, none, 1.0f, 1.0f, float(degrees), 0.0f, 0.0f, 1);
    } else {
        // Swapping the two quads undoes the first warp.
        warp(strip.target, strip.source);
    }
    algo::detail::take_from_canvas(data, bkgr, roi, canvas, cb, cr, g.ox, g.oy);
}
