#pragma once
// The image library's bars as progress controls of the window framework
// (the small part algorithms_ui; the library itself never links the framework).
//
// A bar is a ui::progress_ctrl, child of the main window, styles child,
// visible, thick frame and smooth; without a main window it is the
// framework's null object, so nothing shows and every call is ignored.

#include "algorithms/core/progress.h"

namespace algo {

// The table; each bar handle it returns is a ui::progress_ctrl *.
const progress_hooks &ui_progress_hooks();

// Installs the table into this module's copy of the library. A module that
// shows the library's bars calls it once when it loads.
void install_ui_progress();

} // namespace algo
