/*
 * Runs one table of triangles and lines through ray_hits_triangle and compares the returned code
 * and the point it writes. In the rows, code 1 goes with a vertex, 2 with an edge or a triangle
 * shrunk to a segment, 3 with the interior and 0 with a miss. The whole line counts, not only its
 * forward half: with direction +z, origins at z = -3 and z = 3 both give code 3.
 */
#include "api/ray_triangle.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

struct p3 {
    double v[3];
};

TEST(Api_RayHitsTriangle, cases) {
    struct row {
        const char* what;
        p3 V1, V2, V3, D, O;
        int code;
        p3 X; // checked when the code is not 0
    };
    // Fills X in the rows with code 0, where the point is not compared.
    const p3 any{{0, 0, 0}};
    const row rows[] = {
        {"vertex on the line", {{1, 1, 0}}, {{3, 0, 0}}, {{0, 3, 0}}, {{0, 0, 1}}, {{1, 1, -5}}, 1,
         {{1, 1, 0}}},
        {"point triangle on the line", {{1, 1, 1}}, {{1, 1, 1}}, {{1, 1, 1}}, {{1, 0, 0}},
         {{-4, 1, 1}}, 1, {{1, 1, 1}}},
        {"point triangle off the line", {{1, 1, 1}}, {{1, 1, 1}}, {{1, 1, 1}}, {{1, 0, 0}},
         {{-4, 2, 1}}, 0, any},
        {"origin on an edge", {{0, 0, 0}}, {{4, 0, 0}}, {{0, 4, 0}}, {{0, 0, 1}}, {{2, 0, 0}}, 2,
         {{2, 0, 0}}},
        {"origin on an edge's line outside it", {{0, 0, 0}}, {{4, 0, 0}}, {{0, 4, 0}},
         {{0, 0, 1}}, {{6, 0, 0}}, 0, any},
        {"parallel line", {{0, 0, 0}}, {{4, 0, 0}}, {{0, 4, 0}}, {{1, 1, 0}}, {{0, 0, 2}}, 0, any},
        {"hit in front of the origin", {{0, 0, 0}}, {{4, 0, 0}}, {{0, 4, 0}}, {{0, 0, 1}},
         {{1, 1, -3}}, 3, {{1, 1, 0}}},
        {"hit behind the origin", {{0, 0, 0}}, {{4, 0, 0}}, {{0, 4, 0}}, {{0, 0, 1}},
         {{1, 1, 3}}, 3, {{1, 1, 0}}},
        {"miss beside the triangle", {{0, 0, 0}}, {{4, 0, 0}}, {{0, 4, 0}}, {{0, 0, 1}},
         {{3, 3, -3}}, 0, any},
        // Two coinciding vertices: a segment (mended). Exact zeros are never near,
        // so the coordinates avoid them.
        {"sliver crossed by the line", {{1, 1, 1}}, {{5, 1, 1}}, {{5, 1, 1}}, {{0, 1, 1}},
         {{2, -1, -1}}, 2, {{2, 1, 1}}},
        {"sliver with the first pair coinciding", {{5, 1, 1}}, {{5, 1, 1}}, {{1, 1, 1}},
         {{0, 0, 1}}, {{3, 1, -1}}, 2, {{3, 1, 1}}},
        {"sliver missed by the line", {{1, 1, 1}}, {{5, 1, 1}}, {{1, 1, 1}}, {{0, 1, 1}},
         {{7, -1, -1}}, 0, any},
        {"sliver passed over", {{2, 2, 2}}, {{2, 2, 2}}, {{6, 2, 2}}, {{0, 1, 0}}, {{4, 1, 3}}, 0,
         any},
        {"zero coordinates are not near: a flat sliver misses", {{0, 0, 0}}, {{4, 0, 0}},
         {{4, 0, 0}}, {{0, 1, 1}}, {{1, -2, -2}}, 0, any},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // No expected point contains -7, so a call that returns a nonzero code without writing X
        // fails below.
        double X[3] = {-7, -7, -7};
        // Example: origin (1, 1, -3) with direction (0, 0, 1) meets the plane at (1, 1, 0), inside
        // because 1 + 1 < 4; from (3, 3, -3) the point has 3 + 3 > 4 and the code is 0.
        EXPECT_EQ(ray_hits_triangle(r.V1.v, r.V2.v, r.V3.v, r.D.v, r.O.v, X), r.code);
        if (r.code != 0)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(X[k], r.X.v[k], 1e-12) << k;
    }
}

} // namespace
