#pragma once

#include "ui/dib.h"
#include "ui/export.h"
#include "ui/log_font.h"
#include "ui/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _cairo;
struct _cairo_surface;

namespace ui {

// Raster operations of lines, rectangles and fills (set_rop2).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_NOT = 6;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;
// Raster operations of blits and DIB stretches.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
constexpr std::uint32_t DSTINVERT = 0x00550009;
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t WHITENESS = 0x00FF0062;
// Stretch modes (nearest neighbour in every mode).
constexpr int BLACKONWHITE = 1;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Text alignment (set_text_align) and background modes.
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_RIGHT = 2;
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Device capabilities.
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_METAFILE = 5;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;
constexpr int RC_DIBTODEV = 0x0200;

// System colours.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
UI_API colorref get_sys_color(int index);

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
UI_API int get_system_metrics(int index);

struct UI_API pen {
    int style = PS_SOLID;
    int width = 1;
    colorref color = 0;
    static pen stock(int id); // WHITE_PEN, BLACK_PEN, NULL_PEN
    bool operator==(const pen &) const = default;
};

struct UI_API brush {
    bool null = false;
    colorref color = 0xFFFFFF;
    static brush solid(colorref c) { return {false, c}; }
    static brush stock(int id); // WHITE_BRUSH .. NULL_BRUSH
    bool operator==(const brush &) const = default;
};

struct UI_API font {
    log_font lf;
    static font stock(int id); // ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEFAULT_GUI_FONT
    bool operator==(const font &) const = default;
};

// What select_stock_object returns and takes back.
struct gdi_object {
    enum class kind { none, pen, brush, font } what = kind::none;
    ui::pen p;
    ui::brush b;
    ui::font f;
};

// The installed face used for a requested one ("Arial" -> a sans face ...).
UI_API std::string map_font_face(const std::string &face);

struct text_metrics {
    int height = 0, ascent = 0, descent = 0, ave_char_width = 0, max_char_width = 0;
};

// Icons by resource id, pictures given by the program (ARGB, row 0 at the top);
// 0 or IDI_APPLICATION is the framework's application icon.
constexpr int IDI_APPLICATION = 32512;
struct icon_picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};
UI_API void register_icon(int id, const icon_picture &picture);
struct icon {
    int id = 0;
    bool valid() const { return id != 0; }
};
// The registered icon (or the application icon for 0); invalid when none.
UI_API icon load_icon(int id);
UI_API const icon_picture *icon_of(icon i);

// Palettes are accepted and ignored: every surface shows true colours.
class UI_API palette_object {
  public:
    bool create_palette(const std::vector<rgb_quad> &) { return true; }
};

// A device context over Cairo. Coordinates are device pixels (the printer's at
// 300 per inch). Objects are values: select returns the one it replaces. Lines,
// rectangles and fills obey the raster operation (copy, not, not-copy, white,
// black; drawing twice with "not" gives the pixels back); text and DIB stretches
// do not. A DC without a surface (a GL view's paint) accepts every call and draws
// nothing.
class UI_API dc {
  public:
    enum class kind { screen, printer, metafile, memory };
    explicit dc(kind k = kind::screen);
    virtual ~dc();
    dc(const dc &) = delete;
    dc &operator=(const dc &) = delete;

    kind get_kind() const { return kind_; }
    bool is_printing() const { return kind_ == kind::printer; }
    int get_device_caps(int index) const;
    // Drawing area in device pixels.
    size extent() const { return {width_, height_}; }

    pen select_object(const pen &p);
    brush select_object(const brush &b);
    font select_object(const font &f);
    gdi_object select_object(const gdi_object &o);
    gdi_object select_stock_object(int id);
    const pen &current_pen() const { return pen_; }
    const brush &current_brush() const { return brush_; }
    const font &current_font() const { return font_; }
    palette_object *select_palette(palette_object *p, bool force_background);
    int realize_palette() { return 0; }

    colorref set_text_color(colorref c);
    colorref get_text_color() const { return text_color_; }
    colorref set_bk_color(colorref c);
    colorref get_bk_color() const { return bk_color_; }
    int set_bk_mode(int mode);
    int get_bk_mode() const { return bk_mode_; }
    unsigned set_text_align(unsigned align);
    unsigned get_text_align() const { return align_; }
    int set_rop2(int rop);
    int get_rop2() const { return rop2_; }
    int set_stretch_blt_mode(int mode);

    // Lines exclude their end point; rectangles and ellipses fill (left, top) ..
    // (right - 1, bottom - 1) with the brush inside a pen outline.
    point move_to(int x, int y);
    point move_to(point p) { return move_to(p.x, p.y); }
    bool line_to(int x, int y);
    bool line_to(point p) { return line_to(p.x, p.y); }
    point current_position() const { return pos_; }
    bool polyline(const std::vector<point> &pts);
    bool polygon(const std::vector<point> &pts);
    bool rectangle(int left, int top, int right, int bottom);
    bool rectangle(const rect &r) { return rectangle(r.left, r.top, r.right, r.bottom); }
    bool ellipse(int left, int top, int right, int bottom);
    // Fills take the brush whatever the raster operation; frame_rect draws a
    // one-pixel border with the brush.
    void fill_rect(const rect &r, const brush &b);
    void fill_solid_rect(const rect &r, colorref c);
    void frame_rect(const rect &r, const brush &b);
    colorref set_pixel(int x, int y, colorref c);
    colorref get_pixel(int x, int y) const; // 0xFFFFFFFF where it cannot be read

