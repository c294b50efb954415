// Offscreen OpenGL through Mesa's EGL on its surfaceless platform: no display is
// needed, and it lives beside the GL windows of the fltk backend (whose context
// is released while an offscreen one is current, and given back after).
#include "ui/gl.h"

#include "api/log.h"
#include "backend.h"
#include "gl_internal.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Opens the display once and shares it between all offscreen contexts. A failure is remembered
// too, so later calls return the same error without trying again.
EGLDisplay egl_display(std::string &error) {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // This entry point belongs to an EGL extension and must be looked up at run time; if it is
        // missing or gives no display, the default display is tried.
        auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (get_platform_display)
            display =
                get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY)
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            failure = "No EGL display";
            display = EGL_NO_DISPLAY;
        }
    }
    error = failure;
    return display;
}

// EGL lists deeper colours first: the first configuration of exactly eight bits
// a colour, so that frames round as a window's and a 24-bit picture's do (else
// the first); `found` counts the matches.
EGLConfig eight_bit_config(EGLDisplay display, const EGLint *wanted, EGLint &found) {
    found = 0;
    // The first call has no array and only asks for the number of matches, which sizes the vector
    // for the second.
    if (!eglChooseConfig(display, wanted, nullptr, 0, &found) || found <= 0)
        return nullptr;
    std::vector<EGLConfig> configs(static_cast<size_t>(found));
    if (!eglChooseConfig(display, wanted, configs.data(), found, &found) || found <= 0)
        return nullptr;
    for (EGLint i = 0; i < found; ++i) {
        EGLint r = 0, g = 0, b = 0;
        eglGetConfigAttrib(display, configs[size_t(i)], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[size_t(i)], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[size_t(i)], EGL_BLUE_SIZE, &b);
        if (r == 8 && g == 8 && b == 8)
            return configs[size_t(i)];
    }
    return configs.front();
}

// What was current before a begin: an EGL context, or a window's context.
struct previous_context {
    // A begin fills either the three EGL members or window_token, never both; saved tells end()
    // whether there is anything to put back.
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface draw = EGL_NO_SURFACE, read = EGL_NO_SURFACE;
    void *window_token = nullptr;
    bool saved = false;
};

} // namespace

struct gl_offscreen::impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    int width = 0, height = 0;
    std::string error;
    previous_context previous;
};

// Does not throw on an EGL failure: it logs, keeps the text for error() and leaves ok() false.
// Sizes below 1 become 1, so width() and height() can differ from what was asked.
gl_offscreen::gl_offscreen(int width, int height) : p_(std::make_unique<impl>()) {
    p_->width = std::max(1, width);
    p_->height = std::max(1, height);
    p_->display = egl_display(p_->error);
    if (p_->display == EGL_NO_DISPLAY) {
        get_log().set_level(2).write("Offscreen OpenGL: ").write(p_->error);
        return;
    }
    // eglCreateContext makes a context for the API bound at that moment, so desktop OpenGL must be
    // bound first.
    eglBindAPI(EGL_OPENGL_API);
    EGLConfig config = nullptr;
    EGLint found = 0;
    // EGL takes the depth size as a minimum, so the deepest buffer is tried first and the search
    // stops at the first depth with a match.
    for (EGLint depth : {32, 24, 16}) {
        const EGLint wanted[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 depth,
                                 EGL_STENCIL_SIZE,
                                 8,
                                 EGL_NONE};
        config = eight_bit_config(p_->display, wanted, found);
        if (found > 0)
            break;
    }
    if (found <= 0) {
        p_->error = "No EGL configuration with a pixel buffer";
        get_log().set_level(2).write("Offscreen OpenGL: ").write(p_->error);
        return;
    }
    const EGLint size[] = {EGL_WIDTH, p_->width, EGL_HEIGHT, p_->height, EGL_NONE};
    p_->surface = eglCreatePbufferSurface(p_->display, config, size);
    // The compatibility profile keeps display lists and glBitmap, which the glyph lists depend on.
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    p_->context = eglCreateContext(p_->display, config, EGL_NO_CONTEXT, compatibility);
    // One of the two may have been made; it stays in place for the destructor to free.
    if (p_->surface == EGL_NO_SURFACE || p_->context == EGL_NO_CONTEXT) {
        p_->error = "Cannot make an offscreen OpenGL context";
        get_log().set_level(2).write("Offscreen OpenGL: ").write(p_->error);
    }
}

