/*
 * Draws small pictures as rows of characters: '#' for a stroke, '.' for a one-cell halo around it,
 * a space for an untouched cell. The shapes are built from lines or dots that all end in dot,
 * which drops points outside the grid, so callers need not clip.
 */
#include "orvex/cursor_sketch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

cursor_sketch::cursor_sketch() : rows_(side, std::string(side, ' ')) {}

void cursor_sketch::dot(int x, int y) {
    if (!inside(x, y))
        return;
    // The stroke overwrites halo, but the halo fills only blank cells, so crossing strokes never
    // erase each other.
    rows_[size_t(y)][size_t(x)] = '#';
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (inside(x + dx, y + dy) && rows_[size_t(y + dy)][size_t(x + dx)] == ' ')
                rows_[size_t(y + dy)][size_t(x + dx)] = '.';
}

void cursor_sketch::line(int x1, int y1, int x2, int y2) {
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    // From (0,0) to (4,2), n is 4 and y runs 0, 0, 1, 1, 2; equal ends give n = 0 and one dot.
    for (int i = 0; i <= n; ++i)
        dot(x1 + (n ? (x2 - x1) * i / n : 0), y1 + (n ? (y2 - y1) * i / n : 0));
}

void cursor_sketch::square(int size) {
    const int a = hot - size / 2, b = a + size - 1;
    line(a, a, b, a);
    line(b, a, b, b);
    line(b, b, a, b);
    line(a, b, a, a);
}

void cursor_sketch::cross(int gap) {
    line(hot, 2, hot, hot - gap);
    line(hot, hot + gap, hot, side - 3);
    line(2, hot, hot - gap, hot);
    line(hot + gap, hot, side - 3, hot);
}

void cursor_sketch::arrow_head(int x, int y, int dx, int dy) {
    for (int i = 1; i <= 4; ++i)
        line(x - dx * i - dy * i, y - dy * i - dx * i, x - dx * i + dy * i, y - dy * i + dx * i);
}

void cursor_sketch::arc(int cx, int cy, int radius, int a0, int a1) {
    for (int a = a0; a <= a1; a += 4) {
        const double t = a * std::numbers::pi / 180;
        dot(cx + int(std::lround(radius * std::cos(t))), cy + int(std::lround(radius * std::sin(t))));
    }
}
