/*
 * Draws lines and small filled squares of one value into a float image. draw_line pulls its
 * endpoints into the image and picks a vertical, horizontal, x-major or y-major routine; the two
 * sloped ones share one Bresenham loop with the axes exchanged. draw_thick_line repeats draw_line
 * with shifted endpoints. Pixels outside the image are skipped, and a store without data counts as
 * 0 x 0.
 */
#include "algorithms/core/line_drawing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

using i64 = std::int64_t;

int width(const float_store &s) {
    return s.data ? s.size[0] : 0;
}
int height(const float_store &s) {
    return s.data ? s.size[1] : 0;
}

void plot(float_store &s, i64 x, i64 y, float value) {
    // The test is done in 64 bits, before y is narrowed to int.
    if (x >= 0 && x < width(s) && y >= 0 && y < height(s))
        s.row(int(y))[x] = value;
}

// Moves v into 0 .. n - 1 (to 0 when n is 0, where nothing is drawn anyway).
int clamp_into(i64 v, int n) {
    return int(std::max<i64>(0, std::min<i64>(v, i64(n) - 1)));
}

// Bresenham along the major axis a (stepping by one) with the minor axis b
// following the error term; put(a, b) plots. limit: the first a past the store.
template <class Put> void bresenham(i64 a1, i64 b1, i64 a2, i64 b2, i64 limit, Put put) {
    // Walking always goes towards larger a, so swapped endpoints give the same pixels whenever a1
    // and a2 differ.
    if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const i64 da = a2 - a1;
    const i64 db = b2 > b1 ? b2 - b1 : b1 - b2;
    const i64 step = b2 > b1 ? 1 : -1;
    // b moves by at most one per step, so db must not exceed da or the line ends short of b2. From
    // (0, 0) to (4, 2), e starts at 0 and the points are (1, 1), (2, 1), (3, 2), (4, 2).
    i64 e = 2 * db - da;
    i64 b = b1;
    put(a1, b);
    for (i64 a = a1 + 1; a <= a2 && a < limit; ++a) {
        if (e < 0) {
            e += 2 * db;
        } else {
            e += 2 * db - 2 * da;
            b += step;
        }
        put(a, b);
    }
}

void draw_square(int x, int y, int half, float value, float_store &s) {
    const int w = width(s), h = height(s);
    // Clipping in 64 bits avoids overflow near the int limits; for an empty store x1 is at most -1
    // and the loops do not run.
    const i64 x0 = std::max<i64>(0, i64(x) - half), x1 = std::min<i64>(w - 1, i64(x) + half);
    const i64 y0 = std::max<i64>(0, i64(y) - half), y1 = std::min<i64>(h - 1, i64(y) + half);
    for (i64 yy = y0; yy <= y1; ++yy) {
        float *r = s.row(int(yy));
        for (i64 xx = x0; xx <= x1; ++xx)
            r[xx] = value;
    }
}

} // namespace

void draw_line_x_major(int x1, int y1, int x2, int y2, float value, float_store &store) {
    // The endpoints are not clamped here: steps at negative x plot nothing but keep the error term
    // on the true line.
    bresenham(x1, y1, x2, y2, width(store), [&](i64 x, i64 y) { plot(store, x, y, value); });
}

void draw_line_y_major(int x1, int y1, int x2, int y2, float value, float_store &store) {
    bresenham(y1, x1, y2, x2, height(store), [&](i64 y, i64 x) { plot(store, x, y, value); });
}

void draw_line_vertical(int x, int y1, int y2, float value, float_store &store) {
    if (x < 0 || x >= width(store))
        return;
    const int lo = std::max(0, std::min(y1, y2));
    const int hi = std::min(height(store) - 1, std::max(y1, y2));
    for (int y = lo; y <= hi; ++y)
        store.row(y)[x] = value;
}

void draw_line_horizontal(int x1, int x2, int y, float value, float_store &store) {
    if (y < 0 || y >= height(store))
        return;
    const int lo = std::max(0, std::min(x1, x2));
    const int hi = std::min(width(store) - 1, std::max(x1, x2));
    float *r = store.row(y);
    for (int x = lo; x <= hi; ++x)
        r[x] = value;
}

void draw_line(int x1, int y1, int x2, int y2, float value, float_store &store) {
    const int w = width(store), h = height(store);
    if (w == 0 || h == 0)
        return;
    // Each coordinate is clamped on its own, so an outside endpoint can change the slope: in a 10
    // x 10 store, (0, 0) to (20, 10) is drawn to (9, 9).
    x1 = clamp_into(x1, w), x2 = clamp_into(x2, w);
    y1 = clamp_into(y1, h), y2 = clamp_into(y2, h);
    if (x1 == x2)
        draw_line_vertical(x1, y1, y2, value, store);
    else if (y1 == y2)
        draw_line_horizontal(x1, x2, y1, value, store);
    else if (std::abs(x2 - x1) < std::abs(y2 - y1))
        draw_line_y_major(x1, y1, x2, y2, value, store);
    else
        draw_line_x_major(x1, y1, x2, y2, value, store);
}

void draw_thick_line(int x1, int y1, int x2, int y2, float value, float_store &store) {
    const int w = width(store), h = height(store);
    if (w == 0 || h == 0)
        return;
    // Both ends get the same offset, nine lines in all. A horizontal line at y = 5 from x = 2 to 6
    // fills rows 4 to 6 and columns 1 to 7, if the store reaches that far.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            draw_line(clamp_into(i64(x1) + dx, w), clamp_into(i64(y1) + dy, h),
                      clamp_into(i64(x2) + dx, w), clamp_into(i64(y2) + dy, h), value, store);
}

void draw_square_3x3(int x, int y, float value, float_store &store) {
    draw_square(x, y, 1, value, store);
}

void draw_square_5x5(int x, int y, float value, float_store &store) {
    draw_square(x, y, 2, value, store);
}
