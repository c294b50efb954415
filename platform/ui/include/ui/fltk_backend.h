#pragma once

// Helpers of the fltk backend for programs and display tests. No FLTK header is
// needed here; the FLTK types are only named.
#include "ui/export.h"

#include <string>
#include <vector>

class Fl_Widget;
class Fl_Window;

namespace ui {
class window;
class dialog;
struct dialog_template;
} // namespace ui

namespace ui::fltk {

// The FLTK window showing a dialog or sheet (a page: its sheet's); null when none.
UI_API Fl_Window *native_window(const window &w);
// The widget of a dialog's control; null when none.
UI_API Fl_Widget *widget(const dialog &d, int id);
// Saves what a shown window draws as a PNG file; false when that failed.
UI_API bool save_png(const window &w, const std::string &path);
// The same for an FLTK window of no model (a message box).
UI_API bool save_png(Fl_Window &win, const std::string &path);
// Handles events until the window is shown and drawn, at most `seconds`; false
// when it was not shown by then.
UI_API bool wait_shown(const window &w, double seconds = 5.0);
// A text dump of a shown frame's widgets as FLTK holds them: the title, the menu
// tree ("<id> on|off <label>", "-" for a divider), the tool bar's command ids in
// order ("|" where a gap is), the status panes ("<id> '<label>'") and the view's
// place in the window. Empty when the window is not shown.
UI_API std::string describe(const window &w);
// The labels of a template that the fltk backend would cut: laid out with its
// font metrics, each text measured as its widget draws it (inner margins, a
// check mark, an outside label's room left of its control). One line per
// label; empty when all fit. Needs the display open, not the backend.
UI_API std::vector<std::string> clipped_labels(const dialog_template &t);

} // namespace ui::fltk
