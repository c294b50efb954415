/*
 * Checks three masked filters that work on a power-of-two square, two that change component
 * magnitudes and a Gaussian one, against slow reference code. plain_filter repeats the route of an
 * image: widened to the square, changed in place by a step, cut back through the masks and, on
 * request, stretched to its old range. phase_only_reference and kernel work out their values
 * without the library's transforms. Where messages matter, a message_recorder is alive during the
 * call and its texts are compared with the exact list expected.
 */
#include "algorithms/core/fourier_filters.h"

#include "algorithms/core/spectral_packing.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using filter = std::function<void(float_store &, const bool_store &, const bool_store &, float)>;
using fourier_step = std::function<void(float_store &, int)>;

// 128 is the smallest power of two that holds the longer side, 100; the shorter side plays no
// part.
const char *const span_100x60 = "Original  Space Span=100\nResulting Space Span=128";

// Takes the range over every stored pixel, masked or not. It starts from data[0], so the store
// must hold at least one pixel.
void whole_range(const float_store &s, float &low, float &high) {
    low = s.data[0], high = s.data[0];
    for (std::uint64_t k = 1; k < s.count; ++k) {
        low = std::min(low, s.data[k]);
        high = std::max(high, s.data[k]);
    }
}

// The square by clamped indices, the step, the processed pixels back and, when
// asked, the linear stretch back to the old range, as plainly as they read.
float_store plain_filter(const float_store &in, const bool_store &bkgr, const bool_store &roi,
                         bool stretch, const fourier_step &step) {
    const int nx = in.size[0], ny = in.size[1];
    int n = 1;
    while (n < std::max(nx, ny))
        n *= 2;
    // Integer division puts the odd column or row of margin on the right or at the bottom: 17 × 11
    // in 32 × 32 has 7 columns on the left and 8 on the right, 10 rows above and 11 below.
    const int left = (n - nx) / 2, top = (n - ny) / 2;
    float_store P(n, n);
    // Clamping carries the nearest edge pixel out through the margins, so no foreign value enters
    // the square.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            P(c, r) = in(std::clamp(c - left, 0, nx - 1), std::clamp(r - top, 0, ny - 1));
    step(P, n);
    float_store out = samples::copy_of(in);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (roi(x, y) && !bkgr(x, y))
                out(x, y) = P(x + left, y + top);
    // Both ranges cover the whole image, so the stretch moves the skipped pixels too. With an old
    // range of 0 to 10 and a new one of 2 to 6, a 3 becomes (3 - 2) · 10 / 4 + 0 = 2.5. The result
    // must not be flat, as max1 - min1 divides.
    if (stretch) {
        float min0, max0, min1, max1;
        whole_range(in, min0, max0);
        whole_range(out, min1, max1);
        for (std::uint64_t k = 0; k < out.count; ++k)
            out.data[k] = ((out.data[k] - min1) * (max0 - min0)) / (max1 - min1) + min0;
    }
    return out;
}

// The phase-only image of the padded square in double (a zero component becomes
// (1, 0)), cut back and stretched to the image's range.
std::vector<double> phase_only_reference(const float_store &in) {
    const int nx = in.size[0], ny = in.size[1];
    int n = 1;
    while (n < std::max(nx, ny))
        n *= 2;
    const int left = (n - nx) / 2, top = (n - ny) / 2;
    const double two_pi = 2 * 3.14159265358979323846;
    // The forward sums take n^4 terms: 65,536 for n = 16 but over 268 million for n = 128, so the
    // phase-only cases keep to small images.
    std::vector<std::complex<double>> F(std::size_t(n) * n);
    for (int ky = 0; ky < n; ++ky)
        for (int kx = 0; kx < n; ++kx) {
            std::complex<double> sum = 0;
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    sum += double(in(std::clamp(c - left, 0, nx - 1),
                                     std::clamp(r - top, 0, ny - 1))) *
                           std::polar(1.0, two_pi * (kx * c + ky * r) / n);
            // The test against 0 keeps an empty component from becoming 0 / 0; the others are
            // divided by their own magnitude and end with magnitude 1.
            F[std::size_t(ky) * n + kx] = std::abs(sum) > 0 ? sum / std::abs(sum) : 1.0;
        }
    std::vector<double> out(std::size_t(nx) * ny);
    // Only the pixels of the cut are transformed back, with the opposite sign in the exponent and
    // the division by n · n. A real image gives conjugate values at opposite frequencies, so the
    // imaginary parts cancel up to rounding.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            std::complex<double> sum = 0;
            for (int ky = 0; ky < n; ++ky)
                for (int kx = 0; kx < n; ++kx)
                    sum += F[std::size_t(ky) * n + kx] *
                           std::polar(1.0, -two_pi * (kx * (x + left) + ky * (y + top)) / n);
            out[std::size_t(y) * nx + x] = sum.real() / (n * n);
        }
    float min0, max0;
    whole_range(in, min0, max0);
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    const double min1 = *lo, max1 = *hi;
    for (double &v : out)
        v = (v - min1) * (max0 - min0) / (max1 - min1) + min0;
    return out;
}

