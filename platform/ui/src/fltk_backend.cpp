// The fltk backend: real windows laid out from the templates; every event goes
// to the model, and the widgets follow the model's state.
#include "ui/fltk_backend.h"

#include "ui/frame.h"
#include "ui/gl.h"
#include "ui/menu.h"
#include "ui/view.h"

#include "api/log.h"
#include "backend.h"
#include "events_internal.h"
#include "fltk_internal.h"
#include "fltk_services.h"
#include "gl_internal.h"

#include <FL/Fl.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <set>

namespace ui::fltk_detail {

// The result is null before a window is opened and after close_window. The cast is valid only for
// windows opened by this backend.
native *of(const window &w) {
    return static_cast<native *>(w.native);
}

namespace {

// The flag is cleared first, so a change made while the widgets are being synced can schedule
// another run.
void sync_cb(void *p) {
    auto *n = static_cast<native *>(p);
    n->sync_due = false;
    sync_widgets(*n);
}

// As with the sync, clearing the flag first lets painting ask for another paint.
void paint_cb(void *p) {
    auto *n = static_cast<native *>(p);
    n->paint_due = false;
    if (n->dlg)
        n->dlg->paint_controls();
}

void on_tab(Fl_Widget *w, void *data) {
    auto *n = static_cast<native *>(data);
    if (n && n->sheet) {
        auto it = std::find(n->tabs.begin(), n->tabs.end(), w);
        if (it != n->tabs.end())
            n->sheet->user_tab(int(it - n->tabs.begin()));
        // The click has already flipped the toggle button. Syncing sets the buttons from the
        // active page again, even when the sheet stayed on the old one.
        sync_window(*n);
    }
}

// The buttons are told apart by their labels, so the texts here must match those given in
// open_window; a label other than OK and Cancel counts as Apply. Null data means the sheet is
// already closed.
void on_sheet_button(Fl_Widget *w, void *data) {
    auto *n = static_cast<native *>(data);
    if (!n || !n->sheet)
        return;
    std::string label = w->label() ? w->label() : "";
    if (label == "OK")
        n->sheet->press_ok();
    else if (label == "Cancel")
        n->sheet->press_cancel();
    else
        n->sheet->press_apply();
}

// Taking over the close button lets the model decide; FLTK's default would just hide the window.
void close_cb(Fl_Widget *, void *data) {
    if (auto *n = static_cast<native *>(data); n && n->model)
        n->model->user_close();
}

// Replaces the row of tabs with one toggle button per page, in page order, since on_tab uses the
// position as the page number. Buttons are 26 high and start 28 above the page, which leaves a gap
// of 2.
void build_tabs(native &n) {
    property_sheet &s = *n.sheet;
    for (Fl_Button *b : n.tabs) {
        // The button leaves the window at once, but delete_widget frees it later from the event
        // loop. This matters when the rebuild is started from a tab's own callback.
        n.win->remove(b);
        Fl::delete_widget(b);
    }
    n.tabs.clear();
    n.win->begin();
    int x = s.page_rect().left, y = s.page_rect().top - 28;
    for (int i = 0; i < s.get_page_count(); ++i) {
        std::string t = plain_label(s.get_page(i)->page_title());
        int w = text_width(t) + 24;
        auto *b = new Fl_Button(x, y, w, 26);
        b->copy_label(t.c_str());
        b->type(FL_TOGGLE_BUTTON);
        // The callback keeps the address of n, so close_window must clear it before n is freed.
        b->callback(on_tab, &n);
        b->value(i == s.get_active_index());
        n.tabs.push_back(b);
        x += w + 2;
    }
    n.win->end();
}

} // namespace

top_window::top_window(native *n, int w, int h, const char *title)
    : Fl_Double_Window(w, h, title), owner(n) {}

int top_window::handle(int e) {
    native *n = owner;
    if (n && e == FL_SHORTCUT) {
        int k = Fl::event_key();
        if (k == FL_Escape) {
            // Escape cancels a modal sheet, while a modeless one has no result to return and takes
            // the ordinary close path.
            if (n->sheet)
                n->sheet->is_modal() ? n->sheet->press_cancel() : n->sheet->user_close();
            else if (n->dlg)
                n->dlg->user_escape();
            return 1;
        }
        if (k == FL_Enter || k == FL_KP_Enter) {
            if (n->sheet)
                n->sheet->press_ok();
            else if (n->dlg)
                n->dlg->user_enter();
            return 1;
        }
    }
    int taken = Fl_Double_Window::handle(e);
    // Handling the event may have closed the window. close_window sets owner to null before it
    // frees the native, so owner is read again instead of using the old n.
    n = owner;
    // Moves and drags reach the dialog even when a child widget took them. Presses, releases and
    // the wheel are passed on only if no widget wanted them.
    if (n && n->dlg && !n->sheet && is_mouse_event(e) && (e == FL_MOVE || e == FL_DRAG || !taken)) {
        forward_mouse(*n->dlg, e, n->origin_x, n->origin_y);
        return 1;
    }
    if (!taken && n && n->model && (e == FL_SHORTCUT || e == FL_KEYUP)) {
        msg m;
        // A modifier pressed alone is not sent as a key of its own.
        if (key_message(e, m) && m.key != VK_MENU && m.key != VK_SHIFT && m.key != VK_CONTROL) {
            n->model->user_key(m);
            return 1;
        }
    }
    return taken;
}

// The model's rectangle leaves out the menu bar. A window at 100,50 sized 400 by 300 with a menu
// 24 high reports 100,74 to 500,350, and the canvas becomes 400 by 276. Before the window is
// shown, a resize is part of setting it up and is not reported.
void top_window::resize(int x, int y, int w, int h) {
    Fl_Double_Window::resize(x, y, w, h);
    if (owner && owner->canvas_box)
        owner->canvas_box->resize(0, owner->menu_h, w, h - owner->menu_h);
    if (owner && owner->model && shown())
        owner->model->user_moved({x, y + owner->menu_h, x + w, y + h});
}

page_group::page_group(native *n, int x, int y, int w, int h) : Fl_Group(x, y, w, h), owner(n) {}

// Event positions are relative to the enclosing window, so the group's own corner is passed as the
// origin and the page sees coordinates starting at 0,0.
int page_group::handle(int e) {
    int taken = Fl_Group::handle(e);
    if (owner && owner->dlg && is_mouse_event(e) && (e == FL_MOVE || e == FL_DRAG || !taken)) {
        forward_mouse(*owner->dlg, e, x(), y());
        return 1;
    }
    return taken;
}

// A burst of changes ends in one sync on the next turn of the event loop, because the flag blocks
// further timeouts until the callback has run.
void schedule_sync(native &n) {
    if (!n.sync_due) {
        n.sync_due = true;
        Fl::add_timeout(0.0, sync_cb, &n);
    }
}

void schedule_paint(native &n) {
    if (!n.paint_due) {
        n.paint_due = true;
        Fl::add_timeout(0.0, paint_cb, &n);
    }
}

// The pending timeouts hold a raw pointer to n, so this must run before n is deleted.
void cancel_scheduled(native &n) {
    Fl::remove_timeout(sync_cb, &n);
    Fl::remove_timeout(paint_cb, &n);
}

// FLTK numbers the middle button 2 and the right button 3, hence the crossed order below.
unsigned mouse_flags() {
    int s = Fl::event_state();
    unsigned f = 0;
    if (s & FL_BUTTON1)
        f |= MK_LBUTTON;
    if (s & FL_BUTTON3)
        f |= MK_RBUTTON;
    if (s & FL_BUTTON2)
        f |= MK_MBUTTON;
    if (s & FL_SHIFT)
        f |= MK_SHIFT;
    if (s & FL_CTRL)
        f |= MK_CONTROL;
    return f;
}

bool is_mouse_event(int e) {
    return e == FL_PUSH || e == FL_RELEASE || e == FL_DRAG || e == FL_MOVE || e == FL_MOUSEWHEEL;
}

// ox and oy are the model window's corner in FLTK coordinates. A press at 130,90 with origin
// 100,50 arrives as 30,40.
void forward_mouse(window &w, int e, int ox, int oy) {
    mouse_event m;
    m.pt = {Fl::event_x() - ox, Fl::event_y() - oy};
    m.flags = mouse_flags();
    int b = Fl::event_button();
    switch (e) {
    case FL_PUSH:
        // event_clicks is non-zero for a repeated click, which turns the press into a double
        // click. The middle button has no double form.
        if (b == FL_RIGHT_MOUSE)
            m.kind = Fl::event_clicks() ? mouse_kind::right_double : mouse_kind::right_down;
        else if (b == FL_MIDDLE_MOUSE)
            m.kind = mouse_kind::middle_down;
        else
            m.kind = Fl::event_clicks() ? mouse_kind::left_double : mouse_kind::left_down;
        break;
    case FL_RELEASE:
        m.kind = b == FL_RIGHT_MOUSE    ? mouse_kind::right_up
                 : b == FL_MIDDLE_MOUSE ? mouse_kind::middle_up
                                        : mouse_kind::left_up;
        break;
    case FL_MOUSEWHEEL:
        m.kind = mouse_kind::wheel;
        // FLTK counts scrolling down as positive, the model scrolling up, in steps of 120. One
        // notch up is a dy of -1 and gives +120.
        m.wheel_delta = -120 * Fl::event_dy();
        break;
    default:
        m.kind = mouse_kind::move;
        break;
    }
    w.user_mouse(m);
}

int text_width(const std::string &s) {
    // The width depends on FLTK's current font, so it is set before each measurement. Adding 0.5
    // rounds to the nearest pixel: 41.6 becomes 42.
    fl_font(FL_HELVETICA, label_size);
    return int(fl_width(plain_label(s).c_str()) + 0.5);
}

size text_extent(const std::string &s) {
    fl_font(FL_HELVETICA, label_size);
    // fl_measure reads w as the wrap width, and 0 turns wrapping off, so it has to start at zero.
    // Empty text gives a size of 0 by 0.
    int w = 0, h = 0;
    const std::string plain = plain_label(s);
    if (!plain.empty())
        fl_measure(plain.c_str(), w, h, 0);
    return {w, h};
}

// Brings the FLTK window or page group in line with the model. Values are compared before they are
// set, because resizing a shown window calls user_moved and would echo the model's own change back
// to it.
void sync_window(native &n) {
    window &w = *n.model;
    // A page lives inside the sheet's window, so its visibility is the one state applied here; the
    // redraw goes to the enclosing window.
    if (n.group) {
        if (w.visible() != bool(n.group->visible()))
            w.visible() ? n.group->show() : n.group->hide();
        if (n.group->window())
            n.group->window()->redraw();
        return;
    }
    if (!n.win)
        return;
    if (!n.win->label() || w.window_text() != n.win->label())
        n.win->copy_label(w.window_text().c_str());
    const rect &r = w.window_rect();
    // The FLTK window includes the menu bar, the model's rectangle does not. It therefore starts
    // menu_h higher and is menu_h taller, the reverse of top_window::resize.
    if (n.win->x() != r.left || n.win->y() != r.top - n.menu_h || n.win->w() != r.width() ||
        n.win->h() != r.height() + n.menu_h)
        n.win->resize(r.left, r.top - n.menu_h, r.width(), r.height() + n.menu_h);
    if (w.enabled() != bool(n.win->active()))
        w.enabled() ? n.win->activate() : n.win->deactivate();
    if (w.visible() && !n.win->shown())
        n.win->show();
    else if (w.visible() && !n.win->visible())
        n.win->show();
    else if (!w.visible() && n.win->visible())
        n.win->hide();
    // This sets each tab to match the active page, so exactly the active one stays pressed.
    if (n.sheet)
        for (size_t i = 0; i < n.tabs.size(); ++i)
            n.tabs[i]->value(int(i) == n.sheet->get_active_index());
}

detail::file_answer choose_files(const detail::file_request &r);

namespace {

class fltk_backend final : public detail::backend {
  public:
    fltk_backend() {
        // Opening the display first lets text be measured and the screen size be read before a
        // window exists.
        fl_open_display();
        Fl::visible_focus(1);
        Fl::scheme("gtk+");
        FL_NORMAL_SIZE = label_size;
        install_key_hook();
    }

