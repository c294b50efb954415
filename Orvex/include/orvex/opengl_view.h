#pragma once

// The field viewer's OpenGL view: every frame is drawn in one order of steps
// that the view overrides; printing and picture export draw the same frame
// into an offscreen context of their own size.
#include "ui/dib.h"
#include "ui/gl.h"

#include <memory>
#include <string>

class OpenGLView : public ui::gl_view {
public:
    // The failures the view keeps (the first one only); "No Error" until then.
    static const char* const error_texts[8];

    OpenGLView();
    ~OpenGLView() override;

    // The framework's creation, then the context; -1 only when the former fails.
    int on_create() override;
    void on_destroy() override;
    // Every frame clears its buffers itself.
    bool on_erase_bkgnd(ui::dc& dc) override;
    void on_key_down(int key, int repeat, unsigned flags) override;

    // Clear, PrepareFrame, DrawBackdrop and RenderScene each between a matrix
    // push and pop, finish, the swap unless printing, FinishFrame.
    void on_draw(ui::dc& dc) override;

    virtual bool SelectPixelFormat();
    bool CreateRenderingContext();
    virtual bool PrepareFrame() { return true; }
    virtual void DrawBackdrop() {}
    virtual bool RenderScene() { return true; }
    virtual void FinishFrame() {}

    bool on_prepare_printing(ui::print_info& info) override;
    void on_print(ui::dc& dc, ui::print_info& info) override;
    // The frame into a bitmap of the page's size (preview: the client's) ...
    bool BeginBitmapRendering(ui::dc& dc, ui::print_info& info);
    // ... stretched centred onto the page.
    void EndBitmapRendering(ui::dc& dc);

    // The bitmap for a client on a page: the client's aspect filling the page,
    // halved while above 10,000,000 pixels; preview the client's size.
    static ui::size bitmap_size(int client_w, int client_h, int page_w, int page_h,
                                bool preview);
    // Where a bitmap goes on the page: its aspect, as large as fits, centred.
    static ui::rect page_rect(int bitmap_w, int bitmap_h, int page_w, int page_h);

    // One frame of the given size into a 24-bit DIB; an empty string or the
    // reason it could not be drawn.
    std::string render_picture(int width, int height, ui::dib& out);
    // True while a frame goes to an offscreen bitmap (printing or a picture).
    bool rendering_bitmap() const { return bitmap_ != nullptr; }
    // The frame being drawn goes to a printer.
    bool printing_frame() const { return printing_; }

protected:
    // The bitmap's context is current: the view sets its viewport and lists.
    virtual void BitmapContextMade(int width, int height);
    // The window's context is current again.
    virtual void WindowContextBack() {}

private:
    void end_bitmap_context();
    std::unique_ptr<ui::gl_offscreen> bitmap_;
    ui::dib picture_;
    bool bitmap_current_ = false;
    bool printing_ = false;
    int page_width_ = 0, page_height_ = 0;
};
