#pragma once

// 4 x 4 matrices in OpenGL's column order (element 4 * column + row), computed
// in double by the definitions of the fixed-function calls, so that the camera
// needs no context.
#include "api/xyz_vec.h"

#include <array>
#include <cmath>
#include <numbers>

namespace qor {

using matrix4 = std::array<double, 16>;

inline matrix4 identity4() {
    matrix4 m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// a · b
inline matrix4 multiply4(const matrix4& a, const matrix4& b) {
    matrix4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = s;
        }
    return r;
}

inline matrix4 translation4(double x, double y, double z) {
    matrix4 m = identity4();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The rotation by degrees about an axis through the origin; a zero axis gives
// the identity.
inline matrix4 rotation4(double degrees, double x, double y, double z) {
    matrix4 m = identity4();
    const double n = std::sqrt(x * x + y * y + z * z);
    if (n == 0)
        return m;
    x /= n;
    y /= n;
    z /= n;
    const double a = degrees * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a), k = 1 - c;
    m[0] = x * x * k + c;
    m[1] = y * x * k + z * s;
    m[2] = x * z * k - y * s;
    m[4] = x * y * k - z * s;
    m[5] = y * y * k + c;
    m[6] = y * z * k + x * s;
    m[8] = x * z * k + y * s;
    m[9] = y * z * k - x * s;
    m[10] = z * z * k + c;
    return m;
}

inline matrix4 ortho4(double l, double r, double b, double t, double n, double f) {
    matrix4 m = identity4();
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    return m;
}

inline matrix4 frustum4(double l, double r, double b, double t, double n, double f) {
    matrix4 m{};
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

// The inverse by cofactors; false (and m unchanged) for a singular matrix.
inline bool invert4(const matrix4& m, matrix4& out) {
    matrix4 inv;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
             m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
             m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
              m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
              m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0 || !std::isfinite(det))
        return false;
    for (double& v : inv)
        v /= det;
    out = inv;
    return true;
}

// Window point (x, y up from the viewport's bottom, depth 0 .. 1) to object
// space through model-view, projection and viewport; false when the matrices
// are singular or the viewport is empty.
inline bool unproject4(double x, double y, double depth, const matrix4& model_view,
                       const matrix4& projection, const int viewport[4], xyzVec<double>& out) {
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return false;
    matrix4 inv;
    if (!invert4(multiply4(projection, model_view), inv))
        return false;
    const double in[4] = {(x - viewport[0]) / viewport[2] * 2 - 1,
                          (y - viewport[1]) / viewport[3] * 2 - 1, 2 * depth - 1, 1};
    double o[4];
    for (int row = 0; row < 4; ++row)
        o[row] = inv[row] * in[0] + inv[4 + row] * in[1] + inv[8 + row] * in[2] +
                 inv[12 + row] * in[3];
    if (o[3] == 0)
        return false;
    out = xyzVec<double>(o[0] / o[3], o[1] / o[3], o[2] / o[3]);
    return true;
}

// Model points to the window (x, y up from the viewport's bottom, depth 0 .. 1)
// as GL places them. A point on the eye's plane (w = 0) lies at infinity: its
// depth is +infinity, behind everything, and its x and y are 0.
class window_projection {
public:
    window_projection(const matrix4& model_view, const matrix4& projection,
                      const int viewport[4])
        : mvp_(multiply4(projection, model_view)) {
        for (int k = 0; k < 4; ++k)
            vp_[k] = viewport[k];
    }

    xyzVec<double> operator()(const xyzVec<double>& p) const {
        double o[4];
        for (int row = 0; row < 4; ++row)
            o[row] = mvp_[size_t(row)] * p.x + mvp_[size_t(4 + row)] * p.y +
                     mvp_[size_t(8 + row)] * p.z + mvp_[size_t(12 + row)];
        if (o[3] == 0)
            return xyzVec<double>(0, 0, HUGE_VAL);
        return xyzVec<double>(vp_[0] + (o[0] / o[3] + 1) / 2 * vp_[2],
                              vp_[1] + (o[1] / o[3] + 1) / 2 * vp_[3], (o[2] / o[3] + 1) / 2);
    }

    // Where the origin goes, and how far from it the unit points on x, y and z.
    struct axes {
        xyzVec<double> origin;
        std::array<xyzVec<double>, 3> unit;
        // x² + y² of a unit's offset: how long the axis looks.
        double on_screen2(int k) const {
            const xyzVec<double>& d = unit[size_t(k)];
            return d.x * d.x + d.y * d.y;
        }
        // False when one of the four points lies at infinity.
        bool finite() const {
            return std::isfinite(origin.z) && std::isfinite(unit[0].z) &&
                   std::isfinite(unit[1].z) && std::isfinite(unit[2].z);
        }
    };
    axes unit_axes() const {
        axes a;
        a.origin = (*this)(xyzVec<double>(0, 0, 0));
        const xyzVec<double> units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int k = 0; k < 3; ++k)
            a.unit[size_t(k)] = (*this)(units[k]) - a.origin;
        return a;
    }

private:
    matrix4 mvp_;
    int vp_[4] = {0, 0, 0, 0};
};

} // namespace qor
