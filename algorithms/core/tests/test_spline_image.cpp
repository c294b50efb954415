#include "algorithms/core/row_workers.h"
#include "algorithms/core/spline_image.h"

#include "image_samples.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using float_image = qor::arrayStore<float, 2>;
using line = spline_image::line;

float_image random_image(int nx, int ny, unsigned seed) {
    std::mt19937 rng(seed);
    return samples::random_image(nx, ny, rng);
}

line random_line(int n, unsigned seed) {
    line c(n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> v(-1.0, 1.0);
    for (int k = 0; k < n; ++k)
        c.data[k] = v(rng);
    return c;
}

// The poles of each degree, from a fill of a small image.
std::vector<double> poles_of(int degree) {
    spline_image s;
    s.assign(random_image(3, 3, 1), degree);
    return s.poles;
}

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Algorithms_SplineImage, poles_and_fill_state) {
    struct Case {
        int degree;
        std::vector<double> poles;
    };
    const Case cases[] = {
        {2, {-0.17157287525381}},
        {3, {-0.267949192431123}},
        {4, {-0.361341225900212, -0.0137254292973417}},
        {5, {-0.430575347099978, -0.0430962882032633}},
        {6, {-0.430575347099978, -0.0430962882032633}},
    };
    for (const Case &c : cases) {
        spline_image s;
        s.assign(random_image(5, 4, 2), c.degree);
        EXPECT_EQ(s.degree, c.degree);
        ASSERT_EQ(s.poles.size(), c.poles.size()) << c.degree;
        for (std::size_t k = 0; k < c.poles.size(); ++k)
            EXPECT_NEAR(s.poles[k], c.poles[k], 1e-14) << c.degree;
        EXPECT_EQ(s.size[0], 5);
        EXPECT_EQ(s.size[1], 4);
        EXPECT_TRUE(s.row_line.empty());
        EXPECT_TRUE(s.column_line.empty());
    }
}

namespace {

// The plain form of a fill: every row, then every column, converted alone.
void plain_fill(const float_image &image, int degree, spline_image &plain) {
    const int nx = image.size[0], ny = image.size[1];
    plain.init(spline_image::shape{nx, ny});
    plain.degree = degree;
    plain.set_poles();
    for (int y = 0; y < ny; ++y) {
        plain.get_row(image, y);
        spline_image::convert_to_coefficients(plain.row_line, plain.poles, spline_image::tolerance);
        plain.put_row(y);
    }
    for (int x = 0; x < nx; ++x) {
        plain.get_column(x);
        spline_image::convert_to_coefficients(plain.column_line, plain.poles,
                                              spline_image::tolerance);
        plain.put_column(x);
    }
}

} // namespace

// A fill equals the plain steps through the transfers, row by row and then
// column by column, bit for bit (a fill converts its rows and columns in
// blocks, shared among the row workers: one and three here).
TEST(Algorithms_SplineImage, fill_equals_transfer_steps) {
    const int shapes[][2] = {{37, 23}, {19, 50}, {53, 71}, {16, 3},  {17, 2},
                             {1, 5},   {5, 1},   {1, 1},   {131, 9}, {64, 4}};
    for (int workers : {1, 3})
        for (const auto &shape : shapes)
            for (int degree = 2; degree <= 6; ++degree) {
                const int nx = shape[0], ny = shape[1];
                const float_image image = random_image(nx, ny, 9);
                spline_image fast, plain;
                algo::detail::force_row_workers(workers);
                fast.assign(image, degree);
                algo::detail::force_row_workers(0);
                plain_fill(image, degree, plain);
                for (std::uint64_t k = 0; k < fast.count; ++k)
                    ASSERT_TRUE(same_bits(fast.data[k], plain.data[k]))
                        << nx << "x" << ny << " degree " << degree << " element " << k;
            }
}

