// The view's placement by hand: "Viewport Options" and the three pages of
// "Manual Viewing" (their spots, sliders, checks and the restoring Cancel), run
// through the view's commands with the headless script.
#include "orvex_fixture.h"

#include "orvex/gl_calls.h"
#include "orvex/dlg_rotate_zoom.h"
#include "orvex/dlg_scroll_zoom.h"
#include "orvex/dlg_view_angle.h"
#include "orvex/dlg_viewing.h"
#include "orvex/resources.h"

#include "api/number_text.h"
#include "api/settings.h"
#include "ui/control.h"
#include "ui/cursor.h"
#include "ui/dc.h"
#include "ui/property_sheet.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using namespace orvex;

// GL's own calls, with the lists compiled counted.
struct list_counter : gl_calls {
    // Member initialisers run before the constructor body, so this refers to the calls in place
    // before the counter installs itself. Taken afterwards, it could name the counter and every
    // forward would call itself.
    gl_calls &real = gl();
    int compiled = 0;
    list_counter() { set_gl_calls(this); }
    // The counter lives on the stack of the test, so it must be uninstalled when the scope ends,
    // early returns from a failed ASSERT included, or later drawing would go through a dead
    // object.
    ~list_counter() override { set_gl_calls(nullptr); }
    // Counted as each compilation starts; running a finished list through call_list leaves the
    // count alone.
    void new_list(GLuint l) override {
        ++compiled;
        real.new_list(l);
    }
    void end_list() override { real.end_list(); }
    void delete_lists(GLuint f, GLsizei n) override { real.delete_lists(f, n); }
    void call_list(GLuint l) override { real.call_list(l); }
    void enable(GLenum c) override { real.enable(c); }
    void disable(GLenum c) override { real.disable(c); }
    void begin(GLenum m) override { real.begin(m); }
    void end() override { real.end(); }
    void normal(double x, double y, double z) override { real.normal(x, y, z); }
    void colour(double r, double g, double b) override { real.colour(r, g, b); }
    void colour(double r, double g, double b, double a) override { real.colour(r, g, b, a); }
    void specular(const float s[4]) override { real.specular(s); }
    void vertex(double x, double y, double z) override { real.vertex(x, y, z); }
    void draw_elements(GLenum mode, const gl_node *nodes, const GLuint *i,
                       GLsizei count) override {
        real.draw_elements(mode, nodes, i, count);
    }
    void point_size(float s) override { real.point_size(s); }
    void line_width(float w) override { real.line_width(w); }
    void polygon_mode(GLenum f, GLenum m) override { real.polygon_mode(f, m); }
};

// Text typed into an edit, then the focus moved on to another control.
void type_and_leave(ui::dialog &d, int id, const char *text, int next) {
    // The order matters: the edit has focus while its text changes, and moving the focus away
    // afterwards is what makes the page take the value. The tests check the camera straight after
    // this call.
    d.user_focus(id);
    d.set_item_text(id, text);
    d.user_focus(next);
}

// A press alone, with no release after it: the spots act on the button going down.
ui::mouse_event click_at(int x, int y) {
    return {ui::mouse_kind::left_down, 1, {x, y}};
}

