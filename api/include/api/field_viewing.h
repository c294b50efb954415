#pragma once

// The camera of the 3-D view, kept in the field data so that the document, the
// view and the plug-ins share it. The member names are also its settings keys.
// It computes its matrices itself and hands them to GL through the hooks the
// program installs; without them (plug-ins, tests) they stay in its record.
#include "api/line3.h"
#include "api/units.h"
#include "api/view_matrices.h"
#include "api/xyz_vec.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor {

// How the camera reaches GL: loading the two matrices, setting and reading the
// viewport (x, y, width, height).
struct field_viewing_gl {
    void (*load_projection)(const double* m) = nullptr;
    void (*load_model_view)(const double* m) = nullptr;
    void (*set_viewport)(int x, int y, int w, int h) = nullptr;
    void (*get_viewport)(int* v) = nullptr;
};

// The module's hooks; null: every camera keeps its matrices in its record.
inline const field_viewing_gl*& field_viewing_hooks() {
    static const field_viewing_gl* hooks = nullptr;
    return hooks;
}

// What the camera last handed to GL (or would have).
struct field_viewing_record {
    matrix4 projection = identity4();
    matrix4 model_view = identity4();
    int viewport[4] = {0, 0, 0, 0};
};

template <class T>
class field_viewing {
public:
    xyzVec<T> model_center;    // rotation centre
    T model_radius = 0;        // half size of the scene
    T aspect = 1.0;            // viewport width / height
    T z_near = 0.1;
    T z_far = 10.0;
    T y_angle_of_view = 30;    // degrees
    int projection = 1;        // non-zero: orthographic
    T x_scroll = 0;            // pan, window pixels
    T y_scroll = 0;
    T xy_scale = 1;            // zoom
    xyzVec<T> first_translate; // home translation
    T matrix[16];              // model-view, column-major; 12 to 14 translate
    field_viewing_record record;

    field_viewing() { reset_matrix(); }

    void reset_matrix() {
        for (int i = 0; i < 16; ++i)
            matrix[i] = (i % 5 == 0) ? T(1) : T(0);
    }
    // The data set's reset: aspect, projection, pan and zoom stay.
    void reset() {
        model_center = xyzVec<T>();
        model_radius = 0;
        z_near = 0.1;
        z_far = 10.0;
        y_angle_of_view = 30;
        first_translate = xyzVec<T>();
        reset_matrix();
    }

    // Centre and size of the scene; the camera stands where the view's height
    // spans twice the size at the centre.
    void fit(const xyzVec<T>& centre, T size) {
        const T t = half_angle_tangent();
        model_center = centre;
        model_radius = size;
        z_near = T(0.1) * size;
        z_far = 25 * size;
        first_translate = xyzVec<T>(-centre.x, -centre.y, -centre.z - size / t);
    }

    // The projection of the current view; before the first fit it takes size
    // 1, so that nothing divides by zero (the stored size stays).
    void apply_projection() {
        const T stored = model_radius;
        const T size = scene_size();
        fit(model_center, size);
        model_radius = stored;
        int vp[4];
        viewport(vp);
        const double w = vp[2], h = vp[3];
        const double e = size * aspect;
        const double px = w != 0 ? x_scroll * 2 * e / w : 0;
        const double py = h != 0 ? y_scroll * 2 * size / h : 0;
        const double left = (px - e) * xy_scale, right = (px + e) * xy_scale;
        const double bottom = (py - size) * xy_scale, top = (py + size) * xy_scale;
        if (projection) {
            record.projection = ortho4(left, right, bottom, top, z_near, z_far);
        } else {
            const double k = half_angle_tangent() * z_near / size;
            record.projection =
                frustum4(left * k, right * k, bottom * k, top * k, z_near, z_far);
        }
        if (const field_viewing_gl* g = field_viewing_hooks(); g && g->load_projection)
            g->load_projection(record.projection.data());
    }
    // T(centre) · M · T(-centre): the model turns about its centre.
    void apply_model_view() {
        const xyzVec<T>& c = model_center;
        matrix4 m;
        std::copy(matrix, matrix + 16, m.begin());
        record.model_view =
            multiply4(multiply4(translation4(c.x, c.y, c.z), m), translation4(-c.x, -c.y, -c.z));
        if (const field_viewing_gl* g = field_viewing_hooks(); g && g->load_model_view)
            g->load_model_view(record.model_view.data());
    }
    // The pan keeps its place relative to the view.
    void set_viewport(int w, int h) {
        int vp[4];
        viewport(vp);
        if (vp[2] > 0)
            x_scroll = x_scroll * w / vp[2];
        if (vp[3] > 0)
            y_scroll = y_scroll * h / vp[3];
        record.viewport[0] = record.viewport[1] = 0;
        record.viewport[2] = w;
        record.viewport[3] = h;
        if (const field_viewing_gl* g = field_viewing_hooks(); g && g->set_viewport)
            g->set_viewport(0, 0, w, h);
        aspect = T(w) / T(h);
        apply_projection();
    }
    void set_projection_mode(bool orthographic) {
        projection = orthographic ? 1 : 0;
        apply_projection();
    }
    void set_zoom(T zoom) {
        xy_scale = zoom;
        apply_projection();
    }
    // The viewport GL has (with the hooks) or the record's.
    void viewport(int v[4]) const {
        if (const field_viewing_gl* g = field_viewing_hooks(); g && g->get_viewport) {
            g->get_viewport(v);
            return;
        }
        std::copy(record.viewport, record.viewport + 4, v);
    }

