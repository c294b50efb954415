/*
 * Holds the state of a window (caption, rectangle, styles, enabled, created and visible flags) and
 * keeps the backend in step with it. Setters store the value first and then notify the backend,
 * which hears of it only once the window is created. The user_ methods work the other way: they
 * take what the user did, update the state without notifying the backend, and run the matching
 * handler through dispatch. The pointer to the main window is shared by all windows and serves as
 * the default owner.
 */
#include "ui/window.h"
#include "ui/dispatcher.h"

#include "backend.h"
#include "canvas.h"
#include "events_internal.h"
#include "ui/menu.h"

namespace ui {

namespace {
// Not owned; the window's destructor clears it.
window *the_main_window = nullptr;

// Does nothing before creation or without a started backend, so setters may be called from a
// constructor.
void tell_backend(window &w) {
    if (w.created())
        if (auto *b = detail::current_if_started())
            b->window_changed(w);
}
} // namespace

window *main_window() {
    return the_main_window;
}
void set_main_window(window *w) {
    the_main_window = w;
}

window::window() {
    detail::window_born(this);
}

window::~window() {
    detail::window_gone(this);
    // Otherwise owner() would hand out a dangling pointer to every window without an owner of its
    // own.
    if (the_main_window == this)
        the_main_window = nullptr;
}

void window::set_window_text(const std::string &text) {
    caption_ = text;
    tell_backend(*this);
}

// The main window is the fallback owner but never its own, so with no explicit owner it returns
// null and a walk up the owners ends there.
window *window::owner() const {
    if (owner_)
        return owner_;
    return the_main_window != this ? the_main_window : nullptr;
}

void window::set_window_styles(unsigned s) {
    wstyles_ = s;
    tell_backend(*this);
}

void window::enable_window(bool on) {
    enabled_ = on;
    tell_backend(*this);
}

void window::move_window(const rect &r) {
    rect_ = r;
    placed_ = true;
    tell_backend(*this);
}

void window::set_position(point p) {
    rect r = rect_;
    // Shifts by the difference, which keeps the size: {10, 20, 110, 70} moved to (30, 5) becomes
    // {30, 5, 130, 55}.
    r.offset(p.x - r.left, p.y - r.top);
    move_window(r);
}

void window::set_client_size(size s) {
    rect_.right = rect_.left + s.cx;
    rect_.bottom = rect_.top + s.cy;
    tell_backend(*this);
}

void window::show_window(bool show) {
    // A repeated call changes nothing, so on_show_window hears real changes only.
    if (!created_ || visible_ == show)
        return;
    visible_ = show;
    tell_backend(*this);
    dispatch([&] { on_show_window(show); });
}

bool window::destroy_window() {
    if (!created_)
        return false;
    // The handler runs while the window still counts as created and its backend window is open;
    // the flags drop last. A later call then returns false.
    dispatch([&] { on_destroy(); });
    if (auto *b = detail::current_if_started())
        b->close_window(*this);
    created_ = false;
    visible_ = false;
    return true;
}

// Sets flags only: no handler runs and the backend is not told. Opening the window is up to the
// caller.
void window::mark_created(bool on) {
    created_ = on;
    visible_ = on;
}

// For a caller that must not trigger a backend notice; placed_ stays as it was too.
void window::set_rect_quiet(const rect &r) {
    rect_ = r;
}

void window::on_show_window(bool) {}
void window::on_size(int, int) {}
// A tool window is only hidden, so it keeps its state and can be shown again.
void window::on_close() {
    if (wstyles_ & window_style::tool_window)
        show_window(false);
    else
        destroy_window();
}
void window::on_destroy() {}
void window::on_mouse_move(unsigned, point) {}
void window::on_lbutton_down(unsigned, point) {}
void window::on_lbutton_up(unsigned, point) {}
void window::on_lbutton_dbl_clk(unsigned, point) {}
void window::on_rbutton_down(unsigned, point) {}
// An override that still wants the context menu has to call this version.
void window::on_rbutton_up(unsigned, point pt) {
    // As the system does: the right button's release asks for the context menu.
    on_context_menu(this, client_to_screen(pt));
}
void window::on_rbutton_dbl_clk(unsigned, point) {}
void window::on_mbutton_down(unsigned, point) {}
void window::on_mbutton_up(unsigned, point) {}
void window::on_mouse_wheel(unsigned, int, point) {}

void window::user_mouse(const mouse_event &e) {
    // Noted before any handler runs, so that one asking for the modifier keys sees those of this
    // event. Only Shift and Control are taken over from the mouse flags.
    detail::note_modifiers(((e.flags & MK_SHIFT) ? FSHIFT : 0u) |
                           ((e.flags & MK_CONTROL) ? FCONTROL : 0u));
    dispatch([&] {
        prepare_handler();
        // A true result means the handler chose the cursor itself; the default false brings back
        // the class cursor on each move.
        if (e.kind == mouse_kind::move && !on_set_cursor(this, HTCLIENT, WM_MOUSEMOVE))
            detail::set_class_cursor();
        switch (e.kind) {
        case mouse_kind::move:
            on_mouse_move(e.flags, e.pt);
            break;
        case mouse_kind::left_down:
            on_lbutton_down(e.flags, e.pt);
            break;
        case mouse_kind::left_up:
            on_lbutton_up(e.flags, e.pt);
            break;
        case mouse_kind::left_double:
            on_lbutton_dbl_clk(e.flags, e.pt);
            break;
        case mouse_kind::right_down:
            on_rbutton_down(e.flags, e.pt);
            break;
        case mouse_kind::right_up:
            on_rbutton_up(e.flags, e.pt);
            break;
        case mouse_kind::right_double:
            on_rbutton_dbl_clk(e.flags, e.pt);
            break;
        case mouse_kind::wheel:
            on_mouse_wheel(e.flags, e.wheel_delta, e.pt);
            break;
        case mouse_kind::middle_down:
            on_mbutton_down(e.flags, e.pt);
            break;
        case mouse_kind::middle_up:
            on_mbutton_up(e.flags, e.pt);
            break;
        }
    });
}

void window::user_close() {
    dispatch([&] { on_close(); });
}

void window::user_moved(const rect &r) {
    // Compared before rect_ is overwritten. A plain move from {0, 0, 100, 50} to {20, 0, 120, 50}
    // keeps 100 by 50, so it neither repaints nor calls on_size.
    bool sized = r.width() != rect_.width() || r.height() != rect_.height();
    rect_ = r;
    placed_ = true;
    if (sized) {
        invalidate(true);
        dispatch([&] {
            prepare_handler();
            on_size(r.width(), r.height());
        });
    }
}

// The counterpart of show_window for changes made by the user, hence no notice back to the
// backend.
void window::user_shown(bool shown) {
    if (!created_ || visible_ == shown)
        return;
    visible_ = shown;
    dispatch([&] { on_show_window(shown); });
}

} // namespace ui
