#pragma once

// Shared parts of the GL files (gl_offscreen.cpp, gl_glyphs.cpp, gl_view.cpp).
#include "ui/dib.h"

namespace ui::detail {

// glReadPixels of the current context into a 24-bit DIB, from the buffer being
// drawn (a double-buffered window's front buffer cannot be read everywhere).
bool gl_read_pixels(dib &out, int width, int height, bool bgr);
// The current context (an EGL one, else the backend's window context); null: none.
const void *gl_context_key();
// A context goes: its glyph lists are no longer known.
void forget_glyph_lists(const void *context);

} // namespace ui::detail
