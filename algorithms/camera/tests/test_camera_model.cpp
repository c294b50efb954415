/*
 * Tests a camera model that maps plate points to pixels through two rational rows and a radial
 * distortion. An exact pinhole camera written in the model's form supplies points with a known
 * answer; they are projected, fitted and projected again, so the functions check one another.
 * Smaller cases with hand-worked numbers pin the pixel conversion, the distortion and the error
 * statistics. The last tests repeat the path with a sensor passed in, first the reference one and
 * then another.
 */
#include "algorithms/camera/camera_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A pinhole camera 2 m from a cambered plate, written as the model with
// a7 = b7 = 1, and the plate's points (metres).
struct exact_camera {
    camera_model model;
    std::vector<double> X, Y, Z;

    exact_camera() {
        const double a = 0.2, b = -0.15, f = 0.016;
        // Rotation about X by a, then about Y by b.
        const double R[9] = {std::cos(b),
                             std::sin(b) * std::sin(a),
                             std::sin(b) * std::cos(a),
                             0,
                             std::cos(a),
                             -std::sin(a),
                             -std::sin(b),
                             std::cos(b) * std::sin(a),
                             std::cos(b) * std::cos(a)};
        // Each row is a quotient, so dividing its numerator and denominator by r9 leaves the
        // projection unchanged and makes the last denominator term exactly 1. The constant term
        // comes first in each group of four, then those of X, Y and Z.
        const double T[3] = {0.02, 0.1, 2.0}, r9 = R[8];
        model.a = {f * T[0] / r9, f * R[0] / r9, f * R[1] / r9, f * R[2] / r9,
                   T[2] / r9,     R[6] / r9,     R[7] / r9,     1};
        model.b = {f * T[1] / r9, f * R[3] / r9, f * R[4] / r9, f * R[5] / r9,
                   T[2] / r9,     R[6] / r9,     R[7] / r9,     1};
        // 6 rows of 9 points, 54 in all, stored row by row; u runs from -0.4 to 0.4 and v from
        // -0.15 to 0.15.
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 9; ++i) {
                const double u = -0.4 + 0.1 * i, v = -0.15 + 0.06 * j;
                X.push_back(u);
                Y.push_back(v);
                // The camber falls from 0.06 at u = 0 to 0 at the edges, and the u * v term adds a
                // twist. The relief matters: on a flat plate Z would be a linear function of X and
                // Y, and the model's coefficients could not be told apart.
                Z.push_back(0.06 * (1 - u * u / 0.16) + 0.2 * u * v);
            }
    }
    int size() const { return int(X.size()); }
};

TEST(Algorithms_CameraModel, sensor_origin_and_back) {
    std::vector<double> x{768, 0, 1535.5}, y{512, 1023, -3.25};
    const std::vector<double> x0 = x, y0 = y;
    // Input and output are the same vectors, so the conversion must work in place. Pixel (768,
    // 512) is the sensor origin and a pixel measures 6e-6: pixel 0 lies at -768 * 6e-6, and y
    // grows in the same direction in both systems. The third point lies outside the image in y and
    // must convert as well.
    EXPECT_EQ(pixel_to_sensor(x, y, 3, 1, x, y), 1);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(y[0], 0);
    EXPECT_NEAR(x[1], -768 * 6e-6, 1e-18);
    EXPECT_NEAR(y[1], 511 * 6e-6, 1e-18);
    EXPECT_EQ(sensor_to_pixel(x, y, 3, 1, x, y), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(x[i], x0[i], 1e-12);
        EXPECT_NEAR(y[i], y0[i], 1e-12);
    }
    // A count of 0 is reported by returning 0.
    EXPECT_EQ(pixel_to_sensor(x, y, 0, 1, x, y), 0);
    EXPECT_EQ(sensor_to_pixel(x, y, 0, 1, x, y), 0);
}

