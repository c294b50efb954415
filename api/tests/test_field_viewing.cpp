// The camera: fit, projection, drags, history and angles, through its record.
#include "api/field_viewing.h"

#include <cmath>
#include <random>
#include <numbers>
#include <gtest/gtest.h>

namespace {

using view = qor::field_viewing<double>;

// The distance is the radius over the tangent of half the view angle: 2 / tan(15 degrees) =
// 7.4641, added behind the centre's z of 3. With 90 degrees it becomes 2 / tan(45 degrees) = 2.
// The clip planes scale with the radius as well, 0.2 and 50 being a tenth of it and 25 times it.
TEST(Api_FieldViewing, fitting_places_the_camera_where_the_height_spans_the_box) {
    view v;
    v.fit(qor::xyzVec<double>(1, 2, 3), 2);
    EXPECT_EQ(v.model_radius, 2);
    EXPECT_DOUBLE_EQ(v.z_near, 0.2);
    EXPECT_DOUBLE_EQ(v.z_far, 50);
    EXPECT_DOUBLE_EQ(v.first_translate.x, -1);
    EXPECT_DOUBLE_EQ(v.first_translate.y, -2);
    EXPECT_NEAR(v.first_translate.z, -3 - 7.4641016, 1e-6);

    v.matrix[0] = 0; // a rotation stays through the reset
    v.x_scroll = 5;
    v.y_scroll = -4;
    v.xy_scale = 0.25;
    v.reset_view();
    EXPECT_EQ(v.matrix[12], -1);
    EXPECT_EQ(v.matrix[13], -2);
    EXPECT_EQ(v.matrix[14], v.first_translate.z);
    EXPECT_EQ(v.matrix[0], 0);
    EXPECT_EQ(v.x_scroll, 0);
    EXPECT_EQ(v.y_scroll, 0);
    EXPECT_EQ(v.xy_scale, 1);

    // The projection follows a new view angle.
    v.y_angle_of_view = 90;
    v.apply_projection();
    EXPECT_NEAR(v.first_translate.z, -3 - 2, 1e-12);
}

// The history belongs to the class and not to one view, so it is reset first to drop what other
// tests pushed. The reset view 0 and the 60 pushes make 61 entries; the oldest 11 fall out, which
// leaves 11 to 60 at indices 0 to 49.
TEST(Api_FieldViewing, the_history_keeps_the_last_fifty_views) {
    view v;
    v.xy_scale = 0;
    v.history_reset();
    EXPECT_EQ(view::history_index(), 0);
    for (int i = 1; i <= 60; ++i) {
        v.xy_scale = i;
        v.history_push();
    }
    EXPECT_EQ(view::history_index(), 49);
    struct step_case {
        int steps;       // Previous this many times in all
        double xy_scale; // the view it gives
    };
    // Steps are running totals. The first step back gives the newest entry, 60, rather than the
    // one before it, so 50 steps reach 11; further steps stay there.
    const step_case cases[] = {{1, 60}, {2, 59}, {49, 12}, {50, 11}, {55, 11}};
    int done = 0;
    for (const auto& c : cases) {
        for (; done < c.steps; ++done)
            v.history_previous();
        EXPECT_EQ(v.xy_scale, c.xy_scale) << c.steps;
    }
    EXPECT_EQ(view::history_index(), 0);
}

TEST(Api_FieldViewing, a_reset_history_gives_back_the_view_it_was_reset_with) {
    view v;
    v.fit(qor::xyzVec<double>(0, 0, 0), 4);
    v.reset_view();
    v.matrix[5] = 0.5;
    v.history_reset();
    v.matrix[5] = 2;
    v.x_scroll = 30;
    v.first_translate = qor::xyzVec<double>(9, 9, 9); // not part of a view
    v.history_previous();
    EXPECT_EQ(v.matrix[5], 0.5);
    EXPECT_EQ(v.x_scroll, 0);
    EXPECT_EQ(view::history_index(), 0);
    // Refitted from the view's centre and size.
    EXPECT_NEAR(v.first_translate.z, -4 / std::tan(15 * std::numbers::pi / 180), 1e-12);
}

// The window (left, right, bottom, top) of an orthographic projection.
struct window4 {
    double l, r, b, t;
};
// Inverts x' = m[0] x + m[12] at x' = -1 and 1, and likewise for y with m[5] and m[13]. Both
// scales must be nonzero.
window4 ortho_window(const qor::matrix4& m) {
    return {(-1 - m[12]) / m[0], (1 - m[12]) / m[0], (-1 - m[13]) / m[5], (1 - m[13]) / m[5]};
}

// The projection kind is chosen before set_viewport, so the recorded projection is built for that
// kind and for an 800 x 600 window.
view fitted(bool orthographic) {
    view v;
    v.fit(qor::xyzVec<double>(1, 2, 3), 2);
    v.reset_view();
    v.projection = orthographic;
    v.set_viewport(800, 600);
    return v;
}

// Radius 2 gives a window 4 high, from -2 to 2; the 800 to 600 aspect widens it to 16 / 3, so each
// side lies 8 / 3 from the middle.
TEST(Api_FieldViewing, the_projections_show_twice_the_size_at_the_centre) {
    view o = fitted(true);
    const window4 w = ortho_window(o.record.projection);
    EXPECT_NEAR(w.l, -8.0 / 3, 1e-12);
    EXPECT_NEAR(w.r, 8.0 / 3, 1e-12);
    EXPECT_NEAR(w.b, -2, 1e-12);
    EXPECT_NEAR(w.t, 2, 1e-12);
    EXPECT_NEAR(o.record.projection[10], -2 / (50 - 0.2), 1e-12);

    view p = fitted(false);
    // Frustum: m[5] = 2 near / (top - bottom), symmetric.
    EXPECT_NEAR(0.2 / p.record.projection[5], 0.053590, 1e-6);
    EXPECT_EQ(p.record.projection[11], -1);

    // Before any fit the size 1 stands in, and nothing is infinite.
    view fresh;
    fresh.set_viewport(800, 600);
    for (double e : fresh.record.projection)
        EXPECT_TRUE(std::isfinite(e));
    EXPECT_EQ(fresh.model_radius, 0);
    fresh.shift_xy(0, 0, 10, 10);
    fresh.rotate_screen_x(0, 0, 10, 10);
    for (double e : fresh.matrix)
        EXPECT_TRUE(std::isfinite(e));
}

TEST(Api_FieldViewing, zooming_and_resizing_keep_the_picture_in_place) {
    view v = fitted(true);
    // Half the width, a quarter of the height: g = 0.5, its centre to the middle.
    const qor::xyzVec<double> before = v.unproject_point(300, 225, 0.5);
    v.zoom_rectangle(100, 150, 500, 300);
    EXPECT_DOUBLE_EQ(v.xy_scale, 0.5);
    // Row 299 counted from the top is row 600 - 1 - 299 = 300 from the bottom, half the height.
    const qor::xyzVec<double> after = v.unproject_point(400, 299, 0.5);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);

