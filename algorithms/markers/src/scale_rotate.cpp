/*
 * Turns a scaling, a rotation and a shift into two affine maps, one the inverse of the other, and
 * resamples the image, masks and markers through them. Both entry points check the masks, form the
 * terms a and b and hand them on. The maps live in shared state rather than in arguments, so they
 * must be set before the resampler runs.
 */
#include "algorithms/markers/scale_rotate.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/markers/poly_map.h"

#include "count_check.h"

#include <algorithm>
#include <cmath>

namespace {

struct turn {
    double s, c, m, u;
};

turn turn_of(float sx, float sy, float angle) {
    // Degrees become radians with the sign turned: 90 gives s = -1 and c near 0. The scales enter
    // as reciprocals, so sx = 2 gives m = 0.5.
    const double theta = double(angle) * (-3.14159265359) / 180.0;
    return {std::sin(theta), std::cos(theta), 1.0 / double(sx), 1.0 / double(sy)};
}

// Sets both maps from the forward affine terms and resamples by type.
void set_maps_and_warp(float_store &data, bool_store &bkgr, bool_store &roi,
                       qor::markersArray &markers, const double a[3], const double b[3], int type) {
    algo::detail::set_affine_maps(a, b);
    // A type outside -1 to 2 sets the maps but resamples nothing.
    if (type == -1)
        apply_poly_map(data, bkgr, roi, markers, false);
    else if (type >= 0 && type <= 2)
        apply_poly_map_spline(data, bkgr, roi, markers, false, type);
}

} // namespace

void algo::detail::set_affine_maps(const double a[3], const double b[3]) {
    map_term_count = 3;
    std::fill(std::begin(forward_map.cx), std::end(forward_map.cx), 0.0);
    std::fill(std::begin(forward_map.cy), std::end(forward_map.cy), 0.0);
    std::fill(std::begin(inverse_map.cx), std::end(inverse_map.cx), 0.0);
    std::fill(std::begin(inverse_map.cy), std::end(inverse_map.cy), 0.0);
    for (int k = 0; k < 3; ++k) {
        forward_map.cx[k] = a[k];
        forward_map.cy[k] = b[k];
    }
    // The determinant must not be zero. For a = {3, 2, 0} and b = {1, 0, 4} it is 8, and x' = 3 +
    // 2x comes back as x = -1.5 + 0.5x'.
    const double B = 1.0 / (a[1] * b[2] - a[2] * b[1]);
    inverse_map.cx[0] = B * (a[2] * b[0] - b[2] * a[0]);
    inverse_map.cx[1] = B * b[2];
    inverse_map.cx[2] = -B * a[2];
    inverse_map.cy[0] = B * (b[1] * a[0] - a[1] * b[0]);
    inverse_map.cy[1] = -B * b[1];
    inverse_map.cy[2] = B * a[1];
}

void algo::detail::scale_rotate_shift_terms(int nx, int ny, float sx, float sy, float angle,
                                            float dx, float dy, double a[3], double b[3]) {
    const turn r = turn_of(sx, sy, angle);
    const double x0 = nx / 2 + 1, y0 = ny / 2 + 1;
    // The map sends the shifted centre (o, t) back to (x0, y0): with nx = 100, dx = 10, sx = 2 and
    // no angle, a is {20.5, 0.5, 0} and 61 goes to 51.
    const double o = x0 + double(dx), t = y0 + double(dy);
    a[0] = x0 - o * r.c * r.m + t * r.s * r.m;
    a[1] = r.c * r.m;
    a[2] = -r.s * r.m;
    b[0] = y0 - o * r.s * r.u - t * r.c * r.u;
    b[1] = r.s * r.u;
    b[2] = r.c * r.u;
}

void scale_rotate_shift(float_store &data, bool_store &bkgr, bool_store &roi,
                        qor::markersArray &markers, float sx, float sy, float angle, float dx,
                        float dy, int type) {
    algo::detail::require_masks(data, bkgr, roi);
    double a[3], b[3];
    algo::detail::scale_rotate_shift_terms(data.size[0], data.size[1], sx, sy, angle, dx, dy, a, b);
    set_maps_and_warp(data, bkgr, roi, markers, a, b, type);
}

void scale_rotate_relative(float_store &data, bool_store &bkgr, bool_store &roi,
                           qor::markersArray &markers, float sx, float sy, float cx, float cy,
                           float ex, float ey, float angle, int type) {
    algo::detail::require_masks(data, bkgr, roi);
    const turn r = turn_of(sx, sy, angle);
    // The moves are formed in single precision, the sums in double.
    const float move_x = ex - cx, move_y = ey - cy;
    // (o, t) is (ex, ey) up to rounding, and the terms send it to (cx, cy). The sine terms carry
    // the opposite signs to those of scale_rotate_shift_terms, so the same angle turns the other
    // way.
    const double o = double(cx) + double(move_x), t = double(cy) + double(move_y);
    const double a[3] = {cx - o * r.c * r.m - t * r.s * r.m, r.c * r.m, r.s * r.m};
    const double b[3] = {cy + o * r.s * r.u - t * r.c * r.u, -r.s * r.u, r.c * r.u};
    set_maps_and_warp(data, bkgr, roi, markers, a, b, type);
}
