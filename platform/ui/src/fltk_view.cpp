// Painted widgets of the fltk backend: views (a picture the model paints, or a GL
// window), own-painted backgrounds and owner-drawn buttons.
#include "ui/frame.h"
#include "ui/gl.h"
#include "ui/menu.h"
#include "ui/view.h"

#include "canvas.h"
#include "fltk_internal.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/fl_draw.H>
#include <GL/glx.h>

#include <array>

namespace ui::fltk_detail {

namespace {

// The model's picture at (x, y), painted first when due.
void draw_picture(native *n, int x, int y) {
    // The owner is null once close_view or detach_canvas_box has cut the link; the widget may
    // outlive it for a while.
    if (!n || !n->model)
        return;
    draw_scope drawing;
    ui::window &v = *n->model;
    // Paints when due or when there is no canvas yet. Otherwise the existing canvas is copied
    // again, so a mere expose costs no model paint.
    if (v.paint_due() || !v.screen_canvas())
        v.paint();
    blit(*n, x, y);
}

// Mouse and keys of a view's widget go to the view; ox, oy: its client origin.
int view_event(native *n, Fl_Widget &self, int e, int ox, int oy) {
    if (!n || !n->model)
        return 0;
    window &w = *n->model;
    // FLTK sends keys to the focused widget, so a click has to claim the focus before the view can
    // receive any.
    if (e == FL_PUSH)
        self.take_focus();
    if (is_mouse_event(e)) {
        forward_mouse(w, e, ox, oy);
        return 1;
    }
    // Accepting FL_ENTER makes FLTK send the moves that follow, and accepting FL_FOCUS lets the
    // widget keep the keyboard.
    if (e == FL_ENTER || e == FL_LEAVE || e == FL_FOCUS || e == FL_UNFOCUS)
        return 1;
    if (e == FL_KEYBOARD || e == FL_KEYUP) {
        msg m;
        // A key without a virtual-key code returns 0, leaving FLTK free to offer it elsewhere.
        if (key_message(e, m)) {
            w.user_key(m);
            return 1;
        }
    }
    return 0;
}

// A plain widget has no window of its own, so mouse positions are relative to the frame and x(),
// y() is passed as the origin. gl_box is a window and passes 0, 0.
class view_box : public Fl_Widget {
  public:
    view_box(native *n, int x, int y, int w, int h) : Fl_Widget(x, y, w, h), owner(n) {}
    void draw() override { draw_picture(owner, x(), y()); }
    int handle(int e) override { return view_event(owner, *this, e, x(), y()); }
    native *owner;
};

// GLX attributes, zero-ended: RGBA 8/8/8, double buffer, the depth given, stencil 8
// and, when asked, 16-bit accumulation. Kept static: FLTK keeps the pointer.
constexpr std::array<int, 19> glx_attributes(int depth, bool accumulation) {
    // 12 fixed entries, 6 for accumulation and the closing zero make 19. The array starts zeroed,
    // so the shorter list without accumulation is ended too.
    std::array<int, 19> a{};
    int n = 0;
    for (int v : {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                  GLX_DEPTH_SIZE, depth, GLX_STENCIL_SIZE, 8})
        a[n++] = v;
    if (accumulation)
        for (int v : {GLX_ACCUM_RED_SIZE, 16, GLX_ACCUM_GREEN_SIZE, 16, GLX_ACCUM_BLUE_SIZE, 16})
            a[n++] = v;
    return a;
}

// The GL window of a view: double buffer, RGB 8/8/8, depth 32 else 24, stencil 8,
// accumulation when the server offers it.
class gl_box : public Fl_Gl_Window {
  public:
    gl_box(native *n, int x, int y, int w, int h) : Fl_Gl_Window(x, y, w, h), owner(n) {
        // Ordered by preference, and the first one the server can do wins: accumulation counts for
        // more than depth, so 24 bits with it beat 32 bits without.
        static constexpr std::array<int, 19> choices[] = {
            glx_attributes(32, true), glx_attributes(24, true), glx_attributes(32, false),
            glx_attributes(24, false)};
        bool chosen = false;
        for (const auto &attributes : choices)
            if (can_do(attributes.data())) {
                mode(attributes.data());
                chosen = true;
                break;
            }
        // None of the exact lists is available, so FLTK picks a visual from its own mode flags.
        if (!chosen)
            mode(FL_RGB8 | FL_DOUBLE | FL_DEPTH | FL_STENCIL);
    }
    void draw() override {
        if (!owner || !owner->model)
            return;
        draw_scope drawing;
        // Tells gl_window_swap that FLTK will swap after draw returns. A second swap during paint
        // would bring the old buffer back on screen.
        in_draw = true;
        owner->model->paint();
        in_draw = false;
    }
    int handle(int e) override {
        int r = view_event(owner, *this, e, 0, 0);
        // FLTK's own handling sees just the events the view did not take.
        return r ? r : Fl_Gl_Window::handle(e);
    }
    native *owner;
    bool in_draw = false;
};

// Shows the picture a window paints for itself as a child widget, so that controls placed after it
// draw on top.
class canvas_box_widget : public Fl_Box {
  public:
    canvas_box_widget(native *n, int x, int y, int w, int h) : Fl_Box(x, y, w, h), owner(n) {}
    void draw() override { draw_picture(owner, x(), y()); }
    native *owner;
};

// Repacks 32-bit pixels into 3 bytes each: 0x00FF8000 becomes 255, 128, 0. Rows are stepped by the
// canvas stride, which may be wider than the pixels. The caller's buffer is reused between calls,
// which saves an allocation per draw.
void blit_canvas(const detail::canvas &c, std::vector<unsigned char> &rgb, int x, int y) {
    const int w = c.width(), h = c.height();
    rgb.resize(size_t(w) * size_t(h) * 3);
    const unsigned char *data = c.data();
    const int stride = c.stride();
    for (int r = 0; r < h; ++r) {
        const auto *src = reinterpret_cast<const std::uint32_t *>(data + size_t(r) * stride);
        unsigned char *dst = rgb.data() + size_t(r) * size_t(w) * 3;
        for (int i = 0; i < w; ++i, dst += 3) {
            dst[0] = uchar(src[i] >> 16);
            dst[1] = uchar(src[i] >> 8);
            dst[2] = uchar(src[i]);
        }
    }
    fl_draw_image(rgb.data(), x, y, w, h, 3);
}

} // namespace

void blit(native &n, int x, int y) {
    // Without a model or a canvas nothing is drawn.
    if (detail::canvas *c = n.model ? n.model->screen_canvas() : nullptr)
        blit_canvas(*c, n.rgb, x, y);
}

void draw_owner_button(Fl_Widget &w, dialog &d, int id) {
    detail::canvas c;
    c.ensure(w.w(), w.h());
    {
        // The inner block ends the drawing context before blit_canvas reads the pixels.
        detail::canvas_dc dc(c);
        // The face colour goes down first, so parts draw_item leaves alone look like a button.
        dc.fill_rect({0, 0, w.w(), w.h()}, brush::solid(get_sys_color(COLOR_BTNFACE)));
        d.draw_item(id, dc);
    }
    std::vector<unsigned char> rgb;
    blit_canvas(c, rgb, w.x(), w.y());
}

void open_view(native &n, native &fn) {
    if (!fn.win || !n.view_model)
        return;
    view &v = *n.view_model;
    const rect &r = v.window_rect();
    const rect &f = fn.frame->window_rect();
    // Both rectangles share one coordinate system, so subtracting the frame's corner gives a place
    // in its window. A view at (110, 150) in a frame at (100, 100) with a 24 high menu lands at
    // (10, 74).
    const int x = r.left - f.left, y = r.top - f.top + fn.menu_h;
    fn.win->begin();
    if (dynamic_cast<gl_view *>(&v)) {
        // At least one pixel each way, because X refuses a window of zero size.
        auto *g = new gl_box(&n, x, y, std::max(1, r.width()), std::max(1, r.height()));
        // A GL window is also a group and opens itself on construction; left open, it would adopt
        // the widgets made next.
        g->end();
        n.widget = g;
    } else {
        n.widget = new view_box(&n, x, y, std::max(1, r.width()), std::max(1, r.height()));
    }
    fn.win->end();
    // A child added to a window already on screen has to be shown by hand.
    if (fn.win->shown())
        n.widget->show();
    n.widget->redraw();
}

void sync_view(native &n) {
    if (!n.widget || !n.view_model)
        return;
    view &v = *n.view_model;
    frame_window *f = v.get_parent_frame();
    native *fn = f ? of(*f) : nullptr;
    if (!fn)
        return;
    const rect &r = v.window_rect();
    const rect &fr = f->window_rect();
    const int x = r.left - fr.left, y = r.top - fr.top + fn->menu_h;
    const int w = std::max(1, r.width()), h = std::max(1, r.height());
    // Resizes on a real change alone, which spares a GL window needless reconfiguring; the redraw
    // below happens either way.
    if (n.widget->x() != x || n.widget->y() != y || n.widget->w() != w || n.widget->h() != h)
        n.widget->resize(x, y, w, h);
    n.widget->redraw();
}

void close_view(native &n) {
    if (!n.widget)
        return;
    // Deletion is deferred, so the owner is cleared first: a late draw or event then finds null
    // instead of a native that may be gone.
    if (auto *g = dynamic_cast<gl_box *>(n.widget))
        g->owner = nullptr;
    else if (auto *b = dynamic_cast<view_box *>(n.widget))
        b->owner = nullptr;
    if (Fl_Group *parent = n.widget->parent())
        parent->remove(n.widget);
    Fl::delete_widget(n.widget);
    n.widget = nullptr;
}

void add_canvas_box(native &n, int x, int y, int w, int h) {
    auto *box = new canvas_box_widget(&n, x, y, w, h);
    if (Fl_Group *g = box->parent()) {
        g->remove(box);
        // Index 0 is drawn first and offered events last.
        g->insert(*box, 0); // behind the controls
    }
    n.canvas_box = box;
}

// Cuts the link alone; the widget stays in its window.
void detach_canvas_box(native &n) {
    if (auto *b = dynamic_cast<canvas_box_widget *>(n.canvas_box))
        b->owner = nullptr;
}

bool gl_window_current(native &n) {
    auto *g = dynamic_cast<gl_box *>(n.widget);
    // The GL context needs a window on screen, so an unshown one reports false, as does a view
    // that is not a GL one.
    if (!g || !g->shown())
        return false;
    g->make_current();
    return true;
}

bool gl_window_swap(native &n) {
    auto *g = dynamic_cast<gl_box *>(n.widget);
    if (!g || !g->shown())
        return false;
    if (!g->in_draw) // inside draw FLTK swaps when it returns
        g->swap_buffers();
    return true;
}

} // namespace ui::fltk_detail
