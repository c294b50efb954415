/*
 * Checks deblur_1d from its parts to its results: the shape of the smear kernel, the size of the
 * turned canvas, and the recovery of a known smear. The recovery test smears a sharp image with
 * the kernel taken from the core itself, then asks the filter to undo it. Other cases cover the
 * message about a changed mean, calls that must change nothing, and the small kernel picture drawn
 * into the image.
 */
#include "algorithms/filters/deblur_1d.h"

#include "image_samples.h"
#include "marker_list.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// Calls the core only for the kernel it writes into k; the three-pixel image is thrown away. The
// kernel has 20 * a + 1 entries with its centre at 10 * a.
qor::arrayStore<float, 1> kernel_of(int a) {
    float_store one = filled(3, 1, 1.0f);
    qor::arrayStore<float, 1> k(20 * a + 1);
    deblur_1d_core(one, a, 0, k, 1.0, 1);
    return k;
}

// Root mean square difference over all pixels, summed in double. Both images must have the same
// size, since only a's is read.
double rms(const float_store &a, const float_store &b) {
    double s = 0;
    for (int y = 0; y < a.size[1]; ++y)
        for (int x = 0; x < a.size[0]; ++x)
            s += (double(a(x, y)) - b(x, y)) * (double(a(x, y)) - b(x, y));
    return std::sqrt(s / (double(a.size[0]) * a.size[1]));
}

TEST(Deblur1DCore, kernel_shape) {
    const auto k = kernel_of(1);
    ASSERT_EQ(k.size[0], 21);
    // The kernel is lopsided. One step before the centre the ratio is 0.5 x 0.3679 + 0.0556 =
    // 0.2395, one step after it only about 0.0003, so a mirrored kernel would fail here.
    EXPECT_NEAR(k(9) / k(10), 0.5 * std::exp(-1.0) + 0.5 / 9, 1e-6);
    EXPECT_NEAR(k(11) / k(10), std::exp(-8.0), 1e-7);
    double sum = 0;
    for (int t = 0; t < 21; ++t)
        sum += k(t);
    EXPECT_NEAR(sum, 1.0, 1e-6);
}

TEST(Deblur1D_Geometry, canvas_sizes) {
    const auto none = algo::detail::deblur_canvas_for(100, 80, 0.0f);
    EXPECT_EQ(none.nx, 102);
    EXPECT_EQ(none.ny, 82);
    EXPECT_EQ(none.ox, 1);
    EXPECT_EQ(none.oy, 1);
    // Half a turn needs the same canvas as none, so the negative cosine must count by its size
    // alone.
    const auto back = algo::detail::deblur_canvas_for(100, 80, -3.1415927f);
    EXPECT_EQ(back.nx, 102);
    EXPECT_EQ(back.ny, 82);
    const auto diagonal = algo::detail::deblur_canvas_for(100, 80, 0.7853982f);
    EXPECT_EQ(diagonal.nx, 128); // trunc(0.7071 x 180 + 0.5) + 1, even beside 100
    EXPECT_EQ(diagonal.ny, 128);
}

TEST(Deblur1D_Geometry, mended_a_thin_image_always_fits_its_canvas) {
    // 1 x 9 at about -2.15 rad: the formula gives 7 rows for 9.
    const auto thin = algo::detail::deblur_canvas_for(1, 9, -2.15f);
    // The canvas is raised to the image's own height, which leaves no margin above it and an
    // offset of 0.
    EXPECT_EQ(thin.ny, 9);
    EXPECT_EQ(thin.oy, 0);
    EXPECT_GE(thin.nx, 1);
    // An even difference lets the single column sit exactly in the middle of the canvas.
    EXPECT_EQ((thin.nx - 1) % 2, 0);
}