    // Back home: the translation, no pan, zoom 1; the rotation stays.
    void reset_view() {
        matrix[12] = first_translate.x;
        matrix[13] = first_translate.y;
        matrix[14] = first_translate.z;
        x_scroll = y_scroll = 0;
        xy_scale = 1;
        apply_projection();
    }

    void set_translation(const xyzVec<T>& v) {
        matrix[12] = v.x;
        matrix[13] = v.y;
        matrix[14] = v.z;
    }
    // M := M · R(angle, axis); keep false starts from no rotation (the
    // translation stays).
    void rotate_about(T degrees, const xyzVec<T>& axis, bool keep) {
        if (!keep)
            reset_rotation();
        post_multiply(rotation4(degrees, axis.x, axis.y, axis.z));
    }
    // M := M · Rz(g) · Ry(b) · Rx(a).
    void rotate_xyz(T a, T b, T g, bool keep) {
        if (!keep)
            reset_rotation();
        post_multiply(multiply4(multiply4(rotation4(g, 0, 0, 1), rotation4(b, 0, 1, 0)),
                                rotation4(a, 1, 0, 0)));
    }

    // The model point under a window point (y downwards from the viewport's
    // top) at a depth; the model-view is set first.
    xyzVec<T> unproject_point(T x, T y, T depth) {
        apply_model_view();
        int vp[4];
        viewport(vp);
        xyzVec<double> p;
        unproject4(x, vp[3] - 1 - y, depth, record.model_view, record.projection, vp, p);
        return xyzVec<T>(p.x, p.y, p.z);
    }
    Line3 pick_ray(T x, T y) {
        return Line3(unproject_point(x, y, 0), unproject_point(x, y, 1));
    }
    // Model directions of the screen's right, its downward direction and
    // Z = Y x X towards the viewer.
    void screen_axes(xyzVec<T>& X, xyzVec<T>& Y, xyzVec<T>& Z) {
        int vp[4];
        viewport(vp);
        const xyzVec<T> o = unproject_point(0, 0, 0);
        X = (unproject_point(vp[2], 0, 0) - o).normalized();
        Y = (unproject_point(0, vp[3], 0) - o).normalized();
        Z = Y.cross(X);
    }
    // Where the pick ray meets the plane through centre + size · Z that faces
    // the viewer, less the centre.
    xyzVec<T> drag_point(T x, T y) {
        xyzVec<T> X, Y, Z;
        screen_axes(X, Y, Z);
        const Line3 ray = pick_ray(x, y);
        const xyzVec<T> a = ray.p0, d = ray.p1 - ray.p0;
        const xyzVec<T> on_plane = model_center + Z * scene_size();
        const T zd = Z.dot(d);
        const T t = zd != 0 ? Z.dot(on_plane - a) / zd : 0;
        return a + d * t - model_center;
    }

