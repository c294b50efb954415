/*
 * Builds live controls from a dialog template and runs them as a modal or modeless dialog on the
 * current backend. make_window creates and places the controls, init_dialog lets the dialog fill
 * them, and paint_controls settles slider drawing before a modal loop starts. User input comes in
 * through the user_ methods, which change a control and then raise an event; run_mapped looks up
 * its handler by event, control id and dispid. end_dialog leaves its answer in result_ and ended_
 * for do_modal, and focus_ holds the focused id, or 0 for none.
 */
#include "ui/dialog.h"
#include "ui/data_exchange.h"
#include "ui/dispatch_slider.h"
#include "ui/dispatcher.h"
#include "ui/framework.h"

#include "api/log.h"
#include "backend.h"
#include "canvas.h"
#include "events_internal.h"
#include "layout.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ui {

namespace {

// Also decides what can be clicked, since user_click ignores controls that cannot take the focus.
bool focusable(const control &c) {
    switch (c.kind()) {
    case control_kind::static_text:
    case control_kind::group_box:
    case control_kind::picture:
        return false;
    default:
        return true;
    }
}

// Of the combo boxes, only those with the drop_down style accept typing.
bool takes_text(const control &c) {
    return c.kind() == control_kind::edit ||
           (c.kind() == control_kind::combo_box && c.has_style(style::drop_down));
}

} // namespace

dialog::dialog(const dialog_template &t, window *parent) : template_(t) {
    detail::note_template(t);
    set_owner(parent);
    // The caption only; nothing here may need a backend (static objects).
    window::set_window_text(t.caption);
}

// A static dialog can be destroyed when no backend is running, so the pointer is tested instead of
// asking for the current one.
dialog::~dialog() {
    if (created())
        if (auto *b = detail::current_if_started())
            b->close_window(*this);
}

// Rebuilds the controls on each opening, so control pointers and contents from an earlier run are
// gone. Results and focus are reset here as well, before any handler of the new run is called.
void dialog::make_window(bool modal) {
    auto &b = detail::current();
    controls_.clear();
    for (const auto &t : template_.controls)
        controls_.push_back(std::make_unique<control>(this, t));
    auto laid =
        detail::layout_template(template_, [&b](const std::string &s) { return b.text_extent(s); });
    // Controls were created in template order, so frame i belongs to control i.
    for (size_t i = 0; i < controls_.size(); ++i)
        controls_[i]->move(laid.frames[i]);
    layout_size_ = laid.client;
    set_rect_quiet(detail::opening_rect(*this, laid.client, b.screen_size()));
    modal_ = modal;
    ended_ = false;
    result_ = 0;
    focus_ = 0;
    // Marks each slider for painting, so the first paint_controls raises custom_draw for the
    // visible ones.
    for (auto &c : controls_)
        if (c->kind() == control_kind::slider)
            c->request_paint();
    mark_created(true);
    b.open_window(*this, modal);
}

// on_init_dialog returns true to ask for the default focus, which goes to the first control that
// is focusable, enabled and visible. A focus the handler set itself is kept, and a dialog it has
// already ended gets none.
void dialog::init_dialog() {
    bool set_focus = true;
    dispatch([&] { set_focus = on_init_dialog(); });
    if (set_focus && focus_ == 0 && !ended_) {
        for (auto &c : controls_)
            if (focusable(*c) && c->enabled() && c->visible()) {
                user_focus(c->id());
                break;
            }
    }
}

void dialog::close_window() {
    if (created())
        destroy_window();
}

// Returns -1 if the dialog is already running, modal or modeless; otherwise the value given to
// end_dialog, or 0.
int dialog::do_modal() {
    if (running_)
        return -1;
    running_ = true;
    make_window(true);
    init_dialog();
    paint_controls();
    // Initialisation or painting may have ended the dialog already, in which case the loop is
    // never entered.
    if (!ended_) {
        detail::modal_scope modal;
        detail::current().run_modal(*this);
    }
    int r = result_;
    close_window();
    running_ = false;
    return r;
}

// Returns as soon as the dialog is open. A null owner keeps the one given to the constructor, and
// a dialog that already has a window is refused.
bool dialog::create(window *owner_window) {
    if (created())
        return false;
    if (owner_window)
        set_owner(owner_window);
    running_ = true;
    make_window(false);
    init_dialog();
    paint_controls();
    return true;
}

