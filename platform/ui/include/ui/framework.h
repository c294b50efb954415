#pragma once

#include "ui/export.h"
#include "ui/types.h"

#include <string>
#include <vector>

namespace ui {

enum class backend_kind { headless, fltk };

// The backend a program takes: headless with "--headless" among the arguments,
// with VARNOK_HEADLESS=1, or without a display (DISPLAY unset or empty); else fltk.
UI_API backend_kind choose_backend(const std::vector<std::string> &args, const char *headless_env,
                                   const char *display_env);
UI_API backend_kind choose_backend(int argc, char **argv);

// Starts the framework once per process: picks the backend and installs libDaxo's
// message hook (qor::set_message_hook), so that from then on qor::message shows
// this framework's message box (false: an OK box; true: a Yes/No question, true
// for Yes) and qor::message_error an error box. Programs call it first thing in
// main. A window shown before any start starts the framework with the
// environment's choice. Starting again replaces the backend.
UI_API void start(int argc, char **argv);
UI_API void start(backend_kind kind);
// Removes the hook and the backend (tests; the end of a program).
UI_API void stop();
UI_API bool started();
UI_API backend_kind current_backend();

// The program's name: the default caption of message boxes.
UI_API const std::string &app_name();
UI_API void set_app_name(const std::string &name);

// The screen's size in pixels (1280 x 1024 headless).
UI_API size screen_size();
// The whole window of a top-level window with this client rectangle: the
// window manager's frame round it, as the main window shows it (none headless
// or without a window manager).
UI_API rect adjust_window_rect(const rect &client);

} // namespace ui
