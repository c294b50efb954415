// The model's event queue and timers. Work is tied to the window it is for, so
// that a window destroyed meanwhile drops its queued input and its timers.
#include "ui/events.h"
#include "ui/dispatcher.h"
#include "ui/framework.h"
#include "ui/menu.h"
#include "ui/window.h"

#include "backend.h"
#include "events_internal.h"

#include <algorithm>
#include <deque>
#include <set>

namespace ui {

namespace {

// A null target marks work tied to no window. Empty work marks an item whose window is gone; it
// keeps its place in the queue but does nothing.
struct queued {
    window *target;
    std::function<void()> work;
};

// The pair of target and id identifies a timer. The due time is in milliseconds on the scale of
// clock_now, which moves only in advance_test_clock.
struct timer_entry {
    window *target;
    int id;
    int period;
    long long due;
};

std::set<window *> &live() {
    static std::set<window *> s;
    return s;
}

std::deque<queued> &queue() {
    static std::deque<queued> q;
    return q;
}

std::vector<timer_entry> &timers() {
    static std::vector<timer_entry> t;
    return t;
}

long long clock_now = 0;
unsigned held_modifiers = 0;

} // namespace

namespace detail {

void window_born(window *w) {
    live().insert(w);
}

// Queued items are blanked, not erased, because run_queued works by a count taken at its start.
// Erasing would let items posted later slip into that turn.
void window_gone(window *w) {
    live().erase(w);
    for (auto &q : queue())
        if (q.target == w)
            q.work = nullptr;
    auto &t = timers();
    t.erase(std::remove_if(t.begin(), t.end(), [w](const timer_entry &e) { return e.target == w; }),
            t.end());
}

bool alive(const window *w) {
    return live().count(const_cast<window *>(w)) != 0;
}

const std::set<window *> &windows() {
    return live();
}

void add_timer(window &w, int id, int ms) {
    for (auto &e : timers())
        if (e.target == &w && e.id == id) {
            // Setting a running timer again restarts it with the new period instead of adding a
            // second one.
            e.period = ms;
            e.due = clock_now + ms;
            return;
        }
    timers().push_back({&w, id, ms, clock_now + ms});
}

void note_modifiers(unsigned modifiers) {
    held_modifiers = modifiers;
}

bool has_timer(const window &w, int id) {
    for (const auto &e : timers())
        if (e.target == &w && e.id == id)
            return true;
    return false;
}

bool remove_timer(window &w, int id) {
    auto &t = timers();
    auto it = std::find_if(t.begin(), t.end(),
                           [&](const timer_entry &e) { return e.target == &w && e.id == id; });
    if (it == t.end())
        return false;
    t.erase(it);
    return true;
}

} // namespace detail

void post_work(window *target, std::function<void()> work) {
    queue().push_back({target, std::move(work)});
    if (auto *b = detail::current_if_started())
        b->wake();
}

void post_mouse(window &target, const mouse_event &e) {
    window *w = &target;
    post_work(w, [w, e] { w->user_mouse(e); });
}

void post_key(window &target, const msg &m) {
    window *w = &target;
    post_work(w, [w, m] { w->user_key(m); });
}

void detail::run_queued() {
    // Only what was queued before this turn.
    size_t n = queue().size();
    // Work may itself call do_events and drain the queue, so the count alone is not enough to stop
    // on.
    for (size_t i = 0; i < n && !queue().empty(); ++i) {
        // The item leaves the queue before it runs, since its work may post more items or destroy
        // windows.
        queued q = std::move(queue().front());
        queue().pop_front();
        if (q.work && (!q.target || alive(q.target)))
            dispatch(q.work);
    }
}

void detail::run_repaints() {
    // Painting can create or destroy windows and so change the live set. The due windows are
    // gathered first, then each is checked again before its turn.
    std::vector<window *> due;
    for (window *w : live())
        if (w->paint_due() && w->created())
            due.push_back(w);
    for (window *w : due)
        if (alive(w) && w->paint_due())
            w->paint();
}

void do_events() {
    if (auto *b = detail::current_if_started())
        b->pump();
    detail::run_queued();
    auto *b = detail::current_if_started();
    // A backend with real windows paints from its own events; without one, paints happen here.
    if (!b || b->kind() == backend_kind::headless)
        detail::run_repaints();
    detail::idle();
}

void advance_test_clock(int ms) {
    const long long end = clock_now + std::max(0, ms);
    for (;;) {
        timer_entry *next = nullptr;
        // The earliest due timer fires first, and on a tie the one added first. Timers of 30 and
        // 50 ms advanced by 100 fire at 30, 50, 60, 90 and 100.
        for (auto &e : timers())
            if (e.due <= end && (!next || e.due < next->due))
                next = &e;
        if (!next)
            break;
        clock_now = next->due;
        // The next due time is set before the handler runs, because the handler may add or remove
        // timers and leave next dangling. The minimum of 1 lets a timer with period 0 move
        // forward, so the loop ends.
        next->due += std::max(1, next->period);
        window *w = next->target;
        int id = next->id;
        auto *b = detail::current_if_started();
        if (b && b->runs_timers())
            continue; // the backend fires them on its own clock
        w->user_timer(id);
    }
    clock_now = end;
}

short get_key_state(int vk) {
    unsigned bit = vk == VK_SHIFT ? FSHIFT : vk == VK_CONTROL ? FCONTROL : vk == VK_MENU ? FALT : 0;
    // A held key sets the top bit, which makes the short negative. Keys other than the three
    // modifiers map to no bit and read as up.
    return (held_modifiers & bit) ? short(0x8000) : short(0);
}

long long test_clock() {
    return clock_now;
}

int timer_count() {
    return int(timers().size());
}

} // namespace ui
