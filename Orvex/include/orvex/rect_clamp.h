#pragma once

// Keeping mouse positions and drawn rectangles inside an image or a view.
#include "ui/types.h"

// The point with x clamped into [left, right - 1] and y into [top, bottom - 1]; a
// coordinate whose interval is empty is left as it is.
ui::point clamp_to_rect(const ui::rect& r, ui::point p);

// The inner rectangle with left and right clamped into [outer left, outer right]
// and top and bottom into [outer top, outer bottom], both ends included; a pair
// is left as it is when the outer interval is empty (left above right).
ui::rect clip_rect(const ui::rect& outer, const ui::rect& inner);