// Destroys nothing. A modal dialog is only flagged, and do_modal closes it once its loop returns.
// A modeless one is hidden and stays created, so create refuses it until destroy_window has run.
void dialog::end_dialog(int result) {
    result_ = result;
    if (modal_)
        ended_ = true;
    else
        show_window(false);
}

bool dialog::destroy_window() {
    if (!window::destroy_window())
        return false;
    // A modal dialog stays marked as running here, since do_modal clears the flag itself after
    // closing.
    if (!modal_)
        running_ = false;
    return true;
}

bool dialog::on_init_dialog() {
    update_data(false);
    return true;
}

void dialog::do_data_exchange(data_exchange &) {}

// When validation fails the dialog stays open, so the user can correct the entry.
void dialog::on_ok() {
    if (update_data(true))
        end_dialog(IDOK);
}

void dialog::on_cancel() {
    end_dialog(IDCANCEL);
}

// A tool window is only hidden. Others take the same path as the Cancel button, so a handler
// mapped to IDCANCEL runs in place of on_cancel.
void dialog::on_close() {
    if (window_styles() & window_style::tool_window)
        show_window(false);
    else
        send_command(IDCANCEL);
}

// True moves control contents into the dialog's variables, false the other way. Before the
// controls exist nothing is moved, yet the result is true. Otherwise it is true only if
// do_data_exchange ran through dispatch and the exchange did not fail.
bool dialog::update_data(bool save_and_validate) {
    if (controls_.empty() && !template_.controls.empty()) {
        get_log()
            .set_level(4)
            .write("Data exchange of a dialog never shown: ")
            .write(template_.caption);
        return true;
    }
    data_exchange dx(*this, save_and_validate);
    bool ran = dispatch([&] { do_data_exchange(dx); });
    return ran && !dx.failed();
}

// With duplicate ids the first control in template order wins. The pointer is good until the next
// make_window rebuilds the list, and null means there is no such id.
control *dialog::item(int id) {
    for (auto &c : controls_)
        if (c->id() == id)
            return c.get();
    return nullptr;
}

const control *dialog::item(int id) const {
    for (auto &c : controls_)
        if (c->id() == id)
            return c.get();
    return nullptr;
}

std::string dialog::get_item_text(int id) const {
    const control *c = item(id);
    return c ? c->text() : std::string();
}

void dialog::set_item_text(int id, const std::string &text) {
    if (control *c = item(id))
        c->set_text(text);
}

void dialog::enable_item(int id, bool on) {
    if (control *c = item(id))
        c->enable(on);
}

bool dialog::is_item_enabled(int id) const {
    const control *c = item(id);
    return c && c->enabled();
}

void dialog::show_item(int id, bool on) {
    if (control *c = item(id))
        c->show(on);
}

bool dialog::is_item_visible(int id) const {
    const control *c = item(id);
    return c && c->visible();
}

void dialog::check_dlg_button(int id, int state) {
    if (control *c = item(id))
        c->set_check(state);
}

int dialog::is_dlg_button_checked(int id) const {
    const control *c = item(id);
    return c ? c->check() : 0;
}

// Works on the id range and ignores the template's groups. An id outside first to last clears
// every radio button in the range.
void dialog::check_radio_button(int first, int last, int id) {
    for (auto &c : controls_)
        if (c->kind() == control_kind::radio && c->id() >= first && c->id() <= last)
            c->set_check(c->id() == id ? 1 : 0);
}

// Returns 0 when none in the range is checked.
int dialog::get_checked_radio_button(int first, int last) const {
    for (auto &c : controls_)
        if (c->kind() == control_kind::radio && c->id() >= first && c->id() <= last && c->check())
            return c->id();
    return 0;
}

void dialog::set_focus_item(int id) {
    user_focus(id);
}

namespace {

// Splits "folder/pattern" and enters the folder; false when it cannot.
bool enter_spec(std::string &path_spec) {
    namespace fs = std::filesystem;
    std::string folder, pattern = path_spec;
    size_t slash = path_spec.find_last_of("/\\");
    if (slash != std::string::npos) {
        // A slash in first place means the root, whose name would otherwise be cut to nothing.
        folder = slash == 0 ? std::string("/") : path_spec.substr(0, slash);
        pattern = path_spec.substr(slash + 1);
    } else if (std::error_code ec; !pattern.empty() && fs::is_directory(pattern, ec)) {
        // A bare name that is a folder is entered, and its pattern becomes "*" below.
        folder = pattern;
        pattern.clear();
    }
    if (!folder.empty()) {
        std::error_code ec;
        // Changes the current directory of the whole process, so relative paths used afterwards
        // start from here.
        fs::current_path(folder, ec);
        if (ec)
            return false;
    }
    path_spec = pattern.empty() ? std::string("*") : pattern;
    return true;
}

} // namespace

