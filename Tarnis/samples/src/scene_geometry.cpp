/*
 * Maps points of a cambered, twisted plate to image pixels and back. Going forward, a pose moves
 * the plate point, the view projects it, the lens distortion displaces it and a sensor frame turns
 * it into that sensor's pixels. trace_image runs this path backwards for each pixel, in the
 * reverse order, and ends in a Newton solve for the plate coordinates. wind_on_pose uses the same
 * projection to find the translation that gives a wanted image shift. Rows are shared among
 * threads, each writing its own part of the result.
 */
#include "scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace samples::detail {

namespace {

// Row-major 3 by 3 product p q. out must not overlap p or q, whose entries are still read after
// the first ones are written.
void multiply(const double *p, const double *q, double *out) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            out[3 * r + k] = p[3 * r] * q[k] + p[3 * r + 1] * q[3 + k] + p[3 * r + 2] * q[6 + k];
}

const double centre_z = 60; // plate_z(0, 0)

} // namespace

// A parabolic camber, 60 at mid-span and 0 at the tips, plus a twist growing linearly to 12
// degrees at the tip: there v = 100 adds about 21.3. It also holds beyond the edges, where trace
// may step.
double plate_z(double u, double v) {
    return 60 * (1 - (u / half_span) * (u / half_span)) +
           v * std::tan(12 * pi / 180 * u / half_span);
}

bool on_plate(double u, double v) {
    return std::fabs(u) <= half_span && std::fabs(v) <= half_chord;
}

// Rotation matrix from axis and angle. The axis may have any length but zero; a zero axis or angle
// gives the default pose and avoids dividing by zero.
pose pose::turned(double ax, double ay, double az, double degrees) {
    pose p;
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    if (n == 0 || degrees == 0)
        return p;
    ax /= n, ay /= n, az /= n;
    const double t = degrees * pi / 180, c = std::cos(t), s = std::sin(t), k = 1 - c;
    const double R[9] = {c + ax * ax * k,      ax * ay * k - az * s, ax * az * k + ay * s,
                         ay * ax * k + az * s, c + ay * ay * k,      ay * az * k - ax * s,
                         az * ax * k - ay * s, az * ay * k + ax * s, c + az * az * k};
    std::copy(std::begin(R), std::end(R), p.R);
    return p;
}

// Turns about the plate's centre, not the origin, so the centre moves by T alone. The inputs are
// copied first because X is overwritten before Y and Z are worked out.
void pose::apply(double &X, double &Y, double &Z) const {
    const double x = X, y = Y, z = Z - centre_z;
    X = R[0] * x + R[1] * y + R[2] * z + T[0];
    Y = R[3] * x + R[4] * y + R[5] * z + T[1];
    Z = R[6] * x + R[7] * y + R[8] * z + centre_z + T[2];
}

view::view(int nx, int ny, double corner) {
    camera.default_length_unit = "mm";
    // At this focus 800 mm seen from 2000 mm covers 10 mm of sensor. For nx = 640 that is spread
    // over 480 pixels, a pitch of about 0.0208 mm.
    camera.focus = 25;
    // The span fills about three quarters of the width 2 m away.
    camera.dx = camera.dy = 800.0 * 25 / 2000 / (0.75 * nx);
    camera.ncx = camera.nfx = nx;
    camera.ncy = camera.nfy = ny;
    camera.cx = nx / 2.0 + 0.25;
    camera.cy = ny / 2.0 - 0.5;
    const double a = 15 * pi / 180, b = -10 * pi / 180, c = 5 * pi / 180;
    const double Rx[9] = {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)};
    const double Ry[9] = {std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b)};
    const double Rz[9] = {std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1};
    double t[9], R[9];
    multiply(Ry, Rx, t);
    multiply(Rz, t, R);
    const double T[3] = {10, 30, 2000}, f = camera.focus;
    // Four numerator coefficients scaled by the focus, then the four of the depth, which both rows
    // share.
    rows.x_row = {f * T[0], f * R[0], f * R[1], f * R[2], T[2], R[6], R[7], R[8]};
    rows.y_row = {f * T[1], f * R[3], f * R[4], f * R[5], T[2], R[6], R[7], R[8]};
    if (corner > 0) {
        // Corner radius r of the recorded image moves by r - r / F(r): most
        // of it from r², the rest from r⁴.
        const double r = std::hypot(nx / 2.0, ny / 2.0), moved = corner / r;
        // The two terms add up to moved at the corner, so F = 1 + corner / r there. For a 1024
        // square image and corner = 3, r is about 724 and the shift comes to about 2.99 pixels.
        a2 = 0.8 * moved / (r * r);
        a4 = 0.2 * moved / (r * r * r * r);
        camera.a2 = a2;
        camera.a4 = a4;
    }
}

