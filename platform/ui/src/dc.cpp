// The device context: state, lines, rectangles and fills with raster operations.
// Geometry is drawn without antialiasing so that pixels come out as a raster
// device sets them; "not" is Cairo's difference with white, its own inverse.
#include "ui/dc.h"

#include "api/log.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// Cairo takes channels from 0 to 1, so 255 becomes 1.0.
void set_colour(cairo_t *cr, colorref c) {
    cairo_set_source_rgb(cr, get_r(c) / 255.0, get_g(c) / 255.0, get_b(c) / 255.0);
}

// Operator and source for a raster operation drawing in colour c.
void set_rop_source(cairo_t *cr, int rop, colorref c) {
    // The operator stays in the Cairo context, so a DIFFERENCE left by an earlier R2_NOT must be
    // undone first.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    switch (rop) {
    // The difference with white is 255 minus the channel: 200 becomes 55, and drawing again brings
    // back 200. The colour c plays no part.
    case R2_NOT:
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        set_colour(cr, 0xFFFFFF);
        break;
    case R2_NOTCOPYPEN:
        // The mask keeps the inverse within 24 bits: 0x0000FF becomes 0xFFFF00.
        set_colour(cr, ~c & 0xFFFFFF);
        break;
    case R2_WHITE:
        set_colour(cr, 0xFFFFFF);
        break;
    case R2_BLACK:
        set_colour(cr, 0);
        break;
    // Operations not listed above draw in the plain colour.
    default:
        set_colour(cr, c);
        break;
    }
}

} // namespace

// Ids other than the two named give the solid black pen.
pen pen::stock(int id) {
    switch (id) {
    case WHITE_PEN:
        return {PS_SOLID, 1, 0xFFFFFF};
    case NULL_PEN:
        return {PS_NULL, 1, 0};
    default:
        return {PS_SOLID, 1, 0};
    }
}

brush brush::stock(int id) {
    switch (id) {
    case LTGRAY_BRUSH:
        return solid(rgb(192, 192, 192));
    case GRAY_BRUSH:
        return solid(rgb(128, 128, 128));
    case DKGRAY_BRUSH:
        return solid(rgb(64, 64, 64));
    case BLACK_BRUSH:
        return solid(0);
    case NULL_BRUSH:
        // The first member is the null flag, which the drawing methods test before they fill.
        return {true, 0};
    default:
        return solid(0xFFFFFF);
    }
}

// This resolution holds until attach() supplies the real one.
dc::dc(kind k) : kind_(k), dpi_(k == kind::printer ? 300 : 96) {
    font_ = font::stock(SYSTEM_FONT);
}

dc::~dc() {
    detach();
}

// Takes its own reference to cr, which detach() gives back. The raster is kept as a bare pointer,
// so the caller must keep it alive while attached; it may be null, and get_pixel then has nothing
// to read. Width and height must fit the raster, since get_pixel checks its coordinates against
// them.
void dc::attach(_cairo *cr, int width, int height, int dpi, _cairo_surface *raster) {
    detach();
    cr_ = cairo_reference(cr);
    raster_ = raster;
    width_ = width;
    height_ = height;
    dpi_ = dpi;
    // These settings belong to the Cairo context and not to this object, so they are made anew for
    // each one attached.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
}

// Drops only the drawing target; pen, brush, font and colours remain for the next attach. A
// repeated call does nothing.
void dc::detach() {
    if (cr_)
        cairo_destroy(cr_);
    cr_ = nullptr;
    raster_ = nullptr;
}

int dc::get_device_caps(int index) const {
    switch (index) {
    case TECHNOLOGY:
        return kind_ == kind::printer    ? DT_RASPRINTER
               : kind_ == kind::metafile ? DT_METAFILE
                                         : DT_RASDISPLAY;
    case HORZRES:
    case PHYSICALWIDTH:
        return width_;
    case VERTRES:
    case PHYSICALHEIGHT:
        return height_;
    // Size in millimetres, rounded: 960 pixels at 96 dpi give 254.
    case HORZSIZE:
        return int(width_ * 25.4 / dpi_ + 0.5);
    case VERTSIZE:
        return int(height_ * 25.4 / dpi_ + 0.5);
    case LOGPIXELSX:
    case LOGPIXELSY:
        return dpi_;
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DIBTODEV;
    default:
        return 0;
    }
}

// Returns the former pen by value; callers select it again to restore the state.
pen dc::select_object(const pen &p) {
    pen old = pen_;
    pen_ = p;
    return old;
}

brush dc::select_object(const brush &b) {
    brush old = brush_;
    brush_ = b;
    return old;
}

font dc::select_object(const font &f) {
    font old = font_;
    font_ = f;
    return old;
}

gdi_object dc::select_object(const gdi_object &o) {
    gdi_object old;
    // The result carries the same kind as the argument, so passing it back to this method restores
    // what was selected. Kind none changes nothing.
    old.what = o.what;
    switch (o.what) {
    case gdi_object::kind::pen:
        old.p = select_object(o.p);
        break;
    case gdi_object::kind::brush:
        old.b = select_object(o.b);
        break;
    case gdi_object::kind::font:
        old.f = select_object(o.f);
        break;
    case gdi_object::kind::none:
        break;
    }
    return old;
}