// On success path_spec is cut down to the bare pattern and the process has moved to the folder. On
// failure path_spec, list and label keep their contents. A static_id of 0 means no label.
bool dialog::dlg_dir_list(std::string &path_spec, int list_id, int static_id, unsigned attributes) {
    if (!enter_spec(path_spec))
        return false;
    if (control *list = item(list_id)) {
        list->reset_content();
        list->dir(attributes, path_spec);
    }
    if (static_id != 0)
        set_item_text(static_id, std::filesystem::current_path().string());
    return true;
}

bool dialog::dlg_dir_list_combo_box(std::string &path_spec, int combo_id, int static_id,
                                    unsigned attributes) {
    return dlg_dir_list(path_spec, combo_id, static_id, attributes); // lists and combos fill alike
}

// The template is searched as well, which covers a dialog whose controls are not built yet. With
// no default button at all, Enter means IDOK.
int dialog::default_id() const {
    for (auto &c : controls_)
        if (c->kind() == control_kind::button && c->has_style(style::default_button))
            return c->id();
    for (auto &t : template_.controls)
        if (t.kind == control_kind::button && (t.styles & style::default_button))
            return t.id;
    return IDOK;
}

// Keeps one handler per event, id and dispid; mapping the same three again replaces the handler.
void dialog::map_handler(event e, int id, int dispid, handler h) {
    for (auto &m : map_)
        if (m.e == e && m.id == id && m.dispid == dispid) {
            m.h = std::move(h);
            return;
        }
    map_.push_back({e, id, std::move(h), dispid});
}

// True means an entry was found, whatever its handler did.
bool dialog::run_mapped(event e, int id, int dispid) {
    for (auto &m : map_)
        if (m.e == e && m.id == id && m.dispid == dispid) {
            handler h = m.h; // the handler may replace its own entry
            dispatch(h);
            return true;
        }
    return false;
}

void dialog::on(event e, int id, handler h) {
    map_handler(e, id, 0, std::move(h));
}

bool dialog::notify(event e, int id) {
    return run_mapped(e, id, 0);
}

// The dispid keeps several events of one control apart; ordinary events are stored with 0.
void dialog::on_dispatch(int id, int dispid, handler h) {
    map_handler(event::dispatch, id, dispid, std::move(h));
}

bool dialog::notify_dispatch(int id, int dispid) {
    return run_mapped(event::dispatch, id, dispid);
}

// A mapped handler replaces the default action: once IDOK is mapped, on_ok runs only if that
// handler calls it. Other ids without a handler do nothing.
void dialog::send_command(int id) {
    if (notify(event::clicked, id))
        return;
    if (id == IDOK)
        dispatch([&] { on_ok(); });
    else if (id == IDCANCEL)
        dispatch([&] { on_cancel(); });
}

void dialog::control_changed(control &c) {
    if (created())
        if (auto *b = detail::current_if_started())
            b->control_changed(*this, c);
}

// Judges one key against the text it would be added to. A limit of 0 means no limit; with a limit
// of 5, a sixth character is refused.
bool dialog::accepts_key(const control &c, const std::string &current, char key) const {
    if (c.has_style(style::read_only) || !c.enabled())
        return false;
    if (c.has_style(style::number) && !std::isdigit(static_cast<unsigned char>(key)))
        return false;
    if (c.limit() > 0 && int(current.size()) + 1 > c.limit())
        return false;
    return true;
}

// Moves the focus, or clears it for id 0; a target that cannot take it leaves everything as it
// was. focus_ changes before the events go out, so handlers already see the new focus and may move
// it again.
void dialog::user_focus(int id) {
    if (id == focus_)
        return;
    if (id != 0) {
        const control *c = item(id);
        if (!c || !focusable(*c) || !c->enabled() || !c->visible())
            return;
    }
    int old = focus_;
    focus_ = id;
    if (auto *b = detail::current_if_started(); b && created() && id != 0)
        b->control_changed(*this, *item(id));
    if (old != 0)
        notify(event::kill_focus, old);
    // The kill_focus handler may have moved the focus elsewhere, and then this control must not be
    // told that it has it.
    if (id != 0 && focus_ == id)
        notify(event::set_focus, id);
}