    // Mouse drags from window point p to q.
    void rotate_free(T px, T py, T qx, T qy) {
        rotate_by_points(drag_point(px, py), drag_point(qx, qy));
    }
    void rotate_screen_x(T px, T py, T qx, T qy) {
        xyzVec<T> X, Y, Z;
        screen_axes(X, Y, Z);
        const xyzVec<T> d = drag_point(px, py) - drag_point(qx, qy);
        post_multiply(rotation4(114 * Y.dot(d) / scene_size(), -X.x, -X.y, -X.z));
    }
    void rotate_screen_y(T px, T py, T qx, T qy) {
        xyzVec<T> X, Y, Z;
        screen_axes(X, Y, Z);
        const xyzVec<T> d = drag_point(px, py) - drag_point(qx, qy);
        post_multiply(rotation4(114 * X.dot(d) / scene_size(), Y.x, Y.y, Y.z));
    }
    void rotate_screen_z(T px, T py, T qx, T qy) {
        xyzVec<T> X, Y, Z;
        screen_axes(X, Y, Z);
        const xyzVec<T> P = drag_point(px, py), Q = drag_point(qx, qy);
        rotate_by_points(P - Z * P.dot(Z), Q - Z * Q.dot(Z));
    }
    // The model follows the mouse at the depth of the current translation.
    void shift_xy(T px, T py, T qx, T qy) {
        int vp[4];
        viewport(vp);
        if (vp[3] <= 0 || first_translate.z == 0)
            return;
        const T k = (matrix[14] / first_translate.z) * scene_size() * T(1.8) * xy_scale / vp[3];
        matrix[12] += k * (qx - px);
        matrix[13] -= k * (qy - py);
    }
    void shift_z(T, T py, T, T qy) {
        int vp[4];
        viewport(vp);
        if (vp[3] > 0)
            matrix[14] += scene_size() * 8 / vp[3] * (qy - py);
    }
    void pan(T px, T py, T qx, T qy) {
        x_scroll -= qx - px;
        y_scroll += qy - py;
        apply_projection();
    }
    // Moving down enlarges the picture.
    void zoom_drag(T, T py, T, T qy) {
        int vp[4];
        viewport(vp);
        if (vp[3] <= 0)
            return;
        const T dy = qy - py;
        const T f = std::abs(dy) * 2 / vp[3] + 1;
        xy_scale = dy > 0 ? xy_scale / f : xy_scale * f;
        apply_projection();
    }
    // The rectangle's centre to the middle of the view, its larger relative side
    // filling it.
    void zoom_rectangle(T ax, T ay, T bx, T by) {
        int vp[4];
        viewport(vp);
        const T x0 = vp[0], y0 = vp[1], w = vp[2], h = vp[3];
        if (w - x0 <= 0 || h - y0 <= 0)
            return;
        auto fy = [&](T y) { return h - y - 1; };
        const T g = std::max(std::abs(bx - ax) / (w - x0), std::abs(fy(ay) - fy(by)) / (h - y0));
        if (g <= 0)
            return;
        x_scroll = ((ax + bx - x0 - w) / 2 + x_scroll) / g;
        y_scroll = ((fy(ay) + fy(by) - y0 - h) / 2 + y_scroll) / g;
        xy_scale *= g;
        apply_projection();
    }

