/*
 * Checks, from tables of cases, that a point or a rectangle is brought inside another rectangle,
 * and that a direction in which the outer one is empty or inverted leaves the coordinates alone.
 * Horizontal and vertical are handled apart, so one can be clamped while the other stays.
 */
#include "orvex/rect_clamp.h"

#include <gtest/gtest.h>

namespace {

TEST(Orvex_RectClamp, points_and_rectangles_are_kept_inside) {
    struct point_case {
        const char* what;
        ui::rect r;
        ui::point p, expected;
    };
    // Right and bottom lie outside the rectangle, so in {0, 0, 10, 20} the point (10, 20) moves to
    // (9, 19). One pixel wide, from 4 to 5, leaves x = 4 as the one choice.
    const point_case points[] = {
        {"inside stays", {0, 0, 10, 20}, {3, 4}, {3, 4}},
        {"left and top", {2, 3, 10, 20}, {-5, 0}, {2, 3}},
        {"right and bottom end one pixel in", {0, 0, 10, 20}, {10, 20}, {9, 19}},
        {"far outside", {0, 0, 10, 20}, {500, -500}, {9, 0}},
        {"one pixel wide", {4, 4, 5, 5}, {9, 0}, {4, 4}},
        {"empty width leaves x", {5, 0, 5, 20}, {9, 30}, {9, 19}},
        {"inverted height leaves y", {0, 8, 10, 2}, {-3, 40}, {0, 40}},
        {"both empty", {3, 3, 3, 3}, {7, -7}, {7, -7}},
    };
    for (const auto& c : points)
        EXPECT_EQ(clamp_to_rect(c.r, c.p), c.expected) << c.what;

    struct rect_case {
        const char* what;
        ui::rect outer, inner, expected;
    };
    // Here the outer's right and bottom are allowed values: 150 and 160 both become 100, giving an
    // empty rectangle at the edge. The four numbers are clamped singly, so an inverted inner one
    // is not put in order.
    const rect_case rects[] = {
        {"inside stays", {0, 0, 100, 50}, {10, 5, 20, 15}, {10, 5, 20, 15}},
        {"both ends included", {0, 0, 100, 50}, {-10, -5, 120, 60}, {0, 0, 100, 50}},
        {"wholly right", {0, 0, 100, 50}, {150, 10, 160, 20}, {100, 10, 100, 20}},
        {"inverted inner is clamped as it is", {0, 0, 100, 50}, {90, 60, -4, 2}, {90, 50, 0, 2}},
        {"empty outer width: left and right unchanged",
         {5, 0, 4, 50},
         {-10, -5, 120, 60},
         {-10, 0, 120, 50}},
        {"empty outer height: top and bottom unchanged",
         {0, 9, 100, 3},
         {-10, -5, 120, 60},
         {0, -5, 100, 60}},
        {"a point-sized outer pins the pair", {7, 7, 7, 7}, {0, 0, 20, 20}, {7, 7, 7, 7}},
    };
    for (const auto& c : rects)
        EXPECT_EQ(clip_rect(c.outer, c.inner), c.expected) << c.what;
}

} // namespace