void dialog::user_click(int id) {
    control *c = item(id);
    if (!c) {
        send_command(id); // a button the template lacks (OK, Cancel) still commands
        return;
    }
    if (!c->enabled() || !c->visible() || !focusable(*c))
        return;
    user_focus(id);
    if (focus_ != id) // a focus-loss handler took the focus back: the click is lost
        return;
    if (c->kind() == control_kind::check_box) {
        c->set_check(c->check() ? 0 : 1);
    } else if (c->kind() == control_kind::radio) {
        // Automatic radio buttons: this one on, its group mates off.
        auto at = std::find_if(controls_.begin(), controls_.end(),
                               [&](const auto &p) { return p.get() == c; }) -
                  controls_.begin();
        // Labels between radio buttons do not break a run; other kinds of control do.
        auto mate = [&](long i) {
            const control &o = *controls_[i];
            return o.kind() == control_kind::radio || o.kind() == control_kind::static_text;
        };
        long lo = at, hi = at;
        // Walks back to the radio button that carries the group style, then forward to just before
        // the next one. For A (group), label, B, C, D (group), a click on C gives the run A to C.
        // A clicked button that starts a group does not look back.
        while (!c->has_style(style::group) && lo > 0 && mate(lo - 1)) {
            --lo;
            if (controls_[lo]->kind() == control_kind::radio &&
                controls_[lo]->has_style(style::group))
                break;
        }
        while (hi + 1 < long(controls_.size()) && mate(hi + 1) &&
               !(controls_[hi + 1]->kind() == control_kind::radio &&
                 controls_[hi + 1]->has_style(style::group)))
            ++hi;
        for (long i = lo; i <= hi; ++i) {
            control &o = *controls_[i];
            if (o.kind() == control_kind::radio && o.group() == c->group())
                o.set_check(&o == c ? 1 : 0);
        }
    }
    // Sent after the check marks have changed, so the handler reads the new state.
    send_command(id);
}

void dialog::user_type(int id, const std::string &text) {
    control *c = item(id);
    if (!c || !takes_text(*c))
        return;
    user_focus(id);
    if (focus_ != id)
        return;
    // The first key replaces the text; later keys go after what the edit holds
    // then, which a change handler may have rewritten meanwhile.
    bool replaced = false;
    for (char key : text) {
        // Typing "12" over "abc" gives "1", then "12". If each key is refused, "abc" stays.
        const std::string current = replaced ? c->text() : std::string();
        if (!accepts_key(*c, current, key)) {
            get_log().set_level(4).write("Key refused by control ").write(id);
            continue;
        }
        replaced = true;
        c->set_text(current + key);
        // Raised per accepted key, and here only for combo boxes.
        if (c->kind() == control_kind::combo_box)
            notify(event::change, id);
    }
}

// Takes the finished text in one piece, without the per-key checks of user_type. Text equal to
// what the control holds is dropped, so no event is raised when nothing changed.
void dialog::user_edit(int id, const std::string &text) {
    control *c = item(id);
    if (!c || !takes_text(*c) || c->text() == text)
        return;
    c->set_text(text);
    if (c->kind() == control_kind::combo_box)
        notify(event::change, id);
}

// An index of -1 clears the selection; with three entries the valid range is -1 to 2.
void dialog::user_select(int id, int index) {
    control *c = item(id);
    if (!c || !c->enabled() || index < -1 || index >= c->count())
        return;
    user_focus(id);
    c->set_cur_sel(index);
    notify(event::sel_change, id);
}

// Switches one entry on or off and leaves the choice of the others to the control; lists without
// the extended style ignore it.
void dialog::user_select_more(int id, int index, bool on) {
    control *c = item(id);
    if (!c || !c->enabled() || !c->has_style(style::extended))
        return;
    user_focus(id);
    c->set_sel(index, on);
    c->set_caret_index(index);
    notify(event::sel_change, id);
}

void dialog::user_double_click(int id, int index) {
    user_select(id, index);
    // Looked up again because a handler of the selection may have disabled the control in the
    // meantime.
    if (control *c = item(id); c && c->enabled())
        notify(event::double_clicked, id);
}