// Opens a small grid in a 400 by 300 view and gives the tests direct access to its camera. The
// scroll test's figures depend on that width.
struct View_Placement : orvex_test::app_fixture {
    qor::field_viewing<double> *camera = nullptr;
    void SetUp() override {
        app_fixture::SetUp();
        view->place({0, 0, 400, 300});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null camera.
        ASSERT_TRUE(doc->on_open_document(grid("one.xyz", {0, 10})));
        // Points into the document, which owns the viewing state, so it must be set after the
        // document is opened and must not outlive it.
        camera = &doc->view;
    }
    void run(int id) { frame().user_command(id); }
    // Page indexes follow the tabs: 0 rotation and shift, 1 scroll and zoom, 2 view angle. The
    // last exists only when the projection is 0. A sheet of the wrong type makes the reference
    // cast throw.
    template <class Page> static Page &page(ui::window &sheet, int index) {
        auto *p = dynamic_cast<Page *>(dynamic_cast<ui::property_sheet &>(sheet).get_page(index));
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // The rotation part multiplied by two: no angles give it.
    void scale_rotation() {
        // These nine entries are the 3 by 3 rotation part of the 4 by 4 matrix; the translation in
        // 12 to 14 keeps its value. With columns of length two it is no pure rotation, so
        // get_angles has no answer to give.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            camera->matrix[i] *= 2;
    }
    // A copy, so a later change to the camera cannot alter the figures a test saved for
    // comparison.
    std::vector<double> matrix() const {
        return std::vector<double>(camera->matrix, camera->matrix + 16);
    }
};

// The digits are significant figures, not decimals: 12.3456789 to 5 digits is 12.346, and
// -0.00251234567891 to 8 is -0.0025123457.
double round_to(double v, int digits) {
    return to_precision<double>(v, digits);
}

TEST_F(View_Placement, viewport_options_show_rounded_figures_and_ok_keeps_the_view) {
    camera->rotate_xyz(12.3456789, -33.3333333, 71.7171717, false);
    camera->set_translation({1.23456789123, -0.00251234567891, -45.678901234});
    camera->xy_scale = 3;
    double a, b, g;
    // The angles are read back from the matrix rather than taken from the call above, since the
    // dialog's fields are compared with the rounding of what get_angles returns.
    ASSERT_TRUE(camera->get_angles(a, b, g));
    const std::vector<double> before = matrix();
    script->dialog("Viewport Options")
        .then([&](ui::window &w) {
            // Angles are shown to 5 significant figures, shifts and zoom to 8. The exact
            // comparisons hold because both sides are the same rounded decimal.
            auto &d = dynamic_cast<dlgViewing &>(w);
            EXPECT_EQ(d.angle_x, round_to(a, 5));
            EXPECT_EQ(d.angle_y, round_to(b, 5));
            EXPECT_EQ(d.angle_z, round_to(g, 5));
            EXPECT_EQ(d.get_item_text(dlgViewing::IDC_ANGLE_X), "12.346");
            EXPECT_EQ(d.shift_x, 1.2345679);
            EXPECT_EQ(d.shift_y, -0.0025123457);
            EXPECT_EQ(d.shift_z, -45.678901);
            // The zoom is the reciprocal of xy_scale: a scale of 3 shows as 1/3, cut to 8 figures.
            EXPECT_EQ(d.zoom, 0.33333333);
        })
        .ok();
    run(ID_VIEW_MANUAL_VIEW);
    // The tolerance covers the rounding of three angles. They are off by about 0.00032, 0.00033
    // and 0.00017 degrees, together some 1.4e-5 radians, which stays below 2e-5.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(camera->matrix[i], before[size_t(i)], 2e-5) << i;
    // OK writes the displayed figures back, so the translation is now exactly the rounded one and
    // not the one set at the start.
    EXPECT_EQ(camera->matrix[12], 1.2345679);
    EXPECT_EQ(camera->matrix[13], -0.0025123457);
    EXPECT_EQ(camera->matrix[14], -45.678901);
    // The scale also comes from the rounded zoom, so it is 1 / 0.33333333, slightly above 3, and
    // comparing with 3 would fail.
    EXPECT_EQ(camera->xy_scale, 1 / 0.33333333);

    // A rotation no angles give comes back as none.
    scale_rotation();
    script->dialog("Viewport Options").ok();
    run(ID_VIEW_MANUAL_VIEW);
    // With no angles to show, OK applies zeros and the rotation part becomes the identity: of the
    // listed indexes, 0, 5 and 10 are the multiples of five and hold the diagonal.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_EQ(camera->matrix[i], i % 5 == 0 ? 1 : 0) << i;
    EXPECT_EQ(camera->matrix[12], 1.2345679);
}

TEST_F(View_Placement, viewport_options_refuse_a_zoom_out_of_range_and_stay_open) {
    const std::vector<double> before = matrix();
    const double scale = camera->xy_scale;
    bool open = false;
    // A valid angle is entered beside the bad zoom, so the comparison at the end shows that
    // neither value stays in the camera once the dialog is cancelled.
    script->dialog("Viewport Options")
        .set(dlgViewing::IDC_ANGLE_X, "45")
        .set(dlgViewing::IDC_ZOOM, "0.001")
        .ok()
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<dlgViewing &>(w);
            // Recorded inside the step, because only there is the dialog still alive. The flag
            // starts false, so the test also fails if the step never runs.
            open = d.running() && !d.ended();
            EXPECT_EQ(d.focus_item(), dlgViewing::IDC_ZOOM);
        })
        .cancel();
    script->answer(ui::IDOK, "Please enter a number between 0.01 and 1e+07.");
    run(ID_VIEW_MANUAL_VIEW);
    EXPECT_TRUE(open);
    // Nothing left in the script means that both the dialog and the message box really appeared.
    EXPECT_EQ(script->remaining(), 0u);
    EXPECT_EQ(matrix(), before);
    EXPECT_EQ(camera->xy_scale, scale);
}

