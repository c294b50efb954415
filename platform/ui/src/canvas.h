#pragma once

// A window's screen picture: an RGB image surface of the client size, kept
// between paints so that window DCs draw over what the last paint left.
#include <cairo.h>

namespace ui::detail {

class canvas {
  public:
    canvas() = default;
    ~canvas();
    canvas(const canvas &) = delete;
    canvas &operator=(const canvas &) = delete;

    // Makes the surface at this size; true when it was (re)made (fresh content).
    bool ensure(int width, int height);
    cairo_surface_t *surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels: rows of 32-bit 0x00RRGGBB, `stride` bytes apart.
    const unsigned char *data() const;
    int stride() const;

  private:
    cairo_surface_t *surface_ = nullptr;
    int width_ = 0, height_ = 0;
};

} // namespace ui::detail

#include "ui/dc.h"

namespace ui::detail {

// A DC drawing into a canvas (a window's paint, a window DC).
class canvas_dc : public dc {
  public:
    explicit canvas_dc(canvas &c, kind k = kind::screen) : dc(k) {
        cairo_t *cr = cairo_create(c.surface());
        attach(cr, c.width(), c.height(), 96, c.surface());
        cairo_destroy(cr);
    }
    // A DC without a surface: draws nothing (GL views paint with GL).
    canvas_dc(int width, int height, kind k = kind::screen) : dc(k) { set_extent(width, height); }
    ~canvas_dc() override { detach(); }
};

} // namespace ui::detail
