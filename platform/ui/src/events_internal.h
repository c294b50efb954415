#pragma once

// The model's registry of live windows, its queue and timers (events.cpp).
#include <set>

namespace ui {
class window;
}

namespace ui::detail {

void window_born(window *w);
void window_gone(window *w);
bool alive(const window *w);
const std::set<window *> &windows();

void add_timer(window &w, int id, int ms);
bool remove_timer(window &w, int id);
bool has_timer(const window &w, int id);
// The modifiers held at the last key or mouse event (get_key_state).
void note_modifiers(unsigned modifiers);

// Parts of one turn of the event loop.
void run_queued();
void run_repaints();
// After a turn or a command: the main frame's tool bar takes its states.
void idle();

// The cursor a window shows when its set-cursor handler sets none (the arrow).
void set_class_cursor();

// Modal runs (message boxes, dialogs, plug-in windows) show the arrow cursor.
struct modal_scope {
    modal_scope();
    ~modal_scope();
    modal_scope(const modal_scope &) = delete;
    modal_scope &operator=(const modal_scope &) = delete;
};

} // namespace ui::detail
