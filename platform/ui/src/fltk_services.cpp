// Services of the fltk backend: keys, timers, the cursor, the clipboard, the
// progress bar and the GL context hand-over.
#include "ui/cursor.h"
#include "ui/frame.h"
#include "ui/menu.h"
#include "ui/progress.h"
#include "ui/window.h"

#include "api/log.h"
#include "events_internal.h"
#include "fltk_internal.h"
#include "fltk_services.h"

#include <FL/Fl.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>
#include <GL/glx.h>

#include <chrono>
#include <cstdint>
#include <map>

namespace ui::fltk_detail {

namespace {

// Turns an FLTK key symbol into the virtual-key code the model uses, with 0 for keys that have no
// counterpart here. Letters arrive in lower case and virtual-key codes are the capitals, so 'a'
// (97) gives 65. Left and right Shift, Ctrl and Alt collapse into one code each.
int vk_of(int k) {
    if (k >= 'a' && k <= 'z')
        return k - 'a' + 'A';
    if ((k >= '0' && k <= '9') || k == ' ')
        return k == ' ' ? VK_SPACE : k;
    // FL_F is the base below F1, hence the extra 1: F5 arrives as FL_F + 5 and gives VK_F1 + 4.
    if (k >= FL_F + 1 && k <= FL_F + 24)
        return VK_F1 + (k - FL_F - 1);
    switch (k) {
    case FL_BackSpace:
        return VK_BACK;
    case FL_Tab:
        return VK_TAB;
    case FL_Enter:
    case FL_KP_Enter:
        return VK_RETURN;
    case FL_Escape:
        return VK_ESCAPE;
    case FL_Insert:
        return VK_INSERT;
    case FL_Delete:
        return VK_DELETE;
    case FL_Home:
        return VK_HOME;
    case FL_End:
        return VK_END;
    case FL_Page_Up:
        return VK_PRIOR;
    case FL_Page_Down:
        return VK_NEXT;
    case FL_Left:
        return VK_LEFT;
    case FL_Right:
        return VK_RIGHT;
    case FL_Up:
        return VK_UP;
    case FL_Down:
        return VK_DOWN;
    case FL_Shift_L:
    case FL_Shift_R:
        return VK_SHIFT;
    case FL_Control_L:
    case FL_Control_R:
        return VK_CONTROL;
    case FL_Alt_L:
    case FL_Alt_R:
        return VK_MENU;
    case FL_Menu:
        return VK_APPS;
    case FL_Caps_Lock:
        return VK_CAPITAL;
    case FL_Num_Lock:
        return VK_NUMLOCK;
    case FL_Scroll_Lock:
        return VK_SCROLL;
    default:
        return 0;
    }
}

// Keys reach a modeless dialog's or sheet's owners (their accelerators) before
// the control with the focus sees them, as a frame's accelerators would.
int key_hook(int e, Fl_Window *w) {
    // Both press and release refresh the lock indicators, before any window handles the key, so
    // they follow the keyboard whichever window has the focus.
    if (e == FL_KEYBOARD || e == FL_KEYUP)
        if (auto *f = dynamic_cast<frame_window *>(main_window()))
            if (status_bar *s = f->get_status_bar()) {
                const int state = Fl::event_state();
                s->set_lock_keys(state & FL_CAPS_LOCK, state & FL_NUM_LOCK, state & FL_SCROLL_LOCK);
            }
    // Presses alone are offered to the owner; a release goes straight to the normal dispatch
    // below.
    if (e == FL_KEYBOARD && w)
        if (auto *top = dynamic_cast<top_window *>(w); top && top->owner && top->owner->model) {
            window &model = *top->owner->model;
            msg m;
            // translate_message comes last because a true result means the key has been used: the
            // hook returns 1 and the focused control does not get it. An owner that is itself in a
            // modal run is passed over.
            if (!model.in_modal_run() && key_message(e, m) && model.translate_message(m))
                return 1;
        }
    // handle_ is FLTK's plain dispatch. Fl::handle would call this hook again and recurse.
    return Fl::handle_(e, w);
}

// One running timer. The record is the argument of its FLTK timeout, so it must stay allocated as
// long as that timeout is pending; stop_timer or timer_fired deletes it.
struct timer_record {
    window *target;
    int id;
    double seconds;
};

// Keyed by window and id together, so two windows can use the same timer id.
std::map<std::pair<window *, int>, timer_record *> &timer_records() {
    static std::map<std::pair<window *, int>, timer_record *> m;
    return m;
}

void timer_fired(void *data) {
    auto *t = static_cast<timer_record *>(data);
    window *w = t->target;
    const int id = t->id;
    // The window may be gone by now, so alive is asked with the bare pointer before has_timer
    // dereferences it.
    if (!detail::alive(w) || !detail::has_timer(*w, id)) {
        // The timeout that just fired is no longer pending, so dropping the map entry and the
        // record is enough here.
        timer_records().erase({w, id});
        delete t;
        return;
    }
    // Armed again before the handler runs. If the handler stops the timer, stop_timer then finds
    // this new timeout and removes it along with the record; in the reverse order this line could
    // read a freed record.
    Fl::repeat_timeout(t->seconds, timer_fired, data);
    w->user_timer(id); // may kill the timer (and free the record)
}

// True while a woken timeout is queued, so that many wake() calls end in one run of the queue.
bool wake_pending = false;

void woken(void *) {
    // Cleared before the queue runs: a wake() made by the queued work then schedules another round
    // instead of being dropped.
    wake_pending = false;
    detail::run_queued();
}

Fl_Cursor standard_shape(int id) {
    switch (id) {
    case IDC_WAIT:
        return FL_CURSOR_WAIT;
    case IDC_IBEAM:
        return FL_CURSOR_INSERT;
    case IDC_CROSS:
        return FL_CURSOR_CROSS;
    case IDC_SIZEALL:
        return FL_CURSOR_MOVE;
    case IDC_HAND:
        return FL_CURSOR_HAND;
    // Id 0 hides the pointer, while an id not listed here gets the default arrow.
    case 0:
        return FL_CURSOR_NONE;
    default:
        return FL_CURSOR_DEFAULT;
    }
}

// Builds the image for a cursor id once and keeps it in a static map, so the returned pointer
// stays valid. Later calls go by the id alone and do not look at the picture again.
const Fl_RGB_Image *picture_cursor(const cursor_picture &p, int id) {
    static std::map<int, std::unique_ptr<Fl_RGB_Image>> made;
    auto it = made.find(id);
    if (it != made.end())
        return it->second.get();
    // The first row sets the width. Shorter rows leave their tail transparent and longer ones are
    // cut by the loop bound.
    const int h = int(p.rows.size()), w = h ? int(p.rows[0].size()) : 0;
    if (w == 0 || h == 0)
        return nullptr;
    // The trailing () zeroes the buffer, which makes each pixel transparent until set. '#' becomes
    // opaque black and '.' opaque white. In a 16 wide picture, pixel (3, 2) starts at byte (2 * 16
    // + 3) * 4 = 140.
    auto *data = new uchar[size_t(w) * size_t(h) * 4]();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w && x < int(p.rows[size_t(y)].size()); ++x) {
            char c = p.rows[size_t(y)][size_t(x)];
            uchar *px = data + (size_t(y) * size_t(w) + size_t(x)) * 4;
            if (c == '#' || c == '.') {
                px[0] = px[1] = px[2] = c == '#' ? 0 : 255;
                px[3] = 255;
            }
        }
    auto img = std::make_unique<Fl_RGB_Image>(data, w, h, 4);
    // Hands the pixel buffer to the image, which frees it with itself.
    img->alloc_array = 1;
    return (made[id] = std::move(img)).get();
}

// The clipboard as last read, for a short while (update handlers ask often).
struct clipboard_cache {
    std::string text;
    std::chrono::steady_clock::time_point when;
    bool valid = false;
};
clipboard_cache cache;

// A widget outside any window that exists to take FL_PASTE: Fl::paste delivers the text to it, and
// clipboard_get watches its got flag.
class paste_receiver : public Fl_Widget {
  public:
    paste_receiver() : Fl_Widget(0, 0, 0, 0) {}
    void draw() override {}
    int handle(int e) override {
        if (e != FL_PASTE)
            return 0;
        text.assign(Fl::event_text() ? Fl::event_text() : "", size_t(Fl::event_length()));
        got = true;
        return 1;
    }
    std::string text;
    bool got = false;
};

// Maps a progress control to its bar without owning the bar: the FLTK window does, until
// close_progress takes it out.
std::map<progress_ctrl *, Fl_Progress *> &progress_bars() {
    static std::map<progress_ctrl *, Fl_Progress *> m;
    return m;
}

// What glXMakeContextCurrent needs to put a context back, including a read drawable that may
// differ from the draw one.
struct glx_context {
    Display *display;
    GLXDrawable draw, read;
    GLXContext context;
};

} // namespace

