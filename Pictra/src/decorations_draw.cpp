// The decorations around the image: axes, lattice, colour bar and title, and the
// labels they and the marker numbers are written with.
#include "pictra/decorations.h"
#include "pictra/image_doc.h"
#include "pictra/image_view.h"
#include "pictra/tick_walk.h"

#include "api/number_text.h"
#include "daxo/images.h"
#include "daxo/messages.h"
#include "ui/dib.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The pixel ranges of the layout rectangle in axis units, and the tick step.
struct axis_walk {
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0, step = 0.0;
    bool on = false; // the division count is above 0
};

// Turns the layout edges from pixels into axis units: take off the origin, divide by the zoom,
// truncate to a whole step, then scale and shift. With left 100, x0 60, kx 2, x_scale 0.5 and
// x_offset 1, the step is 20 and the value 11.
axis_walk axis_ranges(const view_geometry& g) {
    axis_walk w;
    const int n = division_count(g.axis_width, g.layout.width());
    // Returning here leaves `on` false and keeps n = 0 out of the division below.
    if (n <= 0)
        return w;
    const ui::rect& l = g.layout;
    const double cx0 = std::trunc((l.left - g.x0) / g.kx) * g.x_scale + g.x_offset;
    const double cx1 = std::trunc((l.right - g.x0) / g.kx) * g.x_scale + g.x_offset;
    const double cy0 = std::trunc((l.bottom - g.y0) / g.ky) * g.y_scale + g.y_offset;
    const double cy1 = std::trunc((l.top - g.y0) / g.ky) * g.y_scale + g.y_offset;
    // A negative scale or zoom swaps the ends; sorting them gives the tick walk an ascending
    // range.
    w.xmin = std::min(cx0, cx1);
    w.xmax = std::max(cx0, cx1);
    w.ymin = std::min(cy0, cy1);
    w.ymax = std::max(cy0, cy1);
    // The shorter range sets one step for both axes, so the longer axis gets more ticks. Ranges of
    // 40 and 20 with n = 10 give 2 before to_precision.
    w.step = to_precision(std::min(w.xmax - w.xmin, w.ymax - w.ymin) / n, 1);
    w.on = true;
    return w;
}

// Window x of an x tick and window y of a y tick.
double tick_x(const view_geometry& g, double t) {
    // Reverses the mapping in axis_ranges: with the numbers there, 11 becomes (11 - 1) / 0.5 * 2 +
    // 60 = 100. The result stays a double so that callers can test its range before converting it.
    return std::trunc((t - g.x_offset) / g.x_scale * g.kx + g.x0);
}
double tick_y(const view_geometry& g, double t) {
    return std::trunc((t - g.y_offset) / g.y_scale * g.ky + g.y0);
}

void line(ui::dc& dc, int x1, int y1, int x2, int y2) {
    dc.move_to(x1, y1);
    dc.line_to(x2, y2);
}

} // namespace

// Sets the text state on each call, so callers need not prepare it, but does not restore it
// afterwards.
void ImageView::DrawLabel(ui::dc& dc, ui::point at, unsigned alignment, const std::string& text) {
    dc.set_text_align(alignment);
    dc.set_text_color(ui::get_sys_color(ui::COLOR_WINDOWTEXT));
    dc.set_bk_mode(ui::TRANSPARENT);
    dc.text_out(at.x, at.y, text);
}

void ImageView::DrawAxes(ui::dc& dc) {
    const view_geometry& g = geometry;
    const axis_walk w = axis_ranges(g);
    if (!w.on)
        return;
    const ui::rect& l = g.layout;
    const ui::rect& d = g.destination;
    const int a = g.margin / 2;
    line(dc, l.left, l.bottom, l.right, l.bottom);
    walk_ticks(w.xmin, w.xmax, w.step, [&](double t, long long count) {
        const double x = tick_x(g, t);
        // Tested as a double, before int(x): converting a value too large for int would be
        // undefined. The y ticks follow the same order.
        if (x >= d.left && x <= d.right) {
            const int u = int(x);
            // Each tenth count gets a label and a line across the axis; the others reach only
            // outward. The y axis does this at each fifth.
            if (count % 10 == 0) {
                line(dc, u, l.bottom + a, u, l.bottom - a);
                DrawLabel(dc, {u, l.bottom + a}, ui::TA_CENTER | ui::TA_TOP, to_string(t));
            } else {
                line(dc, u, l.bottom + a, u, l.bottom);
            }
        }
        return true;
    });
    line(dc, l.left, l.bottom, l.left, l.top);
    walk_ticks(w.ymin, w.ymax, w.step, [&](double t, long long count) {
        const double y = tick_y(g, t);
        if (y >= d.top && y <= d.bottom) {
            const int v = int(y);
            if (count % 5 == 0) {
                line(dc, l.left + a, v, l.left - a, v);
                DrawLabel(dc, {l.left - g.margin, v + 3}, ui::TA_RIGHT | ui::TA_BOTTOM,
                          to_string(t));
            } else {
                line(dc, l.left - a, v, l.left, v);
            }
        }
        return true;
    });
}

