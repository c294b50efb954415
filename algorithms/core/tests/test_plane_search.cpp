/*
 * Checks two iterative searches for the plane a + b * x + c * y closest to an image, and two
 * minimisers called on their own. The code argument of the plane searches works both ways: it
 * carries the selection flag in and the reason for ending out, so it must be set before each call.
 * by_simplex and by_variable_metric do that and share one signature, which lets a single table of
 * cases drive both searches.
 */
#include "algorithms/core/plane_search.h"

#include "api/generic_error.h"
#include "image_samples.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using samples::filled;

// Mean square of d less the plane a + b * x + c * y. The flag 1 takes all pixels, which is why
// empty masks will do.
float msq_at(const float_store &d, float a, float b, float c) {
    float m;
    plane_mean_square(d, bool_store(), bool_store(), store_of<float>({a, b, c}), d.size[0],
                      d.size[1], 3, 1, m);
    return m;
}

TEST(Algorithms_PlaneSimplex, limits_and_tolerances_end_the_search) {
    const float_store d = samples::plane(9, 7, 2.0f, 0.5f, -0.25f);
    struct Case {
        const char *name;
        int limit;
        float step, tolerance;
        // Code 11 stands for a used-up iteration limit and 7 for tolerances met. The reported
        // count is -1 throughout, as no case gets past the starting simplex.
        int code, reported;
    } const cases[] = {
        {"no iteration", 0, 1.0f, 1e-6f, 11, -1},
        {"start within the tolerances", 50, 0.0f, 1e-6f, 7, -1},
        {"wide tolerances", 50, 1.0f, 100.0f, 7, -1},
    };
    for (const Case &c : cases) {
        float_line start = store_of<float>({1, 1, 1});
        const float_line steps = store_of<float>({c.step, c.step, c.step});
        const float_line tol = store_of<float>({c.tolerance, c.tolerance, c.tolerance});
        // iterations goes in as the limit and comes back as the count; code goes in as 1, all
        // pixels, and comes back as the reason for ending.
        int iterations = c.limit, code = 1;
        float a = 0, b = 0, cc = 0, rms = 0;
        plane_simplex_minimise(d, bool_store(), bool_store(), 9, 7, 3, start, steps, 0.5f,
                               iterations, tol, a, b, cc, rms, code);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(iterations, c.reported) << c.name;
        // Vertex 0 of the sorted start: the best of (1.5, .5, .5), (1, 1.5, 1),
        // (1, 1, 1.5) and (1, 1, 1) (all four alike without a step).
        const float h = 0.5f * c.step;
        // With a step of 1, h is 0.5 and the first vertex wins: its plane differs from d by -0.5 +
        // 0.75 * y, the unmoved start by -1 + 0.5 * x + 1.25 * y.
        const float f[4] = {msq_at(d, 1 + h, 1 - h, 1 - h), msq_at(d, 1, 1 + h, 1),
                            msq_at(d, 1, 1, 1 + h), msq_at(d, 1, 1, 1)};
        // min_element returns the first of equal values, so four like vertices give index 0.
        const int best = int(std::min_element(f, f + 4) - f);
        const float want[4][3] = {{1 + h, 1 - h, 1 - h}, {1, 1 + h, 1}, {1, 1, 1 + h}, {1, 1, 1}};
        EXPECT_EQ(a, want[best][0]) << c.name;
        EXPECT_EQ(b, want[best][1]) << c.name;
        EXPECT_EQ(cc, want[best][2]) << c.name;
        EXPECT_EQ(start(0), a) << c.name;
        EXPECT_EQ(rms, std::sqrt(f[best])) << c.name;
    }
}

struct found {
    float a = 0, b = 0, c = 0, rms = 0;
    int code = 0, count = 0;
};

found by_simplex(const float_store &d, const bool_store &b, const bool_store &r, int all) {
    found f;
    f.code = all;
    plane_fit_simplex(d, b, r, d.size[0], d.size[1], f.code, f.a, f.b, f.c, f.rms, f.count);
    return f;
}

found by_variable_metric(const float_store &d, const bool_store &b, const bool_store &r, int all) {
    found f;
    f.code = all;
    plane_fit_variable_metric(d, b, r, d.size[0], d.size[1], f.code, f.a, f.b, f.c, f.rms, f.count);
    return f;
}

