// The pictures of the tool bars' buttons and the program's icon, drawn in code.
#include "orvex/resources.h"

#include "ui/command.h"
#include "ui/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace orvex {

namespace {

// Packed as 0xAARRGGBB, all opaque; pixels that are not drawn stay 0, fully transparent.
constexpr std::uint32_t black = 0xFF000000, white = 0xFFFFFFFF, grey = 0xFFA0A0A0,
                        dark = 0xFF505050, yellow = 0xFFE8C040, blue = 0xFF2050C0,
                        red = 0xFFD02020, green = 0xFF20A040, brown = 0xFF906030;

// A square of pixels stored row by row. All shapes end in dot, which drops points outside the
// square, so a shape may run over the edge.
class canvas {
public:
    explicit canvas(int side = 16) : side_(side), argb_(size_t(side * side), 0) {}

    void dot(int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < side_ && y < side_)
            argb_[size_t(y * side_ + x)] = c;
    }
    // Takes one step per pixel along the longer side, so no gaps arise. From (4, 1) to (10, 10) n
    // is 9, and i = 3 gives (6, 4). When both ends meet, n is 0 and one dot remains.
    void line(int x1, int y1, int x2, int y2, std::uint32_t c) {
        const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        for (int i = 0; i <= n; ++i)
            dot(x1 + (n ? (x2 - x1) * i / n : 0), y1 + (n ? (y2 - y1) * i / n : 0), c);
    }
    void fill(int x1, int y1, int x2, int y2, std::uint32_t c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                dot(x, y, c);
    }
    // Both corners are inclusive. Dashes are counted from x1 and y1, so opposite sides have their
    // gaps at the same places.
    void frame(int x1, int y1, int x2, int y2, std::uint32_t c, bool dashed = false) {
        for (int x = x1; x <= x2; ++x)
            if (!dashed || (x - x1) % 2 == 0) {
                dot(x, y1, c);
                dot(x, y2, c);
            }
        for (int y = y1; y <= y2; ++y)
            if (!dashed || (y - y1) % 2 == 0) {
                dot(x1, y, c);
                dot(x2, y, c);
            }
    }
    // A box of its colour with a black edge.
    void box(int x1, int y1, int x2, int y2, std::uint32_t c) {
        // The fill covers the edge pixels too, so the frame must come second.
        fill(x1, y1, x2, y2, c);
        frame(x1, y1, x2, y2, black);
    }
    // Degrees, y downwards.
    void arc(int cx, int cy, int r, int a0, int a1, std::uint32_t c) {
        // Three degrees at radius 6 move about 0.3 pixel, so the dots join; from a radius of about
        // 20 gaps would show. Nothing is drawn when a0 exceeds a1.
        for (int a = a0; a <= a1; a += 3) {
            const double t = a * 3.14159265358979 / 180;
            dot(cx + int(std::lround(r * std::cos(t))), cy + int(std::lround(r * std::sin(t))), c);
        }
    }
    // An arrow head at (x, y) pointing along (dx, dy), one of the four directions.
    void head(int x, int y, int dx, int dy, std::uint32_t c, int size = 3) {
        // Row i lies i pixels behind the tip and is 2 * i + 1 wide: size 2 gives rows of 3 and 5.
        // The tip itself is left to the caller.
        for (int i = 1; i <= size; ++i)
            line(x - dx * i - dy * i, y - dy * i - dx * i, x - dx * i + dy * i, y - dy * i + dx * i,
                 c);
    }
    // A letter of 3 x 5 pixels with its top left corner at (x, y).
    void letter(char ch, int x, int y, std::uint32_t c) {
        // Fifteen cells, row by row: i = 7 is column 1 of row 2. A character not listed draws as
        // '?', and cells of '0' leave the pixel as it is.
        const char* rows = ch == 'X'   ? "101101010101101"
                           : ch == 'Y' ? "101101010010010"
                           : ch == 'Z' ? "111001010100111"
                           : ch == 'F' ? "111100110100100"
                                       : "111001011000010"; // '?'
        for (int i = 0; i < 15; ++i)
            if (rows[i] == '1')
                dot(x + i % 3, y + i / 3, c);
    }
    ui::icon_picture picture() const { return {side_, side_, argb_}; }

private:
    int side_;
    std::vector<std::uint32_t> argb_;
};

