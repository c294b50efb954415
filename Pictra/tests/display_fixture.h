#pragma once

// What the tests that run under Xvfb share: the folder of their pictures, a saved
// picture read back, the lines of a window's description and the main window
// sized around its view.
#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/types.h"
#include "ui/view.h"

#include "varnok_test/png_picture.h"

#include <FL/Fl.H>
#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace pictra_test {

// An unbalanced clip stack in the drawing code shows only as FLTK's warning
// "fl_push_no_clip: clip stack overflow!": it fails the display test that
// drew it (other warnings are printed as FLTK prints them). Runs of the
// program are checked on their standard error.
inline constexpr const char* clip_overflow = "clip stack overflow";

inline void fail_on_clip_overflow(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stderr);
    if (std::string(text).find(clip_overflow) != std::string::npos)
        ADD_FAILURE() << "FLTK: " << text;
}

struct clip_overflow_fails {
    clip_overflow_fails() { Fl::warning = fail_on_clip_overflow; }
};
inline const clip_overflow_fails clip_overflow_check;

const std::string shots = std::string(VARNOK_BUILD_DIR) + "/screenshots";

using picture = varnok_test::png_picture;

// The first line of a description that starts with `start`, or "".
inline std::string line_of(const std::string& dump, const std::string& start) {
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return line;
    return {};
}

// Where the view lies in the frame's pictures: its "view: x y w h" line.
inline ui::rect view_place(const ui::frame_window& frame) {
    int x = 0, y = 0, w = 0, h = 0;
    std::sscanf(line_of(ui::fltk::describe(frame), "view:").c_str(), "view: %d %d %d %d", &x, &y,
                &w, &h);
    return {x, y, x + w, y + h};
}

// The frame resized so that the view's client area becomes width x height, and
// repainted.
inline void size_view(ui::frame_window& frame, const ui::view& view, int width, int height) {
    const ui::rect f = frame.window_rect();
    const ui::size v = view.client_size();
    frame.move_window(
        {f.left, f.top, f.left + width + f.width() - v.cx, f.top + height + f.height() - v.cy});
    frame.repaint_now();
}

} // namespace pictra_test
