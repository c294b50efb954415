#pragma once
// Puts four user-placed markers into a fixed corner order for the directional
// filters.

// Reorders the points P1..P4 in place so that P1 and P4 form the left pair and
// P2 and P3 the right pair (split at the mean of the two middle x values); then
// orders each pair by x when the line from the left pair's mean to the right
// pair's mean is steep (at least 45 degrees), else puts the larger y first.
void order_four_markers(float &x1, float &y1, float &x2, float &y2, float &x3, float &y3, float &x4,
                        float &y4);