// The upper arc ends at (12, 6) and the lower at (2, 10), where the heads sit, so both turn
// clockwise. An axis of 0 leaves the letter out.
void rotate_arrows(canvas& p, char axis) {
    p.arc(7, 8, 5, 200, 340, blue);
    p.arc(7, 8, 5, 20, 160, blue);
    p.head(12, 6, 0, 1, blue, 2);
    p.head(2, 10, 0, -1, blue, 2);
    if (axis)
        p.letter(axis, 12, 10, black);
}

void four_arrows(canvas& p, int x, int y, int reach, std::uint32_t c) {
    p.line(x - reach, y, x + reach, y, c);
    p.line(x, y - reach, x, y + reach, c);
    p.head(x - reach, y, -1, 0, c, 2);
    p.head(x + reach, y, 1, 0, c, 2);
    p.head(x, y - reach, 0, -1, c, 2);
    p.head(x, y + reach, 0, 1, c, 2);
}

// The handle starts on the rim: for (6, 6) and r = 4 that is (9, 9), running on to (14, 14).
void lens(canvas& p, int x, int y, int r) {
    p.arc(x, y, r, 0, 360, black);
    p.line(x + r - 1, y + r - 1, x + r + 4, y + r + 4, dark);
}

// Later shapes paint over earlier ones, so the order of calls within a case counts. Coordinates
// run from 0 to 15.
ui::icon_picture picture_of(int id) {
    canvas p;
    switch (id) {
    case ui::ID_FILE_OPEN:
        p.box(1, 3, 6, 5, yellow);
        p.box(1, 5, 14, 13, yellow);
        break;
    case ui::ID_FILE_SAVE:
        p.box(2, 2, 13, 13, blue);
        p.box(4, 2, 11, 6, white);
        p.box(5, 9, 10, 13, grey);
        break;
    case ID_FILE_REFRESH:
        // The arc leaves a gap at the right, and its last dot at (12, 5) meets the head's first
        // row.
        p.arc(8, 8, 5, 40, 330, green);
        p.head(13, 6, 0, 1, green, 2);
        break;
    case ui::ID_EDIT_CUT:
        p.line(4, 1, 10, 10, black);
        p.line(11, 1, 5, 10, black);
        p.arc(4, 12, 2, 0, 360, red);
        p.arc(11, 12, 2, 0, 360, red);
        break;
    case ui::ID_EDIT_COPY:
        p.box(1, 1, 9, 10, white);
        p.box(5, 5, 14, 14, white);
        break;
    case ui::ID_EDIT_PASTE:
        p.box(2, 2, 11, 14, brown);
        p.box(5, 1, 8, 3, grey);
        p.box(6, 6, 14, 15, white);
        break;
    case ID_EDIT_SELECT:
        p.frame(1, 1, 12, 10, black, true);
        p.line(8, 7, 14, 13, red);
        p.head(8, 7, -1, 0, red, 2);
        break;
    case ui::ID_FILE_PRINT:
        p.box(4, 1, 11, 6, white);
        p.box(1, 6, 14, 11, grey);
        p.box(4, 11, 11, 14, white);
        break;
    case ui::ID_APP_ABOUT:
        p.arc(7, 7, 6, 0, 360, blue);
        p.letter('?', 6, 5, blue);
        break;
    case ID_VIEW_ROTATE: rotate_arrows(p, 0); break;
    case ID_VIEW_ROTATE_X: rotate_arrows(p, 'X'); break;
    case ID_VIEW_ROTATE_Y: rotate_arrows(p, 'Y'); break;
    case ID_VIEW_ROTATE_Z: rotate_arrows(p, 'Z'); break;
    case ID_VIEW_SHIFT_XY: four_arrows(p, 7, 7, 5, black); break;
    case ID_VIEW_SHIFT_Z:
        p.line(5, 2, 5, 13, black);
        p.head(5, 2, 0, -1, black, 2);
        p.head(5, 13, 0, 1, black, 2);
        p.letter('Z', 10, 6, black);
        break;
    case ID_VIEW_SCROLL:
        p.frame(0, 0, 15, 15, dark);
        four_arrows(p, 7, 7, 5, blue);
        break;
    case ID_VIEW_ZOOM: lens(p, 6, 6, 4); break;
    case ID_VIEW_ZOOM_RECT:
        p.frame(1, 1, 14, 14, red, true);
        lens(p, 6, 6, 3);
        break;
    case ID_VIEW_ZOOM_FIT:
        // Each pass draws four strokes; c = 0 and c = 15 together mark all four corners.
        for (int c : {0, 15}) {
            p.line(c, 0, c, 4, red);
            p.line(c, 11, c, 15, red);
            p.line(0, c, 4, c, red);
            p.line(11, c, 15, c, red);
        }
        lens(p, 6, 6, 3);
        break;
    case ID_VIEW_PREVIOUS:
        p.line(3, 8, 13, 8, blue);
        p.head(3, 8, -1, 0, blue);
        break;
    case ID_OPTIONS_APPEARANCE:
        p.box(1, 1, 7, 7, red);
        p.box(8, 1, 14, 7, green);
        p.box(1, 8, 7, 14, blue);
        p.box(8, 8, 14, 14, yellow);
        break;
    case ID_OPTIONS_FIELD_VARIABLE:
        // Columns 1 to 4 are blue, 5 to 9 green, 10 to 14 red.
        for (int x = 1; x <= 14; ++x)
            p.line(x, 8, x, 14, x < 5 ? blue : x < 10 ? green : red);
        p.letter('F', 6, 1, black);
        break;
    case ID_TOOLS_CHART:
        p.line(1, 1, 1, 14, black);
        p.line(1, 14, 14, 14, black);
        p.line(2, 11, 6, 5, red);
        p.line(6, 5, 9, 9, red);
        p.line(9, 9, 14, 2, red);
        break;
    case ID_OPTIONS_VECTORS:
        for (int k = 0; k < 3; ++k) {
            p.line(2 + 4 * k, 14, 2 + 4 * k, 5, blue);
            p.head(2 + 4 * k, 5, 0, -1, blue, 2);
        }
        break;
    default:
        // An id without a drawing gets an empty frame, so toolbar_pictures still has a picture for
        // it and the later ones keep their places.
        p.frame(0, 0, 15, 15, dark);
        break;
    }
    return p.picture();
}

} // namespace

