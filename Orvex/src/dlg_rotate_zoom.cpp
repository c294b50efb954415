/*
 * Rotates and shifts the view, from typed values or from clicks on arrows painted over a picture.
 * The spot tables give each arrow an area, an axis and a sign; on_lbutton_down passes the actions
 * hit to rotate_spot and shift_spot, which change the shown numbers and the camera. Shifts count
 * from initial_translation and angles can return to initial_angle, both taken from the camera in
 * on_init_dialog. That call also sets loaded_, without which ApplyAngles, ApplyShift and
 * SaveSettings do nothing.
 */
#include "orvex/dlg_rotate_zoom.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"

#include "api/number_text.h"
#include "api/settings.h"
#include "ui/data_exchange.h"

#include <cmath>

namespace {

using D = dlgRotate_Zoom;
constexpr int rotate_group = 1301, move_group = 1302;

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        const ui::control_template picture =
            viewing_page::picture_at_corner(D::IDC_PICTURE, 240, 240);
        const int r = rotate_group, m = move_group;
        return ui::dialog_template{
            D::IDD,
            " Rotate / Shift ",
            "MS Sans Serif",
            8,
            {picture, ui::group_box(r, "Rotate\n(degree)"), ui::edit(D::IDC_ANGLE_X, "X", r),
             ui::edit(D::IDC_ANGLE_Y, "Y", r), ui::edit(D::IDC_ANGLE_Z, "Z", r),
             ui::edit(D::IDC_ANGLE_STEP, "Step", r), ui::button(D::IDC_INIT_ANGLES, "Init", r),
             ui::group_box(m, "Move\n(model units)"), ui::edit(D::IDC_SHIFT_X, "X", m),
             ui::edit(D::IDC_SHIFT_Y, "Y", m), ui::edit(D::IDC_SHIFT_Z, "Z", m),
             ui::edit(D::IDC_MOVE_STEP, "Step", m), ui::button(D::IDC_INIT_SHIFT, "Init", m),
             ui::button(D::IDC_APPLY, "Apply", 0, ui::style::hidden)}};
    }();
    return t;
}

double round5(double v) {
    return to_precision<double>(v, 5);
}

// The rotation spots: which shown angle moves and by which sign, and the turn
// given to the view about the screen's X, Y or viewing axis.
struct rotation_spot {
    ui::rect area;
    int axis;
    int shown_sign;
    int turn_sign;
};
// Rows come in pairs per axis with opposite signs, and the row number is the action that
// rotate_spot receives. About X and Y the turn sign is opposite to the shown sign, about the
// viewing axis the two agree.
constexpr rotation_spot rotation_spots[] = {
    {{89, 62, 109, 82}, 0, -1, +1},    {{80, 176, 100, 196}, 0, +1, -1},
    {{49, 125, 69, 145}, 1, -1, +1},   {{152, 132, 172, 152}, 1, +1, -1},
    {{176, 103, 196, 123}, 2, -1, -1}, {{123, 46, 143, 66}, 2, +1, +1}};

// The shift spots: the axis and the sign of the step.
struct shift_spot_def {
    ui::rect area;
    int axis;
    int sign;
};
constexpr shift_spot_def shift_spots[] = {
    {{11, 100, 31, 120}, 0, -1}, {{217, 131, 237, 151}, 0, +1}, {{109, 215, 129, 235}, 1, -1},
    {{109, 11, 129, 31}, 1, +1}, {{195, 79, 215, 99}, 2, -1},   {{26, 150, 46, 170}, 2, +1}};
// Keeps the action codes apart: 0 to 5 are rotations, 100 to 105 shifts. It must stay above the
// last rotation index.
constexpr int shift_base = 100;

} // namespace

