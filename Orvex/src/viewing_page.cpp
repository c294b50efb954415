/*
 * Links a property page to a view: the page reaches the camera through the view's document, finds
 * the hot spots under a point and picks the cursor by them. The view_art functions draw the pages'
 * figures in whole pixels, with both arrow shapes ending in arrow_head. Those that select a pen or
 * brush put the former one back before they return.
 */
#include "orvex/viewing_page.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"
#include "orvex/resources.h"

#include <cmath>
#include <numbers>

viewing_page::viewing_page(const ui::dialog_template &t, OrvexView &v) : property_page(t), view(v) {
    set_window_styles(ui::window_style::own_paint);
}

ui::control_template viewing_page::picture_at_corner(int id, int width, int height) {
    ui::control_template t = ui::picture(id);
    t.x = t.y = 0;
    t.width = width;
    t.height = height;
    return t;
}

// Null while the view has no document. The pointer leads into the document, so it must not be kept
// beyond it.
qor::field_viewing<double> *viewing_page::camera() const {
    OrvexDoc *doc = view.GetDocument();
    return doc ? &doc->view : nullptr;
}

void viewing_page::repaint() {
    view.invalidate(true);
}

// Spots may overlap: the actions of all that contain the point come back, in the order of spots.
std::vector<int> viewing_page::actions_at(ui::point pt) const {
    std::vector<int> out;
    for (const view_hot_spot &s : spots)
        if (s.area.contains(pt))
            out.push_back(s.action);
    return out;
}

void viewing_page::on_mouse_move(unsigned, ui::point pt) {
    view.SetMouseCursor(actions_at(pt).empty() ? orvex::IDC_NORMAL : orvex::IDC_BUTTONS);
}

