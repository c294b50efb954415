/*
 * Runs a main window whose client area is shared by tool bars, a status bar and one active view.
 * load_frame opens the backend window and calls on_create, where a derived frame can set up its
 * contents. Adding a bar, switching the view or a move by the user ends in recalc_layout, which
 * places the view and tells the backend. Commands go to the active view, or to the document when
 * there is no view, then to the window's own handlers and last to the application.
 */
#include "ui/frame.h"
#include "ui/application.h"
#include "ui/dispatcher.h"
#include "ui/document.h"
#include "ui/help.h"
#include "ui/view.h"

#include "api/log.h"
#include "backend.h"
#include "events_internal.h"

#include <cstdio>

namespace ui {

namespace {
// The fixed layout of the frame's client area: one row for the tool bars, the
// status bar at the bottom, the view between.
constexpr int toolbar_row_height = 30;
constexpr int status_bar_height = 22;
} // namespace

// Does nothing while the main window is missing, not yet created or not a frame_window.
void update_toolbar_buttons() {
    if (auto *f = dynamic_cast<frame_window *>(main_window()); f && f->created())
        f->update_toolbar_buttons();
}

void detail::idle() {
    if (auto *f = dynamic_cast<frame_window *>(main_window()); f && f->created())
        f->update_toolbar_buttons();
}

frame_window::frame_window(int resource_id) : resource_id_(resource_id) {
    app_title_ = app_name();
    move_window({40, 40, 840, 640});
    // The bars switch as a group: if one of two is visible, the first command hides both and the
    // next shows both.
    on_command(ID_VIEW_TOOLBAR, [this] {
        bool any = false;
        for (auto &b : bars_)
            any = any || b->visible();
        for (auto &b : bars_)
            b->show(!any);
    });
    on_update(ID_VIEW_TOOLBAR, [this](cmd_ui &ui) {
        bool any = false;
        for (auto &b : bars_)
            any = any || b->visible();
        ui.enable(!bars_.empty());
        ui.set_check(any ? 1 : 0);
    });
    on_command(ID_VIEW_STATUS_BAR, [this] {
        if (status_)
            status_->show(!status_->visible());
    });
    on_update(ID_VIEW_STATUS_BAR, [this](cmd_ui &ui) {
        ui.enable(status_ != nullptr);
        ui.set_check(status_ && status_->visible() ? 1 : 0);
    });
    on_command(ID_HELP_FINDER, [this] { win_help(0, HELP_FINDER); });
    on_command(ID_DEFAULT_HELP, [this] { win_help(0, HELP_FINDER); });
    on_command(ID_HELP_INDEX, [this] { win_help(0, HELP_INDEX); });
    on_command(ID_HELP_USING, [this] { win_help(0, HELP_HELPONHELP); });
    on_command(ID_HELP, [this] { on_help(); });
    // Only arms the mode; the next real command is caught in on_cmd_msg, which opens its help page
    // in place of running it.
    on_command(ID_CONTEXT_HELP, [this] {
        context_help_ = true;
        set_message_text(prompt_of(ID_CONTEXT_HELP));
    });
}

// The view may outlive the frame, so its back pointer is cleared. current_if_started is used
// because current() would start a backend just to close a window.
frame_window::~frame_window() {
    if (active_view_)
        active_view_->frame_ = nullptr;
    if (created())
        if (auto *b = detail::current_if_started())
            b->close_window(*this);
}

bool frame_window::load_frame() {
    if (created())
        return true;
    auto &b = detail::current();
    // Marked as created before on_create runs, because bars_changed ignores a frame that is not
    // created and bars added there must reach the backend.
    mark_created(true);
    set_visible_quiet(false);
    b.open_frame(*this);
    int result = 0;
    // Creation is given up both when dispatch reports failure and when on_create returns -1; the
    // half-built window is then destroyed.
    if (!dispatch([&] { result = on_create(); }) || result == -1) {
        get_log().set_level(2).write("Frame creation stopped: ").write(window_text());
        destroy_window();
        return false;
    }
    recalc_layout();
    on_update_frame_title();
    return true;
}

int frame_window::on_create() {
    return 0;
}

// The bar lives on the heap, so the returned reference stays valid when bars_ grows.
tool_bar &frame_window::add_tool_bar(const std::string &title, const std::vector<int> &buttons) {
    bars_.push_back(std::make_unique<tool_bar>(*this, title));
    bars_.back()->set_buttons(buttons);
    recalc_layout();
    return *bars_.back();
}

// A second call destroys the earlier status bar, and references to it end there.
status_bar &frame_window::create_status_bar(const std::vector<int> &indicators) {
    status_ = std::make_unique<status_bar>(*this);
    status_->set_indicators(indicators);
    recalc_layout();
    return *status_;
}

void frame_window::update_toolbar_buttons() {
    for (auto &b : bars_)
        b->update(*this);
}

void frame_window::set_message_text(const std::string &text) {
    if (status_)
        status_->set_pane_text(0, text);
}

std::string frame_window::message_text() const {
    return status_ ? status_->pane_text(0) : std::string();
}

void frame_window::bars_changed() {
    if (created())
        if (auto *b = detail::current_if_started())
            b->frame_changed(*this);
}

// Returning true marks the message as used up, so an accelerator key is not also handled as
// ordinary input. An id of 0 means no accelerator matched.
bool frame_window::pre_translate_message(const msg &m) {
    int id = accel_.translate(m);
    if (id == 0)
        return false;
    user_command(id);
    return true;
}

void frame_window::set_active_view(view *v) {
    if (v == active_view_)
        return;
    view *old = active_view_;
    // The new view is stored before either view is told, so handlers that ask the frame already
    // see the change.
    active_view_ = v;
    if (old)
        dispatch([&] { old->on_activate_view(false, v, old); });
    // With a null view document_ is kept, so get_active_document still answers with the last
    // view's document.
    if (v) {
        document_ = v->get_document();
        dispatch([&] { v->on_activate_view(true, v, old); });
    }
    recalc_layout();
}

document *frame_window::get_active_document() const {
    return active_view_ ? active_view_->get_document() : document_;
}

// Takes the bar rows off the window rectangle: with both kinds of bar visible, {40, 40, 840, 640}
// becomes {40, 70, 840, 618}. A window too low for the bars gives height zero, not a negative one.
rect frame_window::view_rect() const {
    rect r = window_rect();
    bool bars = false;
    for (auto &b : bars_)
        bars = bars || b->visible();
    if (bars)
        r.top += toolbar_row_height;
    if (status_ && status_->visible())
        r.bottom -= status_bar_height;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

void frame_window::recalc_layout() {
    if (active_view_)
        active_view_->place(view_rect());
    bars_changed();
}

void frame_window::user_moved(const rect &r) {
    window::user_moved(r);
    recalc_layout();
}

void frame_window::set_app_title(const std::string &t) {
    app_title_ = t;
    on_update_frame_title();
}

void frame_window::on_update_frame_title() {
    document *d = get_active_document();
    std::string title = app_title_;
    if (d && !d->get_title().empty())
        title = d->get_title() + " - " + app_title_;
    // Setting the text only when it differs spares the window needless title updates.
    if (title != window_text())
        set_window_text(title);
}

bool frame_window::on_cmd_msg(int id, int code, cmd_ui *ui, handler_info *info) {
    // A non-null info is left out, so a lookup of the handler neither ends help mode nor opens a
    // page.
    if (context_help_ && code == CN_COMMAND && !info) {
        context_help_ = false;
        win_help(HID_BASE_COMMAND + unsigned(id), HELP_CONTEXT);
        return true;
    }
    if (active_view_ && active_view_->on_cmd_msg(id, code, ui, info))
        return true;
    // The document is asked here only when no view is active; otherwise the view has already had
    // its turn.
    if (!active_view_)
        if (document *d = get_active_document(); d && d->on_cmd_msg(id, code, ui, info))
            return true;
    if (window::on_cmd_msg(id, code, ui, info))
        return true;
    if (application *a = app())
        return a->on_cmd_msg(id, code, ui, info);
    return false;
}

void frame_window::init_menu_popup(menu &m) {
    if (application *a = app())
        a->update_recent_menu(m);
    window::init_menu_popup(m);
}

// Remembers the highlighted item so that on_help can open its page. An id of 0 or less, or one
// with no prompt, shows the idle message.
void frame_window::on_menu_select(int id) {
    tracking_id_ = id;
    std::string prompt = id > 0 ? prompt_of(id) : std::string();
    set_message_text(prompt.empty() ? load_string(AFX_IDS_IDLEMESSAGE) : prompt);
}

// Context pages are named by at least five upper-case hex digits: 0x2A gives "0002A". Commands
// other than HELP_CONTEXT all open the index page, whatever data holds.
void frame_window::win_help(unsigned long data, unsigned command) {
    const std::string file = app_name() + ".chm";
    if (command == HELP_CONTEXT) {
        char page[32];
        std::snprintf(page, sizeof page, "%05lX", data);
        show_help(file, page);
    } else {
        show_help(file, "index");
    }
}

void frame_window::on_help() {
    if (tracking_id_ > 0) {
        win_help(HID_BASE_COMMAND + unsigned(tracking_id_), HELP_CONTEXT);
        return;
    }
    win_help(HID_BASE_RESOURCE + unsigned(resource_id_), HELP_CONTEXT);
}

void frame_window::on_close() {
    if (document *d = get_active_document()) {
        // Starts as false, so if dispatch ends before save_modified has answered, the window stays
        // open and no changes are lost.
        bool ok = false;
        dispatch([&] { ok = d->save_modified(); });
        if (!ok)
            return;
    }
    destroy_window();
}

// The view goes first, while its frame still exists.
bool frame_window::destroy_window() {
    if (active_view_ && active_view_->created())
        active_view_->destroy_window();
    return window::destroy_window();
}

// Takes the same path as a close by the user, which the document can refuse; the result is false
// if the frame is still there.
bool frame_window::close_frame() {
    user_close();
    return !created();
}

void frame_window::on_drop_files(const std::vector<std::string> &paths) {
    application *a = app();
    if (!a)
        return;
    // The result of dispatch is not looked at, so a path for which it reports failure does not
    // stop the ones after it.
    for (const auto &p : paths)
        dispatch([&] { a->open_document_file(p); });
}

void frame_window::repaint_now() {
    update_window();
    if (active_view_)
        active_view_->update_window();
    if (auto *b = detail::current_if_started())
        b->frame_changed(*this);
}

} // namespace ui
