// Fonts and text of the DC, system colours and metrics, icons.
#include "ui/dc.h"

#include "api/string_utils.h"
#include "text_utf8.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace ui {

namespace {


// The Cairo size (em) of a requested height: negative is the character height,
// positive the cell height (ascent + descent), 0 the usual dialog size.
double em_size(cairo_t *cr, int height) {
    if (height < 0)
        return -height;
    if (height == 0)
        return 13;
    // Measures the selected face at size 100 and scales from there: a cell of 117 and a height of
    // 16 give 1600 / 117, about 13.7. The face has to be selected beforehand, and the context is
    // left at size 100, so the caller must set the size it gets back.
    cairo_set_font_size(cr, 100);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    double cell = fe.ascent + fe.descent;
    return cell > 0 ? height * 100.0 / cell : height;
}

struct box {
    double width = 0;
    int ascent = 0, descent = 0;
};

} // namespace

// Maps common Windows faces to cairo's generic families. The face is lowered before the lookup, so
// keys in the table must be lower case. Unknown names pass through unchanged, while an empty one
// becomes Sans.
std::string map_font_face(const std::string &face) {
    static const std::map<std::string, std::string> faces{
        {"", "Sans"},
        {"arial", "Sans"},
        {"helvetica", "Sans"},
        {"ms sans serif", "Sans"},
        {"ms shell dlg", "Sans"},
        {"ms shell dlg 2", "Sans"},
        {"microsoft sans serif", "Sans"},
        {"tahoma", "Sans"},
        {"verdana", "Sans"},
        {"segoe ui", "Sans"},
        {"system", "Sans"},
        {"times new roman", "Serif"},
        {"times", "Serif"},
        {"ms serif", "Serif"},
        {"courier new", "Monospace"},
        {"courier", "Monospace"},
        {"fixedsys", "Monospace"},
        {"lucida console", "Monospace"},
        {"terminal", "Monospace"},
    };
    auto it = faces.find(ascii_lower(face));
    return it == faces.end() ? face : it->second;
}

// Heights follow em_size: 13 and 16 are cell heights, -11 is a character height. An id not listed
// gets the bold System font.
font font::stock(int id) {
    font f;
    switch (id) {
    case ANSI_FIXED_FONT:
        f.lf = {"Courier New", 13, 400, false};
        break;
    case ANSI_VAR_FONT:
        f.lf = {"MS Sans Serif", 13, 400, false};
        break;
    case DEFAULT_GUI_FONT:
        f.lf = {"MS Shell Dlg", -11, 400, false};
        break;
    default:
        f.lf = {"System", 16, 700, false};
        break;
    }
    return f;
}

// The face goes first, because em_size measures whichever face is selected. Cairo's weight is
// normal or bold only, so 600 and above counts as bold. Needs a context; callers test cr_
// beforehand.
void dc::apply_font() const {
    const log_font &lf = font_.lf;
    cairo_select_font_face(cr_, map_font_face(lf.face).c_str(),
                           lf.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           lf.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, em_size(cr_, lf.height));
}

text_metrics dc::get_text_metrics() const {
    text_metrics tm;
    // Without a context the numbers are estimates from the height, with 0 taken as 16. A height of
    // -11 gives height 11, ascent 8, descent 3 and average width 5.
    if (!cr_) {
        int h = font_.lf.height < 0 ? -font_.lf.height : font_.lf.height ? font_.lf.height : 16;
        tm.height = h;
        tm.ascent = h * 4 / 5;
        tm.descent = h - tm.ascent;
        tm.ave_char_width = h / 2;
        tm.max_char_width = h;
        return tm;
    }
    apply_font();
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    tm.ascent = int(std::lround(fe.ascent));
    tm.descent = int(std::lround(fe.descent));
    // Summed from the rounded parts so that ascent + descent equals height: 12.4 and 3.4 give 12 +
    // 3 = 15, where rounding the sum would give 16.
    tm.height = tm.ascent + tm.descent;
    cairo_text_extents_t te;
    cairo_text_extents(cr_, "x", &te);
    tm.ave_char_width = int(std::lround(te.x_advance));
    tm.max_char_width = int(std::lround(fe.max_x_advance));
    return tm;
}

// get_text_metrics runs first because it also selects the font that the measuring below depends
// on. The width is the advance, not the inked area, so trailing spaces count. Without a context it
// is estimated from the number of bytes.
size dc::get_text_extent(const std::string &text) const {
    text_metrics tm = get_text_metrics();
    if (!cr_)
        return {int(text.size()) * tm.ave_char_width, tm.height};
    cairo_text_extents_t te;
    std::string u = detail::to_utf8(text);
    cairo_text_extents(cr_, u.c_str(), &te);
    return {int(std::lround(te.x_advance)), tm.height};
}

bool dc::text_out(int x, int y, const std::string &text) {
    if (!cr_)
        return true;
    text_metrics tm = get_text_metrics(); // selects the font
    std::string u = detail::to_utf8(text);
    cairo_text_extents_t te;
    cairo_text_extents(cr_, u.c_str(), &te);
    const int width = int(std::lround(te.x_advance));
    int left = x;
    // The whole mask is compared, and before TA_RIGHT, because in GDI's values TA_CENTER (6)
    // includes the TA_RIGHT bit (2). TA_BASELINE and TA_BOTTOM below overlap in the same way.
    if ((align_ & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align_ & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((align_ & TA_BASELINE) == TA_BASELINE)
        top = y - tm.ascent;
    else if (align_ & TA_BOTTOM)
        top = y - tm.height;
    // The background covers the full advance and cell height and is painted before the glyphs,
    // which would otherwise be hidden.
    if (bk_mode_ == OPAQUE && width > 0) {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, left, top, width, tm.height);
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr_, get_r(bk_color_) / 255.0, get_g(bk_color_) / 255.0,
                             get_b(bk_color_) / 255.0);
        cairo_fill(cr_);
    }
    cairo_new_path(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr_, get_r(text_color_) / 255.0, get_g(text_color_) / 255.0,
                         get_b(text_color_) / 255.0);
    // Cairo places text by its baseline, which lies one ascent below the top of the cell.
    cairo_move_to(cr_, left, top + tm.ascent);
    cairo_show_text(cr_, u.c_str());
    // cairo_show_text leaves a current point behind; clearing it keeps it out of the next path.
    cairo_new_path(cr_);
    return true;
}

// A fixed palette, independent of the desktop's theme. The 0 returned for text and frame colours
// is black, and an unknown index gives the button face grey.
colorref get_sys_color(int index) {
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
        return rgb(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT:
    case COLOR_WINDOWFRAME:
        return 0;
    case COLOR_BTNFACE:
    case COLOR_SCROLLBAR:
        return rgb(240, 240, 240);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
        return rgb(160, 160, 160);
    case COLOR_3DDKSHADOW:
        return rgb(105, 105, 105);
    case COLOR_3DLIGHT:
        return rgb(227, 227, 227);
    case COLOR_HIGHLIGHT:
        return rgb(0, 120, 215);
    case COLOR_INFOBK:
        return rgb(255, 255, 225);
    case COLOR_BACKGROUND:
        return rgb(0, 78, 152);
    default:
        return rgb(240, 240, 240);
    }
}

} // namespace ui