    // Puts FLTK back on its default event dispatch, so events no longer pass through a hook once
    // the backend is gone.
    ~fltk_backend() override { Fl::event_dispatch(nullptr); }

    backend_kind kind() const override { return backend_kind::fltk; }

    // A property page becomes a group inside its sheet's window; anything else here becomes a
    // top-level window, filled with tabs and buttons for a sheet or with controls for a dialog.
    // The native is stored in the model before widgets are built, so calls made meanwhile can find
    // it.
    void open_window(window &w, bool modal) override {
        auto *n = new native;
        n->model = &w;
        w.native = n;
        if (auto *page = dynamic_cast<property_page *>(&w)) {
            n->dlg = page;
            native *sn = page->sheet() ? of(*page->sheet()) : nullptr;
            // The sheet has to be opened before its pages. Otherwise the page keeps a native
            // without a group and nothing is shown for it.
            if (!sn || !sn->win)
                return;
            const rect &pr = page->sheet()->page_rect();
            n->origin_x = pr.left;
            n->origin_y = pr.top + sn->menu_h;
            // New FLTK widgets join the group that is currently open. The page group opens itself
            // when constructed, so the controls land in it, and the two end calls must follow from
            // inner to outer.
            sn->win->begin();
            auto *g = new page_group(n, pr.left, pr.top + sn->menu_h, pr.width(), pr.height());
            build_widgets(*n);
            if (page->window_styles() & window_style::own_paint)
                add_canvas_box(*n, pr.left, pr.top + sn->menu_h, pr.width(), pr.height());
            g->end();
            sn->win->end();
            n->group = g;
            if (!page->visible())
                g->hide();
            sn->win->redraw();
            return;
        }
        const rect &r = w.window_rect();
        Fl_Group::current(nullptr); // a top-level window, never a child of an open group
        auto *win = new top_window(n, r.width(), r.height(), nullptr);
        n->win = win;
        if (auto *s = dynamic_cast<property_sheet *>(&w)) {
            n->sheet = s;
            if (s->has_buttons()) {
                std::vector<const char *> labels{"OK", "Cancel"};
                if (!(s->flags() & sheet_flags::no_apply_button))
                    labels.push_back("Apply");
                // Buttons are 80 wide at steps of 88 and end 8 from the right edge. With a width
                // of 400 and two buttons they start at 224 and 312, the last one ending at 392.
                int x = r.width() - 8 - int(labels.size()) * 88 + 8, y = s->page_rect().bottom + 8;
                for (const char *l : labels) {
                    auto *b = new Fl_Button(x, y, 80, 26, l);
                    b->callback(on_sheet_button, n);
                    x += 88;
                }
            }
            // The window is closed as the current group first, since build_tabs opens and ends it
            // on its own.
            win->end();
            build_tabs(*n);
        } else {
            n->dlg = dynamic_cast<dialog *>(&w);
            if (n->dlg)
                build_widgets(*n);
            if (w.window_styles() & window_style::own_paint) {
                add_canvas_box(*n, 0, 0, r.width(), r.height());
                if (!n->dlg)
                    win->resizable(n->canvas_box);
            }
            win->end();
        }
        if (w.get_menu())
            sync_menu(*n);
        win->callback(close_cb, n);
        win->copy_label(w.window_text().c_str());
        win->position(r.left, r.top);
        unsigned ws = w.window_styles();
        // The modal state has to be set before show, as FLTK applies it when the window is created
        // on screen. Owned and topmost windows become non-modal, which keeps them above ordinary
        // ones without blocking input.
        if (modal)
            win->set_modal();
        else if (w.owner() || (ws & window_style::topmost))
            win->set_non_modal();
        if (ws & window_style::resizable) {
            // The smallest size is 80 by 60, with no upper limit given.
            win->resizable(win);
            win->size_range(80, 60);
        }
        win->show();
    }

