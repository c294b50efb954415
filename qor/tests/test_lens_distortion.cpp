/*
 * Checks the lens correction, which finds for each target pixel its place in the distorted source,
 * reads a spline there and takes the masks of the pixel at that place. Markers go the other way,
 * by a plain division. Small cases with known answers come first, among them the edges and
 * iterations that do not settle. The last test compares values and masks bit for bit with a slow
 * reference, in which plain_correct uses plain_position and plain_pixel for one pixel at a time.
 */
#include "qor/lens_distortion.h"

#include "algorithms/core/spline_image.h"
#include "api/camera_features.h"
#include "api/image.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

qor::cameraFeatures camera(double cx, double cy, double a2, double a4) {
    qor::cameraFeatures c;
    c.cx = cx;
    c.cy = cy;
    c.a2 = a2;
    c.a4 = a4;
    return c;
}

// Within a run, one seed gives the same image each time. About one pixel in five is background and
// three in four are in the ROI, so a mask taken from the wrong pixel tends to show.
qor::image random_image(int W, int H, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-50.0f, 150.0f);
    qor::image img(W, H);
    img.recreate(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            img.data()(x, y) = u(rng);
            img.bkgr()(x, y) = rng() % 5 == 0;
            img.roi()(x, y) = rng() % 4 != 0;
        }
    for (int k = 1; k <= 3; ++k)
        img.markers.add_xy(1.5 * k, 2.25 * k, true, k);
    return img;
}

TEST(Qor_CorrectLensDistortion, no_distortion_reproduces_the_image) {
    for (auto [W, H] : {std::pair{37, 23}, {1, 1}, {2, 3}, {9, 1}}) {
        SCOPED_TRACE(W * 100 + H);
        const qor::image src = random_image(W, H, unsigned(W * H));
        qor::image dst(src);
        dst.data().fill(0.0f);
        correct_lens_distortion(src, dst, camera(W / 2.0, H / 2.0, 0.0, 0.0));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The values span 200, from -50 to 150, so the tolerance is 1e-5 of the span, or
                // 0.002. The masks come from the same pixel and must agree exactly.
                EXPECT_NEAR(dst.data_const()(x, y), src.data_const()(x, y), 1e-5 * 200);
                EXPECT_EQ(dst.bkgr_const()(x, y), src.bkgr_const()(x, y));
                EXPECT_EQ(dst.roi_mask()(x, y), src.roi_mask()(x, y));
            }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(dst.markers.markers[k].x, src.markers.markers[k].x);
            EXPECT_EQ(dst.markers.markers[k].y, src.markers.markers[k].y);
        }
    }
}

TEST(Qor_CorrectLensDistortion, markers_follow_the_forward_model_over_the_shorter_list) {
    const qor::image src = random_image(20, 20, 3);
    qor::image dst(src);
    dst.markers.erase(2); // fewer markers in the target
    const auto cam = camera(4.0, 5.0, 1e-3, 1e-6);
    correct_lens_distortion(src, dst, cam);
    ASSERT_EQ(dst.markers.size(), 2);
    for (int k = 0; k < 2; ++k) {
        // For the first marker, at (1.5, 2.25), dx = -2.5, dy = -2.75, r2 = 13.8125 and d is about
        // 1.0140, which moves it towards the centre, to about (1.5345, 2.2880).
        const double dx = src.markers.markers[k].x - 4.0, dy = src.markers.markers[k].y - 5.0;
        const double r2 = dx * dx + dy * dy, d = 1 + 1e-3 * r2 + 1e-6 * r2 * r2;
        EXPECT_DOUBLE_EQ(dst.markers.markers[k].x, 4.0 + dx / d);
        EXPECT_DOUBLE_EQ(dst.markers.markers[k].y, 5.0 + dy / d);
    }
}

// A smooth pattern distorted by the model comes back.
TEST(Qor_CorrectLensDistortion, a_distorted_image_comes_back) {
    const int W = 96, H = 80;
    const auto cam = camera(45.3, 41.7, 2e-5, 1e-9);
    auto G = [](double x, double y) { return 100 * std::sin(x / 9.0) * std::cos(y / 11.0); };
    qor::image src(W, H);
    src.recreate(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = x - cam.cx, dy = y - cam.cy, r2 = dx * dx + dy * dy;
            const double d = 1 + cam.a2 * r2 + cam.a4 * r2 * r2;
            // Each distorted pixel holds the pattern at its undistorted place, so the correction
            // has to give G(x, y) back.
            src.data()(x, y) = float(G(cam.cx + dx / d, cam.cy + dy / d));
        }
    qor::image dst(src);
    correct_lens_distortion(src, dst, cam);
    // The outer 8 pixels are left out because near the corners the source place falls outside the
    // image: for (95, 0) t is about 1.139 and sx about 101.9. The tolerance of 2 is one percent of
    // the pattern's range.
    for (int y = 8; y < H - 8; ++y)
        for (int x = 8; x < W - 8; ++x)
            EXPECT_NEAR(dst.data_const()(x, y), G(x, y), 0.01 * 200) << x << " " << y;
}

