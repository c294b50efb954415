/*
 * Warps the image so that the quadrilateral S1 to S4 lands on D1 to D4. Each target pixel X off
 * the first row and column is expressed by two ratios that divide opposite edges of D, and the
 * same ratios on the edges of S give the source point Q to sample. Values and masks are collected
 * in R, Rb and Rr and copied back only after the last pixel, because sampling still reads the
 * originals.
 */
#include "algorithms/filters/quad_warp.h"

#include "count_check.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct pt {
    float x, y;
};

inline pt operator-(pt a, pt b) {
    return {a.x - b.x, a.y - b.y};
}

inline float cross(pt u, pt v) {
    return u.x * v.y - u.y * v.x;
}

// The point (a + t b) / (1 + t) dividing an edge by the ratio t.
inline pt divide(pt a, pt b, float t) {
    return {(a.x + t * b.x) / (1 + t), (a.y + t * b.y) / (1 + t)};
}

// The ratio the warp takes from a r^2 + b r + c = 0; false without a real root.
bool ratio(float a, float b, float c, float &r) {
    const double disc = double(b) * double(b) - 4.0 * double(a) * double(c);
    if (disc < 0)
        return false;
    r = a == 0 ? 1000000.0f : float((-double(b) - std::sqrt(disc)) / (2.0 * double(a)));
    return true;
}

// The intersection of the lines through e1, g1 and through e2, g2; false for
// two vertical or two parallel lines.
bool meet(pt e1, pt g1, pt e2, pt g2, pt &q) {
    const bool v1 = e1.x == g1.x, v2 = e2.x == g2.x;
    if (v1 && v2)
        return false;
    // Slope 0 for a vertical line only avoids the division by zero; the branches below do not use
    // the slope or intercept of a vertical line.
    const float s1 = v1 ? 0 : (g1.y - e1.y) / (g1.x - e1.x), i1 = e1.y - s1 * e1.x;
    const float s2 = v2 ? 0 : (g2.y - e2.y) / (g2.x - e2.x), i2 = e2.y - s2 * e2.x;
    if (v1) {
        q = {e1.x, s2 * e1.x + i2};
    } else if (v2) {
        q = {e2.x, s1 * e2.x + i1};
    } else {
        if (s1 == s2)
            return false;
        q.x = (i2 - i1) / (s1 - s2);
        q.y = s1 * q.x + i1;
    }
    return true;
}

// A value range over one class of pixels; empty imposes nothing.
struct range {
    // The inverted start makes the first value added, if within these bounds, both the lowest and
    // the highest.
    float lo = 1.0e30f, hi = -1.0e30f;
    bool any = false;
    void add(float v) {
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
        any = true;
    }
    float clamp(float v) const {
        if (!any)
            return v;
        if (v < lo)
            v = lo;
        if (v > hi)
            v = hi;
        return v;
    }
};

} // namespace