TEST_F(View_Placement, cancel_at_once_puts_back_the_view_up_to_its_rounding) {
    // Projection 0 is what gives the sheet its third page, whose angle Cancel must restore too.
    camera->projection = 0;
    camera->rotate_xyz(-20.123456, 40.654321, 100.55555, false);
    camera->set_translation({0.123456789, 7.87654321, -31.4159265});
    camera->xy_scale = 2.123456789;
    camera->y_angle_of_view = 27.5;
    double a, b, g;
    ASSERT_TRUE(camera->get_angles(a, b, g));
    // Starts from a default camera and applies the rounded angles, which is the rotation Cancel
    // should rebuild: it restores from rounded figures, not from a saved matrix.
    qor::field_viewing<double> expected;
    expected.rotate_xyz(round_to(a, 5), round_to(b, 5), round_to(g, 5), false);
    script->dialog("Manual Viewing")
        .then([&](ui::window &w) {
            // What the pages did meanwhile.
            camera->rotate_about(33, {0, 1, 0}, true);
            camera->set_translation({5, 5, 5});
            camera->xy_scale = 9;
            camera->y_angle_of_view = 60;
            EXPECT_EQ(dynamic_cast<ui::property_sheet &>(w).get_page_count(), 3);
        })
        .cancel();
    run(ID_VIEW_MANUAL);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(camera->matrix[i], expected.matrix[i], 1e-12) << i;
    // The sheet rounds the shift to 5 figures, where "Viewport Options" keeps 8. The scale below
    // is kept to 8 figures, and the view angle comes back unrounded.
    EXPECT_EQ(camera->matrix[12], 0.12346);
    EXPECT_EQ(camera->matrix[13], 7.8765);
    EXPECT_EQ(camera->matrix[14], -31.416);
    EXPECT_EQ(camera->xy_scale, 2.1234568);
    EXPECT_EQ(camera->y_angle_of_view, 27.5);
}

TEST_F(View_Placement, ok_keeps_the_view_and_stores_the_angle_step) {
    // The step is typed before the click on the spot, so the click already has to turn by 2.5
    // degrees, and g at the end confirms it.
    script->dialog("Manual Viewing")
        .then([&](ui::window &w) {
            EXPECT_EQ(dynamic_cast<ui::property_sheet &>(w).get_page_count(), 2)
                << "no view angle in the orthographic projection";
        })
        .set(dlgRotate_Zoom::IDC_ANGLE_STEP, "2.5")
        .mouse(click_at(133, 56)) // Z +
        .ok();
    run(ID_VIEW_MANUAL);
    // The setting is stored as text with a decimal comma, although the edit takes a point.
    EXPECT_EQ(read_string_setting("RotateZoom", "AngleStep", ""), "2,5");
    double a, b, g;
    ASSERT_TRUE(camera->get_angles(a, b, g));
    EXPECT_NEAR(g, 2.5, 1e-9);
}

