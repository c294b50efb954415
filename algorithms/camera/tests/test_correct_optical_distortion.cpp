#include "algorithms/camera/correct_optical_distortion.h"

#include "api/generic_error.h"
#include "api/markers.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

struct picture {
    float_store v;
    bool_store b, r;
    qor::markersArray m;
    picture(int nx, int ny, float a, float bx, float by) : v(nx, ny), b(nx, ny), r(nx, ny) {
        b.fill(false);
        r.fill(true);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                v(x, y) = a + bx * float(x) + by * float(y);
    }
    void correct(double cx, double cy, double a2, double a4) {
        correct_optical_distortion(v, b, r, m, cx, cy, a2, a4);
    }
};

// The factor M = F(M r) by plain fixed-point steps.
double factor(double dx, double dy, double a2, double a4) {
    double M = 1;
    for (int i = 0; i < 200; ++i) {
        const double s = M * M * (dx * dx + dy * dy);
        M = 1 + a2 * s + a4 * s * s;
    }
    return M;
}

} // namespace

TEST(CorrectOpticalDistortion, no_coefficients_change_nothing) {
    for (const double a : {0.0, 1e-31, -1e-31}) {
        picture p(5, 4, 1, 2, 3);
        p.b(1, 1) = true;
        p.r(2, 2) = false;
        p.m.add_xy(0.5, 3.25, true, 1);
        p.correct(2, 2, a, a);
        EXPECT_FLOAT_EQ(p.v(4, 3), 1 + 8 + 9);
        EXPECT_TRUE(p.b(1, 1));
        EXPECT_FALSE(p.r(2, 2));
        EXPECT_EQ(p.m.at(0).x, 0.5);
        EXPECT_EQ(p.m.at(0).y, 3.25);
    }
}

TEST(CorrectOpticalDistortion, centre_keeps_its_value_and_markers_move_by_one_over_f) {
    picture p(21, 17, 5, 1.5f, -2);
    p.m.add_xy(3, 4, true, 1);
    p.m.add_xy(10, 8, true, 2); // the centre
    const double a2 = 1e-3, a4 = 1e-6;
    p.correct(10, 8, a2, a4);
    EXPECT_FLOAT_EQ(p.v(10, 8), 5 + 15 - 16);
    const double dx = -7, dy = -4, r2 = dx * dx + dy * dy, F = 1 + a2 * r2 + a4 * r2 * r2;
    EXPECT_DOUBLE_EQ(p.m.at(0).x, dx / F + 10);
    EXPECT_DOUBLE_EQ(p.m.at(0).y, dy / F + 8);
    EXPECT_DOUBLE_EQ(p.m.at(1).x, 10);
    EXPECT_DOUBLE_EQ(p.m.at(1).y, 8);
}

TEST(CorrectOpticalDistortion, sources_off_the_image) {
    for (const bool whole : {true, false}) {
        picture p(11, 9, 7, 1, 1);
        if (!whole)
            p.r(5, 4) = false; // the centre, which keeps itself
        p.correct(5, 4, 0.05, 0);
        // Corner (0, 0) reads from far outside; the centre from itself.
        EXPECT_TRUE(p.b(0, 0));
        EXPECT_EQ(p.v(0, 0), 0.0f);
        EXPECT_EQ(p.r(0, 0), whole);
        EXPECT_FALSE(p.b(5, 4));
        EXPECT_EQ(p.r(5, 4), whole);
    }
}

TEST(CorrectOpticalDistortion, last_row_and_column_interpolate_along_one_axis) {
    // v = 1000 + 10 x + 100 y; a small factor above 1 takes the last column's
    // sources just past column 9, the last row's just past row 9.
    picture p(10, 10, 1000, 10, 100);
    const double a2 = 1e-4;
    p.correct(0, 0, a2, 0);
    for (int k = 1; k < 9; ++k) {
        const double Mc = factor(9, k, a2, 0), Mr = factor(k, 9, a2, 0);
        ASSERT_GT(Mc * 9, 9.0);
        // Along y only in the last column, along x only in the last row.
        EXPECT_NEAR(p.v(9, k), 1000 + 90 + 100 * Mc * k, 1e-3) << k;
        EXPECT_NEAR(p.v(k, 9), 1000 + 10 * Mr * k + 900, 1e-3) << k;
        EXPECT_FALSE(p.b(9, k));
    }
    EXPECT_EQ(p.v(9, 9), 1000 + 90 + 900);
}