    // The angles about X, Y and Z (degrees) whose Rz · Ry · Rx is the rotation
    // part within 5e-5; false leaves the arguments untouched.
    bool get_angles(T& x, T& y, T& z) const {
        const double tol = 5e-5, pi = std::acos(-1.0);
        double m[16];
        std::copy(matrix, matrix + 16, m);
        const double b1 = std::asin(-m[2]), b2 = pi - b1;
        double g1, g2, a1, a2;
        const bool pole = std::abs(m[2]) == 1;
        if (std::abs(m[0]) > tol) {
            g1 = -std::atan(-m[1] / m[0]);
            g2 = g1 - pi;
        } else if (!pole) {
            g1 = -pi / 2;
            g2 = pi / 2;
        } else {
            g1 = -std::acos(m[5]);
            g2 = std::acos(m[5]);
        }
        if (std::abs(m[10]) > tol) {
            a1 = std::atan(m[6] / m[10]);
            a2 = a1 + pi;
        } else if (!pole) {
            a1 = pi / 2;
            a2 = -pi / 2;
        } else {
            a1 = a2 = 0;
            g1 = -std::acos(m[5]);
            g2 = std::acos(m[5]);
        }
        for (double b : {b1, b2})
            for (double g : {g1, g2})
                for (double a : {a1, a2}) {
                    const double cg = std::cos(g), sg = std::sin(g), cb = std::cos(b),
                                 sb = std::sin(b), ca = std::cos(a), sa = std::sin(a);
                    const double r[11] = {cg * cb,
                                          sg * cb,
                                          -sb,
                                          0,
                                          cg * sb * sa - sg * ca,
                                          sg * sb * sa + cg * ca,
                                          cb * sa,
                                          0,
                                          cg * sb * ca + sg * sa,
                                          sg * sb * ca - cg * sa,
                                          cb * ca};
                    bool fits = true;
                    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
                        fits = fits && std::abs(r[i] - m[i]) < tol;
                    if (fits) {
                        x = T(a * 180 / pi);
                        y = T(b * 180 / pi);
                        z = T(g * 180 / pi);
                        return true;
                    }
                }
        return false;
    }

    // The program's history of views: every place holds the current view.
    void history_reset() {
        view_history& h = history();
        for (snapshot& s : h.views)
            s = take();
        h.index = 0;
    }
    // The current view after the last; past the end the oldest is dropped.
    void history_push() {
        view_history& h = history();
        if (h.index + 1 >= history_size)
            std::move(h.views + 1, h.views + history_size, h.views);
        else
            ++h.index;
        h.views[h.index] = take();
    }
    // The view at the index becomes current; the index steps back to 0 at least.
    void history_previous() {
        view_history& h = history();
        put(h.views[h.index]);
        h.index = std::max(h.index - 1, 0);
        apply_projection();
    }
    static int history_index() { return history().index; }

    static constexpr int history_size = 50;

private:
    T half_angle_tangent() const {
        return std::tan(convert_angle(y_angle_of_view / 2, "degree", "radian"));
    }
    T scene_size() const { return model_radius > 0 ? model_radius : T(1); }
    void reset_rotation() {
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            matrix[i] = (i % 5 == 0) ? T(1) : T(0);
    }
    void post_multiply(const matrix4& r) {
        matrix4 m;
        std::copy(matrix, matrix + 16, m.begin());
        m = multiply4(m, r);
        std::copy(m.begin(), m.end(), matrix);
    }
    // Axis P x Q, angle 57 |P x Q| / |(P + Q) / 2|^2 degrees; nothing for
    // parallel points.
    void rotate_by_points(const xyzVec<T>& P, const xyzVec<T>& Q) {
        const xyzVec<T> c = P.cross(Q);
        const T n = c.length();
        const xyzVec<T> mid = (P + Q) * T(0.5);
        const T m2 = mid.dot(mid);
        if (n == 0 || m2 == 0)
            return;
        post_multiply(rotation4(57 * n / m2, c.x / n, c.y / n, c.z / n));
    }

    // Everything but the home translation.
    struct snapshot {
        xyzVec<T> model_center;
        T model_radius, aspect, z_near, z_far, y_angle_of_view;
        int projection;
        T x_scroll, y_scroll, xy_scale;
        T matrix[16];
    };
    struct view_history {
        snapshot views[history_size] = {};
        int index = 0;
    };
    static view_history& history() {
        static view_history h;
        return h;
    }
    snapshot take() const {
        snapshot s{model_center, model_radius, aspect, z_near, z_far, y_angle_of_view, projection,
                   x_scroll,     y_scroll,     xy_scale, {}};
        std::copy(matrix, matrix + 16, s.matrix);
        return s;
    }
    void put(const snapshot& s) {
        model_center = s.model_center;
        model_radius = s.model_radius;
        aspect = s.aspect;
        z_near = s.z_near;
        z_far = s.z_far;
        y_angle_of_view = s.y_angle_of_view;
        projection = s.projection;
        x_scroll = s.x_scroll;
        y_scroll = s.y_scroll;
        xy_scale = s.xy_scale;
        std::copy(s.matrix, s.matrix + 16, matrix);
    }
};

} // namespace qor
