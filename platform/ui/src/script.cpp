/*
 * Queues a script's answers to dialogs, message boxes, file and colour choices, popup menus and
 * FLTK windows. The dialog_entry calls do nothing to a window at once: each stores an action
 * through then(), and the action gets its window when it runs. Actions reach a dialog or a sheet's
 * active page through target() or holder() and drive it by its user-level calls. take() hands out
 * the entry that fits what has come up, in strict order or by kind depending on in_order_. Steps
 * that cannot be carried out are reported through script::fail().
 */
#include "ui/script.h"
#include "ui/cursor.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

#include "api/log.h"
#include "text_trim.h"

#include <algorithm>

namespace ui {

namespace {

// Control actions go to the dialog, or to the active page of a sheet.
dialog *target(window &w) {
    // A property sheet must be tested first, because its controls belong to the active page. The
    // result is null for a sheet without an active page and for a window that is no dialog.
    if (auto *s = dynamic_cast<property_sheet *>(&w))
        return s->get_active_page();
    return dynamic_cast<dialog *>(&w);
}

property_sheet *sheet_of(window &w) {
    return dynamic_cast<property_sheet *>(&w);
}

// The dialog holding the control an action names. A wrong id is a script
// failure; so is a control the user could not reach (disabled, hidden) when
// the script asks for reachable controls only.
dialog *holder(window &w, int id) {
    script &s = headless_script();
    dialog *d = target(w);
    // With no dialog at all the control is null too, so both cases end in the same "no control"
    // failure. A null result has already been reported, and callers just skip their step.
    const control *c = d ? d->item(id) : nullptr;
    const std::string where = std::to_string(id) + " in dialog \"" + w.window_text() + "\"";
    if (!c)
        s.fail("no control " + where);
    else if (s.reachable_only() && !c->enabled())
        s.fail("control " + where + " is disabled");
    else if (s.reachable_only() && !c->visible())
        s.fail("control " + where + " is hidden");
    else
        return d;
    return nullptr;
}

const char *kind_name(script::entry_kind k) {
    switch (k) {
    case script::entry_kind::dialog:
        return "dialog";
    case script::entry_kind::message:
        return "message box";
    case script::entry_kind::file:
        return "file dialog";
    case script::entry_kind::color:
        return "colour dialog";
    case script::entry_kind::fltk_window:
        return "FLTK window";
    case script::entry_kind::popup:
        return "popup menu";
    }
    return "?";
}

} // namespace

// The id and text are captured by value because the action runs long after this call has returned.
// The edit is made only if the focus really arrived at the control.
dialog_entry &dialog_entry::set(int id, const std::string &text) {
    return then([id, text](window &w) {
        if (dialog *d = holder(w, id)) {
            d->user_focus(id);
            if (d->focus_item() == id)
                d->user_edit(id, text);
        }
    });
}

dialog_entry &dialog_entry::type(int id, const std::string &text) {
    return then([id, text](window &w) {
        if (dialog *d = holder(w, id))
            d->user_type(id, text);
    });
}

dialog_entry &dialog_entry::click(int id) {
    return then([id](window &w) {
        if (dialog *d = holder(w, id))
            d->user_click(id);
    });
}

dialog_entry &dialog_entry::check(int id, int state) {
    return then([id, state](window &w) {
        dialog *d = holder(w, id);
        // Clicks only when the state differs, so asking for 1 on a box that is already at 1 sends
        // nothing. At most one click is made.
        if (d && d->is_dlg_button_checked(id) != state)
            d->user_click(id);
    });
}

dialog_entry &dialog_entry::select(int id, int index) {
    return then([id, index](window &w) {
        if (dialog *d = holder(w, id))
            d->user_select(id, index);
    });
}

dialog_entry &dialog_entry::select(int id, const std::string &item) {
    return then([id, item](window &w) {
        dialog *d = holder(w, id);
        const control *c = d ? d->item(id) : nullptr;
        // If holder() failed, c is null and neither branch below runs, so the same step is not
        // reported twice.
        int index = c ? c->find_string_exact(-1, item) : -1;
        if (c && index < 0)
            headless_script().fail("no item \"" + item + "\" in control " + std::to_string(id));
        else if (c)
            d->user_select(id, index);
    });
}

dialog_entry &dialog_entry::select_more(int id, int index, bool on) {
    return then([id, index, on](window &w) {
        if (dialog *d = holder(w, id))
            d->user_select_more(id, index, on);
    });
}

dialog_entry &dialog_entry::double_click(int id, int index) {
    return then([id, index](window &w) {
        if (dialog *d = holder(w, id))
            d->user_double_click(id, index);
    });
}

dialog_entry &dialog_entry::slide(int id, int pos) {
    return then([id, pos](window &w) {
        if (dialog *d = holder(w, id))
            d->user_slide(id, pos);
    });
}

dialog_entry &dialog_entry::focus(int id) {
    return then([id](window &w) {
        if (dialog *d = holder(w, id))
            d->user_focus(id);
    });
}

dialog_entry &dialog_entry::tab(int index) {
    return then([index](window &w) {
        auto *s = sheet_of(w);
        const std::string name = "\"" + w.window_text() + "\"";
        if (!s)
            return headless_script().fail("dialog " + name + " has no pages");
        // The index is checked against the page count first: in a sheet of three pages, 3 fails
        // with "pages 0 to 2".
        if (index < 0 || index >= s->get_page_count())
            return headless_script().fail("no page " + std::to_string(index) + " in " + name +
                                          " (pages 0 to " +
                                          std::to_string(s->get_page_count() - 1) + ")");
        s->user_tab(index);
        // user_tab() returns nothing, and activate() can be stopped by a page. Comparing the
        // active index afterwards is how the step learns of a refusal.
        if (s->get_active_index() != index)
            headless_script().fail("page " + std::to_string(index) + " of " + name +
                                   " was not shown: the page before kept it");
    });
}

dialog_entry &dialog_entry::mouse(const mouse_event &e) {
    return then([e](window &w) {
        if (dialog *d = target(w))
            d->user_mouse(e);
    });
}

dialog_entry &dialog_entry::mouse(int id, const mouse_event &e) {
    return then([id, e](window &w) {
        if (dialog *d = holder(w, id)) {
            mouse_event at = e;
            const rect &f = d->item(id)->frame();
            // The event's point is relative to the control and is moved into the dialog: (3, 4) on
            // a control whose frame starts at (20, 30) becomes (23, 34).
            at.pt = {f.left + e.pt.x, f.top + e.pt.y};
            d->user_mouse(at);
        }
    });
}

dialog_entry &dialog_entry::ok() {
    return then([](window &w) {
        if (auto *s = sheet_of(w)) {
            // The active page gets user_focus(0) before press_ok() runs its on_kill_active, so
            // focus handling comes ahead of the page's own check. A plain dialog gets a click on
            // IDOK instead.
            if (dialog *p = s->get_active_page())
                p->user_focus(0);
            s->press_ok();
        } else if (dialog *d = target(w)) {
            d->user_click(IDOK);
        }
    });
}

dialog_entry &dialog_entry::cancel() {
    return then([](window &w) {
        if (auto *s = sheet_of(w))
            s->press_cancel();
        else if (dialog *d = target(w))
            d->user_click(IDCANCEL);
    });
}

// Only sheets have this action; on a plain dialog it does nothing and reports nothing.
dialog_entry &dialog_entry::apply() {
    return then([](window &w) {
        if (auto *s = sheet_of(w))
            s->press_apply();
    });
}

dialog_entry &dialog_entry::escape() {
    return then([](window &w) {
        if (auto *s = sheet_of(w))
            s->press_cancel();
        else if (dialog *d = target(w))
            d->user_escape();
    });
}

// A sheet treats this as OK, though without the focus step that ok() makes first.
dialog_entry &dialog_entry::enter() {
    return then([](window &w) {
        if (auto *s = sheet_of(w))
            s->press_ok();
        else if (dialog *d = target(w))
            d->user_enter();
    });
}

dialog_entry &dialog_entry::close() {
    return then([](window &w) { w.user_close(); });
}

// The other builder calls end here. Actions are kept in call order, and returning the entry allows
// chaining.
dialog_entry &dialog_entry::then(action f) {
    actions_.push_back(std::move(f));
    return *this;
}

// The reference points into the queue, so finish adding steps before the entry is taken or the
// script is cleared.
dialog_entry &script::dialog(const std::string &name) {
    entry e{entry_kind::dialog};
    e.steps = dialog_entry(name);
    entries_.push_back(std::move(e));
    return entries_.back().steps;
}

// The text is the message expected, not something typed in; an empty one fits any message box.
void script::answer(int button, const std::string &text) {
    entry e{entry_kind::message};
    e.button = button;
    e.text = text;
    entries_.push_back(std::move(e));
}

void script::file(const std::vector<std::string> &names, int filter_index) {
    entry e{entry_kind::file};
    e.names = names;
    e.filter_index = filter_index;
    entries_.push_back(std::move(e));
}

void script::file_cancel() {
    entry e{entry_kind::file};
    e.cancel = true;
    entries_.push_back(std::move(e));
}

void script::color(colorref c) {
    entry e{entry_kind::color};
    e.color = c;
    entries_.push_back(std::move(e));
}

void script::color_cancel() {
    entry e{entry_kind::color};
    e.cancel = true;
    entries_.push_back(std::move(e));
}

// Needs no entry kind of its own: it queues an ordinary dialog entry captioned "Font" that fills
// in the controls and presses OK.
void script::font(const log_font &f) {
    dialog("Font")
        .set(font_dialog::id_face, f.face)
        .set(font_dialog::id_height, std::to_string(f.height))
        .set(font_dialog::id_weight, std::to_string(f.weight))
        .check(font_dialog::id_italic, f.italic ? 1 : 0)
        .ok();
}

fltk_entry &script::fltk_window(const std::string &label) {
    entry e{entry_kind::fltk_window};
    e.window_steps = fltk_entry(label);
    entries_.push_back(std::move(e));
    return entries_.back().window_steps;
}

void script::popup(int command) {
    entry e{entry_kind::popup};
    // The button field carries the command id for a popup entry.
    e.button = command;
    entries_.push_back(std::move(e));
}

// Lists the entries not taken yet. A message entry with text "Save?" and source "a.txt:3" reads:
// a.txt:3: message box "Save?".
std::vector<std::string> script::remaining_names() const {
    std::vector<std::string> out;
    for (const auto &e : entries_) {
        std::string name = kind_name(e.kind);
        if (e.kind == entry_kind::dialog)
            name += " \"" + e.steps.expected() + "\"";
        else if (e.kind == entry_kind::fltk_window)
            name += " \"" + e.window_steps.expected() + "\"";
        else if (e.kind == entry_kind::message && !e.text.empty())
            name += " \"" + e.text + "\"";
        if (!e.source.empty())
            name = e.source + ": " + name;
        out.push_back(name);
    }
    return out;
}

void script::clear() {
    entries_.clear();
}

void script::fail(const std::string &text) {
    // The log gets the text even when no failure handler is set.
    get_log().set_level(1).write("Script: ").write(text);
    if (failure_)
        failure_(text);
}

namespace {

std::string expected_name(const script::entry &e) {
    if (e.kind == script::entry_kind::dialog)
        return e.steps.expected();
    if (e.kind == script::entry_kind::fltk_window)
        return e.window_steps.expected();
    if (e.kind == script::entry_kind::message)
        return e.text;
    return {};
}

bool names_it(const std::string &expected, const std::vector<std::string> &names, bool exact) {
    // An entry without an expected name fits anything of its kind.
    if (expected.empty())
        return true;
    // One match among the names is enough. The loose form ignores blanks at both ends, the exact
    // one does not.
    for (const auto &n : names)
        if (exact ? n == expected : detail::trim_blanks(n) == detail::trim_blanks(expected))
            return true;
    return false;
}

} // namespace

// Marks the entry queued last, so call it straight after queueing; on an empty queue it does
// nothing.
void script::tag_last(const std::string &source) {
    if (!entries_.empty())
        entries_.back().source = source;
}

bool script::take(entry_kind kind, const std::vector<std::string> &names, entry &out) {
    if (!in_order_) {
        // Out of order, entries of other kinds are skipped, but only the first of the wanted kind
        // is considered. If its name does not fit it stays queued and false is returned without a
        // failure.
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [kind](const entry &e) { return e.kind == kind; });
        if (it == entries_.end() || !names_it(expected_name(*it), names, false))
            return false;
        out = std::move(*it);
        entries_.erase(it);
        return true;
    }
    // Running out of entries is no script failure here; the caller just gets false.
    if (entries_.empty())
        return false;
    const entry &front = entries_.front();
    const std::string expected = expected_name(front);
    // In order, the front entry must fit in kind and exact name. If a message box "Save?" comes
    // while a dialog "Options" is due, the report is: expected dialog "Options", but message box
    // "Save?" came. The entry stays at the front.
    if (front.kind != kind || !names_it(expected, names, true)) {
        fail(std::string("expected ") + kind_name(front.kind) +
             (expected.empty() ? "" : " \"" + expected + "\"") + ", but " + kind_name(kind) +
             (names.empty() ? "" : " \"" + names.front() + "\"") + " came");
        return false;
    }
    out = std::move(entries_.front());
    entries_.pop_front();
    return true;
}

void script::record(shown_record r) {
    // The cursor is stamped here, at the time of recording, whatever the caller put in the field.
    r.cursor = displayed_cursor().id;
    shown_.push_back(std::move(r));
    if (shown_handler_)
        shown_handler_(shown_.back());
}

script &headless_script() {
    // Created on first use and shared by all callers, which is how the actions above reach the
    // script to report failures.
    static script s;
    return s;
}

} // namespace ui