// Rows moved in and out of their blocks four by four and converted in groups
// of lanes, from float images and from either component of pairs, equal the
// plain form: widths over several pieces with a few columns past the last
// multiple of 4, row blocks of 16 lanes followed by 1 to 3 or 5 more, one and
// several workers, every degree. The same buffer is filled twice.
TEST(Algorithms_SplineImage, fill_in_blocks_equals_plain_form_on_wider_images) {
    const int shapes[][2] = {{203, 53}, {130, 35}, {67, 18}, {259, 33}, {65, 17}};
    for (int workers : {1, 3})
        for (const auto &shape : shapes)
            for (int degree = 2; degree <= 5; ++degree) {
                const int nx = shape[0], ny = shape[1];
                const float_image image = random_image(nx, ny, unsigned(nx * 31 + degree));
                spline_image plain;
                plain_fill(image, degree, plain);
                spline_image::float_pairs pf(nx, ny);
                spline_image::double_pairs pd(nx, ny);
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x) {
                        pf(x, y) = qor::idx<2, float>(-1.0f, image(x, y));
                        pd(x, y) = qor::idx<2, double>(image(x, y), 2.0);
                    }
                spline_image fast, from_floats, from_doubles;
                algo::detail::force_row_workers(workers);
                fast.assign(random_image(nx, ny, 5), degree);
                fast.assign(image, degree);
                from_floats.assign_channel(pf, degree, 1);
                from_doubles.assign_channel(pd, degree, 0);
                algo::detail::force_row_workers(0);
                for (const spline_image *s : {&fast, &from_floats, &from_doubles}) {
                    ASSERT_EQ(s->count, plain.count);
                    for (std::uint64_t k = 0; k < plain.count; ++k)
                        ASSERT_TRUE(same_bits(s->data[k], plain.data[k]))
                            << nx << "x" << ny << " degree " << degree << " workers " << workers
                            << " element " << k;
                }
            }
}

// The transfers refuse rows, columns and lines that do not fit.
TEST(Algorithms_SplineImage, transfers_check_their_bounds) {
    spline_image s;
    const float_image image = random_image(4, 3, 6), narrow = random_image(3, 3, 6);
    s.assign(image, 3);
    EXPECT_THROW(s.get_row(image, 3), qor::IndexError);
    EXPECT_THROW(s.get_row(image, -1), qor::IndexError);
    EXPECT_THROW(s.get_row(narrow, 0), qor::IndexError);
    EXPECT_THROW(s.put_row(0), qor::IndexError); // the fill emptied the row line
    EXPECT_THROW(s.get_column(4), qor::IndexError);
    EXPECT_THROW(s.put_column(0), qor::IndexError);
    s.get_row(image, 2);
    EXPECT_EQ(s.row_line.size[0], 4);
    EXPECT_THROW(s.put_row(3), qor::IndexError);
    s.get_column(3);
    EXPECT_EQ(s.column_line.size[0], 3);
    EXPECT_EQ(s.column_line(1), s(3, 1));
    EXPECT_THROW(s.put_column(-1), qor::IndexError);
}

// At every pixel the interpolant gives back the sample, also for lines of one pixel.
TEST(Algorithms_SplineImage, reproduces_samples) {
    const int shapes[][2] = {{9, 7}, {1, 6}, {6, 1}, {1, 1}, {2, 3}};
    for (const auto &shape : shapes)
        for (int degree = 2; degree <= 5; ++degree) {
            const float_image image = random_image(shape[0], shape[1], 3);
            spline_image s;
            s.assign(image, degree);
            for (int y = 0; y < shape[1]; ++y)
                for (int x = 0; x < shape[0]; ++x) {
                    const double want = image(x, y);
                    EXPECT_NEAR(s.interpolated_value(x, y), want, 1e-9 * std::fabs(want))
                        << shape[0] << "x" << shape[1] << " degree " << degree << " at " << x << ","
                        << y;
                }
        }
}

