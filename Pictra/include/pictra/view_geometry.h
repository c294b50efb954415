#pragma once

// The geometry of one drawing of the image view: the layout rectangle given to
// the image and its decorations, the destination rectangle in window pixels
// where the visible part of the image goes, that part as the source rectangle
// in image pixels, and the mapping between the two. Image row 0 is at the
// bottom: ky is negative.
#include "pictra/view_settings.h"

#include "ui/types.h"

class view_geometry {
public:
    // window x = x0 + kx * column, window y = y0 + ky * row.
    double x0 = 0.0, kx = 1.0, y0 = 0.0, ky = -1.0;
    // Physical coordinates of a pixel: column * x_scale + x_offset (rows alike).
    double x_offset = 0.0, x_scale = 1.0, y_offset = 0.0, y_scale = 1.0;
    ui::rect layout, destination, source;
    // Margin m, axis band width L and height H, bar width B.
    int margin = 0, axis_width = 0, axis_height = 0, bar_width = 12;

    // The layout rectangle from the drawing area: the margin on every side and
    // the bands of the decorations switched on are taken off; when less than 100
    // square pixels are left, the whole area from (0, 0).
    void place_layout(const ui::rect& area, ui::size char_extent, const decors_options& decors);
    // Printing: the layout cut evenly on two opposite sides to the aspect
    // (width / height) of the last screen layout.
    void fit_aspect(double aspect);
    // Destination, source and mapping for the zoom rectangle of an nx by ny
    // image: the source gets at least 5 pixels each way and the destination's
    // aspect about its centre (square pixels), then both are clipped to the image.
    void place_image(const ui::rect& zoom, int nx, int ny);

    // The pixel under a window point.
    ui::point pixel_of(ui::point window) const;
    // Where a position in pixels is drawn: the centre of its pixel.
    ui::point window_point(double x, double y) const;
};

// The printer's drawing area: the page of horzres by vertres pixels at px by py
// pixels per inch less the margins, given in thousandths of an inch.
ui::rect printer_area(int horzres, int vertres, int px, int py, const ui::rect& margins);

// Truncation toward zero into an int; values beyond the int range (and NaN, as
// 0) are held at its ends, so that a degenerate mapping never gives an
// undefined conversion.
int trunc_int(double v);

// The zoom and pan of the zoom rectangle: scaled by 1 / f about its centre
// (f > 1 shows less) and moved against a drag of (dx, dy) window pixels, so
// that the image follows the mouse. Refused, false and nothing changed, when f
// would make the destination smaller than 10 window pixels either way.
bool zoom_rect_by(const view_geometry& g, ui::rect& zoom, double f, double dx, double dy);