// Tells brushes from pens by their id ranges, which relies on each group of constants being
// consecutive. Every other id is taken for a font.
gdi_object dc::select_stock_object(int id) {
    gdi_object o;
    if (id >= WHITE_BRUSH && id <= NULL_BRUSH) {
        o.what = gdi_object::kind::brush;
        o.b = brush::stock(id);
    } else if (id >= WHITE_PEN && id <= NULL_PEN) {
        o.what = gdi_object::kind::pen;
        o.p = pen::stock(id);
    } else {
        o.what = gdi_object::kind::font;
        o.f = font::stock(id);
    }
    return select_object(o);
}

// Only the pointer is stored, so the palette must outlive its selection. The second argument has
// no effect.
palette_object *dc::select_palette(palette_object *p, bool) {
    palette_object *old = palette_;
    palette_ = p;
    return old;
}

// Bits above the 24 colour bits are dropped; the former colour is returned.
colorref dc::set_text_color(colorref c) {
    return std::exchange(text_color_, c & 0xFFFFFF);
}

colorref dc::set_bk_color(colorref c) {
    return std::exchange(bk_color_, c & 0xFFFFFF);
}

int dc::set_bk_mode(int mode) {
    return std::exchange(bk_mode_, mode);
}

unsigned dc::set_text_align(unsigned align) {
    return std::exchange(align_, align);
}

int dc::set_rop2(int rop) {
    return std::exchange(rop2_, rop);
}

int dc::set_stretch_blt_mode(int mode) {
    return std::exchange(stretch_mode_, mode);
}

// Cairo adds to the current path until it is consumed or cleared, so each shape starts here. Needs
// an attached context, which the callers test first.
void dc::clear_path() {
    cairo_new_path(cr_);
}

void dc::prepare_stroke() {
    set_rop_source(cr_, rop2_, pen_.color);
    // A pen of width 0 still draws one pixel wide.
    cairo_set_line_width(cr_, std::max(1, pen_.width));
    if (pen_.style == PS_DASH) {
        const double d[] = {6, 2};
        cairo_set_dash(cr_, d, 2, 0);
    } else if (pen_.style == PS_DOT) {
        const double d[] = {1, 1};
        cairo_set_dash(cr_, d, 2, 0);
    } else {
        // Dashes persist in the context, so a solid pen must remove those of the pen before it.
        cairo_set_dash(cr_, nullptr, 0, 0);
    }
}

// With rop the fill follows rop2_, as for shapes; without it the brush colour simply covers what
// is there.
void dc::prepare_fill(const brush &b, bool rop) {
    if (rop)
        set_rop_source(cr_, rop2_, b.color);
    else {
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        set_colour(cr_, b.color);
    }
}

point dc::move_to(int x, int y) {
    point old = pos_;
    pos_ = {x, y};
    return old;
}

bool dc::line_to(int x, int y) {
    point from = pos_;
    // The position moves even when nothing gets drawn, as with a null pen or no context, so a
    // chain of lines keeps its course.
    pos_ = {x, y};
    if (!cr_ || pen_.style == PS_NULL || (from.x == x && from.y == y))
        return true;
    // Pixel centres, stepped back half a pixel along the major axis: the first
    // pixel is drawn, the last one is not.
    double dx = x - from.x, dy = y - from.y;
    // Not zero, since a line of no length returned above; the divisions below depend on that.
    double major = std::max(std::abs(dx), std::abs(dy));
    double ux = dx / major * 0.5, uy = dy / major * 0.5;
    clear_path();
    // From (0,0) to (4,0) the path runs from (0,0.5) to (4,0.5) and covers pixels 0 to 3.
    cairo_move_to(cr_, from.x + 0.5 - ux, from.y + 0.5 - uy);
    cairo_line_to(cr_, x + 0.5 - ux, y + 0.5 - uy);
    prepare_stroke();
    cairo_stroke(cr_);
    return true;
}

