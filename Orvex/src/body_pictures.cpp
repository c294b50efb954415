/*
 * Draws small pictures of a wing section into dialog controls: a plain body, one with arrows along
 * its normals or its surface, or one filled with a colour field. shape_in fits the section to a
 * rectangle, and outline, field and arrows are all computed from that one body_shape, so they
 * agree with each other. paint_body_pictures is the way in for a dialog and calls
 * draw_body_picture for each visible control.
 */
#include "orvex/body_pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvex {

namespace {

const ui::colorref outline_colour = ui::rgb(30, 70, 30);
const ui::colorref body_colour = ui::rgb(60, 170, 70);
const ui::colorref vector_colour = ui::rgb(20, 40, 200);

// A wing section seen from the side: round nose at the left, thin tail at the
// right, a little camber. u runs from -1 (nose) to 1 (tail).
struct body_shape {
    // In pixels, y down. `thickness` is the half height at mid chord, since half(0) equals it.
    double cx, cy, half_chord, thickness;

    double x(double u) const { return cx + half_chord * u; }
    // Subtracting raises the middle line on the screen; the rise is 0 at both ends and 0.18 of the
    // thickness at u = 0.
    double mid(double u) const { return cy - 0.18 * thickness * (1 - u * u); }
    double half(double u) const {
        // The root closes the outline at both ends, and the last factor makes the front fuller:
        // 1.04 of the thickness at u = -0.5 but 0.69 at u = 0.5. The max keeps a rounding error
        // past the ends from giving the root of a negative number.
        return thickness * std::sqrt(std::max(0.0, 1 - u * u)) * (1 - 0.4 * u);
    }
    // Top (side -1) or bottom (side +1) of the outline.
    double edge(double u, int side) const { return mid(u) + side * half(u); }
};

// Room left round the body for the normals.
body_shape shape_in(const ui::rect &r) {
    const double side = std::min(r.width(), r.height());
    // For a 100 x 100 rectangle the margin is 18, the half chord 32 and the thickness 13.44.
    const double margin = 0.18 * side;
    const double half_chord = std::max(1.0, r.width() / 2.0 - margin);
    return {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, half_chord,
            std::min(0.42 * half_chord, r.height() / 2.0 - margin)};
}

ui::point at(double x, double y) {
    return {int(std::lround(x)), int(std::lround(y))};
}

// More points near the nose, where the outline bends most.
double sample(int i, int n) {
    // Equal steps of angle crowd the points at both ends: with n = 32 the first step in u is about
    // 0.005, one in the middle about 0.098.
    return -std::cos(std::numbers::pi * i / n);
}

std::vector<ui::point> outline(const body_shape &b) {
    constexpr int n = 32;
    std::vector<ui::point> pts;
    for (int i = 0; i <= n; ++i) {
        const double u = sample(i, n);
        pts.push_back(at(b.x(u), b.edge(u, -1)));
    }
    // Back along the bottom without the nose and tail points, which the top already holds: 33 + 31
    // = 64 points in ring order, as the polygon needs them.
    for (int i = n - 1; i > 0; --i) {
        const double u = sample(i, n);
        pts.push_back(at(b.x(u), b.edge(u, 1)));
    }
    return pts;
}

// Blue for low values through green and yellow to red for high ones.
ui::colorref rainbow(double v) {
    const double h = (1 - std::clamp(v, 0.0, 1.0)) * 4; // 0 red .. 4 blue
    // At v = 0, h is exactly 4; the cap at 3 leaves f = 1 and so gives pure blue. A v of 0.5 gives
    // h = 2, f = 0 and pure green.
    const int i = std::min(3, int(h));
    const double f = h - i;
    const auto byte = [](double c) { return std::uint8_t(std::lround(255 * c)); };
    switch (i) {
    case 0:
        return ui::rgb(255, byte(f), 0);
    case 1:
        return ui::rgb(byte(1 - f), 255, 0);
    case 2:
        return ui::rgb(0, 255, byte(f));
    default:
        return ui::rgb(0, byte(1 - f), 255);
    }
}

// A pressure-like field: highest at the nose, lowest over the top.
void fill_field(ui::dc &dc, const body_shape &b) {
    // Rounding inwards keeps u within -1 to 1, so no pixel falls outside the chord.
    const int x0 = int(std::ceil(b.x(-1))), x1 = int(std::floor(b.x(1)));
    for (int x = x0; x <= x1; ++x) {
        const double u = (x - b.cx) / b.half_chord;
        const double top = b.edge(u, -1), bottom = b.edge(u, 1);
        for (int y = int(std::ceil(top)); y <= int(std::floor(bottom)); ++y) {
            // Where top and bottom meet, at the nose and the tail, there is no height to divide
            // by.
            const double across = bottom > top ? (y - top) / (bottom - top) : 0.5;
            const double nose = std::exp(-3 * (u + 1));
            // `nose` falls from 1 at the nose to about 0.05 at mid chord. As it fades, the value
            // goes from 0.95 to one that runs from 0.1 at the top to 0.75 at the bottom.
            dc.set_pixel(x, y, rainbow(0.95 * nose + (1 - nose) * (0.1 + 0.65 * across)));
        }
    }
}

// Only the direction of (dx, dy) counts; `length` alone sets the size, and a zero vector draws
// nothing.
void arrow(ui::dc &dc, double x, double y, double dx, double dy, double length) {
    const double n = std::hypot(dx, dy);
    if (n == 0)
        return;
    const double ux = dx / n, uy = dy / n;
    const double tx = x + ux * length, ty = y + uy * length;
    const double head = std::max(2.0, length * 0.35);
    const ui::pen old_pen = dc.select_object(ui::pen{ui::PS_SOLID, 1, vector_colour});
    const ui::brush old_brush = dc.select_object(ui::brush::solid(vector_colour));
    dc.move_to(at(x, y));
    dc.line_to(at(tx, ty));
    const double bx = tx - ux * head, by = ty - uy * head;
    // The base corners lie half a head length either side of the shaft: for a length of 20 the
    // head is 7 long and 7 wide.
    dc.polygon({at(tx, ty), at(bx - uy * head * 0.5, by + ux * head * 0.5),
                at(bx + uy * head * 0.5, by - ux * head * 0.5)});
    // Hands the device context back with the brush and pen it came with.
    dc.select_object(old_brush);
    dc.select_object(old_pen);
}

// Unit tangent (nose to tail) and outward normal of the outline at u.
void frame_at(const body_shape &b, double u, int side, double &tx, double &ty, double &nx,
              double &ny) {
    const double du = 1e-3;
    // At the nose or tail the clamp makes the difference one-sided. The half chord is at least 1,
    // so the x values differ and n is not 0.
    const double a = std::clamp(u - du, -1.0, 1.0), c = std::clamp(u + du, -1.0, 1.0);
    tx = b.x(c) - b.x(a);
    ty = b.edge(c, side) - b.edge(a, side);
    const double n = std::hypot(tx, ty);
    tx /= n;
    ty /= n;
    // Perpendicular, turned away from the body's middle line.
    nx = ty * -side;
    ny = -tx * -side;
}

void vectors(ui::dc &dc, const body_shape &b, bool along_normals) {
    // Arrow lengths follow the body's size. With a half chord of 32 and a thickness of 13.44 the
    // normals are 14.4 pixels long, which the margin of 18 from shape_in can hold.
    const double side = std::min(b.half_chord, 3 * b.thickness);
    for (int s : {-1, 1})
        for (double u : {-0.75, -0.4, 0.0, 0.4, 0.75}) {
            double tx, ty, nx, ny;
            frame_at(b, u, s, tx, ty, nx, ny);
            const double x = b.x(u), y = b.edge(u, s);
            if (along_normals)
                arrow(dc, x, y, nx, ny, 0.45 * side);
            else // a little above the surface, following it to the tail
                arrow(dc, x + 2 * nx, y + 2 * ny, tx, ty, 0.35 * side);
        }
}

} // namespace

