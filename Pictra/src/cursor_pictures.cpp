// The pictures of the image view's cursors: 32 x 32, black lines edged in white,
// the hot spot at (15, 15).
#include "pictra/resources.h"

#include "ui/cursor.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace pictra {

namespace {

constexpr int side = 32;
constexpr int hot = 15;

class sketch {
public:
    sketch() : rows(side, std::string(side, ' ')) {}

    // A black pixel with a white edge where nothing is drawn yet.
    void dot(int x, int y) {
        if (!inside(x, y))
            return;
        rows[size_t(y)][size_t(x)] = '#';
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inside(x + dx, y + dy) && rows[size_t(y + dy)][size_t(x + dx)] == ' ')
                    rows[size_t(y + dy)][size_t(x + dx)] = '.';
    }
    void line(int x1, int y1, int x2, int y2) {
        const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        for (int i = 0; i <= n; ++i)
            dot(x1 + (n ? (x2 - x1) * i / n : 0), y1 + (n ? (y2 - y1) * i / n : 0));
    }
    // The outline of a square of `size` pixels centred on the hot spot.
    void square(int size) {
        const int a = hot - size / 2, b = a + size - 1;
        line(a, a, b, a);
        line(b, a, b, b);
        line(b, b, a, b);
        line(a, b, a, a);
    }
    // Thin cross hairs with a gap of `gap` pixels around the hot spot.
    void cross(int gap) {
        line(hot, 2, hot, hot - gap);
        line(hot, hot + gap, hot, side - 3);
        line(2, hot, hot - gap, hot);
        line(hot + gap, hot, side - 3, hot);
    }
    ui::cursor_picture picture() const { return {rows, {hot, hot}}; }

private:
    static bool inside(int x, int y) { return x >= 0 && y >= 0 && x < side && y < side; }
    std::vector<std::string> rows;
};

// An arrow head at (x, y) pointing along (dx, dy), one of the four directions.
void head(sketch& s, int x, int y, int dx, int dy) {
    for (int i = 1; i <= 4; ++i) {
        s.line(x - dx * i - dy * i, y - dy * i - dx * i, x - dx * i + dy * i, y - dy * i + dx * i);
    }
}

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
    sketch s;
    s.line(hot, 3, hot, side - 4);
    s.line(3, hot, side - 4, hot);
    head(s, hot, 3, 0, -1);
    head(s, hot, side - 4, 0, 1);
    head(s, 3, hot, -1, 0);
    head(s, side - 4, hot, 1, 0);
    return s.picture();
}

ui::cursor_picture zoom_drag_cursor() {
    sketch s;
    s.square(9); // the lens
    s.line(hot + 5, hot + 5, 26, 26);
    s.line(hot, 2, hot, 8); // up and down: drag to zoom
    head(s, hot, 2, 0, -1);
    s.line(hot, side - 9, hot, side - 3);
    head(s, hot, side - 3, 0, 1);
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
    const int caps[] = {1, 4, 8, 12, 16, 24};
    for (int i = 0; i < 6; ++i)
        ui::register_cursor(IDC_MARK_FIRST + i, mark_cursor(caps[i]));
}

} // namespace pictra
