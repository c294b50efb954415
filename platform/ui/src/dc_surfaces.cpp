// Surfaces behind DCs (pictures, memory bitmaps, SVG and PDF files), DIB
// stretches, blits and icons.
#include "ui/dc.h"
#include "ui/framework.h"

#include "api/log.h"
#include "api/replacement_file.h"
#include "canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace ui {

namespace detail {

// Releases the surface; it is still null if ensure was never called.
canvas::~canvas() {
    if (surface_)
        cairo_surface_destroy(surface_);
}

// Width and height are raised to at least 1, so an empty window still gets a 1 x 1 surface. The
// result is true only when a new surface was made: its pixels start cleared, so the caller has to
// draw everything again. The old surface is destroyed then, and a pointer taken from data() before
// that call no longer holds.
bool canvas::ensure(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (surface_ && width == width_ && height == height_)
        return false;
    if (surface_)
        cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    width_ = width;
    height_ = height;
    return true;
}

// Flushes first, because cairo may hold back drawing that has not reached the pixels yet. ensure
// must have run before, as surface_ is passed on unchecked.
const unsigned char *canvas::data() const {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

int canvas::stride() const {
    return cairo_image_surface_get_stride(surface_);
}

} // namespace detail

namespace {

void fill_white(cairo_t *cr) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
}

dib dib_of_surface(cairo_surface_t *s) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    dib d(w, h, 24);
    cairo_surface_flush(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int r = 0; r < h; ++r) {
        auto *src = reinterpret_cast<const std::uint32_t *>(data + size_t(h - 1 - r) * stride);
        std::uint8_t *dst = d.row(r);
        for (int x = 0; x < w; ++x, dst += 3) {
            // An RGB24 pixel is a native 32-bit word with red in bits 16 to 23, while the DIB
            // wants the bytes blue, green, red: 0x00112233 becomes 33 22 11.
            dst[0] = std::uint8_t(src[x]);
            dst[1] = std::uint8_t(src[x] >> 8);
            dst[2] = std::uint8_t(src[x] >> 16);
        }
    }
    return d;
}

// Files are written beside their final name and moved there when complete.
std::string part_name(const std::string &path) {
    return path + ".part";
}

// Completes an SVG or PDF surface and moves its part file to the final name. The status is read
// after cairo_surface_finish, since finishing writes the remaining output and can itself fail. On
// failure a file already at path stays as it was. The surface remains the caller's to destroy.
bool finish_file(cairo_surface_t *s, const std::string &path) {
    cairo_surface_finish(s);
    bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(part_name(path), path, ec);
    if (!ok || ec) {
        // The outcome is settled by now, so ec is only reused to keep remove from throwing.
        std::filesystem::remove(part_name(path), ec);
        get_log().set_level(2).write("Cannot write ").write(path);
        return false;
    }
    return true;
}

// The map is a local static, so it is built on first use and icons can be registered from static
// initialisers in whatever order those run.
std::map<int, icon_picture> &icons() {
    static std::map<int, icon_picture> m;
    return m;
}

// The framework's application icon: a framed blue tile with a white diagonal.
const icon_picture &application_icon() {
    static const icon_picture pic = [] {
        icon_picture p;
        p.width = p.height = 32;
        p.argb.resize(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The sum adds at most 31 to the blue byte, taking 0xA0 to 0xBF, so it never
                // carries into green.
                std::uint32_t c = 0xFF1E5AA0u + std::uint32_t((x + y) / 2);
                if (x < 2 || y < 2 || x > 29 || y > 29)
                    c = 0xFF102040u;
                else if (std::abs(x - y) < 3)
                    c = 0xFFFFFFFFu;
                p.argb[size_t(y * 32 + x)] = c;
            }
        return p;
    }();
    return pic;
}

} // namespace

