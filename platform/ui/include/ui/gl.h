#pragma once

// OpenGL in the framework: views drawing with GL, offscreen contexts (Mesa EGL,
// no display needed) and bitmap glyph lists. Compatibility contexts: fixed
// function and display lists work. Callers include <GL/gl.h> and <GL/glu.h>.
#include "ui/dib.h"
#include "ui/export.h"
#include "ui/log_font.h"
#include "ui/view.h"

#include <memory>
#include <string>

namespace ui {

// An offscreen context with a pixel buffer of the given size (RGB 8/8/8, depth,
// stencil). begin makes it current and remembers the context that was current
// (a window's or another offscreen one); end puts that one back.
class UI_API gl_offscreen {
  public:
    gl_offscreen(int width, int height);
    ~gl_offscreen();
    gl_offscreen(const gl_offscreen &) = delete;
    gl_offscreen &operator=(const gl_offscreen &) = delete;

    bool ok() const;
    // Why the context could not be made ("" when ok).
    const std::string &error() const;
    int width() const;
    int height() const;

    bool begin();
    void end();
    // Current without remembering anything (a view's own context).
    bool make_current();
    bool is_current() const;

    // The pixels (pack alignment 4) into a 24-bit DIB of the buffer's size, bytes
    // in B, G, R order (bgr) or R, G, B. The context must be current.
    bool read_pixels(dib &out, bool bgr = true) const;

  private:
    struct impl;
    std::unique_ptr<impl> p_;
};

// The context current now (an offscreen one or a window's); null: none. Lists
// compiled in one context are gone when another one takes its place.
UI_API const void *current_gl_context();

// Display lists first .. first + count - 1 at base + (code - first): one bitmap
// glyph each of the font (character codes are Latin-1), like the system's font
// bitmap lists. A list in that range that exists already and is not one of these
// glyph lists (a block's list, say) is never overwritten: false and a log entry.
// A repeat with the same font reuses the lists. Needs a current context.
UI_API bool use_font_bitmaps(const log_font &font, int first, int count, unsigned base);

// A view drawn with OpenGL. On screen a GL window (double buffer, RGB 8/8/8,
// depth 32 else 24, stencil 8, accumulation when available); headless an
// offscreen context of the client size. The context is current in the view's
// handlers (mouse, keys, timers, commands, size, paint).
class UI_API gl_view : public view {
  public:
    gl_view();
    ~gl_view() override;

    bool make_current();
    // Shows what was drawn (screen); the first failure is kept in gl_error.
    bool swap_buffers();
    // "No Error" until something failed; then the first failure's text.
    const std::string &gl_error() const { return error_; }
    void set_gl_error(const std::string &text);

    // A frame's pixels as a 24-bit DIB: on screen the view paints once and the
    // frame is read before it is shown; headless the offscreen buffer is read.
    bool read_pixels(dib &out, bool bgr = true);

    void paint() override;

  protected:
    void prepare_handler() override { make_current(); }

  private:
    std::unique_ptr<gl_offscreen> offscreen_;
    std::string error_ = "No Error";
    dib *capture_ = nullptr; // read_pixels: the frame to keep at the next swap
    bool capture_bgr_ = true;
    bool captured_ = false;
};

} // namespace ui
