#pragma once

// The camera of the 3-D view, kept in the field data so that the document, the
// view and the plug-ins share it. The member names are also its settings keys.
#include "api/xyz_vec.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor {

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
        const T t = std::tan(y_angle_of_view / 2 * (std::numbers::pi_v<T> / 180));
        model_center = centre;
        model_radius = size;
        z_near = T(0.1) * size;
        z_far = 25 * size;
        first_translate = xyzVec<T>(-centre.x, -centre.y, -centre.z - size / t);
    }
    // Near, far and the home translation follow the size and the view angle.
    void apply_projection() { fit(model_center, model_radius); }
    // Back home: the translation, no pan, zoom 1; the rotation stays.
    void reset_view() {
        matrix[12] = first_translate.x;
        matrix[13] = first_translate.y;
        matrix[14] = first_translate.z;
        x_scroll = y_scroll = 0;
        xy_scale = 1;
        apply_projection();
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
