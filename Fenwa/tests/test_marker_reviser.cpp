// Marker revision: the templates, the sub-pixel peak and the markers moved on
// synthetic painted markers at known centres.
#include "fenwa/marker_reviser.h"

#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

using fenwa::marker_reviser;

// The bump is centred on its square (mended): symmetric about (W/2, H/2).
TEST(Fenwa_MarkerTemplates, cross_pit_and_bump_values) {
    marker_reviser r(16);
    ASSERT_EQ(r.width(), 64);
    r.make_cross_template(3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float want = 1.0f;
            if (x == 32 && y >= 31 && y <= 33)
                want = 0.5f;
            else if ((x == 31 || x == 33) && y >= 31 && y <= 33)
                want = 0.7f;
            ASSERT_EQ(r.templ(x, y), want) << x << "," << y;
        }

    marker_reviser pit(32);
    pit.make_pit_template(8);
    marker_reviser bump(16);
    bump.make_bump_template(3);
    struct value_case {
        const marker_reviser &r;
        int x, y;
        float want;
    };
    const value_case cases[] = {
        {pit, 64, 64, 0.1f},      {pit, 60, 60, 0.1f},      {pit, 68, 68, 0.1f},
        {pit, 59, 64, 1.0f},      {pit, 69, 64, 1.0f},      {bump, 32, 32, 1.0f},
        {bump, 31, 32, 2.0f / 3}, {bump, 33, 32, 2.0f / 3}, {bump, 31, 31, 2.0f / 3},
        {bump, 33, 33, 2.0f / 3}, {bump, 30, 32, 0.1f},     {bump, 34, 32, 0.1f},
    };
    for (const value_case &c : cases)
        EXPECT_FLOAT_EQ(c.r.templ(c.x, c.y), c.want) << c.x << "," << c.y;
}

// A bright paint with a marker at (cx, cy), and a little noise. coverage(u, v)
// is the marker's darkness averaged over the pixel whose centre is (u, v)
// relative to the marker's centre.
qor::image painted(int nx, int ny, double cx, double cy,
                   const std::function<double(double, double)> &coverage, unsigned seed) {
    qor::image im(nx, ny);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            im.data()(x, y) = float(800.0 - 500.0 * coverage(x - cx, y - cy) + noise(rng));
    return im;
}

// Length of [a - 0.5, a + 0.5] inside [lo, hi].
double overlap(double a, double lo, double hi) {
    return std::max(0.0, std::min(a + 0.5, hi) - std::max(a - 0.5, lo));
}
double box_area(double u, double v, double hu, double hv) {
    return overlap(u, -hu, hu) * overlap(v, -hv, hv);
}
// Two bars 1 x 3 px crossing: exact area of the union within the pixel.
double cross_shape(double u, double v) {
    return box_area(u, v, 0.5, 1.5) + box_area(u, v, 1.5, 0.5) - box_area(u, v, 0.5, 0.5);
}
// Mean of f over the pixel on a 16 x 16 grid of points; f is 0 beyond radius 5.
double pixel_mean(double u, double v, double (*f)(double, double)) {
    if (std::hypot(u, v) > 6.0)
        return 0.0;
    double s = 0;
    for (int k = 0; k < 16; ++k)
        for (int l = 0; l < 16; ++l)
            s += f(u - 15.0 / 32 + l / 16.0, v - 15.0 / 32 + k / 16.0);
    return s / 256;
}
double disc(double u, double v) {
    return std::hypot(u, v) < 4.5;
}
double cone(double u, double v) {
    return -std::max(0.0, 1.0 - std::hypot(u, v) / 3.0); // brighter towards the middle
}
double pit_shape(double u, double v) {
    return pixel_mean(u, v, disc);
}
double bump_shape(double u, double v) {
    return pixel_mean(u, v, cone);
}

TEST(Fenwa_MarkerReviser, markers_move_to_the_centres_of_their_painted_markers) {
    struct kind_case {
        const char *name;
        int n;
        void (marker_reviser::*make)(int);
        int size;
        double (*shape)(double, double);
    };
    const kind_case kinds[] = {
        {"cross", 16, &marker_reviser::make_cross_template, 3, cross_shape},
        {"pit", 32, &marker_reviser::make_pit_template, 8, pit_shape},
        {"bump", 16, &marker_reviser::make_bump_template, 3, bump_shape},
    };
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> frac(0.0, 1.0), away(1.0, 3.0);
    for (const kind_case &k : kinds) {
        marker_reviser r(k.n);
        (r.*k.make)(k.size);
        double worst = 0, sum = 0;
        int count = 0;
        for (int t = 0; t < 12; ++t) {
            const double cx = 100 + frac(rng), cy = 90 + frac(rng);
            qor::image im = painted(211, 187, cx, cy, k.shape, 100 + unsigned(t));
            const double angle = 2 * M_PI * frac(rng), dist = away(rng);
            ::marker m(cx + dist * std::cos(angle), cy + dist * std::sin(angle), 0, 0, true, 1);
            varnok_test::log_capture log;
            const bool moved = r.revise_marker(im, m);
            if (!moved)
                for (const std::string &text : log.texts())
                    std::printf("  %s\n", text.c_str());
            ASSERT_TRUE(moved) << k.name;
            const double e = std::hypot(m.x - cx, m.y - cy);
            worst = std::max(worst, e);
            sum += e * e;
            ++count;
        }
        std::printf("%s markers: started 1 to 3 px away, rms error %.3f px, worst %.3f px\n",
                    k.name, std::sqrt(sum / count), worst);
        EXPECT_LT(worst, 0.2) << k.name;
    }
}

