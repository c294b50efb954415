#pragma once

// What lies under a pick ray: the blocks it crosses, the node nearest to it,
// the surface point and value under it, and a field's value at a node. The
// queries look at visible blocks only and count a hit for 0 < t < 1. There is
// no spatial index: every element of every visible block is tested.
//
// The members of the master (field_master.h):
// - intersect_ray (segment, blocks, parameters): appends one (block, t) per
//   element hit, structured cells as quadrilaterals, in block and element
//   order; only blocks whose box the line meets are tested. True when a hit was
//   appended.
// - nearest_node (tolerance, segment, block, node, facing only): the node
//   nearest to the line, closer than the tolerance; the first node wins a tie.
//   Facing only passes over nodes whose normal (node_normal) makes a scalar
//   product >= 0 with the segment's direction. Both outputs -1 and false when
//   none is found; a segment shorter than 1e-10 finds none.
// - pick_value (name, segment, tolerance, point, value, skip undefined): the
//   nearest hit's point and the named field's value there. False, writing
//   nothing, without blocks, fields or a field of that name, and as soon as a
//   visible block holds no values of it. Values below -8e9 are undefined: with
//   skip undefined the elements that have one are passed over, without it the
//   value is -1e10.
//
// Elements with a corner outside their block's nodes, structured grids larger
// than their node arrays and blocks without topology are passed over. A value
// array shorter than its block's node array counts as no data.
#include "api/field_master.h"
#include "api/line3.h"

#include <span>
#include <string>

namespace qor {

// Node j's "$_N" value; (0, 0, 1) when the master has no vector field "$_N" or
// it holds no data on block i. The node is not checked.
xyzVec<double> node_normal(const FieldMaster<xyzVec<double>>& master, int i, int j);
// Block i's "$_N" values for a walk over all its nodes; null where node_normal
// gives (0, 0, 1).
const xyzVec<double>* node_normals(const FieldMaster<xyzVec<double>>& master, int i);

// The line meets the box of the block's nodes (a face's quadrilateral at
// tolerance 1e-9, wherever on the line). A flat block is found through its
// faces; a block whose nodes lie on one line never is. The block must exist.
bool block_box_hit(const FieldMaster<xyzVec<double>>& master, int block, const Line3& segment);

// Selects (or unselects) the blocks the segment hits: the one nearest to p0
// (on equal t the later hit), or every hit in order. Nothing without a hit;
// the selection's IndexError passes on.
void pick_blocks(FieldMaster<xyzVec<double>>& master, const Line3& segment, bool nearest_only,
                 bool select);

// The named double field's value at the node; 0 when no field has the name, it
// holds no doubles or no data on the block. The node is not checked.
double value_at(const FieldMaster<xyzVec<double>>& master, int block, int node,
                const std::string& name);

// The corner values interpolated linearly at the point, measured along the
// triangle's normal. False unless there are three values. Without skip
// undefined a value below -8e9 gives -1e10; with it, false. Values equal
// within 1e-15 give the first.
bool interpolate_in_triangle(const Triangle3& triangle, const xyzVec<double>& point,
                             std::span<const double> values, double tolerance, double& value,
                             bool skip_undefined);

} // namespace qor