    // Takes down the widgets of a view, a frame, a page or a top-level window, then frees the
    // native. Widgets are destroyed later by the event loop, so every pointer from them back to
    // the native has to be cleared before the delete. Closing a window that was never opened does
    // nothing.
    void close_window(window &w) override {
        native *n = of(w);
        if (!n)
            return;
        if (n->view_model) {
            // The glyph lists belong to the view's GL context, so they are dropped while that
            // context can still be made current, before close_view.
            if (auto *gv = dynamic_cast<gl_view *>(n->view_model))
                if (gv->make_current())
                    detail::forget_glyph_lists(gl_context_key());
            close_view(*n);
            delete n;
            w.native = nullptr;
            return;
        }
        forget_progress(*n);
        detach_menu_bar(*n);
        detach_canvas_box(*n);
        if (n->frame) {
            close_frame(*n);
            delete n;
            w.native = nullptr;
            return;
        }
        cancel_scheduled(*n);
        free_links(*n);
        if (n->group) {
            // The group may still receive events until FLTK deletes it; with a null owner its
            // handler passes nothing on.
            static_cast<page_group *>(n->group)->owner = nullptr;
            n->group->hide();
            if (Fl_Group *parent = n->group->parent())
                parent->remove(n->group);
            Fl::delete_widget(n->group);
        }
        if (n->win) {
            static_cast<top_window *>(n->win)->owner = nullptr;
            n->win->callback(static_cast<Fl_Callback *>(nullptr), nullptr);
            for (Fl_Button *b : n->tabs)
                b->callback(static_cast<Fl_Callback *>(nullptr), nullptr);
            // The sheet buttons are not kept in a list, so they are found by their callback. With
            // null user data on_sheet_button returns at once.
            for (int i = 0; i < n->win->children(); ++i)
                if (n->win->child(i)->callback() == on_sheet_button)
                    n->win->child(i)->user_data(nullptr);
            n->win->hide();
            Fl::delete_widget(n->win);
        }
        delete n;
        w.native = nullptr;
    }