TEST(Algorithms_PlaneSearch, both_searches_reach_an_exact_plane) {
    const float_store d = samples::plane(30, 20, 5.0f, 0.5f, -0.25f);
    const bool_store b = filled(30, 20, false), r = filled(30, 20, true);
    struct Case {
        const char *name;
        found (*search)(const float_store &, const bool_store &, const bool_store &, int);
        int all, most; // the selection flag; the most iterations or evaluations
    } const cases[] = {{"simplex", by_simplex, 0, 999},
                       {"variable metric", by_variable_metric, 1, 200 + 6}};
    for (const Case &c : cases) {
        const found f = c.search(d, b, r, c.all);
        EXPECT_NEAR(f.a, 5.0f, 1e-2) << c.name;
        EXPECT_NEAR(f.b, 0.5f, 1e-2) << c.name;
        EXPECT_NEAR(f.c, -0.25f, 1e-2) << c.name;
        EXPECT_LT(f.rms, 1e-2) << c.name;
        EXPECT_TRUE(f.code == 7 || f.code == 11) << c.name;
        EXPECT_GE(f.count, 0) << c.name;
        EXPECT_LE(f.count, c.most) << c.name;
    }
    // Small shapes, masks that select nothing or some pixels: inside the stores.
    std::mt19937 rng(2);
    // Nothing is asserted here, since noise has no known plane; the calls only have to run
    // through. The second call passes the full mask as the excluding one too, which selects no
    // pixel.
    for (auto [nx, ny] : samples::odd_shapes) {
        const float_store e = samples::random_image(nx, ny, rng);
        const bool_store m = samples::random_mask(nx, ny, rng, 0.3);
        const bool_store all = filled(nx, ny, true);
        for (const Case &c : cases) {
            c.search(e, m, all, 0);
            c.search(e, all, all, 0);
        }
    }
}

TEST(Algorithms_PlaneSearch, no_selected_pixel_leaves_the_outputs_alone) {
    const float_store d = samples::plane(5, 4, 1.0f, 1.0f, 1.0f);
    // A pixel set in b is left out even where r is set, so nothing is selected.
    const bool_store b = filled(5, 4, true), r = filled(5, 4, true);
    int flag = 0, count = -9;
    float a = -1, bx = -1, cy = -1, rms = -1;
    plane_fit_simplex(d, b, r, 5, 4, flag, a, bx, cy, rms, count);
    plane_fit_variable_metric(d, b, r, 5, 4, flag, a, bx, cy, rms, count);
    float_line start = store_of<float>({1, 1, 1});
    // count is still -9 and goes in as the iteration limit. start also serves as steps and
    // tolerances, so the check of start below covers a write through either.
    plane_simplex_minimise(d, b, r, 5, 4, 3, start, start, 1, count, start, a, bx, cy, rms, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(count, -9);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(rms, -1);
    EXPECT_EQ(start(0), 1);
    EXPECT_THROW(plane_fit_simplex(d, bool_store(), r, 5, 4, flag, a, bx, cy, rms, count),
                 qor::DimError);
}

TEST(Algorithms_VariableMetric, minimises_a_quadratic_and_counts_evaluations) {
    // f = (x - 1)^2 + 10 (y + 2)^2
    int calls = 0;
    auto f = [&](std::span<const float> p) {
        ++calls;
        return (p[0] - 1) * (p[0] - 1) + 10 * (p[1] + 2) * (p[1] + 2);
    };
    // h holds one triangle of a symmetric 2 x 2 matrix, 2 * 3 / 2 = 3 values. w[1] returns the
    // evaluation count as a float.
    float x[2] = {0, 0}, h[3], g[2], w[6], fx;
    int ier = 0;
    variable_metric_minimise(f, 2, 5, 500, 0, x, h, g, fx, w, ier);
    EXPECT_NEAR(x[0], 1, 1e-2);
    EXPECT_NEAR(x[1], -2, 1e-2);
    EXPECT_EQ(ier, 130);
    EXPECT_EQ(w[1], float(calls));
    // A short budget ends with 131; a supplied factor that is not positive
    // definite ends at once with 129.
    variable_metric_minimise(f, 2, 5, 4, 0, x, h, g, fx, w, ier);
    EXPECT_EQ(ier, 131);
    // The last value is a diagonal entry and negative. calls has to stay 0 because the factor is
    // tested before f is evaluated.
    float bad[3] = {1, 0, -1};
    calls = 0;
    variable_metric_minimise(f, 2, 5, 100, 1, x, bad, g, fx, w, ier);
    EXPECT_EQ(ier, 129);
    EXPECT_EQ(calls, 0);
}

} // namespace
