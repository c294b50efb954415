/*
 * Edits the camera's vertical view angle through a slider, a text field and a button, and shows
 * the result in the view at once. view_angle is the edited value and initial_angle the one taken
 * from the camera on loading. The slider and the typed value go through apply_change, which holds
 * the angle within the applied limits; the button for the initial angle goes straight to
 * apply_angle, which writes the camera and repaints.
 */
#include "orvex/dlg_view_angle.h"

#include "api/number_text.h"
#include "ui/data_exchange.h"

#include <algorithm>
#include <cmath>

namespace {

using D = dlgViewAngle;

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        const ui::control_template picture =
            viewing_page::picture_at_corner(D::IDC_PICTURE, 320, 240);
        ui::control_template slider = ui::dispatch_slider(D::IDC_SLIDER);
        slider.height = 180;
        return ui::dialog_template{D::IDD,
                                   "Camera View Angle",
                                   "MS Sans Serif",
                                   8,
                                   {picture, ui::edit(D::IDC_ANGLE, "View Angle\n(degree)"), slider,
                                    ui::button(D::IDC_INITIAL, "Initial Angle"),
                                    ui::button(D::IDC_APPLY, "Apply", 0, ui::style::hidden)}};
    }();
    return t;
}

double round8(double v) {
    return to_precision<double>(v, 8);
}

} // namespace

dlgViewAngle::dlgViewAngle(OrvexView &v) : viewing_page(resource(), v) {
    slider.Create("CSlider", "", 0, {}, this, IDC_SLIDER);
    on_dispatch(IDC_SLIDER, ui::dispid::event_change, [this] {
        // The controls are taken in before the slider's value is stored, so the slider has the
        // last word over the text.
        take_controls();
        view_angle = round8(slider.GetValue());
        refresh();
        apply_change();
    });
    auto typed = [this] {
        take_controls();
        // A typed angle is cut to whole degrees, which is what the integer slider can show: 45.7
        // gives 45 in both places.
        slider.SetValue(int(std::trunc(view_angle)));
        view_angle = std::trunc(view_angle);
        refresh();
        apply_change();
    };
    on(ui::event::kill_focus, IDC_ANGLE, typed);
    on(ui::event::clicked, IDC_APPLY, typed);
    on(ui::event::clicked, IDC_INITIAL, [this] {
        view_angle = round8(initial_angle);
        slider.SetValue(int(std::trunc(view_angle)));
        refresh();
        // Passes the unrounded starting angle and skips the limits, so the camera gets back
        // exactly the number it had. The text shows it rounded, the slider its whole part.
        apply_angle(initial_angle);
    });
}

void dlgViewAngle::LoadFromView() {
    if (auto *c = camera())
        initial_angle = view_angle = c->y_angle_of_view;
}

bool dlgViewAngle::on_init_dialog() {
    if (auto *c = camera()) {
        initial_angle = c->y_angle_of_view;
        view_angle = round8(initial_angle);
        // Text and slider both span 0 to 180. apply_change may narrow that further before the
        // camera is touched.
        maximum = 180;
        minimum = 0;
        slider.SetMax(int(maximum));
        slider.SetMin(int(minimum));
        slider.SetValue(int(std::trunc(initial_angle)));
        slider.SetProperty7(0);
        slider.SetProperty8(int(maximum / 2));
        slider.SetValue(int(std::trunc(initial_angle)));
    }
    // Runs last, when the angle and the slider already hold the camera's values.
    return viewing_page::on_init_dialog();
}

void dlgViewAngle::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_ANGLE, view_angle);
    dx.min_max(view_angle, 0.0, 180.0);
}

void dlgViewAngle::on_cancel() {
    view_angle = initial_angle;
}

void dlgViewAngle::Apply() {
    apply_angle(view_angle);
}

void dlgViewAngle::apply_angle(double degrees) {
    if (auto *c = camera()) {
        c->y_angle_of_view = degrees;
        // The projection is renewed after the angle is stored, because it is the step that puts
        // the new angle to use.
        c->apply_projection();
    }
    repaint();
}

void dlgViewAngle::apply_change() {
    const double kept = std::clamp(view_angle, lowest_applied, highest_applied);
    // When the limits cut the angle, slider and text are corrected first, so the controls show
    // what the camera gets. An angle within the limits leaves them untouched.
    if (kept != view_angle) {
        view_angle = kept;
        slider.SetValue(int(std::trunc(kept)));
        refresh();
    }
    apply_angle(view_angle);
}

void dlgViewAngle::on_paint(ui::dc &dc) {
    using namespace view_art;
    dc.fill_solid_rect(get_client_rect(), ui::get_sys_color(ui::COLOR_BTNFACE));
    dc.fill_solid_rect({0, 0, 320, 240}, ui::rgb(255, 255, 255));
    // An eye at the left looking through the frustum at the aircraft.
    const ui::colorref grey = ui::rgb(90, 90, 90);
    const ui::pen old = dc.select_object(ui::pen{ui::PS_SOLID, 1, grey});
    const ui::brush old_brush = dc.select_object(ui::brush::solid(ui::rgb(255, 255, 255)));
    dc.ellipse(14, 106, 50, 134);
    // The brush replaced here is the white one, so the result is dropped; old_brush still holds
    // the original to put back.
    dc.select_object(ui::brush::solid(ui::rgb(40, 70, 140)));
    dc.ellipse(34, 112, 48, 128);
    dc.select_object(old_brush);
    dc.select_object(old);
    line(dc, 50, 120, 300, 30, grey);
    line(dc, 50, 120, 300, 210, grey);
    line(dc, 300, 30, 300, 210, grey);
    // The near edge meets the slanted sides: over 100 of their 250 columns they spread 90 * 100 /
    // 250 = 36 from the axis at y 120, giving 84 and 156.
    line(dc, 150, 84, 150, 156, grey);
    aircraft(dc, {230, 120}, 80, 0.0);
    hint(dc, 10, 140, "view angle");
}