void view::project(double u, double v, double &x, double &y) const {
    project_resected_point(camera, rows, u, v, plate_z(u, v), x, y);
}

// The height comes from the unmoved plate, so u and v stay fixed to the material: a marker keeps
// its coordinates in both poses.
void view::project(const pose &p, double u, double v, double &x, double &y) const {
    double X = u, Y = v, Z = plate_z(u, v);
    p.apply(X, Y, Z);
    project_resected_point(camera, rows, X, Y, Z, x, y);
}

// u and v carry the starting guess in and the solution out. After 30 steps the last estimate
// stands.
void view::trace(const pose &p, double x, double y, double &u, double &v) const {
    // Newton with the Jacobian of the first step kept (the guess is close).
    double j11 = 0, j12 = 0, j21 = 0, j22 = 0, det = 1;
    for (int k = 0; k < 30; ++k) {
        double px, py;
        project(p, u, v, px, py);
        // The slopes are forward differences, renewed at steps 0, 8, 16 and 24; the steps between
        // save two projections each.
        if (k % 8 == 0) {
            double ux, uy, vx, vy;
            const double h = 0.01;
            project(p, u + h, v, ux, uy);
            project(p, u, v + h, vx, vy);
            j11 = (ux - px) / h, j21 = (uy - py) / h, j12 = (vx - px) / h, j22 = (vy - py) / h;
            det = j11 * j22 - j12 * j21;
        }
        const double ex = x - px, ey = y - py;
        const double du = (j22 * ex - j12 * ey) / det, dv = (j11 * ey - j21 * ex) / det;
        u += du, v += dv;
        if (std::fabs(du) + std::fabs(dv) < 1e-7)
            break;
    }
}

// Inverse of undistort, whose factor depends on the recorded radius, unknown here. So M is
// iterated until M = F(M r): with a2 * r2 = 0.01 and a4 = 0 it runs 1.01, 1.010201 and on.
void view::distort(double &x, double &y) const {
    const double dx = x - camera.cx, dy = y - camera.cy, r2 = dx * dx + dy * dy;
    double M = 1 + a2 * r2 + a4 * r2 * r2;
    for (int k = 0; k < 99; ++k) {
        const double s = M * M * r2, N = 1 + a2 * s + a4 * s * s;
        const bool done = std::fabs(N - M) <= 1e-12;
        M = N;
        if (done)
            break;
    }
    x = camera.cx + M * dx, y = camera.cy + M * dy;
}

void view::undistort(double &x, double &y) const {
    const double dx = x - camera.cx, dy = y - camera.cy, r2 = dx * dx + dy * dy;
    const double F = 1 + a2 * r2 + a4 * r2 * r2;
    x = camera.cx + dx / F, y = camera.cy + dy / F;
}

// The scale at the plate's centre along the span, wind off; perspective and camber make it differ
// elsewhere.
double view::mm_per_pixel() const {
    double x0, y0, x1, y1;
    project(0, 0, x0, y0);
    project(10, 0, x1, y1);
    return 10 / std::hypot(x1 - x0, y1 - y0);
}