// A spline of degree >= 2 reproduces a quadratic away from the mirrored borders,
// which checks the weights between the samples.
TEST(Algorithms_SplineImage, quadratic_between_samples) {
    const int n = 64;
    float_image image(n, n);
    auto f = [](double x, double y) {
        return 0.25 * (x - 30) * (x - 30) - 3.0 * y + 0.5 * x + 7.0;
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            image(x, y) = float(f(x, y));
    for (int degree = 2; degree <= 5; ++degree) {
        spline_image s;
        s.assign(image, degree);
        for (double x : {31.0, 31.25, 31.5, 31.75, 32.9})
            for (double y : {30.1, 30.5, 31.0, 32.6})
                EXPECT_NEAR(s.interpolated_value(x, y), f(x, y), 1e-6)
                    << "degree " << degree << " at " << x << "," << y;
    }
}

// A line of two samples: the full mirror sum is (c0 + z c1) / (1 - z^2).
TEST(Algorithms_SplineImage, initial_causal_of_two_samples) {
    line c = store_of<double>({1.5, -0.75});
    for (int degree = 2; degree <= 5; ++degree)
        for (double z : poles_of(degree))
            EXPECT_DOUBLE_EQ(
                spline_image::initial_causal_coefficient(c, z, spline_image::tolerance),
                (c(0) + z * c(1)) / (1.0 - z * z));
}

// Lines longer than the horizon stop the sum after H terms, and the result still
// matches the full mirror sum.
TEST(Algorithms_SplineImage, horizon_of_each_pole) {
    struct Case {
        int degree;
        int pole;
        int horizon;
    };
    const Case cases[] = {{2, 0, 21}, {3, 0, 28}, {4, 0, 36}, {4, 1, 9}, {5, 0, 43}, {5, 1, 12}};
    for (const Case &k : cases) {
        const double z = poles_of(k.degree)[k.pole];
        const int n = k.horizon + 1;
        // The last term taken is z^(H-1) c[H-1]; c[H] is not read.
        line last(n);
        last.fill(0.0);
        last.data[k.horizon - 1] = 1.0;
        EXPECT_DOUBLE_EQ(spline_image::initial_causal_coefficient(last, z, spline_image::tolerance),
                         std::pow(z, k.horizon - 1))
            << k.degree << "/" << k.pole;
        last.data[k.horizon - 1] = 0.0;
        last.data[k.horizon] = 1.0;
        EXPECT_EQ(spline_image::initial_causal_coefficient(last, z, spline_image::tolerance), 0.0);
        for (int length : {n, n + 17}) {
            const line c = random_line(length, unsigned(length));
            const double full = spline_image::initial_causal_coefficient(c, z, 0.0);
            EXPECT_NEAR(spline_image::initial_causal_coefficient(c, z, spline_image::tolerance),
                        full, 1e-12)
                << k.degree << "/" << k.pole << " length " << length;
        }
    }
}

// The line conversion equals its plain form (gain on every sample first, then
// per pole the causal and anti-causal passes), bit for bit: lengths around the
// first pole's horizon, exact mirror sums and a tolerance that sums nothing.
TEST(Algorithms_SplineImage, conversion_equals_plain_form) {
    for (int degree = 2; degree <= 5; ++degree) {
        const std::vector<double> z = poles_of(degree);
        for (double eps : {spline_image::tolerance, 0.0, 1e-3, 1.0})
            for (int n : {1, 2, 3, 9, 20, 21, 22, 23, 44, 200}) {
                const line input = random_line(n, unsigned(n * 7 + degree));
                line plain(n), fast(n);
                std::copy_n(input.data, n, plain.data);
                std::copy_n(input.data, n, fast.data);
                if (n > 1) {
                    double gain = 1.0;
                    for (double zk : z)
                        gain = gain * (1.0 - zk) * (1.0 - 1.0 / zk);
                    for (int k = 0; k < n; ++k)
                        plain.data[k] *= gain;
                    for (double zk : z) {
                        plain.data[0] = spline_image::initial_causal_coefficient(plain, zk, eps);
                        for (int k = 1; k < n; ++k)
                            plain.data[k] += zk * plain.data[k - 1];
                        plain.data[n - 1] = spline_image::initial_anticausal_coefficient(plain, zk);
                        for (int k = n - 2; k >= 0; --k)
                            plain.data[k] = zk * (plain.data[k + 1] - plain.data[k]);
                    }
                }
                spline_image::convert_to_coefficients(fast, z, eps);
                for (int k = 0; k < n; ++k)
                    ASSERT_TRUE(same_bits(fast.data[k], plain.data[k]))
                        << "degree " << degree << " eps " << eps << " n " << n << " at " << k;
            }
    }
}

// Mirrored indexes (through the first tap of degree 3 at raw + 1) and the first
// index of each degree at half positions.
TEST(Algorithms_SplineImage, mirror_and_first_index) {
    struct Case {
        int length;
        int raw;
        int folded;
    };
    const Case cases[] = {{5, -1, 1}, {5, -2, 2}, {5, 5, 3},  {5, 6, 2},  {5, 9, 1},
                          {5, 0, 0},  {5, 4, 4},  {5, -9, 1}, {5, 17, 1}, {1, -3, 0},
                          {1, 7, 0},  {2, -1, 1}, {2, 2, 0},  {2, 3, 1}};
    for (const Case &c : cases) {
        const algo::spline_taps t = algo::spline_axis_taps(3, c.raw + 1.25, c.length);
        ASSERT_TRUE(t.valid);
        EXPECT_EQ(t.index[0], c.folded) << c.length << " " << c.raw;
    }
    for (int k : {0, 4, 10}) {
        EXPECT_EQ(algo::spline_axis_taps(2, k + 0.5, 100).index[0], std::max(k, 0));
        EXPECT_EQ(algo::spline_axis_taps(3, k + 0.5, 100).index[0], std::abs(k - 1));
    }
    for (double far : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300})
        EXPECT_FALSE(algo::spline_axis_taps(3, far, 10).valid);
}