// Each case is one component, its real part in z(0) and its imaginary part in z(1). The magnitude
// is raised to the power and the direction kept: (0, -4) with power 0.5 has magnitude 4, which
// becomes 2 and gives (0, -2).
TEST(Algorithms_ForMcClellan, raises_magnitudes_and_keeps_phases) {
    message_recorder rec;
    struct Case {
        float re, im, power;
        float want_re, want_im;
        int messages;
    };
    const Case cases[] = {
        {3, 4, 2, 15, 20, 0}, // 25 · (0.6, 0.8)
        {3, 4, 1, 3, 4, 0},      {-2, 0, 3, -8, 0, 0},
        {0, -4, 0.5f, 0, -2, 0}, {0, 0, 0, 1, 0, 1},  // phase 0, magnitude 0^0 = 1
        {0, 0, 2, 0, 0, 1},      {0, 0, -1, 0, 0, 1}, // mended: stays 0 instead of (inf, NaN)
    };
    for (const Case &c : cases) {
        rec.texts.clear();
        complex_store z(2);
        z(0) = c.re, z(1) = c.im;
        ForMcClellan(z, 1, c.power);
        EXPECT_NEAR(z(0), c.want_re, 1e-5) << c.re << "," << c.im << " ^ " << c.power;
        EXPECT_NEAR(z(1), c.want_im, 1e-5) << c.re << "," << c.im << " ^ " << c.power;
        // The parentheses choose the constructor by count and value: 0 gives an empty list and 1 a
        // single text, so a missing and a surplus message both fail.
        EXPECT_EQ(rec.texts, std::vector<std::string>(c.messages, "ForMcClellan: Zero Phase!"));
    }
}

// The reference runs the library's own step function, so this test compares what lies around it:
// padding, masks, cut and stretch. Equality is asked bit for bit, so even a changed order of float
// operations can fail here.
TEST(Algorithms_FourierFilters, follow_the_plain_course) {
    message_recorder rec;
    std::mt19937 rng(1);
    struct Case {
        const char *name;
        filter run;
        std::function<void(float_store &, int, float)> step;
        std::vector<samples::shape> shapes;
    };
    const Case cases[] = {
        {"McClellan",
         mcclellan_transform,
         mcclellan_fourier_step,
         {{17, 11}, {10, 6}, {16, 16}, {1, 7}}},
        // 10 × 6 sits in 16 × 16 with margins of 3 columns and 5 rows.
        {"whitening", whiten_soft_focus, whiten_image, {{10, 6}, {17, 11}, {9, 1}}},
    };
    for (const Case &c : cases)
        for (const auto [nx, ny] : c.shapes)
            for (float power : {1.0f, 0.0f, 0.5f, 2.0f, -0.5f}) {
                const float_store in = samples::random_image(nx, ny, rng);
                // A pixel is processed when roi is set and bkgr is not, about 0.8 · 0.8 = 64 % of
                // them here, so the stretch meets both kinds.
                const bool_store bkgr = samples::random_mask(nx, ny, rng, 0.2);
                const bool_store roi = samples::random_mask(nx, ny, rng, 0.8);
                float_store out = samples::copy_of(in);
                c.run(out, bkgr, roi, power);
                const float_store want = plain_filter(
                    in, bkgr, roi, true, [&](float_store &P, int n) { c.step(P, n, power); });
                EXPECT_TRUE(samples::same_bits(out, want))
                    << c.name << " " << nx << "x" << ny << " power " << power;
            }
}

TEST(Algorithms_FourierFilters, neutral_and_phase_only_powers) {
    // McClellan with power 1 and whitening with power 0 change no component (the
    // background is kept); McClellan with power 0 and whitening with power 1 keep
    // the phases alone (every pixel processed). Within 1e-4 of the range.
    message_recorder rec;
    std::mt19937 rng(3);
    struct Case {
        const char *name;
        filter run;
        float power;
        bool phase_only;
        std::vector<samples::shape> shapes;
    };
    const Case cases[] = {
        {"McClellan 1", mcclellan_transform, 1, false, {{17, 11}, {16, 16}, {100, 60}}},
        {"whitening 0", whiten_soft_focus, 0, false, {{17, 11}, {16, 16}, {100, 60}}},
        {"McClellan 0", mcclellan_transform, 0, true, {{12, 10}, {5, 3}}},
        {"whitening 1", whiten_soft_focus, 1, true, {{12, 10}, {5, 3}}},
    };
    for (const Case &c : cases)
        for (const auto [nx, ny] : c.shapes) {
            const float_store in = samples::random_image(nx, ny, rng);
            // The phase-only reference knows no masks and stretches over all its pixels, so its
            // cases must process every pixel to match.
            const bool_store bkgr = c.phase_only ? samples::filled(nx, ny, false)
                                                 : samples::random_mask(nx, ny, rng, 0.3);
            float_store out = samples::copy_of(in);
            c.run(out, bkgr, samples::filled(nx, ny, true), c.power);
            std::vector<double> want(in.data, in.data + in.count);
            if (c.phase_only)
                want = phase_only_reference(in);
            for (std::uint64_t k = 0; k < in.count; ++k)
                ASSERT_NEAR(out.data[k], want[k], 1e-4 * 200) << c.name << " " << nx << "x" << ny;
        }
}