// Fills m from the current FLTK key event. On false, for another event or an unmapped key, m is
// left untouched.
bool key_message(int e, msg &m) {
    if (e != FL_KEYBOARD && e != FL_SHORTCUT && e != FL_KEYUP)
        return false;
    const int vk = vk_of(Fl::event_key());
    if (vk == 0)
        return false;
    const int s = Fl::event_state();
    m = {};
    m.key = vk;
    m.modifiers =
        ((s & FL_SHIFT) ? FSHIFT : 0) | ((s & FL_CTRL) ? FCONTROL : 0) | ((s & FL_ALT) ? FALT : 0);
    // A release is WM_KEYUP even with Alt held. Alt+F4 pressed gives VK_F4, FALT and
    // WM_SYSKEYDOWN.
    m.message = e == FL_KEYUP ? WM_KEYUP : (s & FL_ALT) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    return true;
}

void install_key_hook() {
    Fl::event_dispatch(key_hook);
}

void start_timer(window &w, int id, int ms) {
    // Starting an id again replaces its timer. Without this the old record would drop out of the
    // map while its timeout went on firing.
    stop_timer(w, id);
    // Zero or negative periods become 1 ms, that is 0.001 s; 250 ms becomes 0.25 s.
    auto *t = new timer_record{&w, id, std::max(1, ms) / 1000.0};
    timer_records()[{&w, id}] = t;
    Fl::add_timeout(t->seconds, timer_fired, t);
}

