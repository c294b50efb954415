/*
 * Tests the line and square drawers by comparing sets of pixels. drawn clears a store, lets a
 * callable draw into it with the value 1 and has marked collect the pixels equal to 1; the
 * expected set is listed by hand or built by rect. Using sets means that neither the drawing order
 * nor a pixel drawn twice matters. Many coordinates lie outside the store on purpose, as the
 * drawers have to handle those themselves.
 */
#include "algorithms/core/line_drawing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>

namespace {

using pixels = std::set<std::pair<int, int>>;

// The pixels of the store that hold 1.
pixels marked(const float_store &s) {
    pixels p;
    for (int y = 0; y < s.size[1]; ++y)
        for (int x = 0; x < s.size[0]; ++x)
            if (s(x, y) == 1)
                p.insert({x, y});
    return p;
}

template <class Draw> pixels drawn(int w, int h, Draw draw) {
    float_store s(w, h);
    s.fill(0);
    draw(s);
    return marked(s);
}

// Both corners are included, so rect(0, 0, 0, 0) is one pixel.
pixels rect(int x0, int y0, int x1, int y1) {
    pixels p;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            p.insert({x, y});
    return p;
}

TEST(Algorithms_DrawLine, bresenham_cases) {
    struct Case {
        const char *what;
        int x1, y1, x2, y2;
        pixels want;
    } const cases[] = {
        {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"zero error steps", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
        {"steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {"downwards", 0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {"whole row", -5, 2, 20, 2, rect(0, 2, 9, 2)},
        {"column", 4, 9, 4, -3, rect(4, 0, 4, 7)},
        // Ends outside are moved in: (12, -4) becomes (9, 0), so the line bends
        // to (9, 0) instead of being cut at the border.
        {"bent", 3, 3, 12, -4, {{3, 3}, {4, 2}, {5, 2}, {6, 1}, {7, 1}, {8, 0}, {9, 0}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(drawn(10, 8, [&](float_store &s) { draw_line(c.x1, c.y1, c.x2, c.y2, 1, s); }),
                  c.want)
            << c.what;
        // Swapping the ends must not move a pixel, which matters at ties. From (0, 0) to (2, 1)
        // the line is at y = 0.5 for x = 1, and (1, 1) is expected both ways; rounding that
        // followed the drawing direction could give (1, 0) one way.
        EXPECT_EQ(drawn(10, 8, [&](float_store &s) { draw_line(c.x2, c.y2, c.x1, c.y1, 1, s); }),
                  c.want)
            << c.what << " reversed";
    }
}

TEST(Algorithms_DrawLine, every_drawer_gives_the_same_pixels_from_either_end) {
    std::mt19937 rng(5);
    // Gives -10 to 19, so on the 11 x 7 store the ends fall inside as well as beyond every border.
    auto coord = [&] { return int(rng() % 30) - 10; };
    using drawer = void (*)(int, int, int, int, float, float_store &);
    for (int round = 0; round < 400; ++round) {
        const int x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
        // The two Bresenham drawers serve their own slopes only.
        const bool shallow = std::abs(y2 - y1) <= std::abs(x2 - x1);
        const drawer drawers[] = {draw_line, shallow ? draw_line_x_major : draw_line_y_major,
                                  draw_thick_line};
        // Each drawer is compared with itself, ends swapped, and not with the other drawers;
        // draw_thick_line marks a wider set anyway.
        for (drawer d : drawers)
            ASSERT_EQ(drawn(11, 7, [&](float_store &s) { d(x1, y1, x2, y2, 1, s); }),
                      drawn(11, 7, [&](float_store &s) { d(x2, y2, x1, y1, 1, s); }))
                << x1 << "," << y1 << " " << x2 << "," << y2;
        ASSERT_EQ(drawn(11, 7, [&](float_store &s) { draw_line_vertical(x1, y1, y2, 1, s); }),
                  drawn(11, 7, [&](float_store &s) { draw_line_vertical(x1, y2, y1, 1, s); }));
        ASSERT_EQ(drawn(11, 7, [&](float_store &s) { draw_line_horizontal(x1, x2, y1, 1, s); }),
                  drawn(11, 7, [&](float_store &s) { draw_line_horizontal(x2, x1, y1, 1, s); }));
    }
}

TEST(Algorithms_DrawLine, thick_lines_and_squares) {
    struct Case {
        const char *what;
        void (*draw)(float_store &);
        pixels want;
    } const cases[] = {
        {"thick row", [](float_store &s) { draw_thick_line(2, 5, 7, 5, 1, s); }, rect(1, 4, 8, 6)},
        {"thick at the border", [](float_store &s) { draw_thick_line(0, 0, 0, 3, 1, s); },
         rect(0, 0, 1, 4)},
        {"square 3x3", [](float_store &s) { draw_square_3x3(4, 4, 1, s); }, rect(3, 3, 5, 5)},
        {"square 3x3 corner", [](float_store &s) { draw_square_3x3(9, 9, 1, s); },
         rect(8, 8, 9, 9)},
        {"square 5x5", [](float_store &s) { draw_square_5x5(5, 5, 1, s); }, rect(3, 3, 7, 7)},
        {"square 5x5 origin", [](float_store &s) { draw_square_5x5(0, 0, 1, s); },
         rect(0, 0, 2, 2)},
        {"square outside", [](float_store &s) { draw_square_5x5(-3, 4, 1, s); }, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(drawn(10, 10, c.draw), c.want) << c.what;
}

TEST(Algorithms_DrawLine, tiny_and_empty_stores) {
    auto all = [](float_store &s) {
        draw_line(-5, -5, 5, 5, 1, s);
        draw_line_x_major(-3, 0, 3, 1, 1, s);
        draw_line_y_major(0, -3, 1, 3, 1, s);
        draw_line_vertical(0, -2, 2, 1, s);
        draw_line_horizontal(-2, 2, 0, 1, s);
        draw_thick_line(0, 0, 0, 0, 1, s);
        draw_square_3x3(0, 0, 1, s);
        draw_square_5x5(1, 1, 1, s);
        // INT_MAX - INT_MIN and INT_MAX + 2 do not fit an int, so these calls exercise coordinates
        // for which plain int arithmetic would overflow.
        draw_line(INT_MIN, INT_MAX, INT_MAX, INT_MIN, 1, s);
        draw_thick_line(INT_MAX, INT_MIN, INT_MIN, INT_MAX, 1, s);
        draw_square_5x5(INT_MAX, INT_MIN, 1, s);
    };
    // On a single pixel the calls together must mark it, and on stores with a zero side they must
    // mark nothing.
    EXPECT_EQ(drawn(1, 1, all), rect(0, 0, 0, 0));
    EXPECT_EQ(drawn(0, 0, all), pixels());
    EXPECT_EQ(drawn(3, 0, all), pixels());
    // A default-constructed store is passed without being sized or filled first; here the test
    // only requires that the calls return.
    float_store none;
    all(none);
}

} // namespace
