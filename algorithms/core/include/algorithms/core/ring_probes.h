#pragma once
// Probes on square rings around a pixel. The ring of half-size r around (x, y)
// is the outline of the square from x - r to x + r and y - r to y + r. Only ring
// pixels inside the image are read; a ring wholly outside reads nothing.

#include "algorithms/core/mask_arithmetic.h"

// The smallest, over the rings r = r1, r1 + 2, ... below r2, of the largest value
// on each ring (-1e30 for a ring with no pixel inside); 1e30 when r1 >= r2.
void ring_max_min(const float_store& data, int x, int y, int r1, int r2, float& value);
// r when the values on ring r sum to 0, else 1000.
void ring_is_empty(const int_store& data, int x, int y, int r, int& value);
// The same over the processed pixels of the ring.
void ring_is_empty_masked(const int_store& data, const bool_store& bkgr, const bool_store& roi,
                          int x, int y, int r, int& value);
// The first r from min(limit + 1, start) up to limit + 1 whose ring sums to 0;
// 1000 when none does.
void empty_ring_radius(const int_store& data, int x, int y, int limit, int start, int& value);
// The same counting only processed pixels.
void empty_ring_radius_masked(const int_store& data, const bool_store& bkgr, const bool_store& roi,
                              int x, int y, int limit, int start, int& value);
