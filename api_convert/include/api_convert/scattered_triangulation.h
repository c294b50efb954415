#pragma once

// A triangle topology for a block given as bare points on a surface: the
// points are projected onto their least-squares plane, triangulated there, and
// the planar triangles turned back into node indices. Nothing in the master
// changes; failures are the false result only.
#include "algorithms/core/xy_geometry.h"
#include "api/field_master.h"

#include <vector>

// Appends one (node, node, node) per triangle; false when block b has too few
// nodes, lies on a line, or a corner matches no node.
bool triangulate_scattered_block(const qor::FieldMaster<qor::xyzVec<double>> &master, int b,
                                 std::vector<qor::xyzVec<int>> &triangles);

// The plane h = a p + b q through the columns' centroid, fitted in least
// squares (sums in point order); raw normal (a, b, -1) and its unit vector.
// False for fewer than 3 points, columns of unequal length or a determinant
// below the threshold in magnitude.
bool fit_plane(const std::vector<double> &p, const std::vector<double> &q,
               const std::vector<double> &h, qor::xyzVec<double> &centroid,
               qor::xyzVec<double> &raw_normal, qor::xyzVec<double> &unit_normal, double threshold);

// Each triangle's corners as the lowest index of a point within 1e-10 in both
// coordinates; false (the triangles before it appended) at a corner without one.
bool match_triangle_nodes(const std::vector<xyVec<double>> &points,
                          const std::vector<xyPolygon<double>> &planar,
                          std::vector<qor::xyzVec<int>> &triangles);