    // Runs the event loop until the model says the window has ended. The native is fetched anew
    // each turn because a handler may have closed the window and freed it. Waiting at most half a
    // second lets the loop notice an end that came without an event.
    void run_modal(window &w) override {
        while (!w.modal_ended()) {
            native *n = of(w);
            if (!n || !n->win || !n->win->shown())
                break;
            Fl::wait(0.5);
        }
        // The window disappeared without a result, so it is ended as cancelled and the caller
        // still gets an answer.
        if (!w.modal_ended()) {
            get_log()
                .set_level(2)
                .write("Modal window closed without an end: ")
                .write(w.window_text());
            if (auto *d = dynamic_cast<dialog *>(&w))
                d->end_dialog(IDCANCEL);
            else if (auto *s = dynamic_cast<property_sheet *>(&w))
                s->end_dialog(IDCANCEL);
        }
    }

    // The three kinds of window have their own sync; pages count with the top-level windows, as
    // sync_window tells them apart.
    void window_changed(window &w) override {
        native *n = of(w);
        if (!n)
            return;
        if (n->frame)
            sync_frame(*n);
        else if (n->view_model)
            sync_view(*n);
        else
            sync_window(*n);
    }

    void open_frame(frame_window &f) override {
        auto *n = new native;
        n->model = &f;
        n->frame = &f;
        f.native = n;
        fltk_detail::open_frame(*n);
    }