// A single point is accepted but draws nothing. Each segment leaves out its end pixel, which is
// the first pixel of the next, and the last point of all stays undrawn.
bool dc::polyline(const std::vector<point> &pts) {
    if (pts.size() < 2)
        return pts.size() == 1;
    point saved = pos_;
    move_to(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        line_to(pts[i]);
    // line_to moved the position; a polyline must leave it where it was.
    pos_ = saved;
    return true;
}

bool dc::polygon(const std::vector<point> &pts) {
    if (pts.size() < 2)
        return false;
    if (!cr_)
        return true;
    // Traced once for the fill and again for the outline, because cairo_fill and cairo_stroke
    // consume the path. The half pixel puts the corners on pixel centres.
    auto trace = [&] {
        clear_path();
        cairo_move_to(cr_, pts[0].x + 0.5, pts[0].y + 0.5);
        for (size_t i = 1; i < pts.size(); ++i)
            cairo_line_to(cr_, pts[i].x + 0.5, pts[i].y + 0.5);
        cairo_close_path(cr_);
    };
    if (!brush_.null) {
        trace();
        prepare_fill(brush_, true);
        cairo_fill(cr_);
    }
    if (pen_.style != PS_NULL) {
        trace();
        prepare_stroke();
        cairo_stroke(cr_);
    }
    return true;
}

bool dc::rectangle(int left, int top, int right, int bottom) {
    if (!cr_)
        return true;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    const bool outline = pen_.style != PS_NULL;
    // Interior: inside the outline; without a pen one pixel less to the right and bottom.
    rect inner = outline ? rect{left + 1, top + 1, right - 1, bottom - 1}
                         : rect{left, top, right - 1, bottom - 1};
    // A box two pixels wide with an outline has no interior, and the fill is left out.
    if (!brush_.null && !inner.empty()) {
        clear_path();
        cairo_rectangle(cr_, inner.left, inner.top, inner.width(), inner.height());
        prepare_fill(brush_, true);
        cairo_fill(cr_);
    }
    if (outline && right - left >= 1 && bottom - top >= 1) {
        clear_path();
        // In so thin a box the outline covers every pixel, so it is filled whole in the pen's
        // colour; pen width and dashes are not used.
        if (right - left <= 2 || bottom - top <= 2) {
            cairo_rectangle(cr_, left, top, right - left, bottom - top);
            set_rop_source(cr_, rop2_, pen_.color);
            cairo_fill(cr_);
        } else {
            // The path runs through the centres of the border pixels: from 0 to 10 it lies at 0.5
            // and 9.5, so a pen of width 1 covers pixels 0 and 9.
            cairo_rectangle(cr_, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
            prepare_stroke();
            cairo_stroke(cr_);
        }
    }
    return true;
}

bool dc::ellipse(int left, int top, int right, int bottom) {
    if (!cr_ || right <= left || bottom <= top)
        return true;
    auto trace = [&] {
        clear_path();
        // The scale turns a unit circle into the ellipse and must be gone before the stroke, or
        // the pen width would be stretched too. The path keeps its shape after the restore. From 0
        // to 11 the centre is 5.5 and the radius 5.
        cairo_save(cr_);
        cairo_translate(cr_, (left + right) / 2.0, (top + bottom) / 2.0);
        cairo_scale(cr_, (right - left - 1) / 2.0, (bottom - top - 1) / 2.0);
        cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr_);
    };
    if (!brush_.null) {
        trace();
        prepare_fill(brush_, true);
        cairo_fill(cr_);
    }
    if (pen_.style != PS_NULL) {
        trace();
        prepare_stroke();
        cairo_stroke(cr_);
    }
    return true;
}

// Ignores both the pen and the raster operation. The right and bottom edges are not painted.
void dc::fill_rect(const rect &r, const brush &b) {
    if (!cr_ || b.null || r.empty())
        return;
    clear_path();
    cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
    prepare_fill(b, false);
    cairo_fill(cr_);
}

// The colour also stays behind as the background colour, for later drawing that uses it.
void dc::fill_solid_rect(const rect &r, colorref c) {
    bk_color_ = c & 0xFFFFFF;
    fill_rect(r, brush::solid(c));
}

// Draws a frame one pixel thick inside r. The side strips leave out the top and bottom rows, which
// already include the corners.
void dc::frame_rect(const rect &r, const brush &b) {
    if (!cr_ || b.null || r.empty())
        return;
    fill_rect({r.left, r.top, r.right, r.top + 1}, b);
    fill_rect({r.left, r.bottom - 1, r.right, r.bottom}, b);
    fill_rect({r.left, r.top + 1, r.left + 1, r.bottom - 1}, b);
    fill_rect({r.right - 1, r.top + 1, r.right, r.bottom - 1}, b);
}

// Painted as a one-pixel rectangle, so the raster operation does not apply. The colour is returned
// even when no context is attached.
colorref dc::set_pixel(int x, int y, colorref c) {
    fill_rect({x, y, x + 1, y + 1}, brush::solid(c));
    return c & 0xFFFFFF;
}

// 0xFFFFFFFF stands for no pixel, either out of range or without a raster; it cannot be mistaken
// for a colour, which has only 24 bits.
colorref dc::get_pixel(int x, int y) const {
    if (!raster_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0xFFFFFFFF;
    // Cairo may hold back drawing; the flush brings it into the memory read below.
    cairo_surface_flush(raster_);
    const unsigned char *data = cairo_image_surface_get_data(raster_);
    int stride = cairo_image_surface_get_stride(raster_);
    // The stride is in bytes, so the row is found before the cast to 32-bit pixels.
    std::uint32_t v = reinterpret_cast<const std::uint32_t *>(data + size_t(y) * stride)[x];
    // The pixel holds red in the high bits: 0xFF8000 is taken apart into rgb(255, 128, 0).
    return rgb(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

} // namespace ui
