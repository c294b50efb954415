#pragma once

// A PNG file as cairo reads it, for the tests that look at saved pictures.
#include "ui/types.h"

#include <cairo.h>
#include <cstdint>
#include <string>

namespace varnok_test {

struct png_picture {
    cairo_surface_t* s;
    explicit png_picture(const std::string& png)
        : s(cairo_image_surface_create_from_png(png.c_str())) {}
    ~png_picture() { cairo_surface_destroy(s); }
    png_picture(const png_picture&) = delete;
    png_picture& operator=(const png_picture&) = delete;
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    // The colour at (x, y), or 0xFFFFFFFF when it is not on the picture.
    ui::colorref at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width() || y >= height())
            return 0xFFFFFFFF;
        const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
        return ui::rgb(int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF);
    }
    ui::colorref at(ui::point p) const { return at(p.x, p.y); }
};

} // namespace varnok_test
