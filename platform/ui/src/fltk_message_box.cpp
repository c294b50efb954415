// Message box of the fltk backend: centred on its owner, every button made
// before anything can take the focus.
#include "ui/common_dialogs.h"
#include "ui/fltk_backend.h"
#include "ui/framework.h"

#include "backend.h"
#include "fltk_internal.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

namespace ui::fltk_detail {

namespace {

// Builds a modal window from the button set and icon bits of `type`, runs a nested event loop
// until it is answered, and returns the chosen button's id. A box_state on the caller's stack
// carries the answer: the buttons, the Esc key and the close box write to it, and the loop watches
// its `done`. The same placement code serves other dialog-like windows, so it takes a plain window
// and an optional owner.
struct box_state {
    int answer = 0;
    bool done = false;
};

struct answer_button : Fl_Button {
    answer_button(int x, int y, int w, int h, const char *l, int id_)
        : Fl_Button(x, y, w, h, l), id(id_) {}
    int id;
};

void on_answer(Fl_Widget *w, void *data) {
    auto *s = static_cast<box_state *>(data);
    s->answer = static_cast<answer_button *>(w)->id;
    s->done = true;
}

// Esc and the close box: Cancel when the box has it, OK in an OK box. Enter
// presses the button with the focus, the first one at the start.
struct message_window : Fl_Double_Window {
    message_window(int w, int h, const char *t, box_state *s_, int escape_)
        : Fl_Double_Window(w, h, t), s(s_), escape(escape_) {}
    int handle(int e) override {
        if (e == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
            // With no escape id (Yes/No) the key is still consumed, so Esc leaves the box open
            // instead of reaching FLTK's own Esc handling.
            if (escape) {
                s->answer = escape;
                s->done = true;
            }
            return 1;
        }
        if (e == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            // The focus widget may be null, of another kind or in another window, so both the cast
            // and the window check must pass before it counts as pressed.
            if (auto *b = dynamic_cast<answer_button *>(Fl::focus()); b && b->window() == this)
                b->do_callback();
            return 1;
        }
        return Fl_Double_Window::handle(e);
    }
    box_state *s;
    int escape;
};

void on_close(Fl_Widget *w, void *) {
    auto *m = static_cast<message_window *>(w);
    // Setting a window callback replaces FLTK's default, which hides the window; doing nothing
    // here therefore keeps a Yes/No box open.
    if (m->escape) {
        m->s->answer = m->escape;
        m->s->done = true;
    }
}

struct choice {
    const char *label;
    int id;
};

// Never returns an empty list, which the caller's `made.front()` relies on. `escape` gets the id
// that Esc and the close box answer with, 0 for none.
std::vector<choice> buttons_of(unsigned type, int &escape) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        escape = IDCANCEL;
        return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
        escape = 0;
        return {{"Yes", IDYES}, {"No", IDNO}};
    case MB_YESNOCANCEL:
        escape = IDCANCEL;
        return {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
    default:
        escape = IDOK;
        return {{"OK", IDOK}};
    }
}

// The window a box without an owner belongs to: the modal one now running,
// else the program's main window.
Fl_Window *owner_of(window *owner) {
    if (owner)
        if (Fl_Window *w = fltk::native_window(*owner); w && w->shown())
            return w;
    if (Fl_Window *m = Fl::modal(); m && m->shown())
        return m;
    if (window *main = main_window())
        if (Fl_Window *w = fltk::native_window(*main); w && w->shown())
            return w;
    return nullptr;
}

} // namespace

void centre_on_owner(Fl_Window &win, window *owner) {
    const int w = win.w(), h = win.h();
    if (Fl_Window *around = owner_of(owner)) {
        int sx = 0, sy = 0, sw = 0, sh = 0;
        Fl::screen_work_area(sx, sy, sw, sh, around->x() + around->w() / 2,
                             around->y() + around->h() / 2);
        const int left = around->x() + (around->w() - w) / 2;
        const int top = around->y() + (around->h() - h) / 2;
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. A 1000 wide window on an 800 wide area starting at 0 gets the range 0 to 0, so
        // its left edge stays visible.
        win.position(std::clamp(left, sx, std::max(sx, sx + sw - w)),
                     std::clamp(top, sy, std::max(sy, sy + sh - h)));
    } else {
        win.position((Fl::w() - w) / 2, (Fl::h() - h) / 2);
    }
}

int show_message_box(const std::string &text, const std::string &caption, unsigned type,
                     window *owner) {
    int escape = 0;
    const std::vector<choice> buttons = buttons_of(type, escape);
    const char *mark = "i";
    Fl_Color mark_color = FL_BLUE;
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        mark = "X";
        mark_color = FL_RED;
        break;
    case MB_ICONQUESTION:
        mark = "?";
        mark_color = FL_BLUE;
        break;
    case MB_ICONEXCLAMATION:
        mark = "!";
        mark_color = fl_rgb_color(200, 140, 0);
        break;
    default:
        break;
    }
    fl_font(FL_HELVETICA, label_size);
    // fl_measure reads the width as a wrap limit; 0 means only the text's own line breaks count.
    int tw = 0, th = 0;
    fl_measure(text.c_str(), tw, th, 0);
    const int w = std::max(tw + 90, int(buttons.size()) * 88 + 20);
    const int h = std::max(th, 40) + 70;
    box_state state;
    Fl_Group::current(nullptr); // a top-level window whatever group is open
    auto *win = new message_window(w, h, caption.c_str(), &state, escape);
    win->end();
    // Children are added to the window itself: a focus change that runs other
    // windows' handlers may move FLTK's current group meanwhile.
    auto *icon = new Fl_Box(12, 12, 40, 40, mark);
    win->add(icon);
    icon->box(FL_OVAL_BOX);
    icon->color(mark_color);
    icon->labelcolor(FL_WHITE);
    icon->labelfont(FL_HELVETICA_BOLD);
    icon->labelsize(24);
    auto *body = new Fl_Box(64, 12, w - 76, std::max(th, 40));
    win->add(body);
    body->copy_label(text.c_str());
    body->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    std::vector<answer_button *> made;
    // Each button takes 88 pixels, 80 plus a gap of 8, and the last ends 10 from the right edge.
    // With two buttons and w = 196 they start at 18 and 106, and the second ends at 186.
    int x = w - 10 - int(buttons.size()) * 88 + 8;
    for (const choice &c : buttons) {
        auto *b = new answer_button(x, h - 36, 80, 26, c.label, c.id);
        win->add(b);
        b->callback(on_answer, &state);
        made.push_back(b);
        x += 88;
    }
    win->callback(on_close);
    win->set_modal();
    centre_on_owner(*win, owner);
    win->show();
    made.front()->take_focus();
    // The timeout makes the loop recheck its condition at least every half second. A window hidden
    // by other means also ends it, without an answer.
    while (!state.done && win->shown())
        Fl::wait(0.5);
    win->hide();
    // Deletes the child widgets too, and must come before `state` and `caption` go out of scope,
    // since the window holds pointers to both.
    delete win;
    // Hidden without an answer, the box counts as escaped; a Yes/No box then reports No.
    return state.done ? state.answer : (escape ? escape : IDNO);
}

} // namespace ui::fltk_detail