// Whole lists are compared, so the two filters in told must give the size message and no other,
// while whitening must give none. The value 5.001 is a power for the first filter and a diameter
// for the second.
TEST(Algorithms_FourierFilters, working_size_is_told_first) {
    std::mt19937 rng(5);
    const float_store in = samples::random_image(100, 60, rng);
    const bool_store none = samples::filled(100, 60, false);
    const bool_store all = samples::filled(100, 60, true);
    const filter told[] = {mcclellan_transform, gauss_filter_fft};
    for (const filter &f : told) {
        message_recorder rec;
        float_store out = samples::copy_of(in);
        f(out, none, all, 5.001f);
        EXPECT_EQ(rec.texts, std::vector<std::string>{span_100x60});
    }
    message_recorder rec;
    float_store out = samples::copy_of(in);
    whiten_soft_focus(out, none, all, 0.5f);
    EXPECT_TRUE(rec.texts.empty());
}

// Every pixel of the padded square is equal, so the result has no spread and a plain stretch would
// divide 0 by 0. The old range runs from 3.25 to 3.25 and its middle is again 3.25, so exact
// equality can be asked at every power.
TEST(Algorithms_FourierFiltersMend, a_flat_result_takes_the_middle_of_the_old_range) {
    // A constant image comes out flat: it stays as it was, finite.
    for (float power : {-1.0f, 0.0f, 1.0f, 2.0f})
        for (int which = 0; which < 2; ++which) {
            message_recorder rec;
            float_store s = samples::filled(12, 10, 3.25f);
            const bool_store none = samples::filled(12, 10, false);
            const bool_store all = samples::filled(12, 10, true);
            if (which == 0)
                mcclellan_transform(s, none, all, power);
            else
                whiten_soft_focus(s, none, all, power);
            for (std::uint64_t k = 0; k < s.count; ++k)
                ASSERT_EQ(s.data[k], 3.25f) << which << " power " << power;
        }
}

TEST(Algorithms_FourierFiltersMend, zero_phase_shows_once_and_the_rest_go_to_the_log) {
    message_recorder rec;
    varnok_test::log_capture log;
    // 12 × 10 works on 16 × 16: 255 of the 256 components are exactly 0.
    float_store s = samples::filled(12, 10, -6.0f);
    mcclellan_transform(s, samples::filled(12, 10, false), samples::filled(12, 10, true), -1.0f);
    EXPECT_EQ(rec.texts,
              (std::vector<std::string>{"Original  Space Span=12\nResulting Space Span=16",
                                        "ForMcClellan: Zero Phase!"}));
    // Of the 255 messages one is shown, which leaves 254.
    EXPECT_TRUE(
        log.contains("254 further messages not shown; the last: ForMcClellan: Zero Phase!"));
    for (std::uint64_t k = 0; k < s.count; ++k)
        ASSERT_EQ(s.data[k], -6.0f);
}

// The Gaussian of the square, normalised over its single-precision row sums.
float_store kernel(int n, float diameter) {
    float_store G(n, n);
    // Scaling by 2 / diameter makes the weight fall to 1/e at half the diameter from the peak,
    // which sits at (n / 2, n / 2).
    const float s = 2.0f / diameter;
    float sum = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const float a = s * float(c - n / 2), b = s * float(r - n / 2);
            G(c, r) = std::exp(-(a * a) - b * b);
            sum += G(c, r);
        }
    for (std::uint64_t k = 0; k < G.count; ++k)
        G.data[k] *= 1.0f / sum;
    return G;
}