void draw_body_picture(ui::dc &dc, const ui::rect &r, body_picture kind) {
    // A smaller area is left untouched, not even cleared to white.
    if (r.width() < 8 || r.height() < 8)
        return;
    dc.fill_solid_rect(r, ui::rgb(255, 255, 255));
    const body_shape b = shape_in(r);
    const std::vector<ui::point> pts = outline(b);
    const ui::pen old_pen = dc.select_object(ui::pen{ui::PS_SOLID, 1, outline_colour});
    // The field is painted before the polygon, so the polygon must have no fill there or it would
    // cover the colours.
    const ui::brush old_brush =
        dc.select_object(kind == body_picture::field ? ui::brush::stock(ui::NULL_BRUSH)
                                                     : ui::brush::solid(body_colour));
    if (kind == body_picture::field)
        fill_field(dc, b);
    dc.polygon(pts);
    dc.select_object(old_brush);
    dc.select_object(old_pen);
    if (kind == body_picture::along_normals || kind == body_picture::along_surface)
        vectors(dc, b, kind == body_picture::along_normals);
    // Sunken frame.
    const ui::colorref shadow = ui::get_sys_color(ui::COLOR_BTNSHADOW),
                       light = ui::get_sys_color(ui::COLOR_BTNHIGHLIGHT);
    // The light edges come after the shadow ones and so take the two corners where they meet.
    dc.fill_solid_rect({r.left, r.top, r.right, r.top + 1}, shadow);
    dc.fill_solid_rect({r.left, r.top, r.left + 1, r.bottom}, shadow);
    dc.fill_solid_rect({r.left, r.bottom - 1, r.right, r.bottom}, light);
    dc.fill_solid_rect({r.right - 1, r.top, r.right, r.bottom}, light);
}

void paint_body_pictures(const ui::dialog &d, ui::dc &dc,
                         std::initializer_list<std::pair<int, body_picture>> pictures) {
    // A missing or hidden control is skipped, so one table can serve a dialog that shows only some
    // of its pictures at a time.
    for (const auto &[id, kind] : pictures)
        if (const ui::control *c = d.item(id); c && c->visible())
            draw_body_picture(dc, c->frame(), kind);
}

} // namespace orvex