// Regression: a degree outside 2 ... 5 fills, then each evaluation complains on
// the standard output and gives 0; an empty object gives 0 without reading.
TEST(Algorithms_SplineImage, mended_empty_object_gives_0_and_invalid_degree_complains) {
    spline_image s;
    EXPECT_EQ(s.interpolated_value(0.0, 0.0), 0.0);
    s.assign(float_image(), 3);
    EXPECT_EQ(s.interpolated_value(0.5, 0.5), 0.0);
    s.assign(float_image(0, 4), 3);
    EXPECT_EQ(s.interpolated_value(0.5, 0.5), 0.0);

    s.assign(random_image(4, 4, 5), 6);
    testing::internal::CaptureStdout();
    const double a = s.interpolated_value(1.0, 1.0);
    const double b = s.interpolated_value(2.5, 0.5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Invalid spline degree\nInvalid spline degree\n");
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);

    s.assign(random_image(4, 4, 5), 3);
    for (double far : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(s.interpolated_value(far, 1.0), 0.0);
}

// Each component of a two-component image, in floats or doubles, fills as
// assign does from an image that holds it.
TEST(Algorithms_SplineImage, assign_channel_equals_assign) {
    const int nx = 7, ny = 5;
    const float_image c0 = random_image(nx, ny, 11), c1 = random_image(nx, ny, 12);
    spline_image::float_pairs pf(nx, ny);
    spline_image::double_pairs pd(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            pf(x, y) = qor::idx<2, float>(c0(x, y), c1(x, y));
            pd(x, y) = qor::idx<2, double>(c0(x, y), c1(x, y));
        }
    for (int degree : {2, 5})
        for (int component : {0, 1}) {
            spline_image want, from_floats, from_doubles;
            want.assign(component == 0 ? c0 : c1, degree);
            from_floats.assign_channel(pf, degree, component);
            from_doubles.assign_channel(pd, degree, component);
            ASSERT_EQ(from_floats.count, want.count);
            ASSERT_EQ(from_doubles.count, want.count);
            for (std::uint64_t k = 0; k < want.count; ++k) {
                EXPECT_TRUE(same_bits(from_floats.data[k], want.data[k]));
                EXPECT_TRUE(same_bits(from_doubles.data[k], want.data[k]));
            }
        }
    spline_image s;
    s.assign(c0, 3);
    EXPECT_THROW(s.assign_channel(pf, 3, 2), qor::IndexError);
    EXPECT_THROW(s.assign_channel(pd, 3, -1), qor::IndexError);
    EXPECT_EQ(s.degree, 3);
    EXPECT_EQ(s.interpolated_value(2.0, 3.0), s.interpolated_value(2.0, 3.0));
    EXPECT_NEAR(s.interpolated_value(2.0, 3.0), c0(2, 3), 1e-9 * std::fabs(c0(2, 3)));
}

// The grid form equals one interpolated_value per position bit for bit, on odd
// sizes, shifted, scaled and scattered grids reaching outside the image, and
// refused positions.
TEST(Algorithms_SplineImage, grid_values_equal_plain_evaluation) {
    const int shapes[][2] = {{13, 7}, {1, 9}, {9, 1}, {1, 1}, {5, 2}, {31, 17}, {6, 40}};
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> shift(-3.0, 3.0);
    for (const auto &shape : shapes)
        for (int degree = 2; degree <= 5; ++degree) {
            spline_image s;
            s.assign(random_image(shape[0], shape[1], 8), degree);
            const int gx = shape[0] + 4, gy = shape[1] + 2;
            line xs(gx), ys(gy);
            const double dx = shift(rng), dy = shift(rng);
            for (int x = 0; x < gx; ++x)
                xs.data[x] = x * 1.1 + dx - 2;
            // Odd degrees walk the rows in order, even ones jump about.
            std::uniform_real_distribution<double> anywhere(-6.0, shape[1] + 6.0);
            for (int y = 0; y < gy; ++y)
                ys.data[y] = degree % 2 ? y + dy - 1 : anywhere(rng);
            xs.data[gx / 2] = std::nan("");
            ys.data[0] = 1e300;
            qor::arrayStore<double, 2> out;
            s.grid_values(xs, ys, out);
            ASSERT_EQ(out.size[0], gx);
            ASSERT_EQ(out.size[1], gy);
            for (int y = 0; y < gy; ++y)
                for (int x = 0; x < gx; ++x)
                    EXPECT_TRUE(same_bits(out(x, y), s.interpolated_value(xs(x), ys(y))))
                        << shape[0] << "x" << shape[1] << " degree " << degree << " at " << x << ","
                        << y;
        }
    // Empty and invalid objects give zeros; the invalid degree complains once.
    spline_image s;
    line xs = store_of<double>({0.0, 1.5}), ys = store_of<double>({0.5});
    qor::arrayStore<double, 2> out;
    s.grid_values(xs, ys, out);
    EXPECT_EQ(out(0, 0), 0.0);
    EXPECT_EQ(out(1, 0), 0.0);
    s.assign(random_image(3, 3, 4), 7);
    testing::internal::CaptureStdout();
    s.grid_values(xs, ys, out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid spline degree\n");
    EXPECT_EQ(out(1, 0), 0.0);
    EXPECT_THROW(s.grid_values(xs, ys, s), qor::IndexError);
    EXPECT_EQ(s.size[0], 3);
}

} // namespace

// Positions in one call give interpolated_value's values bit for bit, inside,
// mirrored past both edges and far off, for every degree.
TEST(Algorithms_SplineImage, interpolated_values_equal_interpolated_value) {
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-4.0, 1.0);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    for (int degree = 2; degree <= 5; ++degree)
        for (const auto &[nx, ny] :
             {std::pair{1, 1}, std::pair{17, 9}, std::pair{4, 23}, std::pair{9, 2}}) {
            SCOPED_TRACE(testing::Message() << degree << ' ' << nx << 'x' << ny);
            spline_image s;
            s.assign(random_image(nx, ny, unsigned(nx * ny + degree)), degree);
            std::vector<double> xs, ys;
            for (int k = 0; k < 200; ++k) {
                xs.push_back(u(rng) * (nx + 3));
                ys.push_back(u(rng) * (ny + 3));
            }
            // Scattered positions away from the edges.
            for (int k = 0; k < 64; ++k) {
                xs.push_back(1.0 + (nx - 2.5) * (u(rng) + 4.0) / 5.0);
                ys.push_back(1.0 + (ny - 2.5) * (u(rng) + 4.0) / 5.0);
            }
            // Runs of neighbouring positions, as a mildly warped row asks
            // for, from every start column and row (edges, half-pixel
            // boundaries and rows that cross a tap row included).
            for (int y0 = -1; y0 <= ny; ++y0)
                for (int x0 = -2; x0 <= nx; ++x0)
                    for (int k = 0; k < 8; ++k) {
                        const double step = k % 3 == 0 ? 1.0 : 1.0 + jitter(rng) / 4;
                        xs.push_back(k % 5 == 2 ? x0 + k - 0.5 : x0 + k * step + jitter(rng));
                        ys.push_back((y0 % 3 == 0 ? y0 + 0.5 : y0 + jitter(rng)) + k * 0.01);
                    }
            xs.insert(xs.end(), {std::nan(""), 1e300, 0.5});
            ys.insert(ys.end(), {0.5, 0.5, std::numeric_limits<double>::infinity()});
            // A first group of four with no taps at all (as a diverged model
            // leaves them), then one where a single position has them.
            const double inf = std::numeric_limits<double>::infinity();
            xs.insert(xs.begin(), {inf, -inf, std::nan(""), 1e16, inf, 0.5, std::nan(""), 0.5});
            ys.insert(ys.begin(), {0.5, std::nan(""), 0.5, 2.0, 0.5, 0.5, 0.5, -inf});
            std::vector<double> out(xs.size());
            s.interpolated_values(xs.data(), ys.data(), int(xs.size()), out.data());
            for (std::size_t k = 0; k < xs.size(); ++k)
                EXPECT_TRUE(same_bits(out[k], s.interpolated_value(xs[k], ys[k])))
                    << xs[k] << ' ' << ys[k];
        }
}
