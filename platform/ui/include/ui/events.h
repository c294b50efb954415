#pragma once

#include "ui/export.h"

#include <functional>

namespace ui {

class window;
struct mouse_event;
struct msg;

// One turn of the event loop: the backend's pending input, then the commands and
// input queued before this turn (in order), then the repaints due. Work queued
// during the turn waits for the next one.
UI_API void do_events();

// Input queued as a backend queues it while a handler runs; it reaches the window
// at the next turn (dropped when the window is gone by then).
UI_API void post_mouse(window &target, const mouse_event &e);
UI_API void post_key(window &target, const msg &m);
// Any work for the next turn, tied to a window's life (null: none).
UI_API void post_work(window *target, std::function<void()> work);

// The headless backend's clock for timers: advancing it fires every due timer in
// time order (a timer of period p set at t fires at t + p, t + 2p, ...). The fltk
// backend runs timers on the wall clock and ignores this.
UI_API void advance_test_clock(int ms);
UI_API long long test_clock();

// Timers of a window (window::set_timer).
UI_API int timer_count();

} // namespace ui
