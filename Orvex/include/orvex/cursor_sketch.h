#pragma once

// Cursor pictures drawn in code: black lines edged in white on a clear square,
// the hot spot in its middle.
#include "ui/cursor.h"

#include <string>
#include <vector>

class cursor_sketch {
public:
    static constexpr int side = 32;
    static constexpr int hot = 15;

    cursor_sketch();

    // A black pixel with a white edge where nothing is drawn yet.
    void dot(int x, int y);
    void line(int x1, int y1, int x2, int y2);
    // The outline of a square of `size` pixels centred on the hot spot.
    void square(int size);
    // Thin cross hairs with a gap of `gap` pixels around the hot spot.
    void cross(int gap);
    // An arrow head at (x, y) pointing along (dx, dy), one of the four directions.
    void arrow_head(int x, int y, int dx, int dy);
    // An arc of a circle round (cx, cy) from angle a0 to a1 (degrees, y down).
    void arc(int cx, int cy, int radius, int a0, int a1);

    ui::cursor_picture picture() const { return {rows_, {hot, hot}}; }

private:
    static bool inside(int x, int y) { return x >= 0 && y >= 0 && x < side && y < side; }
    std::vector<std::string> rows_;
};
