// Saves what a shown window draws as PNG (display tests, screenshots).
// Fl_X (whether a shown window has had its first expose) is declared for internals only.
#define FL_INTERNALS
#include <FL/x.H>

#include "ui/fltk_backend.h"
#include "ui/window.h"

#include "api/log.h"

#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_Window.H>
#include <cairo.h>

#include <filesystem>

namespace ui::fltk {

bool save_png(const window &w, const std::string &path) {
    Fl_Window *win = native_window(w);
    return win && save_png(*win, path);
}

bool save_png(Fl_Window &win, const std::string &path) {
    if (!win.shown())
        return false;
    Fl::flush();
    int width = win.w(), height = win.h();
    Fl_Image_Surface surface(width, height);
    surface.set_current();
    surface.draw(&win);
    Fl_RGB_Image *image = surface.image();
    Fl_Display_Device::display_device()->set_current();
    if (!image || image->d() < 3 || !image->data() || !image->data()[0]) {
        delete image;
        return false;
    }
    cairo_surface_t *out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char *dst = cairo_image_surface_get_data(out);
    int stride = cairo_image_surface_get_stride(out);
    const unsigned char *src = reinterpret_cast<const unsigned char *>(image->data()[0]);
    int depth = image->d();
    int line = image->ld() ? image->ld() : width * depth;
    cairo_surface_flush(out);
    for (int y = 0; y < height; ++y) {
        const unsigned char *s = src + y * line;
        auto *d = reinterpret_cast<uint32_t *>(dst + y * stride);
        for (int x = 0; x < width; ++x, s += depth)
            d[x] = (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | uint32_t(s[2]);
    }
    cairo_surface_mark_dirty(out);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    delete image;
    if (!ok)
        get_log().set_level(2).write("Cannot write the picture ").write(path);
    return ok;
}

} // namespace ui::fltk

namespace ui::fltk {

bool wait_shown(const window &w, double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.05) {
        Fl_Window *win = native_window(w);
        // Exposed too: until then FLTK draws nothing on screen, and the first
        // draw of the tool bar's images would happen inside the snapshot's
        // image surface, whose clip stack those first draws overflow.
        if (win && win->shown() && win->visible() && !Fl_X::i(win)->wait_for_expose) {
            for (int i = 0; i < 5; ++i) // the first paint and what it queued
                Fl::wait(0.02);
            Fl::flush();
            return true;
        }
        Fl::wait(0.05);
    }
    return false;
}

} // namespace ui::fltk