void stop_timer(window &w, int id) {
    auto it = timer_records().find({&w, id});
    if (it == timer_records().end())
        return;
    // The timeout goes first, since it holds a pointer to the record deleted next.
    Fl::remove_timeout(timer_fired, it->second);
    delete it->second;
    timer_records().erase(it);
}

void wake() {
    if (!wake_pending) {
        wake_pending = true;
        // A zero timeout runs the queue from the event loop, not inside the caller.
        Fl::add_timeout(0.0, woken);
    }
}

void apply_cursor() {
    const cursor c = displayed_cursor();
    const cursor_picture *pic = cursor_picture_of(c);
    for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (pic) {
            // A picture without pixels gives null, and the window falls back to the standard
            // shape.
            if (const Fl_RGB_Image *img = picture_cursor(*pic, c.id)) {
                w->cursor(img, pic->hotspot.x, pic->hotspot.y);
                continue;
            }
        }
        w->cursor(standard_shape(c.id));
    }
}

bool pointer_position(point &p) {
    int x = 0, y = 0;
    Fl::get_mouse(x, y);
    p = {x, y};
    return true;
}

bool warp_pointer(point p) {
    // fl_display is null until FLTK has opened the display.
    if (!fl_display)
        return false;
    XWarpPointer(fl_display, None, RootWindow(fl_display, fl_screen), 0, 0, 0, 0, p.x, p.y);
    // Xlib buffers the request; without the flush the pointer could stay put until something else
    // is sent.
    XFlush(fl_display);
    return true;
}