TEST(Algorithms_CameraModel, fit_reproduces_an_exact_model) {
    const exact_camera cam;
    const int n = cam.size();
    std::vector<double> x(n), y(n);
    EXPECT_TRUE(project_points(cam.X, cam.Y, cam.Z, n, cam.model, x, y));
    for (int i = 0; i < n; ++i) {
        // Makes sure the synthetic plate falls inside the 1536 by 1024 image, so the fit is tested
        // on pixels a camera could measure.
        ASSERT_GT(x[i], 0);
        ASSERT_LT(x[i], 1536);
        ASSERT_GT(y[i], 0);
        ASSERT_LT(y[i], 1024);
    }
    // The fit takes x and y as its own working space and hands them back in pixels, so the
    // originals are kept for comparison.
    const std::vector<double> measured_x = x, measured_y = y;

    camera_model fitted;
    fitted.k1 = 7; // replaced by the fit
    EXPECT_EQ(fit_camera_model(x, y, cam.X, cam.Y, cam.Z, n, fitted), 1);
    for (int k = 0; k < 8; ++k) {
        // The tolerance scales with the constant term of the denominator, here 2 / r9, about 2.06.
        EXPECT_NEAR(fitted.a[k], cam.model.a[k], 1e-9 * std::fabs(cam.model.a[4])) << "a" << k;
        EXPECT_NEAR(fitted.b[k], cam.model.b[k], 1e-9 * std::fabs(cam.model.b[4])) << "b" << k;
    }
    EXPECT_EQ(fitted.a[7], 1);
    EXPECT_EQ(fitted.b[7], 1);
    EXPECT_NEAR(fitted.k1, 0, 1e-6);
    // k2 multiplies r^4. At the image corner r^2 is about 3.1e-5 and r^4 about 9.4e-10, so even k2
    // = 1 changes the distortion factor by only about 1e-9; a much tighter bound would test noise.
    EXPECT_NEAR(fitted.k2, 0, 1);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(x[i], measured_x[i], 1e-9) << "the points come back in pixels";
        EXPECT_NEAR(y[i], measured_y[i], 1e-9);
    }

    std::vector<double> px(n), py(n);
    EXPECT_EQ(project_with_camera_model(fitted, cam.X, cam.Y, cam.Z, n, px, py), 1);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(px[i], x[i], 1e-6);
        EXPECT_NEAR(py[i], y[i], 1e-6);
    }
    EXPECT_EQ(project_with_camera_model(fitted, cam.X, cam.Y, cam.Z, 0, px, py), 0);

    camera_model kept = fitted;
    // With no pairs the fit still returns 1, unlike the projection above, which returns 0.
    EXPECT_EQ(fit_camera_model(x, y, cam.X, cam.Y, cam.Z, 0, kept), 1);
    EXPECT_EQ(kept, fitted) << "no pairs: the model unchanged";
}

TEST(Algorithms_CameraModel, projection_applies_the_radial_distortion) {
    // Only a0 = 6e-4 over a4 = 1: the sensor point (6e-4, 0) before distortion.
    camera_model m;
    m.a[0] = 6e-4;
    m.a[4] = 1;
    m.b[4] = 1;
    m.k1 = 1e5; // f = 1 / (1 + 1e5 * 3.6e-7) = 1 / 1.036
    const std::vector<double> P{0};
    double x, y;
    project_points(P, P, P, 1, m, std::span(&x, 1), std::span(&y, 1));
    // 6e-4 over a pixel of 6e-6 is 100 pixels from the centre, drawn in by 1.036 to about 96.53.
    // The y coordinate is 0 on the sensor and so stays at the centre.
    EXPECT_NEAR(x, 768 + 100 / 1.036, 1e-9);
    EXPECT_NEAR(y, 512, 1e-12);
}

