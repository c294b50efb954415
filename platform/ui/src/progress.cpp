/*
 * Holds a progress bar's range and position and passes changes to the backend if one has started.
 * parent_ also marks the bar as existing: create sets it, destroy_window clears it, and the
 * setters do nothing without it.
 */
#include "ui/progress.h"
#include "ui/window.h"

#include "api/log.h"
#include "backend.h"
#include "events_internal.h"

#include <algorithm>

namespace ui {

progress_ctrl::~progress_ctrl() {
    destroy_window();
}

bool progress_ctrl::create(unsigned, const rect &r, window *parent, int id) {
    destroy_window();
    window *p = parent ? parent : main_window();
    if (!p || !p->created()) {
        get_log().set_level(5).write("Progress bar without a main window: none shown");
        return false;
    }
    parent_ = p;
    rect_ = r;
    id_ = id;
    lo_ = 0;
    hi_ = 100;
    pos_ = 0;
    if (auto *b = detail::current_if_started())
        b->open_progress(*this);
    repaint();
    return true;
}

void progress_ctrl::destroy_window() {
    if (!parent_)
        return;
    if (auto *b = detail::current_if_started())
        b->close_progress(*this);
    native = nullptr;
    parent_ = nullptr;
}

void progress_ctrl::set_range32(int lo, int hi) {
    if (!parent_)
        return;
    // The parent can be gone while this object lives on; dropping the pointer makes later calls
    // return early.
    if (!detail::alive(parent_)) {
        parent_ = nullptr;
        return;
    }
    lo_ = lo;
    hi_ = hi;
    // The min and max allow a reversed range, which std::clamp does not accept: with lo 100 and hi
    // 0, a position of 120 becomes 100.
    pos_ = std::clamp(pos_, std::min(lo, hi), std::max(lo, hi));
    repaint();
}

int progress_ctrl::set_pos(int pos) {
    if (!parent_)
        return 0;
    if (!detail::alive(parent_)) {
        parent_ = nullptr;
        return 0;
    }
    int old = pos_;
    pos_ = std::clamp(pos, std::min(lo_, hi_), std::max(lo_, hi_));
    if (pos_ != old)
        repaint();
    return old;
}

void progress_ctrl::repaint() {
    ++repaints_;
    if (auto *b = detail::current_if_started())
        b->progress_changed(*this);
}

} // namespace ui
