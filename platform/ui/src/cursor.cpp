/*
 * Keeps one cursor state for the process and works out from it which cursor is to be shown. Calls
 * that change the look update the state first and then notify the backend, while displayed_cursor
 * combines the modal, hide and wait counts with the chosen cursor in a fixed order. The backend is
 * contacted only once it has started; before that the state is merely stored. Hide, wait and modal
 * calls are counted, so each must be paired with its opposite.
 */
#include "ui/cursor.h"

#include "backend.h"
#include "events_internal.h"

#include <algorithm>
#include <map>

namespace ui {

namespace {

struct cursor_state {
    cursor current{IDC_ARROW};
    int display_count = 0;
    int wait_count = 0;
    int modal_depth = 0;
    point pos;
    bool clipped = false;
    rect clip;
    std::map<int, cursor_picture> pictures;
};

cursor_state &state() {
    static cursor_state s;
    return s;
}

bool standard(int id) {
    switch (id) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_CROSS:
    case IDC_SIZEALL:
    case IDC_NO:
    case IDC_HAND:
        return true;
    default:
        return false;
    }
}

void tell_backend() {
    if (auto *b = detail::current_if_started())
        b->cursor_changed();
}

// Right and bottom are exclusive: 0 to 100 allows 0 to 99. The inner max keeps the upper bound
// from falling below the lower one in an empty rectangle, which std::clamp does not permit.
point clamp_to(point p, const rect &r) {
    return {std::clamp(p.x, r.left, std::max(r.left, r.right - 1)),
            std::clamp(p.y, r.top, std::max(r.top, r.bottom - 1))};
}

} // namespace

namespace detail {

void set_class_cursor() {
    set_cursor({IDC_ARROW});
}

// Scopes may nest; the count returns to zero only when the outermost one ends.
modal_scope::modal_scope() {
    ++state().modal_depth;
    tell_backend();
}

modal_scope::~modal_scope() {
    --state().modal_depth;
    tell_backend();
}

} // namespace detail

void register_cursor(int resource_id, const cursor_picture &picture) {
    state().pictures[resource_id] = picture;
}

// The pointer stays valid while other cursors are registered, since map entries do not move.
// Registering the same id again overwrites the picture it points to.
const cursor_picture *cursor_picture_of(cursor c) {
    auto it = state().pictures.find(c.id);
    return it == state().pictures.end() ? nullptr : &it->second;
}

cursor load_standard_cursor(int idc) {
    return standard(idc) ? cursor{idc} : cursor{};
}

// A registered picture takes precedence over a standard cursor with the same id.
cursor load_cursor(int resource_id) {
    if (state().pictures.count(resource_id))
        return {resource_id};
    return standard(resource_id) ? cursor{resource_id} : cursor{};
}

cursor set_cursor(cursor c) {
    cursor old = state().current;
    if (!(old == c)) {
        state().current = c;
        tell_backend();
    }
    return old;
}

cursor get_cursor() {
    return state().current;
}

// Counts instead of switching: from 0, two hides give -2 and need two shows before the cursor is
// visible again.
int show_cursor(bool show) {
    int &n = state().display_count;
    n += show ? 1 : -1;
    tell_backend();
    return n;
}

// Falls back on the last known position when the backend has not started or cannot tell.
point get_cursor_pos() {
    point p = state().pos;
    if (auto *b = detail::current_if_started())
        if (b->pointer(p))
            state().pos = p;
    return state().pos;
}

bool set_cursor_pos(point p) {
    if (state().clipped)
        p = clamp_to(p, state().clip);
    state().pos = p;
    if (auto *b = detail::current_if_started())
        b->warp_pointer(p);
    return true;
}

// Null lifts the limit. The clip must be stored before the position is set again, because
// set_cursor_pos reads it to pull the pointer inside at once.
bool clip_cursor(const rect *r) {
    state().clipped = r != nullptr;
    if (r) {
        state().clip = *r;
        set_cursor_pos(get_cursor_pos());
    }
    return true;
}

bool get_clip_cursor(rect &r) {
    if (!state().clipped)
        return false;
    r = state().clip;
    return true;
}

void begin_wait_cursor() {
    ++state().wait_count;
    tell_backend();
}

// A surplus end is ignored, so the count does not drop below zero.
void end_wait_cursor() {
    if (state().wait_count > 0)
        --state().wait_count;
    tell_backend();
}

void restore_wait_cursor() {
    tell_backend();
}

int wait_cursor_count() {
    return state().wait_count;
}

wait_cursor::wait_cursor() {
    begin_wait_cursor();
}

wait_cursor::~wait_cursor() {
    if (active_)
        end_wait_cursor();
}

// active_ lets each object hold at most one count: a repeated end, or the destructor after it,
// does not take away another holder's.
void wait_cursor::end() {
    if (active_)
        end_wait_cursor();
    active_ = false;
}

void wait_cursor::restart() {
    if (!active_)
        begin_wait_cursor();
    active_ = true;
}

void wait_cursor::restore() {
    restore_wait_cursor();
}

// The order of the tests is the precedence: a modal scope shows the arrow even over a hidden or
// wait cursor, and hiding beats waiting.
cursor displayed_cursor() {
    const cursor_state &s = state();
    if (s.modal_depth > 0)
        return {IDC_ARROW};
    if (s.display_count < 0)
        return {};
    if (s.wait_count > 0)
        return {IDC_WAIT};
    return s.current;
}

} // namespace ui