TEST(Algorithms_CameraModel, calibration_errors) {
    struct Case {
        const char *name;
        std::vector<double> ex, ey; // projected minus measured
        int p;
        calibration_error_stats before, after;
        int result;
    };
    // Positions 3 and 5 are set beforehand because a largest error of 0 never replaces them; the
    // first case expects both to survive.
    const calibration_error_stats previous{9, 3, 9, 5, 9, 9};
    // The statistics are, for x and then y, the largest absolute error with its index, followed by
    // the two spread values. In the second case x gives 1 + 4 = 5 undivided, as n - p is 0. In the
    // third n - p is 3, so 9 + 9 gives the root of 6, and index 0 wins over the equal error at 8.
    const Case cases[] = {
        {"all residuals 0 keep the previous positions",
         std::vector<double>(9, 0.0),
         std::vector<double>(9, 0.0),
         7,
         previous,
         {0, 3, 0, 5, 0, 0},
         1},
        {"n = p = 7: the sums of squares",
         {0, 1, 0, -2, 0, 0, 0},
         {0.5, 0, 0, 0, 0, 0, -0.5},
         7,
         previous,
         {2, 3, 0.5, 0, 5, 0.5},
         1},
        {"n > p: the root of the sum over n - p; the first of equal largest",
         {3, 0, 0, 0, 0, 0, 0, 0, -3, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
         7,
         previous,
         {3, 0, 4, 9, std::sqrt(18.0 / 3), std::sqrt(16.0 / 3)},
         1},
        {"no pairs: nothing changes", {}, {}, 7, previous, previous, 0},
    };
    for (const Case &c : cases) {
        const int n = int(c.ex.size());
        std::vector<double> x(n), y(n), px(n), py(n);
        // Whole numbers and halves are exact in a double, so the residuals come back exactly and
        // the statistics can be compared with ==.
        for (int i = 0; i < n; ++i) {
            x[i] = 10 + i, y[i] = 20 - i;
            px[i] = x[i] + c.ex[i], py[i] = y[i] + c.ey[i];
        }
        calibration_error_stats stats = c.before;
        EXPECT_EQ(calibration_errors(x, y, px, py, n, c.p, stats), c.result) << c.name;
        EXPECT_EQ(stats, c.after) << c.name;
    }
}

// The forms taking a sensor, given ReferenceSensor, are the present ones.
TEST(Algorithms_CameraModel, the_reference_sensor_forms_are_the_plain_ones_bit_for_bit) {
    const exact_camera cam;
    const int n = cam.size();
    std::vector<double> x(n), y(n), xs(n), ys(n);
    project_points(cam.X, cam.Y, cam.Z, n, cam.model, x, y);
    project_points(ReferenceSensor, cam.X, cam.Y, cam.Z, n, cam.model, xs, ys);
    EXPECT_EQ(xs, x);
    EXPECT_EQ(ys, y);
    project_with_camera_model(ReferenceSensor, cam.model, cam.X, cam.Y, cam.Z, n, xs, ys);
    EXPECT_EQ(xs, x);
    EXPECT_EQ(ys, y);

    std::vector<double> u(n), v(n), us(n), vs(n);
    pixel_to_sensor(x, y, n, 1.25, u, v);
    pixel_to_sensor(ReferenceSensor, x, y, n, 1.25, us, vs);
    EXPECT_EQ(us, u);
    EXPECT_EQ(vs, v);
    sensor_to_pixel(u, v, n, 0.75, u, v);
    sensor_to_pixel(ReferenceSensor, us, vs, n, 0.75, us, vs);
    EXPECT_EQ(us, u);
    EXPECT_EQ(vs, v);

    camera_model plain, given;
    // Each fit changes its points in place, so the second one needs copies taken before the first
    // runs.
    std::vector<double> px = x, py = y;
    fit_camera_model(x, y, cam.X, cam.Y, cam.Z, n, plain);
    fit_camera_model(ReferenceSensor, px, py, cam.X, cam.Y, cam.Z, n, given);
    EXPECT_EQ(given, plain);
    EXPECT_EQ(px, x);
    EXPECT_EQ(py, y);
}

// A binned sensor off the reference: 30 pinhole projections on it fit and
// reproject on it; through the reference sensor they would not.
TEST(Algorithms_CameraModel, another_sensor_fits_and_reprojects_its_own_pixels) {
    // ncx is twice nfx and ncy twice nfy, the pitches differ between the axes and the centre is
    // off the middle, so mixing up axes or falling back on a reference value would show.
    const reference_sensor sensor{.dx = 4.5e-6,
                                  .dy = 5e-6,
                                  .ncx = 2048,
                                  .ncy = 1536,
                                  .nfx = 1024,
                                  .nfy = 768,
                                  .cx = 500.25,
                                  .cy = 390.75};
    const exact_camera all;
    // The first 30 of the 54 points: three full rows and a third of the fourth.
    std::vector<double> X(all.X.begin(), all.X.begin() + 30), Y(all.Y.begin(), all.Y.begin() + 30),
        Z(all.Z.begin(), all.Z.begin() + 30);
    std::vector<double> x(30), y(30);
    project_points(sensor, X, Y, Z, 30, all.model, x, y);
    const std::vector<double> measured_x = x, measured_y = y;

    camera_model fitted;
    EXPECT_EQ(fit_camera_model(sensor, x, y, X, Y, Z, 30, fitted), 1);
    std::vector<double> px(30), py(30), reference_x(30), reference_y(30);
    EXPECT_EQ(project_with_camera_model(sensor, fitted, X, Y, Z, 30, px, py), 1);
    project_with_camera_model(fitted, X, Y, Z, 30, reference_x, reference_y);
    double off_reference = 0;
    for (int i = 0; i < 30; ++i) {
        EXPECT_NEAR(x[i], measured_x[i], 1e-9) << "the points come back in pixels";
        EXPECT_NEAR(px[i], measured_x[i], 1e-6) << i;
        EXPECT_NEAR(py[i], measured_y[i], 1e-6) << i;
        off_reference = std::max(off_reference, std::fabs(reference_x[i] - measured_x[i]));
    }
    // The same fitted model put through the reference sensor must miss by more than a pixel
    // somewhere, which shows that the sensor passed in is really used.
    EXPECT_GT(off_reference, 1);
}

} // namespace
