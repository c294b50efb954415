/*
 * Checks the point-in-angle and point-in-triangle predicates, the painting of a marker
 * triangulation into an image, and the claiming of pixels that two triangles share. Where levels
 * or counts depend on the split into triangles, the tests call algo::triangulate_markers on the
 * same markers and derive the expected values from its result and its order. Messages are caught
 * by a message_recorder created before the call under test and read after it. Where the text must
 * be suppressed, a quiet_guard is alive during the call.
 */
#include "algorithms/markers/marker_triangulation.h"

#include "algorithms/core/quiet_mode.h"
#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const std::string no_angle = "*POINT* NO ANGLE";

int count_of(const std::vector<std::string> &texts, const std::string &t) {
    return int(std::count(texts.begin(), texts.end(), t));
}

// x runs fastest, so marker j * n + i sits in column i of row j. With n = 3 this gives nine
// markers, the fewest that draw_triangulation accepts.
qor::markersArray grid_markers(int n, double x0, double y0, double step, bool active = true) {
    qor::markersArray m;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            m.add_xy(x0 + i * step, y0 + j * step, active, 0);
    return m;
}

// A ramp from 10 to 10 + nx + ny - 2.
float_store ramp(int nx, int ny) {
    float_store d(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            d(x, y) = 10.0f + float(x + y);
    return d;
}

} // namespace

// The vertex A comes second, in the argument order of point_in_angle: B, A, C, then the point P.
// The message flag separates a refused angle from a point that is merely outside, since both
// answer false.
struct angle_case {
    const char *name;
    float bx, by, ax, ay, cx, cy, px, py;
    bool inside;
    bool message;
};

// The groups follow the x components of the two sides, u = B - A and v = C - A; in "u only:
// inside" they are 10 and 0. Points on a ray or on the vertex count as inside. Two sides on the
// same ray, or a side of zero length, give false with the message, while opposite vertical sides
// give false without it.
TEST(Algorithms_PointInAngle, answers_each_branch) {
    const angle_case cases[] = {
        // ux != 0 and vx != 0
        {"both: inside", 10, 1, 0, 0, 1, 10, 5, 5, true, false},
        {"both: outside", 10, 1, 0, 0, 1, 10, -1, -1, false, false},
        {"both: on the ray to B", 10, 1, 0, 0, 1, 10, 5, 0.5f, true, false},
        {"both: on the vertex", 10, 1, 0, 0, 1, 10, 0, 0, true, false},
        {"both: B and C on one line", 1, 1, 0, 0, 2, 2, 1, 0, false, true},
        // ux != 0, vx = 0
        {"u only: inside", 10, 0, 0, 0, 0, 10, 3, 3, true, false},
        {"u only: outside", 10, 0, 0, 0, 0, 10, -1, 3, false, false},
        {"u only: on the ray to C", 10, 0, 0, 0, 0, 10, 0, 4, true, false},
        {"u only: C on A", 10, 0, 0, 0, 0, 0, 3, 3, false, true},
        // ux = vx = 0
        {"neither", 0, 5, 0, 0, 0, -5, 0, 1, false, false},
        // ux = 0, vx != 0
        {"v only: inside", 0, 10, 0, 0, 10, 0, 3, 3, true, false},
        {"v only: outside", 0, 10, 0, 0, 10, 0, 3, -1, false, false},
        {"v only: on the ray to B", 0, 10, 0, 0, 10, 0, 0, 7, true, false},
        {"v only: B on A", 0, 0, 0, 0, 10, 0, 3, 3, false, true},
        // a NaN coefficient
        {"NaN point", 10, 1, 0, 0, 1, 10, std::numeric_limits<float>::quiet_NaN(), 1, false, false},
    };
    for (const angle_case &c : cases) {
        message_recorder rec;
        EXPECT_EQ(point_in_angle(c.bx, c.by, c.ax, c.ay, c.cx, c.cy, c.px, c.py), c.inside)
            << c.name;
        EXPECT_EQ(rec.texts,
                  c.message ? std::vector<std::string>{no_angle} : std::vector<std::string>{})
            << c.name;
    }
    {
        // Quiet mode drops the text but must not change the answer.
        algo::quiet_guard quiet;
        message_recorder rec;
        EXPECT_FALSE(point_in_angle(1, 1, 0, 0, 2, 2, 1, 0));
        EXPECT_TRUE(rec.texts.empty());
    }
}