// Uses the ranges, step and 10/5 rule of DrawAxes, so that lattice lines meet the labelled ticks.
// Change them in both places together.
void ImageView::DrawLattice(ui::dc& dc) {
    const view_geometry& g = geometry;
    const axis_walk w = axis_ranges(g);
    if (!w.on)
        return;
    const ui::rect& d = g.destination;
    const bool axes = view_decorations().axes != 0;
    // With the axes shown, the lines start at the axis lines, otherwise at the edge of the image.
    const int X = axes ? g.layout.left : d.left, Y = axes ? g.layout.bottom : d.bottom;
    line(dc, X, Y, X, d.top);
    walk_ticks(w.xmin, w.xmax, w.step, [&](double t, long long count) {
        const double x = tick_x(g, t);
        if (count % 10 == 0 && x >= d.left && x <= d.right)
            line(dc, int(x), Y, int(x), d.top);
        return true;
    });
    line(dc, X, Y, d.right, Y);
    walk_ticks(w.ymin, w.ymax, w.step, [&](double t, long long count) {
        const double y = tick_y(g, t);
        if (count % 5 == 0 && y >= d.top && y <= d.bottom)
            line(dc, X, int(y), d.right, int(y));
        return true;
    });
}

// Builds a small bitmap, 4 pixels wide with one row per palette index, and stretches it over the
// bar's rectangle.
void ImageView::DrawBar(ui::dc& dc) {
    const ImageDoc* doc = GetDocument();
    if (!doc)
        return;
    const image_palette& palette = doc->paint_palette;
    const int lo = palette.paint_lo, hi = palette.paint_hi;
    const int rows = bar_rows(lo, hi);
    if (rows <= 0)
        return;
    const std::size_t row_bytes = std::size_t(ui::dib_stride(4, 8));
    // The unique_ptr releases with delete[], so whatever function allocate_bitmap points to must
    // return memory from new[].
    std::unique_ptr<std::uint8_t[]> bits(ImageDoc::allocate_bitmap(row_bytes * std::size_t(rows)));
    if (!bits) {
        qor::message("Memory allocation failture!", false);
        return;
    }
    ui::bitmap_info info;
    info.header.width = 4;
    // A positive height makes row 0 the bottom line, which puts the lowest index at the foot of
    // the bar.
    info.header.height = rows;
    info.header.bit_count = 8;
    info.header.size_image = std::uint32_t(row_bytes) * std::uint32_t(rows);
    info.header.x_pels_per_meter = info.header.y_pels_per_meter = 1;
    info.colors.assign(256, ui::rgb_quad{});
    // Colours keep their palette positions, so the pixels can hold palette indices directly. This
    // needs lo and hi within 0 to 255.
    for (int k = lo; k <= hi; ++k)
        info.colors[std::size_t(k)] = palette.colors[std::size_t(k)];
    // With lo 10 and hi 52 the 40 rows hold 10 to 49; the rounding in bar_rows leaves out the top
    // three.
    for (int i = 0; i < rows; ++i)
        std::fill_n(bits.get() + std::size_t(i) * row_bytes, 4, std::uint8_t(lo + i));

    const view_geometry& g = geometry;
    const ui::rect& l = g.layout;
    const int left = l.right + g.margin, width = g.bar_width, top = l.top;
    const int height = l.height() - l.height() % 4, bottom = top + height;
    dc.stretch_dib_bits(left, top, width, height, 0, 0, 4, rows, bits.get(), info,
                        ui::DIB_RGB_COLORS, ui::SRCCOPY);

    double lo_value = doc->display_min, hi_value = doc->display_max;
    // A flat or reversed range is labelled 0 to 1, which also keeps the divisor below from being
    // zero.
    if (hi_value - lo_value < 1e-6) {
        lo_value = 0.0;
        hi_value = 1.0;
    }
    const double step = to_precision((hi_value - lo_value) / 10, 1);
    const int b = left + width, a = g.margin / 2;
    line(dc, b, bottom, b, top);
    walk_ticks(lo_value, hi_value, step, [&](double c, long long count) {
        // The highest value lies at the top: with top 20, height 400 and a range of 0 to 1, the
        // value 0.25 lands at 20 + 300 = 320.
        const int y = top + trunc_int((hi_value - c) * height / (hi_value - lo_value));
        if (count % 5 == 0) {
            line(dc, left, y, b + a, y);
            DrawLabel(dc, {b + g.margin, y + 3}, ui::TA_LEFT | ui::TA_BOTTOM, to_string(c, 5));
        } else {
            line(dc, b, y, b - a, y);
        }
        return true;
    });
}

void ImageView::DrawTitle(ui::dc& dc) {
    const qor::image* im = qor::get_images().current();
    if (!im)
        return;
    const decors_options& decors = view_decorations();
    std::string text;
    if (decors.function) {
        // An image without a data store yields "Field " with no name, rather than a null
        // dereference.
        text = "Field " + (im->data_store ? im->data_store->name : std::string());
        if (decors.info)
            text += ";  " + info_text;
    } else if (decors.info) {
        text = info_text;
    }
    const ui::rect& l = geometry.layout;
    // Starts 2% of the layout width in from the left, 8 pixels for a width of 400, with the text's
    // bottom one margin above the layout.
    DrawLabel(dc, {l.left + trunc_int(0.02 * l.width()), l.top - geometry.margin},
              ui::TA_LEFT | ui::TA_BOTTOM, text);
}