    view z = fitted(true);
    z.zoom_drag(400, 300, 400, 360); // down a tenth of the height
    // The drag covers 60 of 600 rows, so the scale is divided by 1 + 2 * 0.1 = 1.2. Dragging back
    // multiplies by the same factor, which makes the two drags cancel.
    EXPECT_DOUBLE_EQ(z.xy_scale, 1 / 1.2);
    z.zoom_drag(400, 360, 400, 300);
    EXPECT_DOUBLE_EQ(z.xy_scale, 1);

    view r = fitted(true);
    r.x_scroll = 100;
    r.y_scroll = 30;
    // Scrolls are kept in pixels, so halving the width halves x_scroll to show the same place; the
    // height is unchanged and so is y_scroll.
    r.set_viewport(400, 600);
    EXPECT_DOUBLE_EQ(r.x_scroll, 50);
    EXPECT_DOUBLE_EQ(r.y_scroll, 30);
    EXPECT_DOUBLE_EQ(r.aspect, 400.0 / 600);
}

TEST(Api_FieldViewing, screen_axes_and_pick_rays_follow_the_view) {
    view id;
    id.set_viewport(800, 600);
    qor::xyzVec<double> X, Y, Z;
    id.screen_axes(X, Y, Z);
    const double expected[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    const qor::xyzVec<double>* axes[3] = {&X, &Y, &Z};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(axes[i]->x, expected[i][0], 1e-12) << i;
        EXPECT_NEAR(axes[i]->y, expected[i][1], 1e-12) << i;
        EXPECT_NEAR(axes[i]->z, expected[i][2], 1e-12) << i;
    }

    for (bool orthographic : {true, false}) {
        view v = fitted(orthographic);
        const qor::Line3 ray = v.pick_ray(400, 300);
        const qor::xyzVec<double> c(1, 2, 3), d = (ray.p1 - ray.p0).normalized();
        // Taking the part along d out of c - p0 leaves the shortest way from the centre to the
        // ray. The bound is one pixel, 4 units over 600 rows, because row 300 is not exactly the
        // middle.
        const qor::xyzVec<double> off = (c - ray.p0) - d * d.dot(c - ray.p0);
        EXPECT_LT(off.length(), 4.0 / 600) << orthographic; // a pixel at the centre
    }
}