bool clipboard_set(const std::string &text) {
    // The last argument picks the clipboard rather than the primary selection.
    Fl::copy(text.data(), int(text.size()), 1);
    cache = {text, std::chrono::steady_clock::now(), true};
    return true;
}

bool clipboard_get(std::string &text) {
    const auto now = std::chrono::steady_clock::now();
    if (cache.valid && now - cache.when < std::chrono::milliseconds(300)) {
        text = cache.text;
        return true;
    }
    text.clear();
    Atom clipboard = XInternAtom(fl_display, "CLIPBOARD", False);
    // Nobody owns the clipboard, so it is empty: a valid answer, cached like any other, with no
    // wait for a reply.
    if (XGetSelectionOwner(fl_display, clipboard) == None) {
        cache = {text, now, true};
        return true;
    }
    if (!Fl::first_window()) { // FLTK asks the owner through a window of ours
        text = cache.text;
        return cache.valid;
    }
    // Static, so that a reply arriving after the deadline still finds a live widget.
    static paste_receiver receiver;
    receiver.got = false;
    receiver.text.clear();
    Fl::paste(receiver, 1);
    const auto deadline = now + std::chrono::seconds(2);
    // This runs the event loop for up to two seconds, so other events can be handled before
    // clipboard_get returns.
    while (!receiver.got && std::chrono::steady_clock::now() < deadline)
        Fl::wait(0.02);
    text = receiver.text;
    cache = {text, std::chrono::steady_clock::now(), true};
    return receiver.got;
}

void open_progress(progress_ctrl &p) {
    native *pn = p.parent() ? of(*p.parent()) : nullptr;
    if (!pn || !pn->win)
        return;
    const rect &r = p.get_rect();
    // begin and end make the new bar a child of this window. Its top moves down by the menu
    // height: 10 with a 24 high menu gives 34.
    pn->win->begin();
    auto *bar = new Fl_Progress(r.left, r.top + pn->menu_h, r.width(), r.height());
    pn->win->end();
    bar->box(FL_DOWN_BOX);
    bar->selection_color(fl_rgb_color(0, 120, 215));
    progress_bars()[&p] = bar;
    bar->show();
}

void progress_changed(progress_ctrl &p) {
    auto it = progress_bars().find(&p);
    if (it == progress_bars().end())
        return;
    Fl_Progress *bar = it->second;
    bar->minimum(float(p.lower()));
    bar->maximum(float(p.upper()));
    bar->value(float(p.get_pos()));
    bar->redraw();
    flush_unless_drawing(); // drawn now; no event is handled here
}

void close_progress(progress_ctrl &p) {
    auto it = progress_bars().find(&p);
    if (it == progress_bars().end())
        return;
    Fl_Progress *bar = it->second;
    progress_bars().erase(it);
    if (Fl_Group *g = bar->parent()) {
        g->remove(bar);
        g->redraw();
    }
    // Deletes later, from the event loop, so a bar still in use further up the call stack stays
    // valid.
    Fl::delete_widget(bar);
}

void forget_progress(native &n) {
    // Must run while the bars still exist, since it asks each one for its window. It drops map
    // entries and deletes no widget.
    for (auto it = progress_bars().begin(); it != progress_bars().end();)
        if (it->second->window() == n.win)
            it = progress_bars().erase(it);
        else
            ++it;
}

// Takes the current context off this thread and returns a token for gl_restore, or null when none
// is current. The token is freed by gl_restore, so each one can be used once.
void *gl_release() {
    GLXContext c = glXGetCurrentContext();
    if (!c)
        return nullptr;
    auto *saved = new glx_context{glXGetCurrentDisplay(), glXGetCurrentDrawable(),
                                  glXGetCurrentReadDrawable(), c};
    glXMakeCurrent(saved->display, None, nullptr);
    return saved;
}

void gl_restore(void *token) {
    auto *saved = static_cast<glx_context *>(token);
    if (!saved)
        return;
    glXMakeContextCurrent(saved->display, saved->draw, saved->read, saved->context);
    delete saved;
}

const void *gl_context_key() {
    return glXGetCurrentContext();
}

} // namespace ui::fltk_detail