TEST(Qor_CorrectLensDistortion, edges_and_spill_over) {
    // Centre (10, 10) of a 21 x 21 image; row 10.
    struct row {
        const char *what;
        double a2;
        bool left_inside; // x = 0 takes column 0's masks
    };
    const row rows[] = {
        {"left by less than a pixel", 5e-4, true}, // sx about -0.56
        {"beyond both edges", 2e-3, false},        // sx about -2.4 and 22.4
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        qor::image src(21, 21);
        src.recreate(21, 21); // no background, all in the ROI
        qor::image dst(src);
        // At x = 0 in row 10, r2 is 100. With a2 = 5e-4 the iteration settles at t of about 1.056,
        // so sx = 10 - 10.56 = -0.56, which truncates towards zero to column 0. With 2e-3, t is
        // about 1.382 and sx about -3.82, outside the image.
        correct_lens_distortion(src, dst, camera(10.0, 10.0, r.a2, 0.0));
        EXPECT_EQ(dst.bkgr_const()(0, 10), !r.left_inside);
        EXPECT_EQ(dst.roi_mask()(0, 10), r.left_inside);
        EXPECT_EQ(dst.bkgr_const()(20, 10), !r.left_inside);
        EXPECT_EQ(dst.roi_mask()(20, 10), r.left_inside);
        EXPECT_FALSE(dst.bkgr_const()(10, 10));
    }
}

TEST(Qor_CorrectLensDistortion, iteration_cap_and_positions_without_a_pixel) {
    // a2 r^2 = -1 at (10, 0): t runs 0, 1, 0, 1 ...; the 100th update is 0, so the
    // pixel takes the value at the centre (0, 0).
    qor::image src(21, 2);
    src.recreate(21, 2);
    for (int x = 0; x < 21; ++x)
        src.data()(x, 0) = src.data()(x, 1) = float(x);
    qor::image dst(src);
    // The result hangs on the cap being even: an odd last update would leave t = 1 and give the
    // value 10.
    correct_lens_distortion(src, dst, camera(0.0, 0.0, -0.01, 0.0));
    EXPECT_NEAR(dst.data_const()(10, 0), 0.0, 1e-4);

    // Coefficients so strong that the position overflows (mended).
    qor::image far(src);
    correct_lens_distortion(src, far, camera(0.0, 0.0, 1e200, 1e300));
    for (int x = 1; x < 21; ++x) {
        EXPECT_TRUE(far.bkgr_const()(x, 1));
        EXPECT_FALSE(far.roi_mask()(x, 1));
        EXPECT_EQ(far.data_const()(x, 1), 0.0f);
    }
}

// The plain per-pixel form of the values and masks: one pixel at a time.
void plain_position(double x, double y, const qor::cameraFeatures &cam, double &sx, double &sy) {
    if (x == cam.cx && y == cam.cy) {
        sx = x;
        sy = y;
        return;
    }
    const double r2 = (x - cam.cx) * (x - cam.cx) + (y - cam.cy) * (y - cam.cy);
    // t is the ratio of the source distance to the target distance from the centre. It solves t =
    // 1 + a2 (t r)^2 + a4 (t r)^4 by repeated substitution, and this line is the first step, with
    // t = 1 on the right.
    double t = 1 + cam.a2 * r2 + cam.a4 * r2 * r2;
    double t_new = t;
    for (int update = 1; update <= 100; ++update) {
        const double u = t * t * r2;
        t_new = 1 + cam.a2 * u + cam.a4 * u * u;
        // A NaN difference is never <= 1e-6, so a pixel that diverges runs through all 100
        // updates. Whichever way the loop ends, t_new holds the latest update.
        if (std::fabs(t_new - t) <= 1e-6)
            break;
        t = t_new;
    }
    sx = cam.cx + t_new * (x - cam.cx);
    sy = cam.cy + t_new * (y - cam.cy);
}