TEST_F(View_Placement, rotation_spots_show_the_new_angles_or_the_wrapped_step) {
    // Written before the sheet opens, since the page reads its starting step from the settings.
    write_double_setting("RotateZoom", "AngleStep", 10);
    // The angles expected after one click from zero. The X spots run against their names: "X -"
    // gives +10 and "X +" gives -10, while Y and Z follow theirs.
    struct spot_case {
        const char *name;
        int x, y;
        double shown[3];
    } cases[] = {
        {"X -", 99, 72, {10, 0, 0}},    {"X +", 90, 186, {-10, 0, 0}},
        {"Y -", 59, 135, {0, -10, 0}},  {"Y +", 162, 142, {0, 10, 0}},
        {"Z -", 186, 113, {0, 0, -10}}, {"Z +", 133, 56, {0, 0, 10}},
    };
    script->dialog("Manual Viewing")
        .then([&](ui::window &w) {
            auto &p = page<dlgRotate_Zoom>(w, 0);
            EXPECT_EQ(p.angle_step, 10);
            for (int id : {dlgRotate_Zoom::IDC_ANGLE_X, dlgRotate_Zoom::IDC_ANGLE_Y,
                           dlgRotate_Zoom::IDC_ANGLE_Z})
                EXPECT_EQ(p.get_item_text(id), "0") << id; // never "-0"
            for (const auto &c : cases) {
                SCOPED_TRACE(c.name);
                // Puts the angles back to zero, so that each case measures one single step and not
                // the sum of those before it.
                p.user_click(dlgRotate_Zoom::IDC_INIT_ANGLES);
                p.user_mouse(click_at(c.x, c.y));
                // The page's figures are checked first, then the camera's own, so a page that
                // shows the step without turning the view would fail.
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p.angle[k], c.shown[k], 1e-9) << k;
                double a, b, g;
                ASSERT_TRUE(camera->get_angles(a, b, g));
                EXPECT_NEAR(a, c.shown[0], 1e-6);
                EXPECT_NEAR(b, c.shown[1], 1e-6);
                EXPECT_NEAR(g, c.shown[2], 1e-6);
            }
            // No angles after the step: the stepped value stays, within a turn.
            scale_rotation();
            p.set_item_text(dlgRotate_Zoom::IDC_ANGLE_X, "355");
            p.user_mouse(click_at(90, 186)); // X +
            // 355 + 10 = 365, less a full turn is 5. The typed number itself is stepped here, so
            // "X +" adds, unlike in the table above.
            EXPECT_EQ(p.angle[0], 5);
            p.set_item_text(dlgRotate_Zoom::IDC_ANGLE_X, "-355");
            p.user_mouse(click_at(99, 72)); // X -
            // The same on the negative side: -355 - 10 = -365, plus a full turn is -5. The sign is
            // kept instead of being wrapped to 355.
            EXPECT_EQ(p.angle[0], -5);

            // The cursor over a spot and beside it.
            p.user_mouse({ui::mouse_kind::move, 0, {30, 160}});
            EXPECT_EQ(view->current_cursor, ui::load_cursor(IDC_BUTTONS));
            p.user_mouse({ui::mouse_kind::move, 0, {5, 5}});
            EXPECT_EQ(view->current_cursor, ui::load_cursor(IDC_NORMAL));
        })
        .cancel();
    run(ID_VIEW_MANUAL);
}

TEST_F(View_Placement, shift_spots_move_the_translation_and_z_by_the_camera_distance) {
    camera->y_angle_of_view = 30;
    // Rounded to 5 figures as the sheet does, since these are the values Cancel puts back at the
    // end.
    const double z0 = round_to(camera->matrix[14], 5), x0 = round_to(camera->matrix[12], 5);
    script->dialog("Manual Viewing")
        .then([&](ui::window &) {})
        .then([&](ui::window &w) {
            auto &p = page<dlgRotate_Zoom>(w, 0);
            // One shift step is a hundredth of the half size of the drawn field, rounded to 5
            // figures.
            const double step = round_to(doc->field_draw.half_size * 0.01, 5);
            EXPECT_EQ(p.move_step, step);
            p.user_mouse(click_at(36, 160)); // Z +
            // Along z the step is divided by the tangent of half the view angle: for 30 degrees,
            // tan 15 is about 0.268, so the camera moves about 3.73 steps.
            const double d = step / std::tan(15 * std::numbers::pi / 180);
            EXPECT_NEAR(camera->matrix[14], z0 + d, 1e-12);
            // The page shows the distance moved, rounded, while the camera keeps the unrounded
            // one.
            EXPECT_EQ(p.shift[2], round_to(d, 5));
            p.user_mouse(click_at(227, 141)); // X +
            p.user_mouse(click_at(227, 141));
            EXPECT_NEAR(camera->matrix[12], x0 + 2 * step, 1e-12);
        })
        .cancel();
    run(ID_VIEW_MANUAL);
    EXPECT_EQ(camera->matrix[14], z0);
    EXPECT_EQ(camera->matrix[12], x0);
}