TEST(CorrectOpticalDistortion, source_column_just_below_zero_is_column_0) {
    picture p(11, 11, 1000, 10, 100);
    // Pixel (0, 5) reads at x = 5 - 5 M, with M about 1.1.
    p.correct(5, 5, 0.004, 0);
    const double M = factor(-5, 0, 0.004, 0), xs = 5 - 5 * M;
    ASSERT_GT(xs, -1.0);
    ASSERT_LT(xs, 0.0);
    EXPECT_FALSE(p.b(0, 5));
    EXPECT_NEAR(p.v(0, 5), 1000 + 10 * xs + 500, 1e-3);
}

TEST(CorrectOpticalDistortion, distorted_image_comes_back) {
    const int nx = 120, ny = 90;
    const double cx = 61.3, cy = 43.7, a2 = 4e-6, a4 = 2e-10;
    auto g = [](double x, double y) { return 50 + 20 * std::sin(x / 17) + 10 * std::cos(y / 13); };
    picture p(nx, ny, 0, 0, 0);
    // A recorded point at offset d shows the scene at offset d / F(d).
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const double dx = x - cx, dy = y - cy, r2 = dx * dx + dy * dy;
            const double F = 1 + a2 * r2 + a4 * r2 * r2;
            p.v(x, y) = float(g(cx + dx / F, cy + dy / F));
        }
    p.correct(cx, cy, a2, a4);
    for (int y = 5; y < ny - 5; ++y)
        for (int x = 5; x < nx - 5; ++x)
            if (!p.b(x, y)) {
                EXPECT_NEAR(p.v(x, y), g(x, y), 0.01 * 60) << x << ' ' << y;
            }
}

TEST(CorrectOpticalDistortion, regression_zero_factor_and_overflowing_positions) {
    picture p(9, 9, 1, 1, 1);
    p.m.add_xy(12, 4, true, 1); // offset (8, 0): F = 1 - 64 / 64 = 0
    p.correct(4, 4, -1.0 / 64, 0);
    EXPECT_EQ(p.m.at(0).x, 12);
    EXPECT_EQ(p.m.at(0).y, 4);

    picture q(7, 5, 1, 1, 1);
    q.m.add_xy(0, 0, true, 1);
    q.correct(3, 2, 1e300, 1e300); // sources at infinity or not a number
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            if (x != 3 || y != 2) {
                EXPECT_TRUE(q.b(x, y)) << x << ' ' << y;
                EXPECT_EQ(q.v(x, y), 0.0f);
            }
    EXPECT_FALSE(q.b(3, 2));
    EXPECT_TRUE(std::isfinite(q.m.at(0).x));
}

TEST(CorrectOpticalDistortion, tiny_images_and_shapes) {
    for (const auto &[nx, ny] : {std::pair{1, 1}, std::pair{2, 3}}) {
        picture p(nx, ny, 4, 1, 1);
        p.correct(0.3, 0.7, 0.5, 0.1);
        picture q(nx, ny, 4, 1, 1);
        q.correct(-1e9, 1e9, -0.5, 0);
    }
    float_store v(3, 3);
    bool_store b(3, 3), r(3, 2);
    qor::markersArray m;
    EXPECT_THROW(correct_optical_distortion(v, b, r, m, 1, 1, 0.1, 0), qor::DimError);
}

namespace {

// The plain per-pixel form: one pixel at a time, one thread.
double plain_factor(double dx, double dy, double a2, double a4) {
    const double r2 = dx * dx + dy * dy;
    double M = 1.0 + a2 * r2 + a4 * r2 * r2;
    if (std::fabs(M - 1.0) > 1e-6)
        for (int it = 0; it < 99; ++it) {
            const double s = (M * dx) * (M * dx) + (M * dy) * (M * dy);
            const double N = 1.0 + a2 * s + a4 * s * s;
            const bool done = std::fabs(N - M) <= 1e-6;
            M = N;
            if (done)
                break;
        }
    return M;
}

bool plain_truncated(double v, int &out) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = int(std::trunc(v));
    return true;
}

