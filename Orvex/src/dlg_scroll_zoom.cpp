/*
 * Scrolls and zooms the view through edits, sliders and painted arrows. Positions are pixel
 * offsets and the zoom is a factor, both relative to the view as LoadFromView found it.
 * pan_to_position sends the move since the last pan, while the scale is set afresh as
 * initial_scale divided by the zoom. When a typed or stepped value exceeds what its slider covers,
 * range or zoom_limit grows to fit.
 */
#include "orvex/dlg_scroll_zoom.h"

#include "api/number_text.h"
#include "ui/control.h"
#include "ui/data_exchange.h"

#include <cmath>

namespace {

using D = dlgScroll_Zoom;
constexpr int scroll_group = 1303;
constexpr int slider_ids[2] = {D::IDC_SLIDER_X, D::IDC_SLIDER_Y};

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        const ui::control_template picture =
            viewing_page::picture_at_corner(D::IDC_PICTURE, 246, 240);
        const int g = scroll_group;
        return ui::dialog_template{
            D::IDD,
            "Scroll / Zoom",
            "MS Sans Serif",
            8,
            {picture, ui::group_box(g, "Scroll  (pixels)"),
             ui::edit(D::IDC_POSITION_X, "Position X", g),
             ui::edit(D::IDC_STEP_X, "Step", g, ui::style::beside),
             ui::slider(D::IDC_SLIDER_X, "X", g), ui::edit(D::IDC_POSITION_Y, "Position Y", g),
             ui::edit(D::IDC_STEP_Y, "Step", g, ui::style::beside),
             ui::slider(D::IDC_SLIDER_Y, "Y", g), ui::edit(D::IDC_ZOOM, "Zoom"),
             ui::slider(D::IDC_SLIDER_ZOOM, ""),
             ui::button(D::IDC_APPLY, "Apply", 0, ui::style::hidden)}};
    }();
    return t;
}

// The arrows: axis and sign of the step.
struct arrow_spot {
    ui::rect area;
    int axis;
    int sign;
};
// The row number is the action stored in spots, and heads in on_paint follows the same order. The
// upper arrow steps Y by +1.
constexpr arrow_spot arrows[] = {{{199, 109, 229, 139}, 0, +1},
                                 {{17, 109, 47, 139}, 0, -1},
                                 {{108, 18, 138, 48}, 1, +1},
                                 {{108, 199, 138, 229}, 1, -1}};

} // namespace

dlgScroll_Zoom::dlgScroll_Zoom(OrvexView &v) : viewing_page(resource(), v) {
    for (int i = 0; i < 4; ++i)
        spots.push_back({arrows[i].area, i});
    const int position_ids[2] = {IDC_POSITION_X, IDC_POSITION_Y};
    for (int k = 0; k < 2; ++k) {
        on(ui::event::kill_focus, position_ids[k], [this, k] {
            take_controls();
            // The range must grow before slider_of divides by it: 500 typed against a range of 400
            // makes the range 500 and puts the slider at 100.
            if (std::abs(position[k]) > range[k])
                range[k] = std::abs(position[k]);
            set_slider(slider_ids[k], slider_of(k));
            pan_to_position();
            repaint();
            refresh();
        });
        on(ui::event::custom_draw, slider_ids[k], [this, k] {
            take_controls();
            // This is the reverse of slider_of: slider position 50 with a range of 400 gives 200
            // pixels.
            position[k] =
                int(std::trunc(slider(slider_ids[k]) * range[k] / 100 + initial_position[k]));
            refresh();
            pan_to_position();
            repaint();
            refresh();
        });
    }
    on(ui::event::custom_draw, IDC_SLIDER_ZOOM, [this] {
        const int s = slider(IDC_SLIDER_ZOOM);
        // Slider position 0 is zoom 1. With the slopes set at opening, 100 gives 100 / 25 + 1 = 5
        // and -100 gives -100 / 125 + 1 = 0.2, which are the limit and its reciprocal.
        zoom = to_precision<double>(s / (s > 0 ? upper_slope : lower_slope) + 1, 5);
        if (auto *c = camera())
            c->set_zoom(initial_scale / zoom);
        repaint();
        refresh();
    });
    on(ui::event::kill_focus, IDC_ZOOM, [this] { typed_zoom(); });
    on(ui::event::clicked, IDC_APPLY, [this] { typed_zoom(); });
}

void dlgScroll_Zoom::LoadFromView() {
    if (auto *c = camera()) {
        // position and panned_ must be cleared together, otherwise the next pan would start from a
        // point that is no longer the origin.
        position[0] = position[1] = 0;
        panned_[0] = panned_[1] = 0;
        initial_scale = to_precision<double>(c->xy_scale, 8);
    }
}

