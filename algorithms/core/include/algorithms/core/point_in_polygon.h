#pragma once
// Point against polygon by counting edge crossings.

#include "api/array_store.h"

// Whether (x, y) lies inside the polygon of the first n vertices (n cut to the
// shorter store). The edges tested run from vertex i to i + 1 for i = 0 .. n - 2,
// so a closed polygon repeats its first vertex at the end. An edge counts when
// it straddles the line through the point half-open (y_i < y <= y_i+1 or
// y_i+1 < y <= y_i) and crosses it strictly right of x; an odd count is inside.
// n < 2 gives false.
bool point_in_polygon(const qor::arrayStore<float, 1> &xs, const qor::arrayStore<float, 1> &ys,
                      int n, float x, float y);