namespace view_art {

void line(ui::dc &dc, int x0, int y0, int x1, int y1, ui::colorref c, int width) {
    const ui::pen old = dc.select_object(ui::pen{ui::PS_SOLID, width, c});
    dc.move_to(x0, y0);
    dc.line_to(x1, y1);
    dc.select_object(old);
}

// (dx, dy) may have any length, and zero draws nothing. A tip at (30, 30) pointing along (1, 0)
// with size 20 has its base corners at (10, 41) and (10, 19).
void arrow_head(ui::dc &dc, ui::point tip, double dx, double dy, ui::colorref c, int size) {
    const double n = std::hypot(dx, dy);
    if (n == 0)
        return;
    const double ux = dx / n, uy = dy / n;
    const double bx = tip.x - ux * size, by = tip.y - uy * size;
    const double half = size * 0.55;
    const std::vector<ui::point> head{
        tip,
        {int(std::lround(bx - uy * half)), int(std::lround(by + ux * half))},
        {int(std::lround(bx + uy * half)), int(std::lround(by - ux * half))}};
    const ui::pen old_pen = dc.select_object(ui::pen{ui::PS_SOLID, 1, c});
    const ui::brush old_brush = dc.select_object(ui::brush::solid(c));
    dc.polygon(head);
    dc.select_object(old_brush);
    dc.select_object(old_pen);
}

void spot_arrow(ui::dc &dc, const ui::rect &r, double dx, double dy, ui::colorref c) {
    const double n = std::hypot(dx, dy);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A 21 x 21 rectangle from (0, 0) gives reach 9; pointing right, the tip is at x = 19 and the
    // base, 2 * reach behind, at x = 1. The direction must not be zero, as its length divides
    // below.
    const int reach = std::min(r.width(), r.height()) / 2 - 1;
    const ui::point tip{int(std::lround(cx + dx / n * reach)),
                        int(std::lround(cy + dy / n * reach))};
    arrow_head(dc, tip, dx, dy, c, 2 * reach);
}

void curved_arrow(ui::dc &dc, const ui::rect &r, int turn, ui::colorref c) {
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double radius = std::min(r.width(), r.height()) / 2.0 - 2;
    std::vector<ui::point> arc;
    const double pi = std::numbers::pi;
    // Screen angles grow clockwise (y down).
    const double from = pi * 0.85, sweep = -turn * pi * 1.2;
    // Thirteen points, 18 degrees apart for a turn of 1 or -1. A turn of 1 runs anticlockwise from
    // 153 to -63 degrees by way of the bottom; -1 runs clockwise over the top to 369.
    for (int i = 0; i <= 12; ++i) {
        const double a = from + sweep * i / 12;
        arc.push_back({int(std::lround(cx + radius * std::cos(a))),
                       int(std::lround(cy + radius * std::sin(a)))});
    }
    const ui::pen old = dc.select_object(ui::pen{ui::PS_SOLID, 2, c});
    dc.polyline(arc);
    dc.select_object(old);
    const double end = from + sweep;
    // The circle's tangent, reversed when the angle falls, so the head points the way the arc was
    // travelled.
    const double tx = -std::sin(end) * (sweep > 0 ? 1 : -1),
                 ty = std::cos(end) * (sweep > 0 ? 1 : -1);
    arrow_head(dc, arc.back(), tx, ty, c, 7);
}

void sphere(ui::dc &dc, ui::point centre, int radius) {
    const ui::pen old_pen = dc.select_object(ui::pen{ui::PS_SOLID, 1, ui::rgb(120, 120, 120)});
    const ui::brush old_brush = dc.select_object(ui::brush::solid(ui::rgb(228, 236, 246)));
    dc.ellipse(centre.x - radius, centre.y - radius, centre.x + radius + 1, centre.y + radius + 1);
    // With the fill brush still selected, the equator would cover the middle of the ball.
    // old_brush holds the brush from before the first selection, so this result is not needed.
    dc.select_object(ui::brush::stock(ui::NULL_BRUSH));
    // The equator seen a little from above.
    dc.ellipse(centre.x - radius, centre.y - radius / 4, centre.x + radius + 1,
               centre.y + radius / 4 + 1);
    dc.select_object(old_brush);
    dc.select_object(old_pen);
}

void aircraft(ui::dc &dc, ui::point centre, int span, double heading) {
    // Outline in units of the span: nose at +x.
    static const double shape[][2] = {
        {0.5, 0},       {0.3, 0.05},   {0.05, 0.06},  {-0.05, 0.5},  {-0.15, 0.5},  {-0.1, 0.06},
        {-0.35, 0.05},  {-0.45, 0.2},  {-0.5, 0.2},   {-0.48, 0},    {-0.5, -0.2},  {-0.45, -0.2},
        {-0.35, -0.05}, {-0.1, -0.06}, {-0.15, -0.5}, {-0.05, -0.5}, {0.05, -0.06}, {0.3, -0.05}};
    // heading is in radians and turns clockwise on the screen, since y grows downwards: 0 points
    // the nose right, pi / 2 down.
    const double c = std::cos(heading), s = std::sin(heading);
    std::vector<ui::point> pts;
    for (const auto &p : shape) {
        const double x = p[0] * span, y = p[1] * span;
        pts.push_back({int(std::lround(centre.x + x * c - y * s)),
                       int(std::lround(centre.y + x * s + y * c))});
    }
    const ui::pen old_pen = dc.select_object(ui::pen{ui::PS_SOLID, 1, ui::rgb(60, 60, 60)});
    const ui::brush old_brush = dc.select_object(ui::brush::solid(ui::rgb(190, 190, 200)));
    dc.polygon(pts);
    dc.select_object(old_brush);
    dc.select_object(old_pen);
}

// (x, y) is the text's top left corner. Mode, colour and alignment stay set on dc afterwards.
void hint(ui::dc &dc, int x, int y, const char *text) {
    dc.set_bk_mode(ui::TRANSPARENT);
    dc.set_text_color(ui::rgb(0, 0, 0));
    dc.set_text_align(ui::TA_LEFT | ui::TA_TOP);
    dc.text_out(x, y, text);
}

} // namespace view_art
