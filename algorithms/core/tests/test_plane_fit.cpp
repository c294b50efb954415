/*
 * Checks the fit of a plane ao + ax * x + ay * y on images whose answer is known beforehand. The
 * first three tests go through fit_of, which passes the full store size and gathers the outputs;
 * the last calls plane_fit directly to choose its own column and row counts. An exact plane gives
 * status 0 and an rms near zero, so a wrongly included pixel shows up in the rms.
 */
#include "algorithms/core/plane_fit.h"

#include "api/generic_error.h"
#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using samples::filled;

// status is 0 for a solved plane and -1 when the pixels cannot fix one.
struct fit {
    int status;
    float ao, ax, ay, rms;
};

fit fit_of(const float_store &d, const bool_store &b, const bool_store &r, int all) {
    fit f{};
    f.status = plane_fit(d, b, r, d.size[0], d.size[1], all, f.ao, f.ax, f.ay, f.rms);
    return f;
}

TEST(Algorithms_PlaneFit, recovers_an_exact_plane) {
    const float_store d = samples::plane(40, 30, 5.0f, 0.5f, -0.25f);
    const fit f = fit_of(d, filled(40, 30, false), filled(40, 30, true), 0);
    EXPECT_EQ(f.status, 0);
    EXPECT_NEAR(f.ao, 5.0f, 1e-4);
    EXPECT_NEAR(f.ax, 0.5f, 1e-5);
    EXPECT_NEAR(f.ay, -0.25f, 1e-5);
    EXPECT_LT(f.rms, 1e-4);
    // Values growing to the right are a slope along X, not Y.
    const fit g = fit_of(samples::plane(9, 7, 0.0f, 2.0f, 0.0f), bool_store(), bool_store(), 1);
    EXPECT_NEAR(g.ax, 2.0f, 1e-5);
    EXPECT_NEAR(g.ay, 0.0f, 1e-5);
}

TEST(Algorithms_PlaneFit, masks_choose_the_pixels_unless_all_are_asked_for) {
    std::mt19937 rng(6);
    float_store d = samples::plane(21, 17, -3.0f, 0.125f, 0.75f);
    const bool_store b = samples::random_mask(21, 17, rng, 0.3);
    const bool_store r = samples::random_mask(21, 17, rng, 0.8);
    // Overwrites the pixels outside the selection with 0, 1000 or 2000 by column, so the masked
    // fit stays exact only if it skips them.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 21; ++x)
            if (!algo::processed(b(x, y), r(x, y)))
                d(x, y) = 1000.0f * float(x % 3);
    const fit masked = fit_of(d, b, r, 0);
    EXPECT_EQ(masked.status, 0);
    EXPECT_NEAR(masked.ao, -3.0f, 1e-4);
    EXPECT_NEAR(masked.ax, 0.125f, 1e-5);
    EXPECT_NEAR(masked.ay, 0.75f, 1e-5);
    EXPECT_LT(masked.rms, 1e-4);
    const fit every = fit_of(d, b, r, 1);
    EXPECT_GT(every.rms, 100.0f);
    // Masks are not read at all then, so any may be passed.
    const fit no_masks = fit_of(d, bool_store(), bool_store(), 1);
    EXPECT_EQ(no_masks.ao, every.ao);
    EXPECT_EQ(no_masks.rms, every.rms);
    // An empty mask is an error as soon as the masks count, that is with all = 0.
    EXPECT_THROW(fit_of(d, bool_store(), r, 0), qor::DimError);
}

TEST(Algorithms_PlaneFit, mended_too_few_pixels_give_a_flat_plane_and_minus_one) {
    struct Case {
        const char *name;
        std::initializer_list<const char *> roi;
        float ao, rms;
    } const cases[] = {
        {"none", {"....", "...."}, 0.0f, 0.0f},
        {"one", {"....", ".#.."}, 5.0f, 0.0f},
        {"two", {"#...", "...#"}, 3.5f, 3.5f},
        {"one row: singular", {"####", "...."}, 1.5f, std::sqrt(1.25f)},
    };
    // Pixel (x, y) holds x + 4 * y, so the corners in case two are 0 and 7: their mean is 3.5 and
    // both residuals are 3.5. The rms divides by the pixel count, for one row (2.25 + 0.25 + 0.25
    // + 2.25) / 4 = 1.25.
    float_store d(4, 2);
    for (int k = 0; k < 8; ++k)
        d.data[k] = float(k);
    for (const Case &c : cases) {
        const bool_store r = samples::drawn(c.roi);
        const fit f = fit_of(d, filled(4, 2, false), r, 0);
        EXPECT_EQ(f.status, -1) << c.name;
        EXPECT_FLOAT_EQ(f.ao, c.ao) << c.name;
        EXPECT_EQ(f.ax, 0.0f) << c.name;
        EXPECT_EQ(f.ay, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(f.rms, c.rms) << c.name;
    }
}

TEST(Algorithms_PlaneFit, visits_only_the_columns_and_rows_asked_for) {
    float_store d = samples::plane(6, 5, 1.0f, 1.0f, 1.0f);
    // The spike sits in the last column and row, which counts of 5 and 4 leave out.
    d(5, 4) = 1e6f;
    float ao, ax, ay, rms;
    EXPECT_EQ(plane_fit(d, bool_store(), bool_store(), 5, 4, 1, ao, ax, ay, rms), 0);
    EXPECT_LT(rms, 1e-4);
    // Beyond the store the counts are cut to it.
    EXPECT_EQ(plane_fit(d, bool_store(), bool_store(), 600, 500, 1, ao, ax, ay, rms), 0);
    EXPECT_GT(rms, 1000.0f);
}

} // namespace