void quad_warp(float_store &data, bool_store &bkgr, bool_store &roi, float s1x, float s1y,
               float s2x, float s2y, float s3x, float s3y, float s4x, float s4y, float d1x,
               float d1y, float d2x, float d2y, float d3x, float d3y, float d4x, float d4y) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    const pt S1{s1x, s1y}, S2{s2x, s2y}, S3{s3x, s3y}, S4{s4x, s4y};
    const pt D1{d1x, d1y}, D2{d2x, d2y}, D3{d3x, d3y}, D4{d4x, d4y};

    std::vector<std::uint8_t> used(data.count);
    range kept, skipped;
    for (std::uint64_t k = 0; k < data.count; ++k) {
        used[k] = algo::processed(bkgr.data[k], roi.data[k]);
        (used[k] ? kept : skipped).add(data.data[k]);
    }
    // Start values: 0, background, outside the ROI.
    std::vector<float> R(data.count, 0.0f);
    std::vector<std::uint8_t> Rb(data.count, 1), Rr(data.count, 0);
    auto value = [&](int x, int y) { return data.data[std::size_t(y) * nx + std::size_t(x)]; };
    auto is_used = [&](int x, int y) { return used[std::size_t(y) * nx + std::size_t(x)] != 0; };

    // Row 0 and column 0 are not visited and keep the start values.
    for (int y = 1; y < ny; ++y)
        for (int x = 1; x < nx; ++x) {
            const pt X{float(x), float(y)};
            const pt a1 = D1 - X, a2 = D2 - X, a3 = D3 - X, a4 = D4 - X;
            float p, r;
            // X lies on the line through the points that divide D1-D2 and D3-D4 by the same p.
            // Setting the cross product of the directions from X to those points to zero gives the
            // quadratic in p; r follows likewise from D3-D1 and D4-D2. With D1 (0, 10), D2 (10,
            // 10), D3 (0, 0), D4 (10, 0) and X (2, 5) the coefficients are -80, -60 and 20, and p
            // = 0.25 divides D1-D2 at x = 2.
            if (!ratio(cross(a2, a4), cross(a1, a4) + cross(a2, a3), cross(a1, a3), p) ||
                !ratio(cross(a1, a2), cross(a3, a2) + cross(a1, a4), cross(a3, a4), r))
                continue;
            pt Q;
            if (!meet(divide(S1, S2, p), divide(S3, S4, p), divide(S3, S1, r), divide(S4, S2, r),
                      Q))
                continue;
            if (!std::isfinite(Q.x) || !std::isfinite(Q.y))
                continue; // no int conversion of a point that is not a number
            const std::size_t k = std::size_t(y) * nx + std::size_t(x);
            // The masks come from the nearest source pixel, the value from the pixels around Q.
            // The bounds are tested in double, so a far-off Q is dropped before it is converted to
            // int.
            const double xn = std::trunc(double(Q.x) + 0.5), yn = std::trunc(double(Q.y) + 0.5);
            if (xn < 0 || xn >= nx || yn < 0 || yn >= ny)
                continue;
            Rb[k] = bkgr(int(xn), int(yn));
            Rr[k] = roi(int(xn), int(yn));
            auto outside = [&] {
                Rb[k] = 1;
                Rr[k] = 0;
            };
            // A coordinate of -1.2 rounds to 0 above but truncates to -1 here, so the masks just
            // taken have to be undone.
            const double txs = std::trunc(double(Q.x)), tys = std::trunc(double(Q.y));
            if (txs < 0 || txs >= nx || tys < 0 || tys >= ny) {
                outside();
                continue;
            }
            const int xs = int(txs), ys = int(tys);
            const float fx = Q.x - float(xs), fy = Q.y - float(ys);
            const bool last_x = xs == nx - 1, last_y = ys == ny - 1;
            if (!last_x && !last_y) {
                const bool u00 = is_used(xs, ys), u10 = is_used(xs + 1, ys);
                const bool u01 = is_used(xs, ys + 1), u11 = is_used(xs + 1, ys + 1);
                const float p00 = value(xs, ys), p10 = value(xs + 1, ys);
                const float p01 = value(xs, ys + 1), p11 = value(xs + 1, ys + 1);
                // Only four used neighbours are blended. Otherwise the first used one in this
                // order is taken as it is, which keeps values of skipped pixels out of the result.
                if (u00 && u10 && u01 && u11)
                    R[k] =
                        (1 - fx) * ((1 - fy) * p00 + fy * p01) + fx * ((1 - fy) * p10 + fy * p11);
                else if (u00)
                    R[k] = p00;
                else if (u10)
                    R[k] = p10;
                else if (u01)
                    R[k] = p01;
                else if (u11)
                    R[k] = p11;
                else
                    outside();
            } else if (last_x != last_y) {
                // Between two pixels along the one direction that has a next one.
                const int x2 = last_x ? xs : xs + 1, y2 = last_x ? ys + 1 : ys;
                const float f = last_x ? fy : fx;
                const bool u0 = is_used(xs, ys), u1 = is_used(x2, y2);
                if (u0 && u1)
                    R[k] = (1 - f) * value(xs, ys) + f * value(x2, y2);
                else if (u0)
                    R[k] = value(xs, ys);
                else if (u1)
                    R[k] = value(x2, y2);
                else
                    outside();
            } else if (is_used(xs, ys)) {
                R[k] = value(xs, ys);
            } else {
                outside();
            }
        }

    for (std::uint64_t k = 0; k < data.count; ++k) {
        bkgr.data[k] = Rb[k];
        roi.data[k] = Rr[k];
        // The new background mask picks the range: where the skipped input pixels span 5 to 9, a
        // target that was not reached goes from 0 to 5. The clamp also bounds results for a Q
        // between -1 and 0, where the fraction is negative and the blend extrapolates.
        data.data[k] = (Rb[k] ? skipped : kept).clamp(R[k]);
    }
}
