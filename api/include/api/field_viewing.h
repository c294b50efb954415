#pragma once

// The camera of the 3-D view, kept in the field data so that the document, the
// view and the plug-ins share it. The member names are also its settings keys.
#include "api/xyz_vec.h"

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
};

} // namespace qor