// The turn leaves the centre in place, so only T[0] and T[1] are solved for. The shift is measured
// before lens distortion.
pose wind_on_pose(const view &cam, double shift_x, double shift_y, double ax, double ay, double az,
                  double degrees) {
    pose p = pose::turned(ax, ay, az, degrees);
    // The move in the plate's plane that carries its centre by the shift, by
    // Newton on the projection.
    double x0, y0;
    cam.project(0, 0, x0, y0);
    for (int k = 0; k < 20; ++k) {
        double px, py, ux, uy, vx, vy;
        const double h = 0.1;
        cam.project(p, 0, 0, px, py);
        pose pu = p, pv = p;
        pu.T[0] += h, pv.T[1] += h;
        cam.project(pu, 0, 0, ux, uy);
        cam.project(pv, 0, 0, vx, vy);
        const double j11 = (ux - px) / h, j21 = (uy - py) / h, j12 = (vx - px) / h,
                     j22 = (vy - py) / h, det = j11 * j22 - j12 * j21;
        const double ex = x0 + shift_x - px, ey = y0 + shift_y - py;
        const double du = (j22 * ex - j12 * ey) / det, dv = (j11 * ey - j21 * ex) / det;
        p.T[0] += du, p.T[1] += dv;
        if (std::fabs(du) + std::fabs(dv) < 1e-10)
            break;
    }
    return p;
}

sensor_frame::sensor_frame(int nx, int ny, double degrees, double offset_x, double offset_y)
    : c(std::cos(degrees * pi / 180)), s(std::sin(degrees * pi / 180)), ox(nx / 2.0), oy(ny / 2.0),
      dx(offset_x), dy(offset_y) {}

void sensor_frame::to_first(double &x, double &y) const {
    const double px = x - ox, py = y - oy;
    x = ox + c * px - s * py + dx;
    y = oy + s * px + c * py + dy;
}

void sensor_frame::from_first(double &x, double &y) const {
    // Undoes to_first exactly: the offset comes off before the turn is reversed, as it was added
    // after it.
    const double px = x - ox - dx, py = y - oy - dy;
    x = ox + c * px + s * py;
    y = oy - s * px + c * py;
}

// Runs body on bands of rows, at once when there are several, so it must write only to its own
// rows and let no exception escape. Fewer than 128 rows stay on the calling thread, and an unknown
// core count (0) is raised to 1.
void for_rows(int ny, const std::function<void(int, int)> &body) {
    const int threads =
        std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(1, std::min(4, ny / 64)));
    if (threads == 1) {
        body(0, ny);
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up so that no row is left over: 427 rows on 4 threads give 107, 107, 107 and 106.
    const int band = (ny + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        const int y0 = t * band, y1 = std::min(ny, y0 + band);
        if (y0 < y1)
            pool.emplace_back(body, y0, y1);
    }
    for (std::thread &t : pool)
        t.join();
}

traced trace_image(const trace_request &r) {
    traced t;
    const std::size_t n = std::size_t(r.nx) * r.ny;
    t.u.resize(n);
    t.v.resize(n);
    t.hit.resize(n);
    const pose still;
    const pose &at = r.at ? *r.at : still;
    for_rows(r.ny, [&](int y0, int y1) {
        // Each pixel starts from its two left neighbours, each row from the one above.
        double row_u = 0, row_v = 0;
        for (int y = y0; y < y1; ++y) {
            double u = row_u, v = row_v, last_u = u, last_v = v;
            for (int x = 0; x < r.nx; ++x) {
                double px = x, py = y;
                // Sensor, lens, then shift: the reverse of how a point is recorded. The lens
                // centre is given in the first sensor's pixels, so the frame must be undone first.
                if (r.sensor)
                    r.sensor->to_first(px, py);
                if (r.recorded)
                    r.cam->undistort(px, py);
                // Continues the line through the last two solutions: 10 and 11.5 start the next at
                // 13. At x = 1 last_u is still the row's guess, so u is used alone.
                const double start_u = x > 1 ? 2 * u - last_u : u;
                const double start_v = x > 1 ? 2 * v - last_v : v;
                last_u = u, last_v = v;
                u = start_u, v = start_v;
                r.cam->trace(at, px - r.shift_x, py - r.shift_y, u, v);
                const std::size_t k = std::size_t(y) * r.nx + x;
                t.u[k] = u, t.v[k] = v;
                // Pixels off the plate keep their coordinates on the extended surface; hit tells
                // them apart.
                t.hit[k] = on_plate(u, v);
                if (x == 0)
                    row_u = u, row_v = v;
            }
        }
    });
    return t;
}

} // namespace samples::detail