bool plain_pixel(double s, int &i) {
    const float f = float(s);
    if (!(f > -2147483648.0f && f < 2147483648.0f))
        return false;
    i = int(f);
    return true;
}

void plain_correct(const qor::image &source, qor::image &target, const qor::cameraFeatures &cam) {
    spline_image spline;
    spline.assign(source.data_const(), 2);
    const auto &sbk = source.bkgr_const();
    const auto &sroi = source.roi_mask();
    // The loops run over the target, whose size may differ from that of the source, so the mask
    // lookups ask inside() first.
    for (int y = 0; y < target.data().size[1]; ++y)
        for (int x = 0; x < target.data().size[0]; ++x) {
            double sx, sy;
            plain_position(x, y, cam, sx, sy);
            int ix, iy;
            if (!plain_pixel(sx, ix) || !plain_pixel(sy, iy)) {
                target.data()(x, y) = 0.0f;
                target.bkgr()(x, y) = true;
                target.roi()(x, y) = false;
                continue;
            }
            target.bkgr()(x, y) = sbk.inside(ix, iy) ? sbk(ix, iy) : true;
            target.data()(x, y) = float(spline.interpolated_value(sx, sy));
            target.roi()(x, y) = sroi.inside(ix, iy) ? sroi(ix, iy) : false;
        }
}

// The fast form against the plain one, bit for bit: odd sizes (one large
// enough for several row workers, one target of another size), random values
// and masks, mild, strong, oscillating (step cap), diverging and overflowing
// coefficients.
TEST(Qor_CorrectLensDistortion, equals_the_plain_form) {
    struct setup {
        int W, H, tW, tH;
        double a2, a4;
        bool whole_centre; // the centre on a pixel, which keeps its own position
    };
    const setup cases[] = {
        {37, 29, 37, 29, 1e-5, 1e-10, false},
        {37, 29, 37, 29, 3e-4, 2e-7, true},
        {37, 29, 37, 29, 3e-4, 2e-7, false},
        {37, 29, 37, 29, -2e-3, 0, false},
        {51, 13, 51, 13, -4e-4, -3e-7, false},
        {9, 41, 9, 41, 1e200, 1e300, false},
        {23, 17, 31, 11, 6e-4, 1e-7, false},
        {613, 457, 613, 457, 1e-7, 0, false},
        {613, 457, 613, 457, 2e-6, 5e-12, false},
        // Corners that diverge to infinity or to NaN, tiny and thin images.
        {613, 457, 613, 457, 1e-6, 1e-11, false},
        {37, 29, 37, 29, 5e-3, 1e-5, false},
        {37, 29, 37, 29, -1e200, 1e300, false},
        {1, 1, 1, 1, 1e-3, 0, false},
        {1, 19, 1, 19, 2e-3, 0, false},
        {27, 1, 27, 1, -5e-4, 1e-7, false},
    };
    for (const setup &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << 'x' << c.H << " a2 " << c.a2);
        const qor::image src = random_image(c.W, c.H, unsigned(c.W + c.H));
        qor::image fast(c.tW, c.tH), plain(c.tW, c.tH);
        fast.recreate(c.tW, c.tH);
        plain.recreate(c.tW, c.tH);
        // Integer division puts the centre on a pixel: 37 and 29 give (18, 14). The other form
        // gives (18.13, 14.71) for that size, between pixels.
        const auto cam = c.whole_centre ? camera(c.W / 2, c.H / 2, c.a2, c.a4)
                                        : camera(c.W / 2.0 - 0.37, c.H / 2.0 + 0.21, c.a2, c.a4);
        correct_lens_distortion(src, fast, cam);
        plain_correct(src, plain, cam);
        for (int y = 0; y < c.tH; ++y)
            for (int x = 0; x < c.tW; ++x) {
                const float v = fast.data_const()(x, y), p = plain.data_const()(x, y);
                // Comparing bytes tells -0 from 0 and accepts a NaN with the same bits, which ==
                // would not.
                ASSERT_EQ(std::memcmp(&v, &p, sizeof v), 0) << x << ' ' << y;
                ASSERT_EQ(fast.bkgr_const()(x, y), plain.bkgr_const()(x, y)) << x << ' ' << y;
                ASSERT_EQ(fast.roi_mask()(x, y), plain.roi_mask()(x, y)) << x << ' ' << y;
            }
    }
}

} // namespace