    void frame_changed(frame_window &f) override {
        if (native *n = of(f))
            sync_frame(*n);
    }

    void menu_changed(window &w) override {
        if (native *n = of(w))
            sync_menu(*n);
    }

    // A view is placed inside its frame, so without an open frame it gets no native and later
    // calls for it do nothing.
    void open_view(view &v) override {
        frame_window *f = v.get_parent_frame();
        native *fn = f ? of(*f) : nullptr;
        if (!fn)
            return;
        auto *n = new native;
        n->model = &v;
        n->view_model = &v;
        v.native = n;
        fltk_detail::open_view(*n, *fn);
    }

    // The redraw is only marked here; drawing follows when FLTK next flushes. A window with
    // neither a view widget nor a canvas has nothing of its own to repaint.
    void invalidate(window &w) override {
        native *n = of(w);
        if (!n)
            return;
        if (n->widget)
            n->widget->redraw();
        else if (n->canvas_box)
            n->canvas_box->redraw();
    }

    void update_window(window &w) override {
        native *n = of(w);
        // Without a surface of its own the window falls back to the base backend's way of
        // updating.
        if (!n || (!n->widget && !n->canvas_box)) {
            detail::backend::update_window(w);
            return;
        }
        invalidate(w);
        // The flush draws at once instead of waiting for the event loop, except during a draw,
        // where it would nest.
        fltk_detail::flush_unless_drawing();
    }

    void present(window &w) override {
        native *n = of(w);
        Fl_Widget *target = n ? (n->widget ? n->widget : n->canvas_box) : nullptr;
        if (!target)
            return;
        target->redraw();
        fltk_detail::flush_unless_drawing();
    }

    int track_popup_menu(menu &m, point p, window *) override {
        // The point -1,-1 stands for the current pointer position.
        if (p.x == -1 && p.y == -1)
            Fl::get_mouse(p.x, p.y);
        return popup_menu(m, p.x, p.y);
    }

