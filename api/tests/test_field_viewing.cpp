// The camera's fit, reset and history (the projection's GL part is the view's).
#include "api/field_viewing.h"

#include <cmath>
#include <numbers>
#include <gtest/gtest.h>

namespace {

using view = qor::field_viewing<double>;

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

} // namespace
