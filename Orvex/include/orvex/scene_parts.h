#pragma once

// The pieces of the 3-D frame drawn in immediate mode: segments, arrow heads,
// window-space overlays, the axis tripod, the backdrop's markers and the
// vector field with its node masks. They need the view's context.
#include "orvex/field_draw.h"

#include "api/field_viewing.h"
#include "ui/types.h"

#include <string>
#include <vector>

using camera_type = qor::field_viewing<double>;

// A window point (y up from the viewport's bottom) through GL's current
// model-view, projection and viewport.
qor::xyzVec<double> window_to_model(double x, double y, double depth);

// A point at `from` and a line to `to` (to + from when relative).
void draw_segment(const qor::xyzVec<double>& from, const qor::xyzVec<double>& to, float line_width,
                  float point_size, const RGBA& colour, bool relative);
// Four faces of a pyramid of length s at the tip; nothing for tip == tail.
void draw_arrow_head(const qor::xyzVec<double>& tip, const qor::xyzVec<double>& tail, double s,
                     const RGBA& colour);

// Client points (y down) through the camera at depth 0.001; lighting stays off.
void draw_window_line(camera_type& camera, ui::point a, ui::point b, const RGBA& colour);
void draw_window_polyline(camera_type& camera, const std::vector<ui::point>& points,
                          const RGBA& colour);
void draw_window_rectangle(camera_type& camera, ui::point a, ui::point b, const RGBA& colour);

// A black square of half size h with a white one inside at a window point (y
// up); nothing on or outside the viewport's edges.
void draw_backdrop_marker(double x, double y, double h);
// X, Y and Z of the model's turn at (40, 40) of the window.
void draw_axis_tripod();

// Which nodes carry a vector: one mask per block, and the spacing they were
// made for (-1: none yet).
struct vector_masks {
    std::vector<std::vector<bool>> masks;
    double key = -1;
};
vector_masks& vector_sample_cache();

// Every node, then (spacing above 1e-10) only one of the nodes within
// spacing % of the half size that face alike.
void thin_vector_nodes(fieldDraw& draw, double spacing);
// The vectors of the visible blocks; masks of a wrong length are made anew.
void draw_vectors(fieldDraw& draw, bool printing);
void draw_block_vectors(fieldDraw& draw, int b, const std::vector<bool>& mask, bool printing);