// The two slider kinds report differently: a plain one raises scroll, a dispatch slider its own
// change event. The position is set first in both cases.
void dialog::user_slide(int id, int pos) {
    control *c = item(id);
    const bool plain = c && c->kind() == control_kind::slider;
    if (!c || !(plain || c->kind() == control_kind::dispatch_slider) || !c->enabled())
        return;
    user_focus(id);
    c->set_pos(pos);
    if (plain)
        notify(event::scroll, id);
    else
        notify_dispatch(id, dispid::event_change);
}

// A disabled Cancel button blocks Escape, while a dialog without one can still be cancelled.
void dialog::user_escape() {
    if (const control *c = item(IDCANCEL); c && !c->enabled())
        return;
    send_command(IDCANCEL);
}

// Does nothing while the default button is disabled or hidden.
void dialog::user_enter() {
    int id = default_id();
    if (const control *c = item(id); c && (!c->enabled() || !c->visible()))
        return;
    send_command(id);
}

// Raises custom_draw for visible sliders until no more repaints are asked for. A handler may
// request another paint, so the rounds stop at 16 instead of running forever.
void dialog::paint_controls() {
    for (int round = 0; round < 16; ++round) {
        std::vector<int> due;
        for (auto &c : controls_)
            if (c->paint_pending()) {
                // Cleared before the handlers run, so a request made while drawing counts for the
                // next round.
                c->clear_paint();
                if (c->kind() == control_kind::slider && c->visible())
                    due.push_back(c->id());
            }
        if (due.empty())
            return;
        for (int id : due)
            notify(event::custom_draw, id);
    }
    get_log().set_level(3).write("Repaints of ").write(template_.caption).write(" do not settle");
}

} // namespace ui

namespace ui {

void dialog::on_draw_item(int id, draw_handler h) {
    for (auto &e : draw_handlers_)
        if (e.first == id) {
            e.second = std::move(h);
            return;
        }
    draw_handlers_.emplace_back(id, std::move(h));
}

// The rectangle starts at 0, 0 in the item's own coordinates and is empty when the dialog has no
// such control. The handler is copied before the call, as it may replace its own entry.
bool dialog::draw_item(int id, dc &d) {
    for (auto &e : draw_handlers_)
        if (e.first == id && e.second) {
            const control *c = item(id);
            rect r = c ? rect{0, 0, c->frame().width(), c->frame().height()} : rect{};
            draw_handler h = e.second;
            dispatch([&] { h(d, r); });
            return true;
        }
    return false;
}

bool dialog::on_erase_bkgnd(dc &d) {
    d.fill_rect(get_client_rect(), brush::solid(get_sys_color(COLOR_BTNFACE)));
    return true;
}

// The window paints itself first, then each visible owner-drawn button is laid over it. Every
// button is drawn on a canvas of its own size, so its handler cannot paint over its neighbours.
void dialog::paint() {
    window::paint();
    detail::canvas *c = screen_canvas();
    if (!c)
        return;
    for (auto &ctl : controls_) {
        if (ctl->kind() != control_kind::button || !ctl->has_style(style::owner_draw) ||
            !ctl->visible())
            continue;
        const rect &f = ctl->frame();
        detail::canvas part;
        part.ensure(f.width(), f.height());
        {
            // Lives in its own scope, so this DC is gone before the canvas is read as the source
            // of the blit.
            detail::canvas_dc pd(part);
            pd.fill_rect({0, 0, f.width(), f.height()}, brush::solid(get_sys_color(COLOR_BTNFACE)));
            draw_item(ctl->id(), pd);
        }
        detail::canvas_dc source(part), whole(*c);
        whole.bit_blt(f.left, f.top, f.width(), f.height(), &source, 0, 0, SRCCOPY);
    }
}

// The window gets the first chance. With info given, the dialog only names itself as the target
// and runs nothing; without it the clicked handler is called.
bool dialog::on_cmd_msg(int id, int code, cmd_ui *ui, handler_info *info) {
    if (window::on_cmd_msg(id, code, ui, info))
        return true;
    if (code != CN_COMMAND)
        return false;
    for (auto &m : map_)
        if (m.e == event::clicked && m.id == id) {
            if (info)
                info->target = this;
            else
                notify(event::clicked, id);
            return true;
        }
    return false;
}

} // namespace ui