// A second registration under the same id replaces the picture. Map nodes do not move, so a
// pointer from icon_of stays valid and shows the new picture.
void register_icon(int id, const icon_picture &picture) {
    icons()[id] = picture;
}

// Id 0 counts as the application icon. IDI_APPLICATION is granted without a look at the map,
// because icon_of falls back to the built-in tile; another id has to be registered already, or a
// default icon comes back.
icon load_icon(int id) {
    if (id == 0 || id == IDI_APPLICATION)
        return {IDI_APPLICATION};
    return icons().count(id) ? icon{id} : icon{};
}

// A picture registered as IDI_APPLICATION takes precedence over the built-in one. Unknown ids give
// null, which callers have to test.
const icon_picture *icon_of(icon i) {
    if (i.id == IDI_APPLICATION && !icons().count(IDI_APPLICATION))
        return &application_icon();
    auto it = icons().find(i.id);
    return it == icons().end() ? nullptr : &it->second;
}

// Icons and cursors are reported as 32 pixels, the size of the built-in application icon; an index
// not listed gives 0.
int get_system_metrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return screen_size().cx;
    case SM_CYSCREEN:
        return screen_size().cy;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    default:
        return 0;
    }
}

// The picture is painted white before attach, so drawing starts on a blank page. The local
// reference to cr is dropped at the end, so the DC relies on the one attach keeps. Sizes below 1
// are raised to 1 for the surface and the DC alike.
image_dc::image_dc(int width, int height, kind k) : dc(k) {
    surface_ =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, width), std::max(1, height));
    cairo_t *cr = cairo_create(surface_);
    fill_white(cr);
    attach(cr, std::max(1, width), std::max(1, height), 96, surface_);
    cairo_destroy(cr);
}

// Detaches first, so the DC lets go of the surface before it is released.
image_dc::~image_dc() {
    detach();
    cairo_surface_destroy(surface_);
}

// Points straight into the surface, with y counted from the top and not checked against the
// height. Call it again after further drawing, because the flush here is what brings that drawing
// into the pixels.
const std::uint32_t *image_dc::row(int y) const {
    cairo_surface_flush(surface_);
    const unsigned char *data = cairo_image_surface_get_data(surface_);
    return reinterpret_cast<const std::uint32_t *>(
        data + size_t(y) * cairo_image_surface_get_stride(surface_));
}

bool image_dc::write_png(const std::string &path) const {
    cairo_surface_flush(surface_);
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // An error here is not tested: if the folder is missing, writing the part file below fails and
    // reports it.
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    // The picture goes to the part file first, so an existing file at path is replaced only by a
    // complete PNG.
    if (cairo_surface_write_to_png(surface_, part_name(path).c_str()) != CAIRO_STATUS_SUCCESS) {
        std::filesystem::remove(part_name(path), ec);
        get_log().set_level(2).write("Cannot write ").write(path);
        return false;
    }
    std::filesystem::rename(part_name(path), path, ec);
    return !ec;
}

dib image_dc::to_dib() const {
    return dib_of_surface(surface_);
}