TEST_F(View_Placement, scroll_positions_snap_to_their_sliders) {
    // Positions on the page are relative to the scroll at opening and run opposite to it: a
    // position of 17 means a scroll 17 lower.
    const double scroll = camera->x_scroll;
    script->dialog("Manual Viewing")
        .tab(1)
        .then([&](ui::window &w) {
            auto &p = page<dlgScroll_Zoom>(w, 1);
            ui::control &slider = *p.item(dlgScroll_Zoom::IDC_SLIDER_X);
            auto type_x = [&](const char *text) {
                type_and_leave(p, dlgScroll_Zoom::IDC_POSITION_X, text, dlgScroll_Zoom::IDC_STEP_X);
            };
            type_x("17");
            // 100 slider steps span 400 pixels, so 17 falls at 4.25 and is cut to 4. The camera
            // still gets the full 17 until the controls are painted.
            EXPECT_EQ(slider.pos(), 4);
            EXPECT_EQ(camera->x_scroll, scroll - 17);
            // Painting reads the position back from the slider: 4 steps of 4 pixels make 16, and
            // the camera follows.
            p.paint_controls();
            EXPECT_EQ(p.position[0], 16) << "4 pixels a slider step";
            EXPECT_EQ(camera->x_scroll, scroll - 16);
            type_x("0");
            p.paint_controls();
            // Each click pans by 80 pixels, which is exactly 20 slider steps, so the painting in
            // between loses nothing and five clicks reach the slider's end at 400.
            for (int i = 0; i < 5; ++i) {
                p.user_mouse(click_at(214, 124)); // X +
                p.paint_controls();
            }
            EXPECT_EQ(p.position[0], 400);
            EXPECT_EQ(slider.pos(), 100);
            p.user_mouse(click_at(214, 124));
            EXPECT_EQ(p.position[0], 480);
            // Past the end the range grows to the position plus one. 480 of 481 is 99.8 slider
            // steps, cut to 99.
            EXPECT_EQ(p.range[0], 481);
            EXPECT_EQ(slider.pos(), 99);
            EXPECT_EQ(camera->x_scroll, scroll - 480);
            p.paint_controls();
            // Read back, 99 steps of 4.81 pixels make 476.19, hence 476 in the page, the edit and
            // the camera.
            EXPECT_EQ(p.position[0], 476);
            EXPECT_EQ(p.get_item_text(dlgScroll_Zoom::IDC_POSITION_X), "476");
            EXPECT_EQ(camera->x_scroll, scroll - 476);
        })
        .cancel();
    run(ID_VIEW_MANUAL);
    EXPECT_EQ(camera->x_scroll, scroll);
}

TEST_F(View_Placement, typed_zooms_widen_the_zoom_slider_and_snap_to_it) {
    // The zoom on this page is relative to the scale at opening, so zoom z gives a scale of 1.5 /
    // z.
    camera->xy_scale = 1.5;
    script->dialog("Manual Viewing")
        .tab(1)
        .then([&](ui::window &w) {
            auto &p = page<dlgScroll_Zoom>(w, 1);
            ui::control &slider = *p.item(dlgScroll_Zoom::IDC_SLIDER_ZOOM);
            auto type_zoom = [&](const char *text) {
                type_and_leave(p, dlgScroll_Zoom::IDC_ZOOM, text, dlgScroll_Zoom::IDC_STEP_X);
            };
            type_zoom("10");
            // The limit becomes the typed zoom plus one. The 100 positions above zoom 1 then cover
            // 10 units, 10 positions each, and zoom 10 lands at (10 - 1) * 10 = 90.
            EXPECT_EQ(p.zoom_limit, 11);
            EXPECT_EQ(p.upper_slope, 10);
            EXPECT_EQ(slider.pos(), 90);
            EXPECT_EQ(camera->xy_scale, 1.5 / 10);
            p.paint_controls();
            EXPECT_EQ(p.zoom, 10);

            type_zoom("0.05");
            // Below 1 the reciprocal counts: 1 / 0.05 = 20, so the limit is 21. The 100 lower
            // positions cover 1 - 1/21, which makes 105 per unit, and (1 - 0.05) * 105 = 99.75 is
            // cut to 99 on the negative side.
            EXPECT_EQ(p.zoom_limit, 21);
            EXPECT_EQ(p.lower_slope, 105);
            EXPECT_EQ(slider.pos(), -99);
            p.paint_controls();
            // Read back from the slider: 1 - 99 / 105 = 0.0571428..., rounded to 5 figures. The
            // typed 0.05 is lost once the controls are painted.
            EXPECT_EQ(p.zoom, 0.057143);
            EXPECT_EQ(camera->xy_scale, 1.5 / 0.057143);
        })
        .cancel();
    run(ID_VIEW_MANUAL);
    EXPECT_EQ(camera->xy_scale, 1.5);
}

