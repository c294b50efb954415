#pragma once
// Integer rasterisers: one-pixel and thick lines and small squares of one value
// in a float store. Pixels outside the store are skipped, never clamped, except
// that draw_line first moves its ends into the store.

#include "algorithms/core/mask_arithmetic.h"

// Clamps both ends into the store, then draws the line with the drawer that
// fits: vertical, horizontal, y-major or x-major. An end outside bends the line
// towards the clamped end rather than cutting it.
void draw_line(int x1, int y1, int x2, int y2, float value, float_store &store);

// Bresenham line for |y2 - y1| <= |x2 - x1|, both ends included, run left to
// right whichever end comes first (a zero error steps y).
void draw_line_x_major(int x1, int y1, int x2, int y2, float value, float_store &store);

// The same with the roles of x and y exchanged, for |y2 - y1| > |x2 - x1|.
void draw_line_y_major(int x1, int y1, int x2, int y2, float value, float_store &store);

// Column x from the smaller to the larger row.
void draw_line_vertical(int x, int y1, int y2, float value, float_store &store);

// Row y from the smaller to the larger column.
void draw_line_horizontal(int x1, int x2, int y, float value, float_store &store);

// Nine one-pixel lines shifted by -1, 0, 1 in x and y: a line 3 pixels wide.
void draw_thick_line(int x1, int y1, int x2, int y2, float value, float_store &store);

// The 3 x 3 and 5 x 5 squares centred on (x, y).
void draw_square_3x3(int x, int y, float value, float_store &store);
void draw_square_5x5(int x, int y, float value, float_store &store);