TEST(Algorithms_GaussFilterFft, equals_the_direct_cyclic_convolution) {
    message_recorder rec;
    std::mt19937 rng(6);
    // Both shapes work on a 16 × 16 square, the first without margins and the second with them, as
    // a direct convolution visits n^4 pairs. The kernel of diameter 40.001 is still at about 0.85
    // of its peak 8 pixels out, so it tests the wrap round the edges.
    for (auto [nx, ny] : {std::pair{16, 16}, {13, 9}})
        for (float diameter : {3.001f, 7.001f, 40.001f}) {
            const float_store in = samples::random_image(nx, ny, rng, 0.0f, 1.0f);
            const bool_store bkgr = samples::random_mask(nx, ny, rng, 0.3);
            const bool_store roi = samples::random_mask(nx, ny, rng, 0.7);
            float_store out = samples::copy_of(in);
            gauss_filter_fft(out, bkgr, roi, diameter);
            const float_store want =
                plain_filter(in, bkgr, roi, false, [diameter](float_store &P, int n) {
                    const float_store G = kernel(n, diameter);
                    // The sums read a copy because P is overwritten pixel by pixel.
                    const float_store Q = samples::copy_of(P);
                    for (int r = 0; r < n; ++r)
                        for (int c = 0; c < n; ++c) {
                            double sum = 0;
                            // The index is the distance from (j, i) to (c, r), counted from the
                            // kernel's centre and wrapped round the square. In C++ % keeps the
                            // sign, hence the added n: with n = 16, c = 0 and j = 15 it is -7,
                            // then 9, one step past the centre at 8, as if column 15 lay just left
                            // of column 0.
                            for (int i = 0; i < n; ++i)
                                for (int j = 0; j < n; ++j)
                                    sum += double(Q(j, i)) * G(((c - j + n / 2) % n + n) % n,
                                                               ((r - i + n / 2) % n + n) % n);
                            P(c, r) = float(sum);
                        }
                });
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    if (roi(x, y) && !bkgr(x, y))
                        ASSERT_NEAR(out(x, y), want(x, y), 1e-5)
                            << nx << "x" << ny << " d " << diameter;
                    else
                        ASSERT_EQ(out(x, y), in(x, y));
                }
        }
}

// Weights that add up to 1 return a constant apart from rounding, whether the kernel is nearly one
// pixel or almost level across the square.
TEST(Algorithms_GaussFilterFft, constant_image_stays_constant) {
    message_recorder rec;
    for (float diameter : {1.001f, 5.001f, 1000.0f}) {
        float_store s = samples::filled(21, 8, 50.0f);
        gauss_filter_fft(s, samples::filled(21, 8, false), samples::filled(21, 8, true), diameter);
        for (std::uint64_t k = 0; k < s.count; ++k)
            ASSERT_NEAR(s.data[k], 50.0f, 50 * 1e-6) << diameter;
    }
}

TEST(Algorithms_FourierFilters, one_pixel_is_left_as_it_was) {
    message_recorder rec;
    const filter all_three[] = {mcclellan_transform, whiten_soft_focus, gauss_filter_fft};
    for (const filter &f : all_three)
        for (float power : {-1.0f, 1.001f, 2.0f}) { // powers, or diameters
            float_store s = samples::filled(1, 1, 7.5f);
            f(s, samples::filled(1, 1, false), samples::filled(1, 1, true), power);
            EXPECT_EQ(s(0, 0), 7.5f) << power;
        }
}

// A 4 × 6 mask has as many pixels as the 6 × 4 image, so comparing counts alone would let it
// through. Each mask is wrong in turn while the other fits.
TEST(Algorithms_FourierFilters, masks_of_another_shape_are_refused) {
    const filter all_three[] = {mcclellan_transform, whiten_soft_focus, gauss_filter_fft};
    for (const filter &f : all_three) {
        float_store s = samples::filled(6, 4, 1.0f);
        EXPECT_THROW(f(s, samples::filled(6, 5, false), samples::filled(6, 4, true), 1.0f),
                     qor::DimError);
        EXPECT_THROW(f(s, samples::filled(6, 4, false), samples::filled(4, 6, true), 1.0f),
                     qor::DimError);
    }
}

// There is no reference here: every pixel, skipped or processed, must be finite. The 1.5 is a
// power for two filters and a diameter for the third.
TEST(Algorithms_FourierFilters, odd_and_tiny_sizes_stay_inside_the_stores) {
    message_recorder rec;
    std::mt19937 rng(7);
    const filter all_three[] = {mcclellan_transform, whiten_soft_focus, gauss_filter_fft};
    for (const auto &shape : samples::odd_shapes)
        for (const filter &f : all_three) {
            float_store s = samples::random_image(shape.nx, shape.ny, rng);
            f(s, samples::random_mask(shape.nx, shape.ny, rng),
              samples::random_mask(shape.nx, shape.ny, rng), 1.5f);
            for (std::uint64_t k = 0; k < s.count; ++k)
                ASSERT_TRUE(std::isfinite(s.data[k]));
        }
}

} // namespace
