#pragma once

// Where the whole line O + t D meets the triangle V1 V2 V3. Codes: 0 no
// meeting; 1 a vertex lies on the line, or the triangle has shrunk to a point
// on it, or to a segment that the line contains (X = that vertex or point);
// 2 the origin lies on an edge (X = O), or the line crosses a triangle shrunk
// to a segment (X = the crossing); 3 the line meets the triangle at X.
// Each argument is three doubles; D is not zero.
int ray_hits_triangle(const double V1[3], const double V2[3], const double V3[3], const double D[3],
                      const double O[3], double X[3]);