TEST(Deblur1D_Results, a_row_smear_is_undone) {
    // Bright bars on a level background, smeared along the rows with the
    // kernel itself (correlation, zeros past the row ends).
    const int nx = 60, ny = 12, a = 2;
    float_store sharp = filled(nx, ny, 10.0f);
    for (int y = 0; y < ny; ++y)
        for (int x : {12, 13, 30, 44, 45, 46})
            sharp(x, y) = 100.0f;
    const auto k = kernel_of(a);
    float_store smeared = filled(nx, ny, 0.0f);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            double s = 0;
            // The kernel index is shifted by its centre, so t = 0 meets k(20) for a = 2. Terms
            // past the row ends are left out, which darkens the ends as zeros would.
            for (int t = -10 * a; t <= 10 * a; ++t)
                if (x + t >= 0 && x + t < nx)
                    s += k(t + 10 * a) * sharp(x + t, y);
            smeared(x, y) = float(s);
        }
    message_recorder m;
    float_store d = copy_of(smeared);
    bool_store b = filled(nx, ny, false), r = filled(nx, ny, true);
    deblur_1d(d, b, r, qor::markersArray{}, a, 10);
    // Ten iterations must remove at least 30 percent of the error; a full recovery is not
    // expected.
    EXPECT_LT(rms(d, sharp), 0.7 * rms(smeared, sharp));
    EXPECT_TRUE(m.texts.empty()); // the iterations keep the mean
}

TEST(Deblur1D_Results, a_changed_mean_is_reported) {
    // Turning the canvas there and back loses its corners: the mean moves.
    std::mt19937 rng(23);
    message_recorder m;
    float_store d = samples::random_image(40, 30, rng, 10.0f, 90.0f);
    bool_store b = filled(40, 30, false), r = filled(40, 30, true);
    // The line from (5,5) to (30,20) rises by about 31 degrees, so the canvas really is turned.
    deblur_1d(d, b, r, markers_at({{5, 5}, {30, 20}}), 2, 3);
    ASSERT_EQ(m.texts.size(), 1u);
    static const std::regex text("Mean before ([-0-9.e+]+) , after ([-0-9.e+]+)");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(m.texts[0], parts, text)) << m.texts[0];
    for (int i : {1, 2}) // 16 significant digits
        EXPECT_GE(parts[i].str().size(), 16u) << parts[i];
}

TEST(Deblur1D_Results, mended_iterations_zero_and_refusals_change_nothing) {
    std::mt19937 rng(22);
    const float_store in = samples::random_image(30, 20, rng, 1.0f, 50.0f);
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        qor::markersArray m;
        int smear, iterations;
    } rows[] = {
        {qor::markersArray{}, 3, 0},
        {markers_at({{3, 4}, {20, 9}}), 3, 0},
        {markers_at({{3, 4}, {20, 9}}, 3), 3, 5},
        {markers_at({{3, 4}, {3.001, 4}}), 3, 5},
        {markers_at({{inf, 4}, {20, 9}}), 3, 5},
        {qor::markersArray{}, 0, 5},
    };
    for (auto &r : rows) {
        message_recorder m;
        float_store d = copy_of(in);
        bool_store b = filled(30, 20, false), ro = filled(30, 20, true);
        deblur_1d(d, b, ro, r.m, r.smear, r.iterations);
        EXPECT_TRUE(same_bits(d, in)) << r.smear << " " << r.iterations;
        EXPECT_TRUE(m.texts.empty()) << r.smear << " " << r.iterations;
    }
}

TEST(Deblur1D_Results, mended_the_kernel_picture_stays_inside_the_image) {
    // The picture may appear in columns 600 to 619 or 251 to 270. A width of 300 has room only for
    // the second place, and a width of 5 for neither.
    for (int nx : {700, 300, 5}) {
        message_recorder m;
        const float_store in = filled(nx, 100, 3.0f);
        float_store d = copy_of(in);
        d(0, 0) = 4.0f; // a range for the picture
        const float_store start = copy_of(d);
        bool_store b = filled(nx, 100, false), r = filled(nx, 100, true);
        deblur_1d(d, b, r, qor::markersArray{}, 1, 1);
        EXPECT_TRUE(m.texts.empty());
        int drawn = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < nx; ++x) {
                // Each pixel that differs from the start counts as drawn, so the deblurring itself
                // must leave the rest of this image at its values.
                if (d(x, y) == start(x, y))
                    continue;
                ++drawn;
                EXPECT_TRUE(y >= 45 && y <= 54 && ((x >= 600 && x <= 619) || (x >= 251 && x <= 270)))
                    << x << "," << y;
            }
        EXPECT_EQ(drawn > 0, nx > 251) << nx;
    }
}

} // namespace