TEST(Api_FieldViewing, drags_turn_the_model_and_parallel_points_turn_nothing) {
    view v = fitted(false);
    const double before[16] = {v.matrix[0], v.matrix[1], v.matrix[2],  v.matrix[3],
                               v.matrix[4], v.matrix[5], v.matrix[6],  v.matrix[7],
                               v.matrix[8], v.matrix[9], v.matrix[10], v.matrix[11],
                               v.matrix[12], v.matrix[13], v.matrix[14], v.matrix[15]};
    v.rotate_free(400, 300, 400, 300);
    v.rotate_screen_z(400, 300, 400, 300);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v.matrix[i], before[i]) << i;

    // A sideways drag turns about the screen's vertical, the model's y here.
    v.rotate_free(400, 299, 440, 299); // GL row 300: the middle
    EXPECT_NEAR(v.matrix[5], 1, 1e-12);
    EXPECT_NEAR(v.matrix[1], 0, 1e-12);
    EXPECT_GT(std::abs(v.matrix[8]), 1e-3);
    // The translation is kept by every rotation.
    EXPECT_EQ(v.matrix[14], before[14]);

    view s = fitted(false);
    s.shift_z(0, 100, 0, 175);
    // 75 rows at 16 / 600 units each move the model by 2 along z.
    EXPECT_DOUBLE_EQ(s.matrix[14], before[14] + 2 * 8.0 / 600 * 75);
    s.pan(10, 10, 30, 5);
    EXPECT_EQ(s.x_scroll, -20);
    EXPECT_EQ(s.y_scroll, -5);
}

