#pragma once

// Selecting and unselecting by an outline drawn on the view: a pointer click, a
// line or a rectangle take whole blocks, a free-form outline single nodes. Each
// ray runs from the near (p0) to the far (p1) clipping plane.
#include "api/field_master.h"
#include "api/line3.h"

#include <vector>

namespace region_shape {
constexpr int pointer = 0;
constexpr int line = 1;
constexpr int rectangle = 2;
constexpr int free_form = 3; // any other value too
} // namespace region_shape

// Sets (select) or clears the selection flags of what the outline takes; with
// only_visible, only what no other surface hides from the camera. The master's
// selection field is made when it has none. Needs at least two rays.
void select_in_region(qor::FieldMaster<qor::xyzVec<double>> &field,
                      const std::vector<qor::Line3> &rays, int shape, bool only_visible,
                      bool select, bool orthographic);

// Whether the outline's rays wind around the node by more than half a turn,
// either way.
bool region_contains(const std::vector<qor::Line3> &rays, const qor::xyzVec<double> &node);

// The eye point of a perspective camera from two of its rays: the point of ray 1's
// line from which ray 0's far point is seen along ray 0. False when the rays are
// parallel.
bool region_eye_point(const qor::Line3 &ray0, const qor::Line3 &ray1, qor::xyzVec<double> &eye);
