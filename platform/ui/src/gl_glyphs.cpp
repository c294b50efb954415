// Bitmap glyph display lists of a font, drawn with Cairo and compiled with
// glBitmap, in place of the system's font bitmap lists.
#include "ui/dc.h"
#include "ui/gl.h"

#include "api/log.h"
#include "gl_internal.h"
#include "text_utf8.h"

#include <GL/gl.h>
#include <cairo.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace ui {

namespace {

struct glyph_range {
    log_font font;
    int first = 0, count = 0;
};

// Per context: the glyph ranges made, by base.
std::map<const void *, std::map<unsigned, glyph_range>> &made() {
    static std::map<const void *, std::map<unsigned, glyph_range>> m;
    return m;
}

// Tells whether a list number lies in a range made here for this context: base 1000 with count 96
// covers 1000 to 1095.
bool ours(const void *context, unsigned list) {
    auto it = made().find(context);
    if (it == made().end())
        return false;
    for (const auto &[base, r] : it->second)
        if (list >= base && list < base + unsigned(r.count))
            return true;
    return false;
}

// Unpacking as glBitmap's data is laid out here, restored afterwards.
struct unpack_state {
    GLint alignment, row_length, skip_rows, skip_pixels;
    GLint lsb_first, swap_bytes;
    // Needs a current context, both here and in the destructor, since it reads and sets GL state.
    unpack_state() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skip_rows);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skip_pixels);
        glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsb_first);
        glGetIntegerv(GL_UNPACK_SWAP_BYTES, &swap_bytes);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    }
    ~unpack_state() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels);
        glPixelStorei(GL_UNPACK_LSB_FIRST, lsb_first);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, swap_bytes);
    }
};

} // namespace

// A later context may get the same address, and old entries would then make its lists look already
// built.
void detail::forget_glyph_lists(const void *context) {
    made().erase(context);
}

// Compiles count display lists from base, one for each character code from first, so that text can
// be drawn with glCallLists. Codes must stay within one byte: first 32 with count 224 just fits,
// as 32 + 224 = 256. List 0 is not a valid GL name, so base 0 is refused.
bool use_font_bitmaps(const log_font &font, int first, int count, unsigned base) {
    if (count <= 0 || first < 0 || first + count > 256 || base == 0)
        return false;
    const void *context = detail::gl_context_key();
    if (!context) {
        get_log().set_level(2).write("Glyph lists need a current OpenGL context");
        return false;
    }
    auto &ranges = made()[context];
    // The same font and range at this base need no new work, but glIsList makes sure the lists
    // were not deleted in the meantime.
    if (auto it = ranges.find(base); it != ranges.end() && it->second.font == font &&
                                     it->second.first == first && it->second.count == count &&
                                     glIsList(base))
        return true;
    // All lists are checked before the first is compiled, so a refusal leaves every one as it was.
    // Lists made here earlier may be replaced.
    for (int i = 0; i < count; ++i)
        if (glIsList(base + unsigned(i)) && !ours(context, base + unsigned(i))) {
            get_log()
                .set_level(2)
                .write("Glyph lists refused: list ")
                .write(int(base) + i)
                .write(" holds other drawing");
            return false;
        }

    // One picture per glyph: the pen at (pad, descent) from the bottom left.
    image_dc measure(1, 1);
    measure.select_object(ui::font{font});
    const text_metrics tm = measure.get_text_metrics();
    const std::string face = map_font_face(font.face);
    auto set_font = [&](cairo_t *c, double size) {
        cairo_select_font_face(
            c, face.c_str(), font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(c, size);
    };
    cairo_surface_t *probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t *pc = cairo_create(probe);
    set_font(pc, 100);
    cairo_font_extents_t fe;
    cairo_font_extents(pc, &fe);
    // A negative height is the em size itself; a positive one is the whole cell and is scaled by
    // the extents measured at size 100. With ascent plus descent of 125 there, height 20 gives 20
    // * 100 / 125 = 16. Zero falls back to 13.
    const double em = font.height < 0 ? -font.height
                      : font.height == 0
                          ? 13
                          : font.height * 100.0 / std::max(1.0, fe.ascent + fe.descent);
    set_font(pc, em);

    const int pad = 1;
    const int height = std::max(1, tm.height);
    const int descent = tm.descent;
    unpack_state unpack;
    std::vector<GLubyte> bits;
    for (int i = 0; i < count; ++i) {
        const int code = first + i;
        // Control codes and 127 get an empty picture with no advance, so their lists exist but
        // draw nothing and leave the pen in place.
        const std::string text =
            code >= 32 && code != 127 ? detail::to_utf8(std::string(1, char(code))) : std::string();
        cairo_text_extents_t te{};
        if (!text.empty())
            cairo_text_extents(pc, text.c_str(), &te);
        const double advance = te.x_advance;
        // Wide enough for the advance or for ink that reaches past it: an advance of 7.2 and ink
        // ending at 6.5 give 8 + 2 = 10 pixels.
        const int width =
            std::max(1, int(std::ceil(std::max(advance, te.x_bearing + te.width))) + 2 * pad);
        cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        cairo_t *c = cairo_create(s);
        if (!text.empty()) {
            set_font(c, em);
            cairo_set_source_rgba(c, 0, 0, 0, 1);
            cairo_move_to(c, pad, height - descent);
            cairo_show_text(c, text.c_str());
        }
        cairo_surface_flush(s);
        const unsigned char *data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        // One bit a pixel, rounded up to whole bytes: 10 pixels take 2. The rows have no further
        // padding, which is why unpack_state sets the alignment to 1.
        const int row_bytes = (width + 7) / 8;
        bits.assign(size_t(row_bytes) * size_t(height), 0);
        for (int r = 0; r < height; ++r) {
            const unsigned char *src =
                data + size_t(height - 1 - r) * size_t(stride); // GL rows go up
            GLubyte *dst = bits.data() + size_t(r) * size_t(row_bytes);
            // Coverage of half or more becomes a set bit. The leftmost pixel is the highest bit,
            // as GL_UNPACK_LSB_FIRST is off: x = 10 sets 0x20 in byte 1.
            for (int x = 0; x < width; ++x)
                if (src[x] >= 128)
                    dst[x / 8] |= GLubyte(0x80 >> (x % 8));
        }
        cairo_destroy(c);
        cairo_surface_destroy(s);
        // Compiling copies the bitmap into the list under the current unpack settings, so bits can
        // be reused for the next glyph, and unpack must live until the loop ends.
        glNewList(base + unsigned(i), GL_COMPILE);
        // The origin matches the pen position used for Cairo, and the advance is rounded to whole
        // pixels so that glyphs stay on the pixel grid.
        glBitmap(width, height, float(pad), float(descent), float(std::lround(advance)), 0.0f,
                 bits.data());
        glEndList();
    }
    cairo_destroy(pc);
    cairo_surface_destroy(probe);
    ranges[base] = {font, first, count};
    return glGetError() == GL_NO_ERROR;
}

} // namespace ui