TEST(Algorithms_PointInTriangle, inside_and_boundary) {
    struct {
        const char *name;
        float px, py;
        bool inside;
    } const cases[] = {
        {"inside", 3, 2, true},
        {"outside", 8, 8, false},
        {"beyond an edge", -0.5f, 3, false},
        {"on an edge", 5, 0, true},
        {"on the slope", 5, 5, true},
        {"on a vertex", 10, 0, true},
    };
    for (const auto &c : cases) {
        message_recorder rec;
        EXPECT_EQ(point_in_triangle(0, 0, 10, 0, 0, 10, c.px, c.py), c.inside) << c.name;
        // The same triangle with its first and last vertices swapped, which reverses the winding;
        // the answer must not depend on it.
        EXPECT_EQ(point_in_triangle(0, 10, 10, 0, 0, 0, c.px, c.py), c.inside) << c.name;
        EXPECT_TRUE(rec.texts.empty()) << c.name;
    }
    message_recorder rec;
    // (2, 2) lies on the common line and is still refused. Three messages mean that the first
    // refused angle does not end the test.
    EXPECT_FALSE(point_in_triangle(0, 0, 5, 5, 10, 10, 2, 2));
    EXPECT_EQ(count_of(rec.texts, no_angle), 3) << "all three angles are tested";
}

TEST(Algorithms_DrawTriangulation, eight_markers_are_refused) {
    float_store d = ramp(40, 40);
    const float_store before = samples::copy_of(d);
    qor::markersArray m = grid_markers(3, 5, 5, 12);
    // Eight markers are the largest count still refused, so this sits right at the limit.
    m.erase(8);
    message_recorder rec;
    draw_triangulation(d, m);
    EXPECT_EQ(rec.texts, std::vector<std::string>{"Markers Number < 9"});
    EXPECT_TRUE(samples::same_bits(d, before));
}

TEST(Algorithms_DrawTriangulation, levels_reports_and_drawing) {
    const int nx = 50, ny = 45;
    float_store d = ramp(nx, ny);
    d(0, 0) = std::numeric_limits<float>::quiet_NaN(); // changes neither end of the range
    // The ramp's only 10 was at (0, 0), now NaN, so the smallest value left is the 11 at (1, 0)
    // and (0, 1). The top is 10 + 93 = 103 in the far corner.
    const float vmin = 11.0f, vmax = 10.0f + float(nx + ny - 2);
    const qor::markersArray m = grid_markers(3, 6, 6, 15, false); // inactive ones take part
    const auto tri = algo::triangulate_markers(m);
    const int T = int(tri.size());
    ASSERT_GT(T, 0);
    message_recorder rec;
    draw_triangulation(d, m);
    ASSERT_EQ(rec.texts.size(), 2u);
    EXPECT_EQ(rec.texts[0], "Number of Triangles is  " + std::to_string(T) +
                                "\nAlgorithm used is TriAngleSearch");
    // The grid covers columns and rows 6 .. 36: 31 x 31 pixels, all claimed.
    EXPECT_EQ(rec.texts[1], "Number of     Points used  961  (Total is  " +
                                std::to_string(nx * ny) + ")\nNumber of Triangles used  " +
                                std::to_string(T) + "  (Total is  " + std::to_string(T) + ")\n");
    // Triangle k is painted at (k + 1) / (1.2 T) of the range. The + 1 keeps triangle 0 above the
    // vmin used outside, and the 1.2 keeps the last one below the vmax of nodes and edges. With T
    // = 8 the levels run from 92 / 9.6 + 11 = 20.58 to 92 * 8 / 9.6 + 11 = 87.67.
    const float M = 1.2f * float(T);
    for (int k = 0; k < T; ++k) {
        // The centroid is sampled because nodes and edges are drawn over the triangle levels. In a
        // right triangle with legs of 15 px it lies 5 px from each leg and about 3.5 px from the
        // slope, clear of the three pixel lines.
        const int cx = int(std::lround((tri[k][0].x + tri[k][1].x + tri[k][2].x) / 3));
        const int cy = int(std::lround((tri[k][0].y + tri[k][1].y + tri[k][2].y) / 3));
        EXPECT_FLOAT_EQ(d(cx, cy), (vmax - vmin) * float(k + 1) / M + vmin) << "triangle " << k;
    }
    EXPECT_FLOAT_EQ(d(45, 2), vmin) << "outside every triangle";
    EXPECT_FLOAT_EQ(d(2, 40), vmin);
    EXPECT_FLOAT_EQ(d(21, 21), vmax) << "node";
    EXPECT_FLOAT_EQ(d(23, 21), vmax) << "node square";
    EXPECT_FLOAT_EQ(d(28, 36), vmax) << "edge";
    EXPECT_FLOAT_EQ(d(28, 37), vmax) << "edge, three pixels wide";
    EXPECT_FLOAT_EQ(d(28, 39), vmin);
}

TEST(Algorithms_DrawTriangulation, a_constant_image_stays_constant) {
    // With a range of zero, vmin, vmax and the level of each triangle all fall on 4.5.
    float_store d = samples::filled(30, 30, 4.5f);
    message_recorder rec;
    draw_triangulation(d, grid_markers(3, 3, 3, 10));
    for (std::uint64_t k = 0; k < d.count; ++k)
        ASSERT_EQ(d.data[k], 4.5f);
}