    void pump() override { Fl::wait(0); }
    void wake() override { fltk_detail::wake(); }
    void run_loop(window &main) override {
        // The registry is asked before created is called, since main may have been destroyed
        // during the wait and its pointer can then only be compared.
        while (detail::alive(&main) && main.created()) {
            Fl::wait(0.5);
            detail::idle(); // tool bar states follow what changed meanwhile
        }
    }
    // With this answer advance_test_clock moves its due times but leaves calling the timer
    // handlers to FLTK.
    bool runs_timers() const override { return true; }
    void start_timer(window &w, int id, int ms) override { fltk_detail::start_timer(w, id, ms); }
    void stop_timer(window &w, int id) override { fltk_detail::stop_timer(w, id); }
    void cursor_changed() override { apply_cursor(); }
    bool pointer(point &p) const override { return pointer_position(p); }
    bool warp_pointer(point p) override { return fltk_detail::warp_pointer(p); }
    bool clipboard_set(const std::string &text) override {
        return fltk_detail::clipboard_set(text);
    }
    bool clipboard_get(std::string &text) override { return fltk_detail::clipboard_get(text); }
    void open_progress(progress_ctrl &p) override { fltk_detail::open_progress(p); }
    void progress_changed(progress_ctrl &p) override { fltk_detail::progress_changed(p); }
    void close_progress(progress_ctrl &p) override { fltk_detail::close_progress(p); }
    bool gl_make_current(view &v) override {
        // A view without a native has no context, so this reports failure instead of touching a
        // null pointer.
        native *n = of(v);
        return n && gl_window_current(*n);
    }
    bool gl_swap(view &v) override {
        native *n = of(v);
        return n && gl_window_swap(*n);
    }
    void *gl_release_window_context() override { return gl_release(); }
    void gl_restore_window_context(void *token) override { gl_restore(token); }
    const void *gl_window_context_key() const override { return fltk_detail::gl_context_key(); }

    // Controls often change several at a time, so the sync is put off and shared rather than run
    // for each change.
    void control_changed(dialog &d, control &) override {
        if (native *n = of(d))
            schedule_sync(*n);
    }

    void page_changed(property_sheet &s) override {
        native *n = of(s);
        if (!n || !n->win)
            return;
        // Tabs are rebuilt when the number of pages changed; otherwise updating the pressed state
        // is enough.
        if (int(n->tabs.size()) != s.get_page_count())
            build_tabs(*n);
        sync_window(*n);
        n->win->redraw();
    }

    size text_extent(const std::string &s) const override { return fltk_detail::text_extent(s); }

    size screen_size() const override { return {Fl::w(), Fl::h()}; }
    rect frame_margins() const override { return fltk_detail::frame_margins(); }

    int message_box(const std::string &text, const std::string &caption, unsigned type,
                    window *owner) override {
        return show_message_box(text, caption, type, owner);
    }

    detail::file_answer file_dialog(const detail::file_request &r) override {
        return choose_files(r);
    }

    bool color_dialog(colorref &c, window *) override {
        // The chooser edits the three local channels, and c is written only after the user
        // confirms.
        uchar r = uchar(get_r(c)), g = uchar(get_g(c)), b = uchar(get_b(c));
        if (!fl_color_chooser("Color", r, g, b))
            return false;
        c = rgb(r, g, b);
        return true;
    }

    std::vector<std::string> font_faces() const override {
        std::set<std::string> names;
        // set_fonts registers the system's fonts and returns the count of usable font numbers.
        // Faces with bold or italic attributes are left out, so each family shows once, and the
        // set sorts the names and removes duplicates.
        int count = Fl::set_fonts(nullptr);
        for (int i = 0; i < count; ++i) {
            int attributes = 0;
            const char *name = Fl::get_font_name(Fl_Font(i), &attributes);
            if (name && attributes == 0)
                names.insert(name);
        }
        return {names.begin(), names.end()};
    }
};

} // namespace

std::unique_ptr<detail::backend> make_backend() {
    return std::make_unique<fltk_backend>();
}

} // namespace ui::fltk_detail

namespace ui::detail {
std::unique_ptr<backend> make_fltk() {
    return fltk_detail::make_backend();
}
} // namespace ui::detail

namespace ui::fltk {

// The backend kind is checked before n is dereferenced, because another backend may have stored
// something else in the native field. For a page this returns the window of its sheet.
Fl_Window *native_window(const window &w) {
    auto *n = fltk_detail::of(w);
    if (!n || detail::current_if_started() == nullptr ||
        detail::current_if_started()->kind() != backend_kind::fltk)
        return nullptr;
    if (n->win)
        return n->win;
    return n->group ? n->group->window() : nullptr;
}

// Widgets and controls are parallel lists, matched by position, so build_widgets must keep the
// model's order. The first control with the id wins, and the second bound covers a dialog whose
// widgets are not built.
Fl_Widget *widget(const dialog &d, int id) {
    if (!native_window(d))
        return nullptr;
    auto *n = fltk_detail::of(d);
    const auto &cs = d.controls();
    for (size_t i = 0; i < cs.size() && i < n->widgets.size(); ++i)
        if (cs[i]->id() == id)
            return n->widgets[i];
    return nullptr;
}

} // namespace ui::fltk