TEST_F(View_Placement, a_zoom_at_or_below_zero_is_refused_and_the_zoom_before_shown) {
    camera->xy_scale = 1.5;
    script->dialog("Manual Viewing")
        .tab(1)
        .then([&](ui::window &w) {
            auto &p = page<dlgScroll_Zoom>(w, 1);
            // A valid zoom other than the opening one comes first, so that going back to the
            // previous zoom can be told from going back to 1.
            type_and_leave(p, dlgScroll_Zoom::IDC_ZOOM, "4", dlgScroll_Zoom::IDC_STEP_X);
            for (const char *refused : {"0", "-2"}) {
                type_and_leave(p, dlgScroll_Zoom::IDC_ZOOM, refused, dlgScroll_Zoom::IDC_STEP_X);
                EXPECT_EQ(p.zoom, 4) << refused;
                EXPECT_EQ(p.get_item_text(dlgScroll_Zoom::IDC_ZOOM), "4");
                // Zoom 4 sets the limit to 5 and the slope to 25, so the slider stands at (4 - 1)
                // * 25 = 75 and the refused text must not move it.
                EXPECT_EQ(p.item(dlgScroll_Zoom::IDC_SLIDER_ZOOM)->pos(), 75);
                EXPECT_EQ(camera->xy_scale, 1.5 / 4);
            }
        })
        .cancel();
    run(ID_VIEW_MANUAL);
}

TEST_F(View_Placement, view_angle_applies_whole_degrees_within_1_to_179) {
    camera->projection = 0;
    camera->y_angle_of_view = 27.5;
    script->dialog("Manual Viewing")
        .tab(2)
        .then([&](ui::window &w) {
            auto &p = page<dlgViewAngle>(w, 2);
            EXPECT_EQ(p.view_angle, 27.5);
            EXPECT_EQ(p.slider.GetMax(), 180);
            EXPECT_EQ(p.slider.GetMin(), 0);
            EXPECT_EQ(p.slider.GetProperty7(), 0);
            EXPECT_EQ(p.slider.GetProperty8(), 90);
            // The slider holds whole degrees, so 27.5 is cut to 27. The cut value must not reach
            // the camera merely because the page opened.
            EXPECT_EQ(p.slider.GetValue(), 27);
            EXPECT_EQ(camera->y_angle_of_view, 27.5) << "opening the page changes nothing";
            p.user_slide(dlgViewAngle::IDC_SLIDER, 40);
            EXPECT_EQ(camera->y_angle_of_view, 40);
            EXPECT_EQ(p.get_item_text(dlgViewAngle::IDC_ANGLE), "40");
            // The slider's own range starts at 0, but the angle is held at 1 or more, and the
            // slider is moved back to agree with it.
            p.user_slide(dlgViewAngle::IDC_SLIDER, 0);
            EXPECT_EQ(camera->y_angle_of_view, 1);
            EXPECT_EQ(p.slider.GetValue(), 1);
            struct typed_case {
                const char *text;
                // Fractions are dropped, not rounded, and the result is kept within 1 to 179: 33.7
                // gives 33, 179.9 gives 179, and 180 is pulled down to 179.
                double applied;
            } cases[] = {{"33.7", 33}, {"0", 1}, {"180", 179}, {"179.9", 179}, {"1", 1}};
            for (const auto &c : cases) {
                SCOPED_TRACE(c.text);
                // IDC_INITIAL only receives the focus here; it takes a click, as below, to bring
                // the opening angle back.
                type_and_leave(p, dlgViewAngle::IDC_ANGLE, c.text, dlgViewAngle::IDC_INITIAL);
                EXPECT_EQ(camera->y_angle_of_view, c.applied);
                EXPECT_EQ(p.view_angle, c.applied);
                EXPECT_EQ(p.slider.GetValue(), int(c.applied));
            }
            p.user_click(dlgViewAngle::IDC_INITIAL);
            // The button brings back the opening angle with its fraction, past the whole-degree
            // rule for typed and slid values.
            EXPECT_EQ(camera->y_angle_of_view, 27.5);
            EXPECT_EQ(p.get_item_text(dlgViewAngle::IDC_ANGLE), "27.5");
            EXPECT_EQ(p.slider.GetValue(), 27);
            // Leaves the camera at another angle, so that Cancel has something to undo.
            type_and_leave(p, dlgViewAngle::IDC_ANGLE, "50", dlgViewAngle::IDC_INITIAL);
        })
        .cancel();
    run(ID_VIEW_MANUAL);
    EXPECT_EQ(camera->y_angle_of_view, 27.5);
}