TEST(Algorithms_DrawTriangulation, slivers_count_but_claim_nothing) {
    // Two triangles between the bottom row and a marker 0.4 px above its middle
    // hold no pixel centre.
    qor::markersArray m = grid_markers(3, 0.5, 0.5, 10);
    m.add_xy(10.5, 0.9, true, 0);
    const auto tri = algo::triangulate_markers(m);
    int slivers = 0;
    for (const auto &t : tri)
        slivers += t[0].y < 1 && t[1].y < 1 && t[2].y < 1;
    // Their vertices lie at y = 0.5 and y = 0.9 with no whole row between, so they enter the total
    // but not the used count, hence the size() - 2 below.
    ASSERT_EQ(slivers, 2);
    float_store d = ramp(30, 30);
    message_recorder rec;
    draw_triangulation(d, m);
    ASSERT_EQ(rec.texts.size(), 2u);
    const std::string T = std::to_string(tri.size());
    EXPECT_NE(rec.texts[1].find("Number of Triangles used  " + std::to_string(tri.size() - 2) +
                                "  (Total is  " + T + ")\n"),
              std::string::npos)
        << rec.texts[1];
}

TEST(Algorithms_DrawTriangulation, a_degenerate_triangle_shows_one_box) {
    // Three bottom markers on one line once in single precision (the middle one
    // 1e-6 above it) make a triangle whose angles refuse every pixel.
    qor::markersArray m = grid_markers(3, 100, 110, 10);
    m.add_xy(100, 100, true, 0);
    // Floats near 100 are about 7.6e-6 apart, so 100 + 1e-6 rounds back to 100. In double the
    // marker stays off the line, and the triangulation does build the triangle.
    m.add_xy(110, 100 + 1e-6, true, 0);
    m.add_xy(120, 100, true, 0);
    float_store d = ramp(140, 140);
    message_recorder rec;
    draw_triangulation(d, m);
    // Every pixel tested against this triangle is refused, yet the text appears once; the two
    // count messages bring the total to three.
    EXPECT_EQ(count_of(rec.texts, no_angle), 1);
    EXPECT_EQ(rec.texts.size(), 3u);
    algo::quiet_guard quiet;
    message_recorder silent;
    // The first call painted over d, so the ramp is rebuilt to give the quiet call the same input.
    d = ramp(140, 140);
    draw_triangulation(d, m);
    EXPECT_EQ(count_of(silent.texts, no_angle), 0);
}

TEST(Algorithms_DrawTriangulation, markers_on_one_line_leave_the_data) {
    qor::markersArray m;
    // Nine markers pass the minimum count but span no triangle, so the first report goes out with
    // 0 and neither the second report nor the painting follows.
    for (int k = 0; k < 9; ++k)
        m.add_xy(2 + 3 * k, 5, true, 0);
    float_store d = ramp(30, 30);
    const float_store before = samples::copy_of(d);
    message_recorder rec;
    draw_triangulation(d, m);
    EXPECT_EQ(rec.texts, std::vector<std::string>{
                             "Number of Triangles is  0\nAlgorithm used is TriAngleSearch"});
    EXPECT_TRUE(samples::same_bits(d, before));
}

TEST(Algorithms_ClaimTriangle, a_shared_edge_goes_to_the_lower_triangle) {
    const qor::markersArray m = grid_markers(3, 2, 2, 8);
    const auto tri = algo::triangulate_markers(m);
    triangle_table table;
    ASSERT_TRUE(algo::fill_triangle_table(tri, m, table));
    float_store labels = samples::filled(20, 20, -1.0f);
    // Claims run in rising k, so at a shared pixel triangle 1 meets the label of triangle 0 and
    // must not replace it. Triangle 0 labels with 1, the same k + 1 that sets the painted levels.
    // The callback does nothing because only the labels matter here.
    for (int k = 0; k < table.size(); ++k)
        algo::claim_triangle(table, k, labels, [](int, int) {});
    int shared = 0;
    const auto &a = table.xy[0], &b = table.xy[1];
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (point_in_triangle(a[0], a[1], a[2], a[3], a[4], a[5], float(x), float(y)) &&
                point_in_triangle(b[0], b[1], b[2], b[3], b[4], b[5], float(x), float(y))) {
                ++shared;
                EXPECT_EQ(labels(x, y), 1.0f) << x << ", " << y;
            }
    // Without this the loop would also pass if triangles 0 and 1 had no pixel in common.
    EXPECT_GT(shared, 0);
}

TEST(Algorithms_DrawTriangulation, degenerate_inputs_stay_inside_the_store) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto &[nx, ny] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{0, 0}}) {
        // Grid lines at -20, 5 and 30 put each marker outside these tiny images while the
        // triangles still cover them.
        qor::markersArray m = grid_markers(3, -20, -20, 25);
        m.add_xy(nan, 3, true, 0);
        m.add_xy(1e12, -4e11, true, 0);
        float_store d = ramp(nx, ny);
        algo::quiet_guard quiet;
        message_recorder rec;
        draw_triangulation(d, m);
        for (std::uint64_t k = 0; k < d.count; ++k)
            EXPECT_TRUE(std::isfinite(d.data[k]));
    }
}
