/*
 * Limits points and rectangles to the bounds of another rectangle, one coordinate at a time.
 */
#include "orvex/rect_clamp.h"

namespace {

// v clamped into [lo, hi]; unchanged when the interval is empty.
int clamp_into(int v, int lo, int hi) {
    if (hi < lo)
        return v;
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

// Right and bottom are exclusive: with left 0 and right 10, x = 12 becomes 9.
ui::point clamp_to_rect(const ui::rect& r, ui::point p) {
    return {clamp_into(p.x, r.left, r.right - 1), clamp_into(p.y, r.top, r.bottom - 1)};
}

// An inner rectangle wholly outside collapses onto an edge: 12..20 against 0..10 gives 10..10.
ui::rect clip_rect(const ui::rect& outer, const ui::rect& inner) {
    return {clamp_into(inner.left, outer.left, outer.right),
            clamp_into(inner.top, outer.top, outer.bottom),
            clamp_into(inner.right, outer.left, outer.right),
            clamp_into(inner.bottom, outer.top, outer.bottom)};
}