    // Text with the selected font, aligned at (x, y) by set_text_align; opaque
    // mode fills its box with the background colour first.
    bool text_out(int x, int y, const std::string &text);
    size get_text_extent(const std::string &text) const;
    text_metrics get_text_metrics() const;

    // DIBs of 8 bits (colour table) and 24 bits, stretched by nearest neighbour
    // (ui/dib.h gives the mapping). Returns the destination lines drawn, 0 on failure.
    int stretch_dib_bits(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
                         const void *bits, const bitmap_info &info, unsigned usage,
                         std::uint32_t rop);
    int set_dib_bits_to_device(int xd, int yd, const dib &d);

    // Copies between DCs (memory bitmaps, the screen) by nearest neighbour.
    bool bit_blt(int x, int y, int w, int h, const dc *src, int xs, int ys, std::uint32_t rop);
    bool stretch_blt(int x, int y, int w, int h, const dc *src, int xs, int ys, int ws, int hs,
                     std::uint32_t rop);
    bool draw_icon(int x, int y, icon i);

    // The Cairo context (null without a surface).
    _cairo *cairo() const { return cr_; }
    // A raster surface behind the DC (screen, memory), null for files.
    _cairo_surface *raster() const { return raster_; }

  protected:
    void set_extent(int width, int height) {
        width_ = width;
        height_ = height;
    }
    // Takes a reference to the context; dpi gives the device pixel size (a scale
    // of 72 / dpi is applied on vector surfaces measured in points).
    void attach(_cairo *cr, int width, int height, int dpi, _cairo_surface *raster);
    void detach();

  private:
    void prepare_stroke();
    void prepare_fill(const brush &b, bool rop);
    void apply_font() const;
    void clear_path();

    kind kind_;
    _cairo *cr_ = nullptr;
    _cairo_surface *raster_ = nullptr;
    int width_ = 0, height_ = 0, dpi_ = 96;
    pen pen_;
    brush brush_;
    font font_;
    palette_object *palette_ = nullptr;
    colorref text_color_ = 0;
    colorref bk_color_ = 0xFFFFFF;
    int bk_mode_ = OPAQUE;
    unsigned align_ = TA_LEFT | TA_TOP;
    int rop2_ = R2_COPYPEN;
    int stretch_mode_ = BLACKONWHITE;
    point pos_;
};

// A DC on its own RGB picture: the screen's stand-in, memory pictures, exports.
class UI_API image_dc : public dc {
  public:
    image_dc(int width, int height, kind k = kind::memory);
    ~image_dc() override;
    // Pixels 0x00RRGGBB of row y (0 at the top).
    const std::uint32_t *row(int y) const;
    int width() const { return extent().cx; }
    int height() const { return extent().cy; }
    bool write_png(const std::string &path) const;
    // The picture as a 24-bit bottom-up DIB.
    dib to_dib() const;

  private:
    _cairo_surface *surface_;
};

// A memory bitmap compatible with a DC, selected into a memory_dc.
class UI_API bitmap {
  public:
    bitmap() = default;
    ~bitmap();
    bitmap(const bitmap &) = delete;
    bitmap &operator=(const bitmap &) = delete;
    bool create_compatible_bitmap(const dc *compatible, int width, int height);
    bool created() const { return surface_ != nullptr; }
    size get_size() const { return {width_, height_}; }
    // The pixels as a 24-bit bottom-up DIB.
    dib get_dib() const;
    _cairo_surface *surface() const { return surface_; }

  private:
    _cairo_surface *surface_ = nullptr;
    int width_ = 0, height_ = 0;
};

class UI_API memory_dc : public dc {
  public:
    explicit memory_dc(const dc *compatible = nullptr);
    ~memory_dc() override;
    // Draws into the bitmap from now on; returns the one selected before.
    bitmap *select_bitmap(bitmap *b);

  private:
    bitmap *bitmap_ = nullptr;
};

// The enhanced metafile's stand-in: an SVG file of the given size in pixels.
class UI_API svg_dc : public dc {
  public:
    svg_dc(const std::string &path, int width, int height, const std::string &description = {});
    ~svg_dc() override;
    bool ok() const { return ok_; }
    // Finishes the file; false when it could not be written.
    bool close();

  private:
    _cairo_surface *surface_ = nullptr;
    std::string path_;
    bool ok_ = false;
};

// Printing: a PDF file of pages measured in printer pixels at `dpi`.
class UI_API pdf_dc : public dc {
  public:
    pdf_dc(const std::string &path, int page_width, int page_height, int dpi = 300);
    ~pdf_dc() override;
    bool ok() const { return ok_; }
    bool end_page(); // the next drawing starts a new page
    bool close();

  private:
    _cairo_surface *surface_ = nullptr;
    std::string path_;
    bool ok_ = false;
};

} // namespace ui