dlgRotate_Zoom::dlgRotate_Zoom(OrvexView &v) : viewing_page(resource(), v) {
    for (int i = 0; i < 6; ++i)
        spots.push_back({rotation_spots[i].area, i});
    for (int i = 0; i < 6; ++i)
        spots.push_back({shift_spots[i].area, shift_base + i});

    const int angle_ids[3] = {IDC_ANGLE_X, IDC_ANGLE_Y, IDC_ANGLE_Z};
    for (int k = 0; k < 3; ++k)
        on(ui::event::kill_focus, angle_ids[k], [this, k] {
            take_controls();
            angle[k] = round5(angle[k]);
            ApplyAngles();
            refresh();
        });
    const int shift_ids[3] = {IDC_SHIFT_X, IDC_SHIFT_Y, IDC_SHIFT_Z};
    for (int k = 0; k < 3; ++k)
        on(ui::event::kill_focus, shift_ids[k], [this, k] {
            take_controls();
            // The camera gets the shift as typed; the number is rounded only afterwards, for
            // display.
            if (auto *c = camera())
                c->set_translation(initial_translation +
                                   qor::xyzVec<double>(shift[0], shift[1], shift[2]));
            shift[k] = round5(shift[k]);
            repaint();
            refresh();
        });
    on(ui::event::kill_focus, IDC_ANGLE_STEP, [this] {
        take_controls();
        angle_step = round5(angle_step);
        refresh();
    });
    on(ui::event::kill_focus, IDC_MOVE_STEP, [this] {
        take_controls();
        move_step = round5(move_step);
        refresh();
    });
    on(ui::event::clicked, IDC_INIT_ANGLES, [this] {
        take_controls();
        for (int k = 0; k < 3; ++k)
            angle[k] = initial_angle[k];
        ApplyAngles();
        refresh();
    });
    on(ui::event::clicked, IDC_INIT_SHIFT, [this] {
        shift[0] = shift[1] = shift[2] = 0;
        if (auto *c = camera())
            c->set_translation(initial_translation);
        refresh();
        repaint();
    });
    on(ui::event::clicked, IDC_APPLY, [this] {
        take_controls();
        repaint();
        refresh();
    });
}

bool dlgRotate_Zoom::on_init_dialog() {
    if (auto *c = camera()) {
        double a = 0, b = 0, g = 0;
        if (!c->get_angles(a, b, g))
            a = b = g = 0;
        angle[0] = round5(a);
        angle[1] = round5(b);
        angle[2] = round5(g);
        shift[0] = shift[1] = shift[2] = 0;
        // Elements 12 to 14 of the matrix hold the translation. Later shifts are added to this
        // rounded copy and not to the camera's current place, so repeated calls do not pile up.
        initial_translation = qor::xyzVec<double>(round5(c->matrix[12]), round5(c->matrix[13]),
                                                  round5(c->matrix[14]));
        for (int k = 0; k < 3; ++k)
            initial_angle[k] = angle[k];
        const double half = view.GetDocument()->field_draw.half_size;
        // The step is a hundredth of the half size: 250 gives 2.5, and a size of 0 falls back to
        // 1.
        move_step = half > 0 ? half * 0.01 : 1.0;
        angle_step = read_double_setting("RotateZoom", "AngleStep", 1.0);
        move_step = round5(move_step);
        loaded_ = true;
    }
    return viewing_page::on_init_dialog();
}

void dlgRotate_Zoom::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_ANGLE_X, angle[0]);
    // The angles and their step must lie within one full turn either way; the shifts and the move
    // step have no limits.
    dx.min_max(angle[0], -360.0, 360.0);
    dx.text(IDC_ANGLE_Y, angle[1]);
    dx.min_max(angle[1], -360.0, 360.0);
    dx.text(IDC_ANGLE_Z, angle[2]);
    dx.min_max(angle[2], -360.0, 360.0);
    dx.text(IDC_ANGLE_STEP, angle_step);
    dx.min_max(angle_step, -360.0, 360.0);
    dx.text(IDC_SHIFT_X, shift[0]);
    dx.text(IDC_SHIFT_Y, shift[1]);
    dx.text(IDC_SHIFT_Z, shift[2]);
    dx.text(IDC_MOVE_STEP, move_step);
}

// Resets the numbers only. The camera goes back once ApplyAngles and ApplyShift are run
// afterwards.
void dlgRotate_Zoom::on_cancel() {
    for (int k = 0; k < 3; ++k) {
        angle[k] = initial_angle[k];
        shift[k] = 0;
    }
}

void dlgRotate_Zoom::ApplyAngles() {
    if (!loaded_)
        return;
    if (auto *c = camera())
        c->rotate_xyz(angle[0], angle[1], angle[2], false);
    repaint();
}

void dlgRotate_Zoom::ApplyShift() {
    if (!loaded_)
        return;
    if (auto *c = camera())
        c->set_translation(initial_translation + qor::xyzVec<double>(shift[0], shift[1], shift[2]));
    repaint();
}

