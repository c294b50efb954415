/*
 * Runs a tabbed dialog whose pages are dialogs of their own, each created when it is first
 * activated. do_modal and create both go through open_sheet, which makes the window and then
 * activates a page. Page switches pass through activate, where the old page may refuse to leave
 * and the new one to enter. OK and Apply ask the active page to leave, then call on_apply on the
 * pages in order; Cancel calls on_reset. The sheet holds plain pointers to its pages and does not
 * delete them, so the destructors on both sides undo the link.
 */
#include "ui/property_sheet.h"
#include "ui/dispatcher.h"

#include "api/log.h"
#include "backend.h"
#include "events_internal.h"
#include "layout.h"

#include <algorithm>

namespace ui {

namespace {
constexpr int sheet_margin = 8;
constexpr int tab_height = 28;
constexpr int button_height = 26;
} // namespace

property_page::property_page(const dialog_template &t) : dialog(t, nullptr) {}

property_page::~property_page() {
    if (sheet_)
        sheet_->remove_page(this);
}

bool property_page::on_set_active() {
    // On the first activation activate() has just run init_dialog(), so the update is skipped
    // once. Later activations run it again.
    if (first_active_) {
        first_active_ = false;
        return true;
    }
    update_data(false);
    return true;
}

// The result of update_data(true) decides: false keeps the page active, and stops a tab switch, OK
// or Apply.
bool property_page::on_kill_active() {
    return update_data(true);
}

bool property_page::on_apply() {
    on_ok();
    return true;
}

void property_page::on_reset() {
    on_cancel();
}
void property_page::on_ok() {}
void property_page::on_cancel() {}

void property_page::on_close() {
    if (sheet_)
        sheet_->user_close();
}

void property_page::set_modified(bool on) {
    modified_ = on;
}

property_sheet::property_sheet(const std::string &caption, window *parent, int select_page)
    : active_(select_page) {
    set_window_text(caption);
    set_owner(parent);
}

property_sheet::~property_sheet() {
    for (auto *p : pages_)
        if (p->sheet_ == this) {
            if (p->created())
                p->close_window();
            p->sheet_ = nullptr;
        }
    if (created())
        if (auto *b = detail::current_if_started())
            b->close_window(*this);
}

void property_sheet::add_page(property_page *page) {
    // A null page or one already in the sheet is ignored, so a page has one index at most.
    if (!page || get_page_index(page) >= 0)
        return;
    page->sheet_ = this;
    page->first_active_ = true;
    page->set_owner(this);
    pages_.push_back(page);
    if (created())
        if (auto *b = detail::current_if_started())
            b->page_changed(*this);
}

void property_sheet::remove_page(property_page *page) {
    remove_page(get_page_index(page));
}

void property_sheet::remove_page(int index) {
    if (index < 0 || index >= int(pages_.size()))
        return;
    property_page *p = pages_[index];
    bool was_active = index == active_;
    if (p->created())
        p->close_window();
    p->sheet_ = nullptr;
    pages_.erase(pages_.begin() + index);
    // Removing a page before the active one shifts it down: with page 2 active, removing page 0
    // makes it 1. The next line then covers removal of the last page, and an empty sheet ends at
    // 0.
    if (index < active_ || active_ >= int(pages_.size()))
        active_ = std::max(0, active_ - (index < active_ ? 1 : 0));
    active_ = std::min(active_, std::max(0, int(pages_.size()) - 1));
    if (created()) {
        if (was_active && !pages_.empty()) {
            int next = active_;
            // activate() must find no old page here; otherwise it would take the page that moved
            // into this index for the one already shown and return without showing it.
            active_ = -1;
            activate(next);
        }
        if (auto *b = detail::current_if_started())
            b->page_changed(*this);
    }
}

property_page *property_sheet::get_page(int index) const {
    return index >= 0 && index < int(pages_.size()) ? pages_[index] : nullptr;
}

int property_sheet::get_page_index(const property_page *page) const {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : int(it - pages_.begin());
}

property_page *property_sheet::get_active_page() const {
    return get_page(active_);
}

bool property_sheet::set_active_page(int index) {
    if (index < 0 || index >= int(pages_.size()))
        return false;
    // Before the window exists the index is only remembered; open_sheet starts from it.
    if (!created()) {
        active_ = index;
        return true;
    }
    return activate(index);
}

bool property_sheet::set_active_page(property_page *page) {
    return set_active_page(get_page_index(page));
}

bool property_sheet::activate(int index) {
    property_page *p = get_page(index);
    if (!p)
        return false;
    property_page *old = get_page(active_);
    // A page without a window cannot be asked to leave or be hidden.
    if (old && !old->created())
        old = nullptr;
    if (old == p)
        return true;
    if (old) {
        bool leave = true;
        dispatch([&] { leave = old->on_kill_active(); });
        if (!leave)
            return false;
    }
    // The page's window is made hidden and initialised before on_set_active, so a refusal leaves
    // the old page on screen. The window is kept for the next try.
    if (!p->created()) {
        p->make_window(false);
        p->set_visible_quiet(false);
        p->init_dialog();
    }
    bool enter = true;
    dispatch([&] { enter = p->on_set_active(); });
    if (!enter)
        return false;
    if (old)
        old->show_window(false);
    // active_ moves only after both pages agreed, so after a refusal it still names the old page,
    // even though that page's on_kill_active has run.
    active_ = index;
    p->show_window(true);
    if (auto *b = detail::current_if_started())
        b->page_changed(*this);
    p->paint_controls();
    return true;
}

void property_sheet::make_window(bool modal) {
    auto &b = detail::current();
    // The smallest page area. All pages are measured, shown or not, so the sheet needs no resizing
    // when tabs change.
    size page{160, 80};
    for (auto *p : pages_) {
        auto laid = detail::layout_template(
            p->get_template(), [&b](const std::string &s) { return b.text_extent(s); });
        page.cx = std::max(page.cx, laid.client.cx);
        page.cy = std::max(page.cy, laid.client.cy);
    }
    // A modal sheet with three buttons needs 3 * 88 = 264. With pages no larger than 160 by 80
    // this gives w = 264 + 16 = 280 and h = 8 + 28 + 80 + 34 + 8 = 158. A modeless sheet has no
    // button row.
    int buttons_w = modal ? (flags_ & sheet_flags::no_apply_button ? 2 : 3) * 88 : 0;
    int w = std::max(page.cx, buttons_w) + 2 * sheet_margin;
    int h = sheet_margin + tab_height + page.cy + (modal ? sheet_margin + button_height : 0) +
            sheet_margin;
    page_rect_ = {sheet_margin, sheet_margin + tab_height,
                  sheet_margin + std::max(page.cx, buttons_w), sheet_margin + tab_height + page.cy};
    set_rect_quiet(detail::opening_rect(*this, {w, h}, b.screen_size()));
    modal_ = modal;
    ended_ = false;
    result_ = 0;
    mark_created(true);
    b.open_window(*this, modal);
}

void property_sheet::open_sheet(bool modal) {
    running_ = true;
    make_window(modal);
    int start = get_page(active_) ? active_ : 0;
    // With no active page, activate() neither asks a page to leave nor returns early. If the
    // chosen start page refuses, page 0 is tried.
    active_ = -1;
    if (!activate(start) && start != 0)
        activate(0);
    dispatch([&] { on_init_dialog(); });
}

void property_sheet::close_window() {
    if (created())
        destroy_window();
}

int property_sheet::do_modal() {
    if (running_)
        return -1;
    open_sheet(true);
    // A page hook or on_init_dialog may have ended the sheet while it was opening; then the modal
    // loop is not entered.
    if (!ended_) {
        detail::modal_scope modal;
        detail::current().run_modal(*this);
    }
    int r = result_;
    close_window();
    running_ = false;
    return r;
}

bool property_sheet::create(window *owner_window) {
    if (created())
        return false;
    if (owner_window)
        set_owner(owner_window);
    open_sheet(false);
    return true;
}

// A modal sheet is only marked as ended, and do_modal closes the window once its loop returns. A
// modeless one is destroyed at once.
void property_sheet::end_dialog(int result) {
    result_ = result;
    if (modal_)
        ended_ = true;
    else
        destroy_window();
}

bool property_sheet::on_init_dialog() {
    return true;
}

bool property_sheet::destroy_window() {
    if (!created())
        return false;
    for (auto *p : pages_)
        if (p->created()) {
            p->close_window();
            // The next opening creates and initialises the page afresh, so its first activation
            // must skip the update again.
            p->first_active_ = true;
        }
    window::destroy_window();
    // For a modal sheet running_ stays set until do_modal is done, which blocks a nested do_modal.
    if (!modal_)
        running_ = false;
    return true;
}

void property_sheet::on_close() {
    // A modeless sheet closes without running the page hooks: what the pages
    // stored while shown stays.
    if (modal_)
        press_cancel();
    else
        destroy_window();
}

void property_sheet::press_ok() {
    if (property_page *p = get_active_page(); p && p->created()) {
        bool leave = true;
        dispatch([&] { leave = p->on_kill_active(); });
        if (!leave)
            return;
    }
    // Pages that were not shown are applied too. The first refusal brings that page to the front
    // and keeps the sheet open, but the pages before it have already applied.
    for (int i = 0; i < int(pages_.size()); ++i) {
        bool ok = true;
        dispatch([&] { ok = pages_[i]->on_apply(); });
        if (!ok) {
            activate(i);
            return;
        }
    }
    end_dialog(IDOK);
}

void property_sheet::press_cancel() {
    for (auto *p : pages_)
        dispatch([&] { p->on_reset(); });
    end_dialog(IDCANCEL);
}

void property_sheet::press_apply() {
    if (property_page *p = get_active_page(); p && p->created()) {
        bool leave = true;
        dispatch([&] { leave = p->on_kill_active(); });
        if (!leave)
            return;
    }
    // Unlike OK, a refusal here does not switch pages. Pages applied before it have lost their
    // modified mark, the others keep it.
    for (auto *p : pages_) {
        bool ok = true;
        dispatch([&] { ok = p->on_apply(); });
        if (!ok)
            return;
        p->set_modified(false);
    }
}

void property_sheet::user_tab(int index) {
    activate(index);
}

} // namespace ui