TEST(Api_FieldViewing, get_angles_splits_the_rotation_into_z_y_x) {
    // At b = -90 the x and z turns share one axis and can't be told apart, so x is given as 0 and
    // z takes both: 30 + 45 = 75. In the last case 190 and -185 differ from -170 and 175 by a
    // whole turn each.
    struct angle_case {
        double a, b, g;          // rotate_xyz's arguments
        double x, y, z;          // what get_angles gives
    } cases[] = {
        {20, 30, 40, 20, 30, 40},
        {45, -90, 30, 0, -90, 75},
        {0, 0, 0, 0, 0, 0},
        {-170, 60, 175, 190, 60, -185}, // the same turn, other angles
    };
    for (const auto& c : cases) {
        view v;
        v.rotate_xyz(c.a, c.b, c.g, false);
        double x = 0, y = 0, z = 0;
        ASSERT_TRUE(v.get_angles(x, y, z)) << c.a << " " << c.b << " " << c.g;
        EXPECT_NEAR(x, c.x, 1e-6);
        EXPECT_NEAR(y, c.y, 1e-6);
        EXPECT_NEAR(z, c.z, 1e-6);
    }

    // Random angles off the pole come back, up to whole turns.
    auto turns = [](double d) { return std::remainder(d, 360.0); };
    std::mt19937 random(83);
    // The tilt stops at 89 degrees to stay off the pole, where x and z would not come back
    // separately.
    std::uniform_real_distribution<double> any(-179, 179), tilt(-89, 89);
    for (int i = 0; i < 200; ++i) {
        const double a = any(random), b = tilt(random), g = any(random);
        view v;
        v.rotate_xyz(a, b, g, false);
        double x, y, z;
        ASSERT_TRUE(v.get_angles(x, y, z));
        EXPECT_NEAR(turns(x - a), 0, 1e-6);
        EXPECT_NEAR(turns(y - b), 0, 1e-6);
        EXPECT_NEAR(turns(z - g), 0, 1e-6);
    }

    view doubled;
    doubled.rotate_xyz(20, 30, 40, false);
    // Only the 3 x 3 rotation part is doubled. Its axes are no longer of unit length, so
    // get_angles refuses the matrix and must leave the outputs untouched.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        doubled.matrix[i] *= 2;
    double x = 7, y = 8, z = 9;
    EXPECT_FALSE(doubled.get_angles(x, y, z));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(z, 9);
}

TEST(Api_WindowProjection, points_on_the_eyes_plane_lie_behind_everything) {
    using V = qor::xyzVec<double>;
    const int vp[4] = {0, 0, 200, 100};
    const qor::window_projection seen(qor::identity4(), qor::frustum4(-1, 1, -1, 1, 1, 10), vp);
    // The frustum takes w from -z, so near and far land at depths 0 and 1, while the point with z
    // = 0 divides by w = 0.
    const V near = seen(V(0, 0, -1)), far = seen(V(0, 0, -10)), edge = seen(V(1, 0, 0));
    EXPECT_NEAR(near.x, 100, 1e-12);
    EXPECT_NEAR(near.y, 50, 1e-12);
    EXPECT_NEAR(near.z, 0, 1e-12);
    EXPECT_NEAR(far.z, 1, 1e-12);
    EXPECT_TRUE(std::isinf(edge.z) && edge.z > far.z) << "w = 0 is at infinity, not in front";
    EXPECT_FALSE(seen.unit_axes().finite()) << "the origin is on the eye's plane";

    const int moved[4] = {10, 20, 200, 100};
    const auto axes =
        qor::window_projection(qor::identity4(), qor::ortho4(-2, 2, -1, 1, -1, 1), moved)
            .unit_axes();
    // The viewport's corner is added to the middle: 10 + 100 and 20 + 50. One unit covers 50
    // pixels in x (200 over 4) and in y (100 over 2), hence 2500 squared; the z axis points at the
    // viewer and changes only the depth.
    ASSERT_TRUE(axes.finite());
    EXPECT_NEAR(axes.origin.x, 110, 1e-12);
    EXPECT_NEAR(axes.origin.y, 70, 1e-12);
    EXPECT_NEAR(axes.origin.z, 0.5, 1e-12);
    EXPECT_NEAR(axes.on_screen2(0), 2500, 1e-9);
    EXPECT_NEAR(axes.on_screen2(1), 2500, 1e-9);
    EXPECT_NEAR(axes.on_screen2(2), 0, 1e-12);
    EXPECT_NEAR(axes.unit[2].z, -0.5, 1e-12);
}

} // namespace
