#pragma once
// Triangulation of a point set (in practice an image's markers) by growing
// triangles over a front of open edges. Each triangle's apex is the point
// whose circle through the open edge is met first along the edge's
// perpendicular bisector, so the triangles are Delaunay where the growth is
// undisturbed. No messages, no exceptions of its own; standard headers only
// besides the geometry types.

#include "algorithms/core/xy_geometry.h"

#include <vector>

// Appends the triangles (front edge origin, front edge destination, apex) in
// the order they are found; all have their apex right of their first two
// vertices. Fewer than 3 points, or points all on one line, append nothing.
// The work runs on a copy shifted to non-negative coordinates; the new
// triangles come back in the input's frame. tolerance: how near two points
// must be (in x and in y) to count as one.
void TriAngleSearch(std::vector<xyVec<double>> points, double tolerance,
                    std::vector<xyPolygon<double>> &triangles);

// The steps, each usable on its own.

// min_x, min_y: the smallest coordinates (1e30 for no points); a negative one
// is subtracted from every point.
void shift_to_positive(std::vector<xyVec<double>> &points, double &min_x, double &min_y);
// Undoes the shift of one point.
void unshift_point(xyVec<double> &point, double min_x, double min_y);
// points[0] -> the point m reached by taking, from m = 1 on, every later point
// that lies left of or between points[0] -> points[m]. Fewer than 2 points
// give the degenerate edge at points[0] (at the origin for none).
xyEdge<double> first_edge(const std::vector<xyVec<double>> &points);
// The apex for the front edge: the best candidate whose sides cross no edge
// of the edge list and whose triangle is not listed yet; refused candidates
// are set aside and counted, and the search gives up once as many refusals
// as points are counted. On success both new sides go to the edge list.
bool find_apex(std::vector<xyEdge<double>> &edge_list, const std::vector<xyVec<double>> &points,
               const std::vector<xyPolygon<double>> &triangles, const xyEdge<double> &edge,
               xyVec<double> &apex, double tolerance);
// Among the allowed points right of the edge, the one whose circumcentre with
// the edge comes first along its perpendicular bisector (the earliest point
// on a tie). index is -1 when there is none; allowed must hold one flag per
// point.
bool tri_best_apex(const xyEdge<double> &edge, const std::vector<xyVec<double>> &points,
                   const std::vector<unsigned char> &allowed, xyVec<double> &apex, int &index,
                   double tolerance);
// Removes the first front edge near a -> b, or else appends b -> a.
void edge_front_toggle(std::vector<xyEdge<double>> &front, const xyVec<double> &a,
                       const xyVec<double> &b, double tolerance);
// Appends b -> a unless an edge near a -> b is listed.
void edge_list_add(std::vector<xyEdge<double>> &edge_list, const xyVec<double> &a,
                   const xyVec<double> &b, double tolerance);
// A listed triangle each of whose vertices is near some vertex of this one.
// Only polygons of 3 vertices take part.
bool triangle_listed(const xyPolygon<double> &triangle,
                     const std::vector<xyPolygon<double>> &triangles, double tolerance);
