// The pictures of the view's cursors: 32 x 32, black lines edged in white, the
// hot spot at (15, 15).
#include "orvex/resources.h"

#include "orvex/cursor_sketch.h"

namespace orvex {

namespace {

constexpr int hot = cursor_sketch::hot;

// A letter of about 7 x 9 pixels with its top left corner at (x, y).
void letter(cursor_sketch& s, char c, int x, int y) {
    // Any character other than 'X' or 'Y' is drawn as a Z.
    switch (c) {
    case 'X':
        s.line(x, y, x + 6, y + 8);
        s.line(x + 6, y, x, y + 8);
        break;
    case 'Y':
        s.line(x, y, x + 3, y + 4);
        s.line(x + 6, y, x + 3, y + 4);
        s.line(x + 3, y + 4, x + 3, y + 8);
        break;
    default: // 'Z'
        s.line(x, y, x + 6, y);
        s.line(x + 6, y, x, y + 8);
        s.line(x, y + 8, x + 6, y + 8);
        break;
    }
}

// A circle of arrows round the hot spot, with an axis letter when one is given.
ui::cursor_picture rotate_cursor(char axis) {
    cursor_sketch s;
    // Two arcs of 140 degrees leave gaps at the left and right, where the heads go.
    s.arc(hot, hot, 9, 200, 340);
    s.arc(hot, hot, 9, 20, 160);
    // Down on the right and up on the left, so both heads show the same clockwise turn.
    s.arrow_head(hot + 9, hot - 2, 0, 1);
    s.arrow_head(hot - 9, hot + 2, 0, -1);
    s.dot(hot, hot);
    // The letter covers about (23, 22) to (29, 30), clear of the circle and still inside the 32
    // pixels.
    if (axis)
        letter(s, axis, 23, 22);
    return s.picture();
}

// Arrows from the hot spot to the four sides.
void four_arrows(cursor_sketch& s, int reach) {
    // Each arm is `reach` pixels long from the hot spot: 11 gives lines from 4 to 26.
    s.line(hot, hot - reach, hot, hot + reach);
    s.line(hot - reach, hot, hot + reach, hot);
    s.arrow_head(hot, hot - reach, 0, -1);
    s.arrow_head(hot, hot + reach, 0, 1);
    s.arrow_head(hot - reach, hot, -1, 0);
    s.arrow_head(hot + reach, hot, 1, 0);
}

ui::cursor_picture shift_z_cursor() {
    cursor_sketch s;
    // Runs 12 pixels either way from the hot spot, so the arrow is centred on it.
    s.line(hot, 3, hot, 27);
    s.arrow_head(hot, 3, 0, -1);
    s.arrow_head(hot, 27, 0, 1);
    letter(s, 'Z', 21, 11);
    return s.picture();
}

ui::cursor_picture scroll_cursor() {
    cursor_sketch s;
    four_arrows(s, 8);
    s.square(25);
    return s.picture();
}

ui::cursor_picture zoom_cursor() {
    cursor_sketch s;
    s.arc(hot, hot, 6, 0, 360);
    // The handle starts about 7 pixels from the centre, just outside the lens of radius 6.
    s.line(hot + 5, hot + 5, 27, 27);
    // A separate upright double arrow at the left edge, clear of the lens.
    s.line(4, 2, 4, 10);
    s.arrow_head(4, 2, 0, -1);
    s.arrow_head(4, 10, 0, 1);
    return s.picture();
}

ui::cursor_picture cross_cursor(int box) {
    cursor_sketch s;
    s.cross(3);
    // A box of 0 leaves the bare cross, which serves as the normal cursor; 8 adds a square from 20
    // to 28 at the lower right.
    if (box > 0) {
        s.line(20, 20, 20 + box, 20);
        s.line(20 + box, 20, 20 + box, 20 + box);
        s.line(20 + box, 20 + box, 20, 20 + box);
        s.line(20, 20 + box, 20, 20);
    }
    return s.picture();
}

ui::cursor_picture line_cursor() {
    cursor_sketch s;
    s.cross(3);
    // The slanting line fills the same corner as the square of the zoom rectangle's cursor, so the
    // hot spot stays free.
    s.line(20, 28, 28, 20);
    return s.picture();
}

// A pointer whose tip is the hot spot.
ui::cursor_picture pointer_cursor() {
    cursor_sketch s;
    // The four lines close one outline: down the left edge, along the slope to (25, 25), and back
    // through the notch at (19, 25).
    s.line(hot, hot, hot, hot + 14);
    s.line(hot, hot, hot + 10, hot + 10);
    s.line(hot, hot + 14, hot + 4, hot + 10);
    s.line(hot + 4, hot + 10, hot + 10, hot + 10);
    return s.picture();
}

ui::cursor_picture spectrum_cursor() {
    cursor_sketch s;
    four_arrows(s, 11);
    // Two upright lines, 3 pixels either side of the vertical arrow, set this cursor apart from
    // the plain four arrows.
    s.line(hot - 3, hot - 6, hot - 3, hot + 6);
    s.line(hot + 3, hot - 6, hot + 3, hot + 6);
    return s.picture();
}

} // namespace

void register_cursors() {
    ui::register_cursor(IDC_LINE, line_cursor());
    ui::register_cursor(IDC_ROTATE, rotate_cursor(0));
    ui::register_cursor(IDC_ROTATE_X, rotate_cursor('X'));
    ui::register_cursor(IDC_ROTATE_Y, rotate_cursor('Y'));
    ui::register_cursor(IDC_ROTATE_Z, rotate_cursor('Z'));
    // The four arrows alone make this cursor; scroll_cursor uses the same arrows with a shorter
    // reach and a square.
    cursor_sketch shift;
    four_arrows(shift, 11);
    ui::register_cursor(IDC_SHIFT_XY, shift.picture());
    ui::register_cursor(IDC_SHIFT_Z, shift_z_cursor());
    ui::register_cursor(IDC_SCROLL, scroll_cursor());
    ui::register_cursor(IDC_ZOOM, zoom_cursor());
    ui::register_cursor(IDC_ZOOM_RECT, cross_cursor(8));
    ui::register_cursor(IDC_NORMAL, cross_cursor(0));
    ui::register_cursor(IDC_BUTTONS, pointer_cursor());
    ui::register_cursor(IDC_SPECTRUM, spectrum_cursor());
}

} // namespace orvex