void plain_correct(float_store &data, bool_store &bkgr, bool_store &roi, double cx, double cy,
                   double a2, double a4) {
    const int nx = data.size[0], ny = data.size[1];
    float_store V(nx, ny);
    bool_store B(nx, ny), R(nx, ny);
    bool whole = true;
    for (std::uint64_t k = 0; k < roi.count; ++k)
        whole = whole && roi.data[k];
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double M = plain_factor(dx, dy, a2, a4);
            const double xs = cx + M * dx, ys = cy + M * dy;
            int ix, iy;
            if (!plain_truncated(xs, ix) || !plain_truncated(ys, iy) || ix < 0 || ix >= nx ||
                iy < 0 || iy >= ny) {
                V(x, y) = 0.0f;
                B(x, y) = true;
                R(x, y) = whole;
                continue;
            }
            const double fx = xs - ix, fy = ys - iy;
            const bool last_x = ix == nx - 1, last_y = iy == ny - 1;
            const int x1 = last_x ? ix : ix + 1, y1 = last_y ? iy : iy + 1;
            double value;
            if (last_x && last_y)
                value = data(ix, iy);
            else if (last_x)
                value = double(data(ix, iy)) * (1.0 - fy) + double(data(ix, y1)) * fy;
            else if (last_y)
                value = double(data(ix, iy)) * (1.0 - fx) + double(data(x1, iy)) * fx;
            else
                value = ((1.0 - fy) * data(ix, iy) + fy * data(ix, y1)) * (1.0 - fx) +
                        ((1.0 - fy) * data(x1, iy) + fy * data(x1, y1)) * fx;
            V(x, y) = float(value);
            B(x, y) = bkgr(ix, iy) || bkgr(x1, iy) || bkgr(ix, y1) || bkgr(x1, y1);
            R(x, y) = roi(ix, iy) && roi(x1, iy) && roi(ix, y1) && roi(x1, y1);
        }
    data = V;
    bkgr = B;
    roi = R;
}

} // namespace

// The lane-wise, row-parallel form against the plain one, bit for bit: odd
// sizes (one pixel, one row, one column, several bands and strips), random
// values and masks, mild, strong, diverging and overflowing coefficients,
// whole and partial ROI, several worker counts; stores that own their buffers
// (the results go to new ones) and stores attached to a caller's buffers
// (rewritten in place).
TEST(CorrectOpticalDistortion, equals_the_plain_form) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> value(-50.0f, 150.0f);
    struct coefficients {
        double a2, a4;
    };
    // Relative to r² ≈ 600 at the corners; -2e-3 leaves many pixels
    // oscillating to the step cap, 5e-3 diverges.
    // -1e200 with 1e300 runs to NaN, 1e300 twice to infinity.
    const coefficients cases[] = {{1e-5, 1e-10}, {-2e-5, 0},   {3e-4, 2e-7},    {-4e-4, -3e-7},
                                  {-2e-3, 0},    {5e-3, 1e-5}, {-1e200, 1e300}, {1e300, 1e300}};
    for (const auto &[nx, ny] :
         {std::pair{37, 29}, std::pair{51, 13}, std::pair{9, 41}, std::pair{1, 1}, std::pair{1, 17},
          std::pair{23, 1}, std::pair{2, 2}, std::pair{301, 37}})
        for (const coefficients &c : cases)
            // ROI: random, whole, whole but for the first pixel of a row (the
            // test for a whole ROI must see it).
            for (int roi_kind = 0; roi_kind < 3; ++roi_kind)
                for (int workers : {1, 3})
                    for (const bool attached : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << nx << 'x' << ny << " a2 " << c.a2 << " roi " << roi_kind
                                     << " w " << workers << " attached " << attached);
                        row_workers_force force(workers);
                        std::vector<float> vs(std::size_t(nx) * ny);
                        std::unique_ptr<bool[]> bs(new bool[vs.size()]), rs(new bool[vs.size()]);
                        float_store v(nx, ny, attached ? vs.data() : nullptr);
                        bool_store b(nx, ny, attached ? bs.get() : nullptr),
                            r(nx, ny, attached ? rs.get() : nullptr);
                        for (std::uint64_t k = 0; k < v.count; ++k) {
                            v.data[k] = value(rng);
                            b.data[k] = rng() % 5 == 0;
                            r.data[k] = roi_kind > 0 || rng() % 4 != 0;
                        }
                        if (roi_kind == 2)
                            r(0, ny / 2) = false;
                        float_store pv(nx, ny);
                        bool_store pb(nx, ny), pr(nx, ny);
                        pv = v;
                        pb = b;
                        pr = r;
                        const double cx = nx / 2.0 - 0.37, cy = ny / 2.0 + 0.21;
                        qor::markersArray m;
                        correct_optical_distortion(v, b, r, m, cx, cy, c.a2, c.a4);
                        plain_correct(pv, pb, pr, cx, cy, c.a2, c.a4);
                        for (int y = 0; y < ny; ++y)
                            for (int x = 0; x < nx; ++x) {
                                ASSERT_EQ(std::memcmp(&v(x, y), &pv(x, y), sizeof(float)), 0)
                                    << x << ' ' << y;
                                ASSERT_EQ(b(x, y), pb(x, y)) << x << ' ' << y;
                                ASSERT_EQ(r(x, y), pr(x, y)) << x << ' ' << y;
                            }
                        // Attached stores keep the caller's buffers.
                        if (attached) {
                            ASSERT_EQ(v.data, vs.data());
                            ASSERT_EQ(b.data, bs.get());
                            ASSERT_EQ(r.data, rs.get());
                        }
                    }
}