gl_offscreen::~gl_offscreen() {
    if (p_->display == EGL_NO_DISPLAY)
        return;
    // An open begin is closed first, so the context that was current before it comes back.
    if (is_current())
        end();
    // The context can still be current after make_current, which saves nothing for end() to
    // restore. EGL would put off destroying a current context, so it is released here.
    if (eglGetCurrentContext() == p_->context)
        eglMakeCurrent(p_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (p_->context != EGL_NO_CONTEXT) {
        // Forgotten before the handle is destroyed, since a new context may later get the same
        // value.
        detail::forget_glyph_lists(p_->context);
        eglDestroyContext(p_->display, p_->context);
    }
    if (p_->surface != EGL_NO_SURFACE)
        eglDestroySurface(p_->display, p_->surface);
}

bool gl_offscreen::ok() const {
    return p_->context != EGL_NO_CONTEXT && p_->surface != EGL_NO_SURFACE;
}

const std::string &gl_offscreen::error() const {
    return p_->error;
}

int gl_offscreen::width() const {
    return p_->width;
}

int gl_offscreen::height() const {
    return p_->height;
}

// Switches to this context without noting what was current, so end() will not undo it; use begin
// and end for work that must give the earlier context back.
bool gl_offscreen::make_current() {
    if (!ok())
        return false;
    if (eglGetCurrentContext() == p_->context)
        return true;
    return eglMakeCurrent(p_->display, p_->surface, p_->surface, p_->context) == EGL_TRUE;
}

// Notes what is current, then switches to this context. Pair it with end() and do not nest it on
// one object, as there is a single saved state and a second begin overwrites it.
bool gl_offscreen::begin() {
    if (!ok())
        return false;
    previous_context &prev = p_->previous;
    prev = {};
    prev.saved = true;
    prev.context = eglGetCurrentContext();
    if (prev.context != EGL_NO_CONTEXT) {
        prev.draw = eglGetCurrentSurface(EGL_DRAW);
        prev.read = eglGetCurrentSurface(EGL_READ);
    } else if (auto *b = detail::current_if_started()) {
        // With no EGL context current, a GL window of the backend may hold one; it is released
        // here, and the token is what end() needs to give it back.
        prev.window_token = b->gl_release_window_context();
    }
    if (eglMakeCurrent(p_->display, p_->surface, p_->surface, p_->context) != EGL_TRUE) {
        p_->error = "Cannot make the offscreen context current";
        // Puts back what was just released, so a failed begin leaves the caller with the context
        // it had.
        end();
        return false;
    }
    // Reset on each begin, because the viewport is context state and earlier drawing may have
    // changed it.
    glViewport(0, 0, p_->width, p_->height);
    return true;
}

void gl_offscreen::end() {
    // The saved state is cleared before it is used, so a second end() does nothing.
    previous_context prev = p_->previous;
    p_->previous = {};
    if (!prev.saved)
        return;
    // Drawing is completed while this context is still current; after the switch GL calls would go
    // elsewhere.
    glFinish();
    if (prev.context != EGL_NO_CONTEXT) {
        eglMakeCurrent(p_->display, prev.draw, prev.read, prev.context);
        return;
    }
    // The offscreen context must be let go before the backend makes its window's context current
    // again.
    eglMakeCurrent(p_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (prev.window_token)
        if (auto *b = detail::current_if_started())
            b->gl_restore_window_context(prev.window_token);
}

bool gl_offscreen::is_current() const {
    return ok() && eglGetCurrentContext() == p_->context;
}

// Reads only while this context is current, since glReadPixels would otherwise read from another
// one.
bool gl_offscreen::read_pixels(dib &out, bool bgr) const {
    if (!is_current())
        return false;
    return detail::gl_read_pixels(out, p_->width, p_->height, bgr);
}

const void *current_gl_context() {
    return detail::gl_context_key();
}

namespace detail {

// Replaces out with a new picture, fills it from the lower left corner and puts the read buffer
// and pack alignment back as they were.
bool gl_read_pixels(dib &out, int width, int height, bool bgr) {
    out = dib(width, height, 24);
    GLboolean double_buffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
    GLint read_buffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    if (double_buffered)
        glReadBuffer(GL_BACK);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // DIB rows are padded to four bytes, and the pack alignment must match: 5 pixels take 15 bytes
    // and are stored in 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glFinish();
    glReadPixels(0, 0, width, height, bgr ? GL_BGR : GL_RGB, GL_UNSIGNED_BYTE, out.bits.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (double_buffered)
        glReadBuffer(GLenum(read_buffer));
    return glGetError() == GL_NO_ERROR;
}

// The pointer is only an identity for looking up glyph lists. An EGL context comes first, because
// a backend window's context is released while an offscreen one is in use.
const void *gl_context_key() {
    if (EGLContext c = eglGetCurrentContext(); c != EGL_NO_CONTEXT)
        return c;
    if (auto *b = current_if_started())
        return b->gl_window_context_key();
    return nullptr;
}

} // namespace detail

} // namespace ui
