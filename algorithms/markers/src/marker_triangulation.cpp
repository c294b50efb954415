/*
 * Builds triangles over a marker list and can paint them into an image. The triangles come back as
 * bare coordinates, so a table is filled that ties their vertices to marker indices and records
 * whether they convert to pixel cells. Drawing uses that table twice, first to claim pixels for
 * the triangles and then to lay edges and corner squares over them. The result is finally scaled
 * to the value range the image had before. Two small point tests for angles and triangles stand
 * apart from this path.
 */
#include "algorithms/markers/marker_triangulation.h"

#include "algorithms/core/line_drawing.h"
#include "algorithms/core/marker_cell.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/triangle_search.h"
#include "api/number_text.h"

#include "daxo/messages.h"

#include <cmath>
#include <cstdint>
#include <string>

void algo::detail::angle_test::refuse() {
    algo::report("*POINT* NO ANGLE");
}

// The angle test is set up again on each call, so checking many points against one angle is
// cheaper with a single angle_test object.
bool point_in_angle(float bx, float by, float ax, float ay, float cx, float cy, float px,
                    float py) {
    return algo::detail::angle_test(bx, by, ax, ay, cx, cy).contains(px, py);
}

bool point_in_triangle(float x1, float y1, float x2, float y2, float x3, float y3, float px,
                       float py) {
    return algo::detail::triangle_test(x1, y1, x2, y2, x3, y3).contains(px, py);
}

namespace {

// The first marker within 0.001 of the vertex in x and in y, or -1.
int matching_marker(const qor::markersArray &markers, float vx, float vy) {
    for (int m = 0; m < markers.size(); ++m) {
        const marker &p = markers.markers[std::size_t(m)];
        // The vertex has been through float while the marker is still double, so exact equality
        // would often fail. Near 1000 that rounding reaches about 0.00003, well inside the
        // tolerance.
        if (float(std::fabs(p.x - double(vx))) < 0.001f &&
            float(std::fabs(p.y - double(vy))) < 0.001f)
            return m;
    }
    return -1;
}

} // namespace

std::vector<xyPolygon<double>> algo::triangulate_markers(const qor::markersArray &markers) {
    std::vector<xyVec<double>> points;
    points.reserve(std::size_t(markers.size()));
    for (const marker &m : markers.markers)
        points.emplace_back(m.x, m.y);
    std::vector<xyPolygon<double>> triangles;
    TriAngleSearch(points, 1e-10, triangles);
    return triangles;
}

bool algo::fill_triangle_table(const std::vector<xyPolygon<double>> &triangles,
                               const qor::markersArray &markers, triangle_table &table) {
    const std::size_t n = triangles.size();
    // Resetting the rows first keeps a reused table free of old entries. On a false return, rows
    // before the faulty polygon are filled and the rest are still zero.
    table.xy.assign(n, {});
    table.marker.assign(n, {});
    table.usable.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const xyPolygon<double> &t = triangles[k];
        if (t.size() != 3) {
            algo::report_always("Triangle w/o 3 Vertexes !");
            return false;
        }
        bool usable = true;
        for (int v = 0; v < 3; ++v) {
            const float vx = float(t[v].x), vy = float(t[v].y);
            int cell = 0;
            // One coordinate that cell_coordinate refuses makes the whole triangle unusable, and
            // the later vertices cannot set it back to true.
            usable = usable && cell_coordinate(vx, cell) && cell_coordinate(vy, cell);
            const int m = matching_marker(markers, vx, vy);
            if (m < 0)
                continue;
            table.marker[k][std::size_t(v)] = m;
            table.xy[k][std::size_t(2 * v)] = vx;
            table.xy[k][std::size_t(2 * v + 1)] = vy;
        }
        // The first vertex is repeated at the end, so a walk over the three edges can read entry v
        // + 1 without wrapping round.
        table.marker[k][3] = table.marker[k][0];
        table.xy[k][6] = table.xy[k][0];
        table.xy[k][7] = table.xy[k][1];
        table.usable[k] = usable;
    }
    return true;
}

void draw_triangulation(float_store &data, const qor::markersArray &markers) {
    const int nx = data.size[0], ny = data.size[1];
    // The range has to be read before the image is overwritten, because the last step scales the
    // drawing back to it. NaN pixels fail both comparisons and do not affect it.
    float vmin = 1e30f, vmax = -1e30f;
    for (int y = 0; y < ny; ++y) {
        const float *row = data.row(y);
        for (int x = 0; x < nx; ++x) {
            if (row[x] < vmin)
                vmin = row[x];
            if (row[x] > vmax)
                vmax = row[x];
        }
    }
    if (markers.size() < 9) {
        algo::report_always("Markers Number < 9");
        return;
    }
    const std::vector<xyPolygon<double>> triangles = algo::triangulate_markers(markers);
    const int T = int(triangles.size());
    algo::report_always("Number of Triangles is  " + to_string(T) +
                        "\nAlgorithm used is TriAngleSearch");
    triangle_table table;
    if (!algo::fill_triangle_table(triangles, markers, table))
        return;
    // All markers on one line: no triangle, and the scale below would be 0.
    if (T == 0)
        return;

    // The image is first changed here, so the returns above leave it untouched. The value -1 marks
    // a pixel that no triangle has claimed yet.
    data.fill(-1.0f);
    // M is the value of the lines and corner squares, and also the divisor of the final scaling,
    // so they end at the old maximum. Ten triangles give M = 12.
    const float M = 1.2f * float(T);
    long long points_used = 0;
    int triangles_used = 0;
    {
        // A degenerate triangle refuses every pixel it tests: one box per call.
        qor::message_flood_guard once;
        for (int k = 0; k < T; ++k) {
            const long long n = algo::claim_triangle(table, k, data, [](int, int) {});
            if (n > 0) {
                ++triangles_used;
                points_used += n;
            }
        }
    }
    algo::report_always("Number of     Points used  " + to_string(points_used) + "  (Total is  " +
                        to_string(std::int64_t(nx) * ny) + ")\n" + "Number of Triangles used  " +
                        to_string(triangles_used) + "  (Total is  " + to_string(T) + ")\n");
    // Pixels still at -1 belong to no triangle and become 0, which the final scaling turns into
    // the old minimum. This has to follow the claiming, which starts from the -1 marks.
    for (int y = 0; y < ny; ++y) {
        float *row = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (row[x] < -0.5f)
                row[x] = 0.0f;
    }
    for (int k = 0; k < T; ++k) {
        if (!table.usable[std::size_t(k)])
            continue;
        const auto &v = table.xy[std::size_t(k)];
        int c[6] = {};
        // The result of the conversion can be ignored because unusable rows were skipped above.
        for (int i = 0; i < 6; ++i)
            algo::cell_coordinate(v[std::size_t(i)], c[i]);
        draw_square_5x5(c[0], c[1], M, data);
        draw_square_5x5(c[2], c[3], M, data);
        draw_square_5x5(c[4], c[5], M, data);
        draw_square_5x5(c[0], c[1], M, data);
        draw_thick_line(c[0], c[1], c[2], c[3], M, data);
        draw_thick_line(c[2], c[3], c[4], c[5], M, data);
        draw_thick_line(c[4], c[5], c[0], c[1], M, data);
    }
    const float range = vmax - vmin;
    for (int y = 0; y < ny; ++y) {
        float *row = data.row(y);
        // Maps 0 to vmin and M to vmax. With vmin = 100, vmax = 340 and M = 12, a pixel of 5
        // becomes 240 * 5 / 12 + 100 = 200.
        for (int x = 0; x < nx; ++x)
            row[x] = range * row[x] / M + vmin;
    }
}
