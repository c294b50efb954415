#pragma once
// Triangulation of an image's markers: the triangle table that the drawing and
// the alignment by triangles fill, the point-in-triangle predicates both use,
// and the drawing of the triangulation into the image.

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/xy_geometry.h"
#include "api/markers.h"

#include <array>
#include <vector>

// One row per triangle, in the order of the triangle list. It grows with the
// triangle count.
struct triangle_table {
    // x0, y0, x1, y1, x2, y2, x0, y0: the vertices in single precision, the
    // first repeated; a vertex that matches no marker stays at 0.
    std::vector<std::array<float, 8>> xy;
    // i0, i1, i2, i0: the 0-based positions of the vertices' markers (0 when
    // none matches).
    std::vector<std::array<int, 4>> marker;
    // The triangle may claim pixels and be drawn: its vertices are finite and
    // near enough to the image to have a pixel.
    std::vector<unsigned char> usable;

    int size() const { return int(xy.size()); }
};

// Whether P lies in the angle at A spanned by the rays A->B and A->C, boundary
// included, by solving P - A = alpha (B - A) + beta (C - A) in single
// precision. A zero determinant along the way shows "*POINT* NO ANGLE" (unless
// quiet_mode) and answers false; B and C both straight above or below A answer
// false silently.
bool point_in_angle(float bx, float by, float ax, float ay, float cx, float cy, float px, float py);

// Whether P lies inside the triangle or on its boundary: the three angle tests,
// always all three.
bool point_in_triangle(float x1, float y1, float x2, float y2, float x3, float y3, float px,
                       float py);

// Replaces data by a picture of the triangulation of all markers (active or
// not): the interior of triangle k at vmin + (vmax - vmin)(k + 1) / (1.2 T),
// pixels outside every triangle at vmin, edges (3 pixels wide) and nodes (5 x 5)
// at vmax, vmin and vmax the image's former range. Shows the triangle count and
// the pixel counts. Fewer than 9 markers, or a triangulation without triangles,
// leave data as it is.
void draw_triangulation(float_store &data, const qor::markersArray &markers);

namespace algo {

// TriAngleSearch over the positions of all markers, tolerance 1e-10.
std::vector<xyPolygon<double>> triangulate_markers(const qor::markersArray &markers);

// Fills the table from the triangles: each vertex takes the first marker within
// 0.001 in x and in y. A triangle without 3 vertices shows
// "Triangle w/o 3 Vertexes !" and gives false.
bool fill_triangle_table(const std::vector<xyPolygon<double>> &triangles,
                         const qor::markersArray &markers, triangle_table &table);

// Sets every label of triangle k's pixels (inside or on it, within its search
// box) that no earlier triangle holds (label -1, not above -0.5) to k + 1 and
// calls claimed(x, y) for each; returns their number. An unusable triangle
// claims nothing.
template <class F>
long long claim_triangle(const triangle_table &table, int k, float_store &labels, F claimed);

} // namespace algo

#include "algorithms/markers/marker_triangulation_impl.h"
