#pragma once
// Pixel offsets of a circle outline and of a filled disc (midpoint circle walk).
// The lists grow as needed, so any radius fits; r <= 0 gives empty lists.

#include <vector>

// Offsets (dx[i], dy[i]) of the outline of radius r, each once: r = 1 gives the
// four neighbours, r = 2 twelve offsets, r = 3 sixteen.
void circle_outline_offsets(int r, std::vector<int> &dx, std::vector<int> &dy);

// Offsets of the filled disc bounded by the same walk, each once, row by row
// from dy = -r to r and within a row from left to right.
void disc_offsets(int r, std::vector<int> &dx, std::vector<int> &dy);
