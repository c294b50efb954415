#pragma once
// Iterative smoothing of a mask's outline inside an area: erosion of lone
// pixels and spurs, filling of small holes and notches.

#include "algorithms/core/mask_arithmetic.h"

// Clears, pass after pass, each pixel of M inside O that has at least k of its
// 8 neighbours (inside the image) outside M and inside O; border pixels need
// max(k - 3, 0), corners more than max(k - 5, 0). A pass counts from M as it
// stood when the pass began; passes repeat while one clears anything. k < 0
// does nothing; masks of different sizes are left alone.
void mask_clear_by_neighbours(bool_store& m, const bool_store& o, int k);
// The twin: sets each pixel outside M and inside O that has at most k such
// neighbours (border max(k - 3, 0), corner max(k - 5, 0)).
void mask_set_by_neighbours(bool_store& m, const bool_store& o, int k);
// Clears by 5 neighbours, then sets by 2, inside the ROI.
void background_smooth(bool_store& bkgr, const bool_store& roi);
// background_smooth on the inverted background, inverted back.
void background_smooth_inverted(bool_store& bkgr, const bool_store& roi);