namespace {

// Cairo calls this repeatedly while it encodes, so each piece is appended to the std::string that
// closure points to.
cairo_status_t append_bytes(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// Encodes the whole PNG in memory and touches the disk only once that has succeeded. A bitmap that
// is not valid is refused before any surface is made.
bool write_png(const std::string &path, const dib &d) {
    if (!d.valid()) {
        get_log().set_level(2).write("PNG not written, bad bitmap: ").write(path);
        return false;
    }
    const int w = d.width(), h = d.height();
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    std::string bytes;
    bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(s);
        // One to one: the stretch maps each row and column onto itself.
        const stretch_target t{reinterpret_cast<std::uint32_t *>(cairo_image_surface_get_data(s)),
                               cairo_image_surface_get_stride(s) / 4, w, h};
        ok = stretch_dib_to(t, 0, 0, w, h, 0, 0, w, h, d.bits.data(), d.info);
        // The stretch wrote to the pixels behind cairo's back, so cairo has to be told before it
        // encodes them.
        cairo_surface_mark_dirty(s);
        ok = ok &&
             cairo_surface_write_to_png_stream(s, append_bytes, &bytes) == CAIRO_STATUS_SUCCESS;
    }
    cairo_surface_destroy(s);
    // A failed write never leaves a half file in place of a good one.
    if (!ok || !replace_file_contents(path, bytes)) {
        get_log().set_level(2).write("Cannot write ").write(path);
        return false;
    }
    return true;
}

bitmap::~bitmap() {
    if (surface_)
        cairo_surface_destroy(surface_);
}

// The DC argument is ignored; the format is RGB24 in every case. A width or height of zero or less
// returns false and leaves an earlier bitmap untouched. Create the bitmap before selecting it,
// because select_bitmap attaches to the surface that exists at that moment.
bool bitmap::create_compatible_bitmap(const dc *, int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    if (surface_)
        cairo_surface_destroy(surface_);
    // A new bitmap is black, as the screen's compatible bitmaps are.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    width_ = width;
    height_ = height;
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

// Gives a copy, independent of later drawing; a bitmap not created yet gives a default dib.
dib bitmap::get_dib() const {
    return surface_ ? dib_of_surface(surface_) : dib();
}

// Has no surface of its own: drawing has a target only after select_bitmap has been given a
// created bitmap.
memory_dc::memory_dc(const dc *) : dc(kind::memory) {}

memory_dc::~memory_dc() {
    detach();
}

// Returns the previous selection so that the caller can put it back. The bitmap is not owned and
// has to outlive its selection. Null, or a bitmap not created yet, detaches the DC, though the
// pointer is still remembered and returned by the next call.
bitmap *memory_dc::select_bitmap(bitmap *b) {
    bitmap *old = bitmap_;
    bitmap_ = b;
    if (b && b->created()) {
        cairo_t *cr = cairo_create(b->surface());
        attach(cr, b->get_size().cx, b->get_size().cy, 96, b->surface());
        cairo_destroy(cr);
    } else {
        detach();
    }
    return old;
}

// Cairo writes to the part file, and close moves it to the final name. The null surface passed to
// attach marks a DC without pixels, which sends stretch_dib_bits down its file branch.
svg_dc::svg_dc(const std::string &path, int width, int height, const std::string &)
    : dc(kind::metafile) {
    surface_ = cairo_svg_surface_create(part_name(path).c_str(), width, height);
    ok_ = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    if (!ok_) {
        get_log().set_level(2).write("Cannot write ").write(path);
        return;
    }
    cairo_t *cr = cairo_create(surface_);
    attach(cr, width, height, 96, nullptr);
    cairo_destroy(cr);
    path_ = path;
}

// Finishes the file if the caller did not; after an explicit close this call does nothing, since
// ok_ is already false.
svg_dc::~svg_dc() {
    close();
    if (surface_)
        cairo_surface_destroy(surface_);
}

// Only the first call can succeed. The DC is detached before the surface is finished, because a
// finished surface takes no more drawing.
bool svg_dc::close() {
    if (!ok_)
        return false;
    detach();
    ok_ = false;
    return finish_file(surface_, path_);
}

pdf_dc::pdf_dc(const std::string &path, int page_width, int page_height, int dpi)
    : dc(kind::printer) {
    // PDF sizes are in points, 72 to the inch. At 300 dpi k is 0.24, so a page of 2550 x 3300
    // device pixels becomes 612 x 792 points. dpi must not be 0.
    const double k = 72.0 / dpi;
    surface_ = cairo_pdf_surface_create(part_name(path).c_str(), page_width * k, page_height * k);
    ok_ = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    if (!ok_) {
        get_log().set_level(2).write("Cannot write ").write(path);
        return;
    }
    cairo_t *cr = cairo_create(surface_);
    // Lets callers go on drawing in device pixels while the file is measured in points.
    cairo_scale(cr, k, k);
    attach(cr, page_width, page_height, dpi, nullptr);
    cairo_destroy(cr);
    path_ = path;
}

pdf_dc::~pdf_dc() {
    close();
    if (surface_)
        cairo_surface_destroy(surface_);
}

// Emits the current page and leaves the context, with its scale, ready for the next one.
bool pdf_dc::end_page() {
    if (!ok_ || !cairo())
        return false;
    cairo_show_page(cairo());
    return true;
}

bool pdf_dc::close() {
    if (!ok_)
        return false;
    detach();
    ok_ = false;
    return finish_file(surface_, path_);
}

// Returns hd when the request counts as done and 0 when it is refused. Zero or negative extents
// are refused, so this function does not mirror.
int dc::stretch_dib_bits(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
                         const void *bits, const bitmap_info &info, unsigned usage,
                         std::uint32_t rop) {
    if (usage != DIB_RGB_COLORS || !bits || wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0)
        return 0;
    // Other raster operations are drawn as a plain copy; the static flag keeps the log to one
    // message per process.
    if (rop != SRCCOPY) {
        static bool told = false;
        if (!told)
            get_log().set_level(3).write("DIB stretch: raster operation taken as a copy");
        told = true;
    }
    // A DC with nothing attached reports success, so drawing code needs no special case.
    if (!cr_)
        return hd;
    // Pixels can be written directly, without cairo. The flush before and the mark_dirty after
    // keep cairo's own view of the surface in step.
    if (raster_) {
        cairo_surface_flush(raster_);
        stretch_target t{reinterpret_cast<std::uint32_t *>(cairo_image_surface_get_data(raster_)),
                         cairo_image_surface_get_stride(raster_) / 4, width_, height_};
        if (!stretch_dib_to(t, xd, yd, wd, hd, xs, ys, ws, hs, bits, info))
            return 0;
        cairo_surface_mark_dirty(raster_);
        return hd;
    }
    // Files: a picture of the visible part, placed on the page.
    const int c0 = std::max(0, -xd), r0 = std::max(0, -yd);
    // Size of the part that lies on the page. With a page 100 wide, xd = -20 and wd = 150, c0 is
    // 20 and w is min(150, 120) - 20 = 100.
    const int w = std::min(wd, width_ - xd) - c0, h = std::min(hd, height_ - yd) - r0;
    // An image wholly off the page has nothing to draw and still counts as done.
    if (w <= 0 || h <= 0)
        return hd;
    cairo_surface_t *tmp = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    stretch_target t{reinterpret_cast<std::uint32_t *>(cairo_image_surface_get_data(tmp)),
                     cairo_image_surface_get_stride(tmp) / 4, w, h};
    // The full destination size is passed with a shifted origin, so the scale is that of the uncut
    // image and tmp merely cuts out its window.
    bool ok = stretch_dib_to(t, -c0, -r0, wd, hd, xs, ys, ws, hs, bits, info);
    cairo_surface_mark_dirty(tmp);
    if (ok) {
        cairo_save(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr_, tmp, xd + c0, yd + r0);
        // The filter belongs to the source pattern, so it is set after the source. Nearest keeps
        // DIB pixels hard-edged when the page is scaled.
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        // cairo_save does not cover the path, so a leftover one has to be cleared or it would be
        // filled too.
        cairo_new_path(cr_);
        cairo_rectangle(cr_, xd + c0, yd + r0, w, h);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }
    cairo_surface_destroy(tmp);
    return ok ? hd : 0;
}

int dc::set_dib_bits_to_device(int xd, int yd, const dib &d) {
    if (!d.valid())
        return 0;
    return stretch_dib_bits(xd, yd, d.width(), d.height(), 0, 0, d.width(), d.height(),
                            d.bits.data(), d.info, DIB_RGB_COLORS, SRCCOPY);
}

// Handles fills, inversion and copies from another raster DC. Raster operations without a branch
// of their own are drawn as a copy when a source is given. A missing context or an empty target
// counts as success; a copy without a usable source returns false.
bool dc::stretch_blt(int x, int y, int w, int h, const dc *src, int xs, int ys, int ws, int hs,
                     std::uint32_t rop) {
    if (!cr_ || w == 0 || h == 0)
        return true;
    cairo_save(cr_);
    cairo_new_path(cr_);
    // Negative sizes mirror the image, so the clip is put in order first: x = 10 with w = -4
    // covers 6 to 10.
    cairo_rectangle(cr_, std::min(x, x + w), std::min(y, y + h), std::abs(w), std::abs(h));
    cairo_clip(cr_);
    if (rop == BLACKNESS || rop == WHITENESS) {
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        double v = rop == WHITENESS ? 1 : 0;
        cairo_set_source_rgb(cr_, v, v, v);
        cairo_paint(cr_);
    } else if (rop == DSTINVERT) {
        // The difference from white inverts each channel: 0x20 becomes 0xFF - 0x20 = 0xDF.
        cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
    } else if (src && src->raster_ && ws != 0 && hs != 0) {
        cairo_surface_flush(src->raster_);
        cairo_translate(cr_, x, y);
        // Set after the translation, so scaling starts from (x, y) and the source offsets count in
        // source pixels. With w = 20, ws = 10 and xs = 3, source column 3 lands at x and column 4
        // at x + 2. A negative w makes the factor negative and flips the image.
        cairo_scale(cr_, double(w) / ws, double(h) / hs);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr_, src->raster_, -xs, -ys);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_paint(cr_);
        // Inverts what was just copied; the clip confines this to the target rectangle.
        if (rop == NOTSRCCOPY) {
            cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
            cairo_set_source_rgb(cr_, 1, 1, 1);
            cairo_paint(cr_);
        }
    } else {
        // Balances the save above, otherwise the clip would stay on for later drawing.
        cairo_restore(cr_);
        return false;
    }
    cairo_restore(cr_);
    return true;
}

// Passes w and h as the source size too, so the scale is 1 in both directions.
bool dc::bit_blt(int x, int y, int w, int h, const dc *src, int xs, int ys, std::uint32_t rop) {
    return stretch_blt(x, y, w, h, src, xs, ys, w, h, rop);
}

// False means there is no such icon, or its picture holds fewer pixels than its size calls for.
// The check comes before the context test, so a detached DC reports a bad icon as well.
bool dc::draw_icon(int x, int y, icon i) {
    const icon_picture *p = icon_of(i);
    if (!p || p->width <= 0 || p->height <= 0 ||
        p->argb.size() < size_t(p->width) * size_t(p->height))
        return false;
    if (!cr_)
        return true;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p->width, p->height);
    unsigned char *data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int r = 0; r < p->height; ++r) {
        auto *d = reinterpret_cast<std::uint32_t *>(data + size_t(r) * stride);
        for (int c = 0; c < p->width; ++c) {
            std::uint32_t v = p->argb[size_t(r * p->width + c)];
            std::uint32_t a = v >> 24;
            // Cairo's ARGB32 wants colours already multiplied by alpha, while icon pictures hold
            // them plain. Adding 127 rounds the division: channel 255 at alpha 128 gives (32640 +
            // 127) / 255 = 128.
            auto pm = [a](std::uint32_t ch) { return (ch * a + 127) / 255; };
            d[c] = (a << 24) | (pm((v >> 16) & 0xFF) << 16) | (pm((v >> 8) & 0xFF) << 8) |
                   pm(v & 0xFF);
        }
    }
    cairo_surface_mark_dirty(s);
    cairo_save(cr_);
    // Transparent icon pixels leave the background showing.
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr_, s, x, y);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(s);
    return true;
}

} // namespace ui