bool dlgScroll_Zoom::on_init_dialog() {
    if (camera()) {
        LoadFromView();
        step[0] = 80;
        step[1] = 60;
        initial_position[0] = initial_position[1] = 0;
        range[0] = 400;
        range[1] = 300;
        // The limit and the slopes belong together: 25 is 100 / (5 - 1) and 125 is 5 * 100 / (5 -
        // 1), just as typed_zoom computes them for a new limit.
        zoom_limit = 5;
        lower_slope = 125;
        upper_slope = 25;
        zoom = 1.0;
        for (int id : {IDC_SLIDER_X, IDC_SLIDER_Y, IDC_SLIDER_ZOOM})
            if (ui::control *s = item(id)) {
                s->set_range(-int(slider_end), int(slider_end));
                s->set_tic_freq(10);
                s->set_pos(0);
            }
    }
    return viewing_page::on_init_dialog();
}

void dlgScroll_Zoom::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_POSITION_X, position[0]);
    dx.text(IDC_POSITION_Y, position[1]);
    dx.text(IDC_STEP_X, step[0]);
    dx.text(IDC_STEP_Y, step[1]);
    dx.text(IDC_ZOOM, zoom);
}

// Restores the numbers only; a following Apply pans back from panned_ and sets the initial scale.
void dlgScroll_Zoom::on_cancel() {
    position[0] = int(initial_position[0]);
    position[1] = int(initial_position[1]);
    zoom = 1.0;
}

void dlgScroll_Zoom::Apply() {
    auto *c = camera();
    if (!c)
        return;
    pan_to_position();
    c->set_zoom(initial_scale / zoom);
    repaint();
}

int dlgScroll_Zoom::slider_of(int k) const {
    return int(std::trunc((position[k] - initial_position[k]) * 100 / range[k]));
}

void dlgScroll_Zoom::set_slider(int id, int pos) {
    if (ui::control *s = item(id))
        s->set_pos(pos);
}

int dlgScroll_Zoom::slider(int id) const {
    const ui::control *s = item(id);
    return s ? s->pos() : 0;
}

// pan takes a start and an end: after a move to 80, a move to 160 covers 80 to 160. If panned_
// were not updated, that second call would repeat the first 80 pixels.
void dlgScroll_Zoom::pan_to_position() {
    auto *c = camera();
    if (!c)
        return;
    c->pan(panned_[0], panned_[1], position[0], position[1]);
    panned_[0] = position[0];
    panned_[1] = position[1];
}

void dlgScroll_Zoom::arrow(int k, int sign) {
    take_controls();
    position[k] += sign * step[k];
    // The extra 1 keeps the slider just short of its end: a step from 400 to 480 makes the range
    // 481 and the slider position 99.
    if (std::abs(position[k]) > range[k])
        range[k] = std::abs(position[k]) + 1;
    set_slider(slider_ids[k], slider_of(k));
    pan_to_position();
    repaint();
    refresh();
}

void dlgScroll_Zoom::typed_zoom() {
    const double before = zoom;
    take_controls();
    const double z = zoom;
    // The negated test catches NaN as well as zero and negative values.
    if (!(z > 0)) {
        // No scale comes of it: the zoom before stays.
        zoom = before;
        refresh();
        return;
    }
    double &c = zoom_limit;
    // A zoom beyond the limit or below its reciprocal widens the scale: 9 makes the limit 10 and
    // upper_slope 100 / 9, and the slider lands at 88. lower_slope is chosen so that the
    // reciprocal of the limit falls on -100. The limit only grows here; on_init_dialog puts it
    // back to 5.
    if (z > c || z < 1 / c) {
        c = (z >= 1 ? z : 1 / z) + 1;
        lower_slope = c * -100 / (1 - c);
        upper_slope = 100 / (c - 1);
    }
    set_slider(IDC_SLIDER_ZOOM, int(std::trunc((z - 1) * (z > 1 ? upper_slope : lower_slope))));
    if (auto *cam = camera())
        cam->set_zoom(initial_scale / z);
    repaint();
    // The camera already has the zoom as typed; this rounds the number for display.
    zoom = to_precision<double>(zoom, 5);
    refresh();
}

void dlgScroll_Zoom::on_lbutton_down(unsigned, ui::point pt) {
    for (int i : actions_at(pt))
        arrow(arrows[i].axis, arrows[i].sign);
}

void dlgScroll_Zoom::on_paint(ui::dc &dc) {
    using namespace view_art;
    dc.fill_solid_rect(get_client_rect(), ui::get_sys_color(ui::COLOR_BTNFACE));
    dc.fill_solid_rect({0, 0, 246, 240}, ui::rgb(255, 255, 255));
    sphere(dc, {123, 124}, 70);
    aircraft(dc, {123, 124}, 60, -1.2);
    const ui::colorref blue = ui::rgb(0, 0, 200);
    const double heads[4][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        spot_arrow(dc, arrows[i].area, heads[i][0], heads[i][1], blue);
    hint(dc, 4, 226, "Click the arrows");
}
