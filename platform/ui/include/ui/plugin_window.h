#pragma once

// Plug-ins that build their own FLTK windows run them here. No FLTK header is
// needed; the type is only named.
#include "ui/export.h"

class Fl_Window;

namespace ui {

// Runs a plug-in's FLTK window: the main window is disabled, the window shown,
// and a nested event loop runs until this window is hidden (the main window and
// other windows stay shown and do not end it); then the main window is enabled
// and repainted at once. Headless (no display), the script's entry for the
// window's label sets its widgets and presses its buttons; without an entry, or
// when the window is still shown after it, the window's close callback runs.
UI_API void run_fltk_window(Fl_Window &w);

} // namespace ui
