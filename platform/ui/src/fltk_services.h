#pragma once

// Services of the fltk backend (fltk_services.cpp) that its backend class calls.
#include "ui/types.h"

#include <string>

namespace ui {
class window;
class progress_ctrl;
} // namespace ui

namespace ui::fltk_detail {

struct native;

void start_timer(window &w, int id, int ms);
void stop_timer(window &w, int id);
void wake();
void apply_cursor();
bool pointer_position(point &p);
bool warp_pointer(point p);
bool clipboard_set(const std::string &text);
bool clipboard_get(std::string &text);
void open_progress(progress_ctrl &p);
void progress_changed(progress_ctrl &p);
void close_progress(progress_ctrl &p);
// A window closes: its progress bars went with it.
void forget_progress(native &n);
void *gl_release();
void gl_restore(void *token);
const void *gl_context_key();

} // namespace ui::fltk_detail
