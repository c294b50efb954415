// The pictures of the image view's cursors: 32 x 32, black lines edged in white,
// the hot spot at (15, 15).
#include "pictra/resources.h"

#include "orvex/cursor_sketch.h"

#include "ui/cursor.h"

namespace pictra {

namespace {

using sketch = cursor_sketch;
constexpr int side = cursor_sketch::side;
constexpr int hot = cursor_sketch::hot;

ui::cursor_picture line_cursor() {
    sketch s;
    s.cross(3);
    s.line(20, 28, 28, 20); // a stroke beside the cross
    return s.picture();
}

ui::cursor_picture box_cursor() {
    sketch s;
    s.cross(3);
    s.line(20, 20, 28, 20);
    s.line(28, 20, 28, 28);
    s.line(28, 28, 20, 28);
    s.line(20, 28, 20, 20);
    return s.picture();
}

ui::cursor_picture pan_cursor() {
    // With a side of 32 both shafts run from 3 to 28, and each arrow head sits on a shaft's end,
    // pointing away from the hot spot.
    sketch s;
    s.line(hot, 3, hot, side - 4);
    s.line(3, hot, side - 4, hot);
    s.arrow_head(hot, 3, 0, -1);
    s.arrow_head(hot, side - 4, 0, 1);
    s.arrow_head(3, hot, -1, 0);
    s.arrow_head(side - 4, hot, 1, 0);
    return s.picture();
}

ui::cursor_picture zoom_drag_cursor() {
    sketch s;
    s.square(9); // the lens
    // The handle leaves the lens diagonally, from 15 + 5 = 20 to 26 on both axes.
    s.line(hot + 5, hot + 5, 26, 26);
    s.line(hot, 2, hot, 8); // up and down: drag to zoom
    s.arrow_head(hot, 2, 0, -1);
    // Runs from 23 to 29, as long as the upper stroke from 2 to 8; the gap between them is left to
    // the lens.
    s.line(hot, side - 9, hot, side - 3);
    s.arrow_head(hot, side - 3, 0, 1);
    return s.picture();
}

ui::cursor_picture polygon_close_cursor() {
    sketch s;
    s.cross(3);
    s.line(20, 28, 24, 20);
    s.line(24, 20, 28, 28);
    s.line(28, 28, 20, 28);
    return s.picture();
}

// The cross grows with the cap, by half its size in whole pixels plus 2: cap 1 gives 2, cap 24
// gives 14.
ui::cursor_picture mark_cursor(int cap) {
    sketch s;
    s.cross(cap / 2 + 2);
    s.square(cap);
    return s.picture();
}

} // namespace

void register_cursors() {
    ui::register_cursor(IDC_LINE, line_cursor());
    ui::register_cursor(IDC_BOX, box_cursor());
    ui::register_cursor(IDC_PAN, pan_cursor());
    ui::register_cursor(IDC_ZOOM_DRAG, zoom_drag_cursor());
    ui::register_cursor(IDC_POLYGON_CLOSE, polygon_close_cursor());
    // The order fixes the identifiers: cap 1 goes to 1015 and cap 24 to 1020. The loop's bound
    // must match the length of this list.
    const int caps[] = {1, 4, 8, 12, 16, 24};
    for (int i = 0; i < 6; ++i)
        ui::register_cursor(IDC_MARK_FIRST + i, mark_cursor(caps[i]));
}

} // namespace pictra
