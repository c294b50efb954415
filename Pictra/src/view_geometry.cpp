/*
 * Works out where the image, its axes and its colour bar lie in the view, and converts between
 * window points and image pixels. place_layout sets the layout, fit_aspect may narrow it, and
 * place_image then derives the source, the destination and the scale from it. The conversions and
 * zoom_rect_by use that scale, so they need place_image to have run.
 */
#include "pictra/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Converting a double outside the range of int is undefined in C++, so large values stop at the
// limits and a NaN gives 0.
int trunc_int(double v) {
    if (!(v == v))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return v <= lo   ? std::numeric_limits<int>::min()
           : v >= hi ? std::numeric_limits<int>::max()
                     : int(v);
}

void view_geometry::place_layout(const ui::rect& area, ui::size char_extent,
                                 const decors_options& decors) {
    const int width = area.width(), height = area.height();
    // For an area of 400 x 300 the margin is 300 / 200 + 5 = 6.
    margin = std::min(width, height) / 200 + 5;
    axis_width = margin + 8 * char_extent.cx;
    axis_height = char_extent.cy + margin;
    ui::rect r{area.left + margin, area.top + margin, area.right - margin, area.bottom - margin};
    if (decors.axes) {
        r.left += axis_width;
        r.bottom -= axis_height;
    }
    if (decors.bar)
        r.right -= bar_width + axis_width;
    if (decors.function || decors.info)
        r.top += char_extent.cy;
    // An inverted rectangle has no area.
    const long long area_left = r.empty() ? 0 : (long long)(r.width()) * (long long)(r.height());
    // Under 100 square pixels the decorations leave no useful room, and the image takes the full
    // width and height.
    if (area_left < 100)
        r = {0, 0, width, height};
    layout = r;
}

// Trims the longer direction equally on both sides: 300 x 100 with aspect 2 loses 50 at the left
// and right and becomes 200 x 100.
void view_geometry::fit_aspect(double aspect) {
    const double w = layout.width(), h = layout.height();
    if (w / h > aspect) {
        const int cut = trunc_int((w - h * aspect) * 0.5);
        layout.left += cut;
        layout.right -= cut;
    } else {
        const int cut = trunc_int((h - w / aspect) * 0.5);
        layout.top += cut;
        layout.bottom -= cut;
    }
}

void view_geometry::place_image(const ui::rect& zoom, int nx, int ny) {
    ui::rect d = layout;
    ui::rect s = zoom;
    if (s.width() < 5)
        s.right = s.left + 5;
    if (s.height() < 5)
        s.bottom = s.top + 5;

    // Square pixels: the source takes the destination's aspect about its centre.
    const double a = double(d.height()) / double(d.width());
    const double ratio = double(s.height()) / double(s.width());
    // A 100 x 100 source in a 200 x 100 destination has a = 0.5 and ratio = 1, so it widens to 200
    // columns, from -50 to 150. If the image has 100 columns, the clipping below brings the source
    // back to 0..100 and the destination to its middle 100 pixels.
    if (a / ratio > 1.0) {
        const int n = trunc_int(std::min(s.width() * a, 64000.0));
        s.top += (s.height() - n) / 2;
        s.bottom = s.top + n;
    } else {
        const int n = trunc_int(std::min(s.height() / a, 64000.0));
        s.left += (s.width() - n) / 2;
        s.right = s.left + n;
    }

    // Never more than the image: the destination shrinks instead.
    if (s.left < 0) {
        d.left -= trunc_int(double(d.width()) * s.left / s.width());
        s.left = 0;
    }
    if (s.top < 0) {
        // Row 0 is at the bottom of the window, so missing rows below 0 raise the bottom edge.
        d.bottom += trunc_int(double(d.height()) * s.top / s.height());
        s.top = 0;
    }
    if (s.width() > nx - s.left) {
        d.right = d.left + trunc_int(double(d.width()) * (nx - s.left) / s.width());
        s.right = nx;
    }
    if (s.height() > ny - s.top) {
        d.top = d.bottom - trunc_int(double(d.height()) * (ny - s.top) / s.height());
        s.bottom = ny;
    }

    destination = d;
    source = s;
    kx = double(d.width()) / double(s.width());
    x0 = d.left - s.left * kx;
    // Negative because image rows grow upwards and window rows downwards; y0 puts row s.top on the
    // bottom edge.
    ky = -(double(d.height()) / double(s.height()));
    y0 = d.bottom - s.top * ky;
}

ui::rect printer_area(int horzres, int vertres, int px, int py, const ui::rect& m) {
    auto inch = [](int thousandths, int pixels) {
        // 500 thousandths at 600 pixels per inch are 300 pixels.
        return trunc_int(double(thousandths) * pixels / 1000);
    };
    return {inch(m.left, px), inch(m.top, py), horzres - inch(m.right, px),
            trunc_int(double(vertres) * py / px) - inch(m.bottom, py)};
}

ui::point view_geometry::pixel_of(ui::point window) const {
    return {trunc_int((window.x - x0) / kx), trunc_int((window.y - y0) / ky)};
}

ui::point view_geometry::window_point(double x, double y) const {
    // The half aims at the middle of the pixel, so that pixel_of finds the same pixel again: with
    // kx = 4 and x0 = 0, column 3 gives 14, and 14 / 4 truncates to 3.
    return {trunc_int((x + 0.5) * kx + x0), trunc_int((y + 0.5) * ky + y0)};
}

bool zoom_rect_by(const view_geometry& g, ui::rect& zoom, double f, double dx, double dy) {
    // Refuses a step that would shrink the picture below 10 window pixels, leaving zoom as it was.
    if (g.destination.width() * f < 10 || g.destination.height() * f < 10)
        return false;
    const int cx = (zoom.left + zoom.right) / 2, cy = (zoom.top + zoom.bottom) / 2;
    const double sx = dx / g.kx, sy = dy / g.ky;
    // Scales about the centre: 0..100 with f = 2 becomes 25..75. The shift is given in window
    // pixels and divided by the scale, whose negative ky turns its vertical sense.
    zoom = {trunc_int((zoom.left - cx) / f + cx - sx), trunc_int((zoom.top - cy) / f + cy - sy),
            trunc_int((zoom.right - cx) / f + cx - sx),
            trunc_int((zoom.bottom - cy) / f + cy - sy)};
    return true;
}