TEST_F(View_Placement, the_pages_repaint_without_compiling_the_lists_again) {
    camera->projection = 0;
    // Painted before the counter is installed, so lists compiled for the first picture are not
    // counted, only those a page would cause.
    view->paint();
    list_counter lists;
    int repaints = 0;
    // Paints only when the view asks for it, so the count shows that every change made by a page
    // really invalidated the view.
    auto painted = [&] {
        if (view->paint_due()) {
            ++repaints;
            view->paint();
        }
    };
    script->dialog("Manual Viewing")
        .then([&](ui::window &w) {
            auto &p = page<dlgRotate_Zoom>(w, 0);
            p.user_mouse(click_at(99, 72)); // rotation
            painted();
            p.user_mouse(click_at(227, 141)); // shift
            painted();
        })
        .tab(1)
        .then([&](ui::window &w) {
            auto &p = page<dlgScroll_Zoom>(w, 1);
            p.user_mouse(click_at(214, 124)); // pan
            painted();
            type_and_leave(p, dlgScroll_Zoom::IDC_ZOOM, "2", dlgScroll_Zoom::IDC_STEP_X);
            painted();
        })
        .tab(2)
        .then([&](ui::window &w) {
            auto &p = page<dlgViewAngle>(w, 2);
            type_and_leave(p, dlgViewAngle::IDC_ANGLE, "45", dlgViewAngle::IDC_INITIAL);
            painted();
        })
        .ok();
    run(ID_VIEW_MANUAL);
    // One repaint for each change: two on the first page, two on the second and one on the third.
    EXPECT_EQ(repaints, 5);
    EXPECT_EQ(lists.compiled, 0);
}

} // namespace

namespace {

// Pixels near the colour inside the rectangle.
int coloured(const ui::image_dc &d, const ui::rect &r, bool red) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t p = d.row(y)[x];
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The shift binds
            // tighter than the mask, so no brackets are needed.
            const int R = int(p >> 16 & 255), G = int(p >> 8 & 255), B = int(p & 255);
            n += red ? (R > 150 && G < 60 && B < 60) : (B > 150 && R < 60 && G < 60);
        }
    return n;
}

TEST_F(View_Placement, the_pictures_put_their_arrows_on_the_spots) {
    // The pages are built and painted straight into images, without a sheet or a script.
    dlgRotate_Zoom rotate(*view);
    dlgScroll_Zoom scroll(*view);
    ui::image_dc a(240, 240), b(246, 240);
    rotate.on_paint(a);
    scroll.on_paint(b);
    // Squares of 20 pixels centred on the spots the other tests click: the first is around (99,
    // 72), "X -", and the rest follow the order of the rotation cases. Moving an arrow means
    // moving its spot and these figures together.
    const ui::rect turns[] = {{89, 62, 109, 82},    {80, 176, 100, 196},  {49, 125, 69, 145},
                              {152, 132, 172, 152}, {176, 103, 196, 123}, {123, 46, 143, 66}};
    // The shift spots, drawn in blue where the rotation arrows are red. The second and the last
    // surround the X + and Z + points used in the shift test.
    const ui::rect moves[] = {{11, 100, 31, 120}, {217, 131, 237, 151}, {109, 215, 129, 235},
                              {109, 11, 129, 31}, {195, 79, 215, 99},   {26, 150, 46, 170}};
    // The pan spots are 30 pixels square; the first is centred on (214, 124), the X + spot of the
    // scroll test.
    const ui::rect pans[] = {
        {199, 109, 229, 139}, {17, 109, 47, 139}, {108, 18, 138, 48}, {108, 199, 138, 229}};
    for (const ui::rect &r : turns)
        EXPECT_GT(coloured(a, r, true), 10) << r.left << " " << r.top;
    for (const ui::rect &r : moves)
        EXPECT_GT(coloured(a, r, false), 10) << r.left << " " << r.top;
    for (const ui::rect &r : pans)
        EXPECT_GT(coloured(b, r, false), 10) << r.left << " " << r.top;
}

} // namespace