// Only the angle step is kept, as the move step is worked out from the model's size at each
// opening. The test of loaded_ keeps a step that was never read from replacing the stored one.
void dlgRotate_Zoom::SaveSettings() {
    if (loaded_)
        write_double_setting("RotateZoom", "AngleStep", angle_step);
}

void dlgRotate_Zoom::on_lbutton_down(unsigned, ui::point pt) {
    for (int action : actions_at(pt)) {
        if (action < shift_base)
            rotate_spot(action);
        else
            shift_spot(action - shift_base);
    }
}

// First the shown angle is stepped, then the camera is turned about a screen axis. Such a turn can
// alter all three angles, so they are read back from the camera; if that fails, the stepped value
// stays on show. Without a camera only the shown angle changes.
void dlgRotate_Zoom::rotate_spot(int i) {
    const rotation_spot &s = rotation_spots[i];
    take_controls();
    double sum = angle[s.axis] + s.shown_sign * angle_step;
    // Brings the sum back into the range that do_data_exchange accepts: 355 + 10 = 365 becomes 5,
    // and -365 becomes -5. Exactly 360 stays.
    if (sum < -360 || sum > 360)
        sum -= std::trunc(sum / 360) * 360;
    angle[s.axis] = round5(sum);
    refresh();
    auto *c = camera();
    if (!c)
        return;
    qor::xyzVec<double> X, Y, Z;
    c->screen_axes(X, Y, Z);
    const qor::xyzVec<double> &axis = s.axis == 0 ? X : s.axis == 1 ? Y : Z;
    c->rotate_about(s.turn_sign * angle_step, axis, true);
    repaint();
    double a, b, g;
    if (c->get_angles(a, b, g)) {
        angle[0] = round5(a);
        angle[1] = round5(b);
        angle[2] = round5(g);
    }
    refresh();
}

void dlgRotate_Zoom::shift_spot(int i) {
    const shift_spot_def &s = shift_spots[i];
    take_controls();
    auto *c = camera();
    if (!c)
        return;
    double step = move_step;
    // Depth steps grow as the view angle narrows: at 90 degrees the tangent of the half angle is 1
    // and the step equals move_step, at 60 degrees it is about 1.73 times as long. An angle of 0
    // gives no finite step, and the method leaves before shift has changed.
    if (s.axis == 2) {
        // The camera's own distance for the step.
        step = move_step / std::tan(convert_angle(c->y_angle_of_view * 0.5, "degree", "radian"));
        if (!std::isfinite(step))
            return;
    }
    shift[s.axis] += s.sign * step;
    c->set_translation(initial_translation + qor::xyzVec<double>(shift[0], shift[1], shift[2]));
    for (double &v : shift)
        v = round5(v);
    refresh();
    repaint();
}

void dlgRotate_Zoom::on_paint(ui::dc &dc) {
    using namespace view_art;
    dc.fill_solid_rect(get_client_rect(), ui::get_sys_color(ui::COLOR_BTNFACE));
    dc.fill_solid_rect({0, 0, 240, 240}, ui::rgb(255, 255, 255));
    sphere(dc, {120, 122}, 82);
    aircraft(dc, {120, 122}, 70, -0.5);
    const ui::colorref axis = ui::rgb(0, 0, 0), red = ui::rgb(210, 0, 0), blue = ui::rgb(0, 0, 200);
    line(dc, 36, 141, 217, 141, axis); // X, to the right
    line(dc, 119, 31, 119, 215, axis); // Y, up
    line(dc, 205, 89, 36, 160, axis);  // Z, towards the lower left
    hint(dc, 222, 144, "X");
    hint(dc, 124, 30, "Y");
    hint(dc, 36, 172, "Z");
    // These repeat the turn_sign column of rotation_spots in the same order, so a change there is
    // needed here too.
    const int turns[6] = {+1, -1, +1, -1, -1, +1};
    for (int i = 0; i < 6; ++i)
        curved_arrow(dc, rotation_spots[i].area, turns[i], red);
    // The rows follow shift_spots. Screen y runs downwards, so the spot at the bottom, which steps
    // Y by -1, has the head {0, 1}.
    const double heads[6][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {1, -0.42}, {-1, 0.42}};
    for (int i = 0; i < 6; ++i)
        spot_arrow(dc, shift_spots[i].area, heads[i][0], heads[i][1], blue);
    hint(dc, 4, 226, "Click the arrows");
}
