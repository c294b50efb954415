/*
 * Draws a scene with OpenGL, either in the window or in an offscreen buffer for printing and
 * pictures. Both ways run through on_draw, which clears, calls the drawing hooks in a fixed order
 * and swaps buffers only for the window. While bitmap_current_ is set the offscreen context is the
 * current one, and on_draw must not switch back. end_bitmap_context closes that state: it reads
 * the pixels into picture_ and returns to the window's context.
 */
#include "orvex/opengl_view.h"

#include "ui/dc.h"
#include "ui/view.h"

#include <GL/gl.h>

const char* const OpenGLView::error_texts[8] = {
    "No Error",          "Unable to get a DC",   "ChoosePixelFormat failed",
    "SelectPixelFormat failed", "wglCreateContext failed", "wglMakeCurrent failed",
    "wglDeleteContext failed",  "SwapBuffers failed"};

OpenGLView::OpenGLView() = default;

OpenGLView::~OpenGLView() = default;

int OpenGLView::on_create() {
    if (gl_view::on_create() == -1)
        return -1;
    CreateRenderingContext(); // a view without a context is still made
    return 0;
}

void OpenGLView::on_destroy() {
    bitmap_.reset();
    gl_view::on_destroy();
}

// True reports the background as done; on_draw clears the buffer itself, so a separate erase would
// only flicker.
bool OpenGLView::on_erase_bkgnd(ui::dc&) { return true; }

void OpenGLView::on_key_down(int, int, unsigned) {}

// The framework picks the context's format (double buffer, RGB 8/8/8, depth,
// stencil): there is nothing to choose, only to check that it can be made.
bool OpenGLView::SelectPixelFormat() { return true; }

bool OpenGLView::CreateRenderingContext() {
    if (!created()) {
        set_gl_error(error_texts[1]);
        return false;
    }
    if (!SelectPixelFormat())
        return false;
    // The framework records "wglCreateContext failed" or "wglMakeCurrent failed".
    if (!make_current())
        return false;
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    return true;
}

void OpenGLView::on_draw(ui::dc& dc) {
    // Making the window's context current during offscreen rendering would send the scene to the
    // wrong target.
    if (!bitmap_current_ && !make_current())
        return;
    printing_ = dc.is_printing();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    PrepareFrame();
    // The backdrop and the scene each get their own matrix level, so transformations of the first
    // do not leak into the second.
    glPushMatrix();
    DrawBackdrop();
    glPopMatrix();
    glPushMatrix();
    RenderScene();
    glPopMatrix();
    // Waits for the drawing to complete before the swap or the reading of offscreen pixels.
    glFinish();
    if (!dc.is_printing() && !bitmap_current_)
        swap_buffers();
    FinishFrame();
}

bool OpenGLView::on_prepare_printing(ui::print_info& info) {
    return gl_view::on_prepare_printing(info);
}

void OpenGLView::on_print(ui::dc& dc, ui::print_info& info) {
    if (!BeginBitmapRendering(dc, info))
        return; // the page stays empty
    on_draw(dc);
    EndBitmapRendering(dc);
}

ui::size OpenGLView::bitmap_size(int cw, int ch, int pw, int ph, bool preview) {
    // A preview uses the client size as it is, without the page fit or the pixel limit below.
    if (preview)
        return {cw, ch};
    if (cw <= 0 || ch <= 0 || pw <= 0 || ph <= 0)
        return {0, 0};
    const float a = float(ch) / float(cw);
    int w, h;
    // Fits the client's proportions into the page, then halves both sides until at most 10,000,000
    // pixels remain. A client of 800 by 600 on a page of 6000 by 8000 has a = 0.75, giving 6000 by
    // 4500; that is 27 million pixels, so one halving leaves 3000 by 2250.
    if (ph > pw * a) {
        w = pw;
        h = int(pw * a);
    } else {
        w = int(ph / a);
        h = ph;
    }
    while ((long long)w * h > 10'000'000) {
        w /= 2;
        h /= 2;
    }
    return {w, h};
}

ui::rect OpenGLView::page_rect(int bw, int bh, int pw, int ph) {
    const float x = float(bh) / float(bw);
    int w, h;
    // A bitmap wider than high takes the full page width and is centred vertically: 3000 by 2250
    // on 6000 by 8000 gives 6000 by 4500 with top at 1750.
    if (x < 1) {
        w = pw;
        h = int(pw * x);
    } else {
        w = int(ph / x);
        h = ph;
    }
    const int left = (pw - w) / 2, top = (ph - h) / 2;
    return {left, top, left + w, top + h};
}

bool OpenGLView::BeginBitmapRendering(ui::dc& dc, ui::print_info& info) {
    page_width_ = dc.get_device_caps(ui::HORZRES);
    page_height_ = dc.get_device_caps(ui::VERTRES);
    const ui::size client = client_size();
    const ui::size s = bitmap_size(client.cx, client.cy, page_width_, page_height_, info.preview);
    if (s.cx <= 0 || s.cy <= 0)
        return false;
    bitmap_ = std::make_unique<ui::gl_offscreen>(s.cx, s.cy);
    if (!bitmap_->ok()) {
        set_gl_error(error_texts[3]);
        bitmap_.reset();
        return false;
    }
    make_current(); // the window's context is the one given back afterwards
    if (!bitmap_->begin()) {
        set_gl_error(error_texts[5]);
        bitmap_.reset();
        return false;
    }
    bitmap_current_ = true;
    BitmapContextMade(s.cx, s.cy);
    return true;
}

void OpenGLView::end_bitmap_context() {
    if (bitmap_current_) {
        // The pixels are read before end(), while the buffer is still current. A failed read
        // leaves an empty picture, which both callers detect with valid().
        if (!bitmap_->read_pixels(picture_))
            picture_ = ui::dib();
        bitmap_->end();
        bitmap_current_ = false;
        WindowContextBack();
    }
    bitmap_.reset();
}

void OpenGLView::EndBitmapRendering(ui::dc& dc) {
    if (!bitmap_)
        return; // the window's context was never left
    end_bitmap_context();
    if (!picture_.valid())
        return;
    const int bw = picture_.width(), bh = picture_.height();
    const ui::rect r = page_rect(bw, bh, page_width_, page_height_);
    dc.stretch_dib_bits(r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, bw, bh,
                        picture_.bits.data(), picture_.info, ui::DIB_RGB_COLORS, ui::SRCCOPY);
    picture_ = ui::dib();
}

// Returns an empty string on success and the reason otherwise; out is written only on success.
std::string OpenGLView::render_picture(int width, int height, ui::dib& out) {
    if (width <= 0 || height <= 0)
        return "the picture has no pixels";
    bitmap_ = std::make_unique<ui::gl_offscreen>(width, height);
    if (!bitmap_->ok()) {
        std::string why = bitmap_->error();
        bitmap_.reset();
        return why.empty() ? "no offscreen OpenGL context" : why;
    }
    make_current();
    if (!bitmap_->begin()) {
        std::string why = bitmap_->error();
        bitmap_.reset();
        return why;
    }
    bitmap_current_ = true;
    BitmapContextMade(width, height);
    // on_draw asks this dc only whether it is printing; the pixels come from the offscreen buffer.
    ui::dc memory(ui::dc::kind::memory);
    on_draw(memory);
    end_bitmap_context();
    if (!picture_.valid())
        return "the picture could not be read";
    out = std::move(picture_);
    picture_ = ui::dib();
    return {};
}

void OpenGLView::BitmapContextMade(int width, int height) { glViewport(0, 0, width, height); }