// Zero entries get no picture, so positions count nonzero buttons only: for 5, 0, 7 the second
// picture belongs to 7.
std::vector<ui::icon_picture> toolbar_pictures(const bar_resource& bar) {
    std::vector<ui::icon_picture> out;
    for (int id : bar.buttons)
        if (id != 0)
            out.push_back(picture_of(id));
    return out;
}

// A grid surface under a colour field, in a dark frame.
ui::icon_picture program_icon() {
    canvas p(32);
    for (int y = 1; y < 31; ++y)
        for (int x = 1; x < 31; ++x) {
            // y counts double, so the colours slant. t runs from about 0.03 at the top left to
            // 0.97 at the bottom right.
            const double t = (x + 2.0 * y) / 93.0; // blue to red
            // The ramps overlap: t = 0.5 gives red 128, green 255, blue 128. Clamping keeps red
            // and blue within a byte, so they can't spill into a neighbouring channel when packed;
            // green needs none while t lies between 0 and 1.
            const int r = int(std::lround(255 * std::clamp(2 * t - 0.5, 0.0, 1.0)));
            const int g = int(std::lround(255 * (1 - std::abs(2 * t - 1))));
            const int b = int(std::lround(255 * std::clamp(1.5 - 2 * t, 0.0, 1.0)));
            p.dot(x, y, 0xFF000000u | std::uint32_t(r << 16) | std::uint32_t(g << 8) |
                            std::uint32_t(b));
        }
    for (int k = 4; k < 31; k += 6) {
        p.line(k, 1, k, 30, dark);
        p.line(1, k, 30, k, dark);
    }
    p.frame(0, 0, 31, 31, 0xFF202020);
    return p.picture();
}

} // namespace orvex