TEST(Fenwa_MarkerReviser, markers_that_keep_their_position) {
    varnok_test::log_capture log;
    marker_reviser r(16);
    r.make_cross_template(3);
    // A flat region: nothing to fit.
    qor::image flat(200, 150);
    flat.fill_data(500.0f);
    ::marker m(100.7, 50.2, 0, 0, true, 1);
    EXPECT_FALSE(r.revise_marker(flat, m));
    EXPECT_EQ(m.x, 100.7);
    EXPECT_EQ(m.y, 50.2);
    EXPECT_TRUE(log.contains("Approx_surface:Can't find LSQ fit", 4));

    // The painted cross 20 px right of the window centre: beyond W/4.
    qor::image far = painted(200, 150, 120.0, 50.0, cross_shape, 5);
    ::marker f(100.5, 50.5, 0, 0, true, 2);
    EXPECT_FALSE(r.revise_marker(far, f));
    EXPECT_EQ(f.x, 100.5);

    // A cross exactly where the window centre is: the marker goes to the whole pixel.
    qor::image centred = painted(200, 150, 100.0, 50.0, cross_shape, 6);
    ::marker c(100.7, 50.2, 0, 0, true, 3);
    EXPECT_TRUE(r.revise_marker(centred, c));
    EXPECT_NEAR(c.x, 100.0, 0.1);
    EXPECT_NEAR(c.y, 50.0, 0.1);
}

// The outside of a window at the border is neutral (the part inside's mean),
// so the marker is refined from the part inside; inactive markers stay.
TEST(Fenwa_MarkerReviser, a_window_half_outside_uses_the_part_inside) {
    marker_reviser r(16);
    r.make_cross_template(3);
    const double centres[][2] = {{19.3, 75.4}, {180.6, 8.2}, {3.6, 140.3}};
    for (const auto &c : centres) {
        qor::image im = painted(200, 150, c[0], c[1], cross_shape, 7);
        im.markers.add_xy(c[0] + 1.6, c[1] + 0.7, true, 1);
        im.markers.add_xy(c[0] + 1.6, c[1] + 0.7, false, 2);
        r.revise_image(im);
        EXPECT_NEAR(im.markers.markers[0].x, c[0], 0.3) << c[0];
        EXPECT_NEAR(im.markers.markers[0].y, c[1], 0.3) << c[1];
        EXPECT_EQ(im.markers.markers[1].x, c[0] + 1.6);
    }
}

TEST(Fenwa_PreciseCentroid, the_quadratic_extremum_and_its_failures) {
    varnok_test::log_capture log;
    const auto store_of = [](const std::function<double(double, double)> &f) {
        masked_map<float> b;
        b.values.resize(20, 20);
        b.background.resize(20, 20);
        b.background.fill(false);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                b.values(x, y) = float(f(x, y));
        return b;
    };
    double x = 10, y = 10;
    EXPECT_TRUE(fenwa::Precise_centroid(store_of([](double u, double v) {
                                            return 50 - std::pow(u - 10.3, 2) -
                                                   2 * std::pow(v - 9.6, 2);
                                        }),
                                        x, y, 4));
    EXPECT_NEAR(x, 10.3, 1e-4);
    EXPECT_NEAR(y, 9.6, 1e-4);
    EXPECT_TRUE(log.contains("Approx_surface:Gauss approximation: error=", 4));

    struct failure_case {
        std::function<double(double, double)> f;
        const char *text;
    };
    const failure_case cases[] = {
        {[](double u, double v) { return (u - 10) * (u - 10) - (v - 10) * (v - 10); },
         "Precise_centroid: no extremal point"},
        {[](double, double) { return 0.0; }, "Precise_centroid:Can't solve the equation"},
        {[](double u, double v) { return -std::pow(u - 30, 2) - std::pow(v - 10, 2); },
         "Precise_centroid:extreem is beyound scope"},
    };
    for (const failure_case &c : cases) {
        log.clear();
        x = y = 10;
        EXPECT_FALSE(fenwa::Precise_centroid(store_of(c.f), x, y, 4)) << c.text;
        EXPECT_EQ(x, 10.0);
        EXPECT_TRUE(log.contains(c.text, 4)) << c.text << ": " << log.texts().back();
    }
    masked_map<float> masked = store_of([](double, double) { return 1.0; });
    masked.background.fill(true);
    EXPECT_FALSE(fenwa::Precise_centroid(masked, x, y, 4));
    EXPECT_TRUE(log.contains("Approx_surface:Can't find LSQ fit", 4));
}

} // namespace
