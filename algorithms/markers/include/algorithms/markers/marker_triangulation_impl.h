#pragma once
// The angle test prepared once per angle, and the pixel claim of a triangle
// (included by marker_triangulation.h).

#include <algorithm>
#include <cmath>

namespace algo::detail {

// The angle at A of point_in_angle with everything that does not depend on P
// worked out once; contains() gives point_in_angle's answer (and message) for P
// with the same single-precision operations.
struct angle_test {
    enum kind_t { both, u_only, v_only, none, refused };
    kind_t kind = none;
    float ax = 0, ay = 0, ux = 0, uy = 0, vx = 0, vy = 0;
    float qv = 0, qu = 0; // vy / vx and uy / ux where they exist
    float t = 0, s = 0;

    angle_test(float bx, float by, float ax_, float ay_, float cx, float cy)
        : ax(ax_), ay(ay_), ux(bx - ax_), uy(by - ay_), vx(cx - ax_), vy(cy - ay_) {
        if (ux != 0.0f && vx != 0.0f) {
            qv = vy / vx;
            qu = uy / ux;
            t = uy - qv * ux;
            s = vy - qu * vx;
            kind = (t == 0.0f || s == 0.0f) ? refused : both;
        } else if (ux != 0.0f) {
            qu = uy / ux;
            kind = vy == 0.0f ? refused : u_only;
        } else if (vx == 0.0f) {
            kind = none;
        } else {
            qv = vy / vx;
            kind = uy == 0.0f ? refused : v_only;
        }
    }

    bool contains(float px, float py) const {
        const float wx = px - ax, wy = py - ay;
        float alpha = 0.0f, beta = 0.0f;
        switch (kind) {
        case both:
            alpha = (wy - qv * wx) / t;
            beta = (wy - qu * wx) / s;
            break;
        case u_only:
            alpha = wx / ux;
            beta = (wy - qu * wx) / vy;
            break;
        case v_only:
            alpha = (wy - qv * wx) / uy;
            beta = wx / vx;
            break;
        case none:
            return false;
        case refused:
            refuse();
            return false;
        }
        return alpha >= 0.0f && beta >= 0.0f;
    }

    static void refuse();
};

// The three angles of point_in_triangle for one triangle.
struct triangle_test {
    angle_test a1, a2, a3;
    triangle_test(float x1, float y1, float x2, float y2, float x3, float y3)
        : a1(x3, y3, x1, y1, x2, y2), a2(x1, y1, x2, y2, x3, y3), a3(x2, y2, x3, y3, x1, y1) {}
    bool contains(float px, float py) const {
        const bool in1 = a1.contains(px, py);
        const bool in2 = a2.contains(px, py);
        const bool in3 = a3.contains(px, py);
        return in1 && in2 && in3;
    }
};

} // namespace algo::detail

template <class F>
long long algo::claim_triangle(const triangle_table &table, int k, float_store &labels, F claimed) {
    if (!table.usable[std::size_t(k)])
        return 0;
    const auto &v = table.xy[std::size_t(k)];
    const int nx = labels.size[0], ny = labels.size[1];
    // Usable vertices are finite and below 1e9 in magnitude, so the box fits
    // an int before it is clipped.
    const double lo_x = std::min({v[0], v[2], v[4]}), hi_x = std::max({v[0], v[2], v[4]});
    const double lo_y = std::min({v[1], v[3], v[5]}), hi_y = std::max({v[1], v[3], v[5]});
    const int x0 = std::max(0, int(std::trunc(lo_x)));
    const int x1 = std::min(nx - 1, int(std::trunc(hi_x)) + 1);
    const int y0 = std::max(0, int(std::trunc(lo_y)));
    const int y1 = std::min(ny - 1, int(std::trunc(hi_y)) + 1);
    const detail::triangle_test inside(v[0], v[1], v[2], v[3], v[4], v[5]);
    const float level = float(k + 1);
    long long count = 0;
    for (int y = y0; y <= y1; ++y) {
        float *row = labels.row(y);
        for (int x = x0; x <= x1; ++x) {
            if (inside.contains(float(x), float(y)) && !(row[x] > -0.5f)) {
                row[x] = level;
                ++count;
                claimed(x, y);
            }
        }
    }
    return count;
}
