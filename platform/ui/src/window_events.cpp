// Commands, keys, timers and painting of every window.
#include "ui/client_dc.h"
#include "ui/dispatcher.h"
#include "ui/events.h"
#include "ui/help.h"
#include "ui/menu.h"
#include "ui/window.h"

#include "api/log.h"
#include "backend.h"
#include "canvas.h"
#include "events_internal.h"

namespace ui {

// Paints only when something was invalidated, so repeated calls cost nothing.
void detail::backend::update_window(window &w) {
    if (w.paint_due())
        w.paint();
}

void window::set_menu(std::unique_ptr<menu> m) {
    menu_ = std::move(m);
    // The hook keeps a pointer to this window, which owns the menu. It checks created() at each
    // change, so edits made before the window opens stay silent.
    if (menu_)
        menu_->set_change_hook([this] {
            if (created())
                if (auto *b = detail::current_if_started())
                    b->menu_changed(*this);
        });
    // Also reached with a null menu, so the backend learns that the menu is gone.
    if (created())
        if (auto *b = detail::current_if_started())
            b->menu_changed(*this);
}

// Brings every item up to date, going down into popups. Popups and separators carry no command and
// are not queried themselves.
void window::init_menu_popup(menu &m) {
    for (int i = 0; i < m.get_menu_item_count(); ++i) {
        menu::item *it = m.item_at(i);
        if (it->popup) {
            init_menu_popup(*it->popup);
            continue;
        }
        if (it->separator())
            continue;
        cmd_ui st = query_command_state(*this, it->id);
        // The enabled state is set each time, but the check mark and text only when a handler
        // changed them; otherwise the item keeps what it had.
        m.enable_menu_item(i, MF_BYPOSITION | (st.enabled() ? MF_ENABLED : MF_GRAYED));
        if (st.check_changed())
            m.check_menu_item(i, MF_BYPOSITION | (st.checked() ? MF_CHECKED : MF_UNCHECKED));
        if (st.text_changed())
            m.modify_text(i, MF_BYPOSITION, st.text());
    }
}

// Asks for the command's state first, so a disabled command does not run, whichever way its id
// arrived here. The flag starts as false, so a query that fails counts as disabled too.
void window::user_command(int id) {
    bool enabled = false;
    dispatch([&] {
        prepare_handler();
        enabled = query_command_state(*this, id).enabled();
    });
    if (!enabled) {
        get_log().set_level(4).write("Command ").write(id).write(" is disabled");
        return;
    }
    dispatch([&] {
        prepare_handler();
        on_cmd_msg(id, CN_COMMAND, nullptr, nullptr);
    });
    detail::idle();
}

void window::post_command(int id) {
    // Runs later through user_command, so whether the command is enabled is decided then and not
    // at the time of posting.
    post_work(this, [this, id] { user_command(id); });
}

void window::on_menu_select(int) {}

int window::set_timer(int id, int elapse_ms) {
    // Recorded even when no backend is started; the backend's own timer comes on top. The caller's
    // id is returned unchanged.
    detail::add_timer(*this, id, elapse_ms);
    if (auto *b = detail::current_if_started())
        b->start_timer(*this, id, elapse_ms);
    return id;
}

// The result tells whether the timer was on record; the backend is asked to stop it in either
// case.
bool window::kill_timer(int id) {
    bool had = detail::remove_timer(*this, id);
    if (auto *b = detail::current_if_started())
        b->stop_timer(*this, id);
    return had;
}

void window::on_timer(int) {}

void window::user_timer(int id) {
    dispatch([&] {
        prepare_handler();
        on_timer(id);
    });
}

bool window::pre_translate_message(const msg &) {
    return false;
}

void window::on_key_down(int, int, unsigned) {}
void window::on_key_up(int, int, unsigned) {}

void window::on_help() {
    // An id of 0 means no help topic of its own, and the request goes to the main window. The
    // check against this keeps the main window from calling itself forever.
    if (help_id() != 0) {
        request_help(HID_BASE_RESOURCE + unsigned(help_id()), HELP_CONTEXT);
        return;
    }
    window *main = main_window();
    if (main && main != this)
        main->on_help();
}

// Offers the message to this window and then to its owners until one takes it. A window in a modal
// run is the last to be asked, so shortcuts of the windows behind a modal dialog do not fire.
bool window::translate_message(const msg &m0) {
    msg m = m0;
    if (!m.target)
        m.target = this;
    bool taken = false;
    dispatch([&] {
        prepare_handler();
        int depth = 0;
        // The depth limit ends the walk even if owners form a circle.
        for (window *w = this; w && !taken && depth < 32; w = w->owner(), ++depth) {
            taken = w->pre_translate_message(m);
            if (w->in_modal_run())
                break;
        }
    });
    return taken;
}

void window::user_key(const msg &m0) {
    msg m = m0;
    if (!m.target)
        m.target = this;
    // Comes first, so the translation hooks already see the modifiers of this key.
    detail::note_modifiers(m.modifiers);
    if (translate_message(m))
        return;
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    const unsigned mods = m.modifiers & (FSHIFT | FCONTROL | FALT);
    // Only a bare F1 asks for help; Shift+F1 goes on to on_key_down.
    if (down && m.key == VK_F1 && mods == 0) {
        dispatch([&] { on_help(); });
        return;
    }
    if (down && (m.key == VK_APPS || (m.key == VK_F10 && mods == FSHIFT))) {
        // The point (-1, -1) tells the handler that the menu was asked for by key, with no mouse
        // position.
        dispatch([&] { on_context_menu(this, {-1, -1}); });
        return;
    }
    dispatch([&] {
        prepare_handler();
        // Key presses with Alt held (WM_SYSKEYDOWN) arrive here as well, but of the releases only
        // WM_KEYUP is passed on.
        if (down)
            on_key_down(m.key, m.repeat, 0);
        else if (m.message == WM_KEYUP)
            on_key_up(m.key, m.repeat, 0);
    });
}

void window::invalidate(bool erase) {
    if (!paints())
        return;
    paint_due_ = true;
    // Erase requests add up: invalidate(true) followed by invalidate(false) still erases.
    erase_due_ = erase_due_ || erase;
    if (created())
        if (auto *b = detail::current_if_started())
            b->invalidate(*this);
}

void window::update_window() {
    if (!created())
        return;
    // A started backend decides how to paint; without one the window paints itself if a paint is
    // due.
    if (auto *b = detail::current_if_started())
        b->update_window(*this);
    else if (paint_due_)
        paint();
}

detail::canvas &window::ensure_canvas() {
    if (!canvas_)
        canvas_ = std::make_unique<detail::canvas>();
    // A true result means the old picture can't be relied on, so the background has to be drawn
    // again.
    if (canvas_->ensure(rect_.width(), rect_.height()))
        erase_due_ = true;
    return *canvas_;
}

void window::paint() {
    // Has to come before erase_due_ is read, since it may set that flag.
    detail::canvas &c = ensure_canvas();
    const bool erase = erase_due_;
    // Cleared before the handlers run, so an invalidate() made while painting stays pending for
    // the next paint.
    clear_paint_due();
    detail::canvas_dc d(c);
    if (erase)
        dispatch([&] {
            prepare_handler();
            on_erase_bkgnd(d);
        });
    dispatch([&] {
        prepare_handler();
        on_paint(d);
    });
}

bool window::on_erase_bkgnd(dc &d) {
    d.fill_rect(get_client_rect(), brush::solid(get_sys_color(COLOR_WINDOW)));
    return true;
}

void window::on_paint(dc &) {}

bool window::on_set_cursor(window *, int, unsigned) {
    return false;
}

void window::on_context_menu(window *, point) {}

void window::on_drop_files(const std::vector<std::string> &) {}

void window::user_drop_files(const std::vector<std::string> &paths) {
    // A window takes files only after it has asked for them; a refusal is logged and no handler
    // runs.
    if (!accept_files_) {
        get_log().set_level(4).write("Dropped files refused by ").write(window_text());
        return;
    }
    dispatch([&] { on_drop_files(paths); });
}

// Draws on the window's own canvas, outside a paint cycle, at 96 pixels per inch.
client_dc::client_dc(window &w) : dc(kind::screen), w_(w) {
    detail::canvas &c = w.ensure_canvas();
    cairo_t *cr = cairo_create(c.surface());
    attach(cr, c.width(), c.height(), 96, c.surface());
    cairo_destroy(cr);
}

client_dc::~client_dc() {
    // Ends the drawing first, so the backend then presents a finished canvas. A window not yet
    // created keeps the drawing in its canvas only.
    detach();
    if (auto *b = detail::current_if_started(); b && w_.created())
        b->present(w_);
}

} // namespace ui
