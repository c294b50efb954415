/*
 * Gives a window a GL context and paints through it. Under the FLTK backend the context and the
 * swap belong to the backend; otherwise drawing goes to an offscreen buffer of the client's size.
 * Painting and pixel reading both start by making the context current. An on-screen read runs a
 * whole paint and takes its copy inside the buffer swap.
 */
#include "ui/dispatcher.h"
#include "ui/framework.h"
#include "ui/gl.h"

#include "api/log.h"
#include "backend.h"
#include "canvas.h"
#include "gl_internal.h"

namespace ui {

gl_view::gl_view() = default;

gl_view::~gl_view() {
    // The window's context goes with the window; its lists with it.
    if (created())
        if (auto *b = detail::current_if_started())
            b->close_window(*this);
}

void gl_view::set_gl_error(const std::string &text) {
    // The first error stays: paint() reports a general text after make_current() may have stored a
    // more exact one.
    if (error_ == "No Error")
        error_ = text;
}

bool gl_view::make_current() {
    if (!created())
        return false;
    auto *b = detail::current_if_started();
    if (b && b->kind() == backend_kind::fltk)
        return b->gl_make_current(*this); // false until the window is shown

    // An empty client area still gets a 1x1 buffer; any change of size replaces the buffer.
    const size s{std::max(1, client_size().cx), std::max(1, client_size().cy)};
    if (!offscreen_ || offscreen_->width() != s.cx || offscreen_->height() != s.cy) {
        offscreen_ = std::make_unique<gl_offscreen>(s.cx, s.cy);
        if (!offscreen_->ok()) {
            set_gl_error("wglCreateContext failed");
            return false;
        }
    }
    if (offscreen_->make_current())
        return true;
    set_gl_error("wglMakeCurrent failed");
    return false;
}

bool gl_view::swap_buffers() {
    auto *b = detail::current_if_started();
    // Copied before the swap, because the back buffer's contents are undefined after it. Once
    // captured_ is set, further swaps in the same paint copy nothing.
    if (capture_ && !captured_)
        captured_ = detail::gl_read_pixels(*capture_, std::max(1, client_size().cx),
                                           std::max(1, client_size().cy), capture_bgr_);
    if (b && b->kind() == backend_kind::fltk) {
        if (b->gl_swap(*this))
            return true;
        set_gl_error("SwapBuffers failed");
        return false;
    }
    return offscreen_ && offscreen_->is_current(); // one buffer: nothing to show
}

bool gl_view::read_pixels(dib &out, bool bgr) {
    if (!make_current())
        return false;
    const int w = std::max(1, client_size().cx), h = std::max(1, client_size().cy);
    auto *b = detail::current_if_started();
    if (!b || b->kind() != backend_kind::fltk)
        return detail::gl_read_pixels(out, w, h, bgr);
    // On screen: one paint, read before its swap shows it.
    capture_ = &out;
    capture_bgr_ = bgr;
    captured_ = false;
    paint();
    capture_ = nullptr;
    if (captured_)
        return true;
    // No copy was taken during the paint, for instance because its handler never swapped, so the
    // pixels are read directly.
    return make_current() && detail::gl_read_pixels(out, w, h, bgr);
}

void gl_view::paint() {
    clear_paint_due();
    if (!make_current()) {
        set_gl_error("wglMakeCurrent failed");
        return;
    }
    detail::canvas_dc d(client_size().cx, client_size().cy); // GL draws; the DC only answers
    dispatch([&] {
        prepare_handler();
        on_erase_bkgnd(d);
    });
    dispatch([&] {
        prepare_handler();
        on_paint(d);
    });
}

} // namespace ui
