/*
 * Checks centred spectra of images, computed in place: power_spectrum_2d scales to a peak of 1, or
 * to decibels from -100 to 0, while amplitude_spectrum divides by the pixel count instead. Simple
 * images with known spectra come first, then sizes and windows that leave little or nothing to
 * transform. The last tests compare the threaded row passes with plain passes run one after
 * another, for one image and for several at once. As each call overwrites its input, anything
 * needed afterwards is copied first. The forced worker count is shared state and is set back to 0
 * after each use.
 */
#include "algorithms/core/power_spectrum.h"

#include "image_samples.h"
#include "plain_spectra.h"

#include "algorithms/core/row_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace {

// The limits start inverted so that the first ordinary pixel replaces both; an empty store returns
// them as they are.
struct range {
    float low = 1e30f, high = -1e30f;
};

range range_of(const float_store &s) {
    range r;
    // std::min and std::max keep their first argument when the second is NaN, so NaN pixels do not
    // show in the range.
    for (std::uint64_t k = 0; k < s.count; ++k) {
        r.low = std::min(r.low, s.data[k]);
        r.high = std::max(r.high, s.data[k]);
    }
    return r;
}

TEST(Algorithms_PowerSpectrum, constant_image_has_only_zero_frequency) {
    struct Case {
        int nx, ny, zx, zy;
    };
    // zx and zy locate the zero frequency: n / 2 for even sides, such as 12 to 6, and rounded up
    // for odd ones, such as 13 to 7 and 5 to 3. A side of 1 has only index 0.
    const Case cases[] = {
        {16, 16, 8, 8}, {12, 10, 6, 5}, {13, 13, 7, 7}, {1, 1, 0, 0}, {3, 5, 2, 3}};
    for (const Case &c : cases)
        for (bool decibels : {false, true}) {
            float_store s = samples::filled(c.nx, c.ny, 2.5f);
            power_spectrum_2d(s, false, false, decibels);
            // The peak of 1 is 20 * log10(1) = 0 dB. Zeros would have no logarithm, so they end at
            // the floor of -100 dB.
            const float peak = decibels ? 0.0f : 1.0f, floor = decibels ? -100.0f : 0.0f;
            for (int y = 0; y < c.ny; ++y)
                for (int x = 0; x < c.nx; ++x) {
                    if (x == c.zx && y == c.zy)
                        EXPECT_EQ(s(x, y), peak) << c.nx << "x" << c.ny;
                    else
                        EXPECT_NEAR(s(x, y), floor, 1e-6)
                            << c.nx << "x" << c.ny << " " << x << "," << y;
                }
        }
}

TEST(Algorithms_PowerSpectrum, a_cosine_peaks_at_its_two_frequencies) {
    float_store s(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            s(x, y) = float(std::cos(2 * 3.14159265358979 * 4 * x / 16));
    power_spectrum_2d(s, false, false, false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Four periods over 16 columns lie four columns either side of the zero frequency at
            // (8, 8): 8 - 4 = 4 and 8 + 4 = 12. The two are equally strong, so both scale to 1.
            const bool peak = y == 8 && (x == 4 || x == 12);
            EXPECT_NEAR(s(x, y), peak ? 1.0f : 0.0f, 1e-6) << x << "," << y;
        }
}

TEST(Algorithms_PowerSpectrum, decibels_lie_between_minus_100_and_0) {
    std::mt19937 rng(1);
    for (auto [nx, ny] : {std::pair{17, 11}, {16, 16}, {3, 5}})
        for (int options = 0; options < 4; ++options) {
            // Bit 0 of options takes off the average and bit 1 applies the window; decibels stay
            // on.
            float_store s = samples::random_image(nx, ny, rng);
            power_spectrum_2d(s, options & 1, options & 2, true);
            const range r = range_of(s);
            EXPECT_GE(r.low, -100.0f);
            // The peak is M·(1/M), 1 to within a unit of single-precision rounding.
            EXPECT_LE(r.high, 0.0f);
            EXPECT_NEAR(r.high, 0.0f, 1e-6) << nx << "x" << ny << " options " << options;
        }
}

// The centred magnitudes of the transform with kernel e^(+2 pi i k x / n), over n².
TEST(Algorithms_AmplitudeSpectrum, equals_a_plain_transform) {
    std::mt19937 rng(2);
    for (int n : {8, 16}) {
        float_store s = samples::random_image(n, n, rng);
        // The call below replaces s by its spectrum, while the direct sum still needs the pixels.
        const float_store input = samples::copy_of(s);
        amplitude_spectrum(s, n);
        for (int ky = 0; ky < n; ++ky)
            for (int kx = 0; kx < n; ++kx) {
                std::complex<double> sum = 0;
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        sum += double(input(x, y)) *
                               std::polar(1.0, 2 * 3.14159265358979 * (kx * x + ky * y) / n);
                const double want = std::abs(sum) / (n * n);
                // Frequency 0 moves to index n / 2 and the upper half wraps round: for n = 8, kx =
                // 5 lands at (5 + 4) % 8 = 1. The tolerance grows with the value because these
                // magnitudes are not scaled to a peak.
                EXPECT_NEAR(s((kx + n / 2) % n, (ky + n / 2) % n), want, 1e-5 * (1 + want))
                    << n << ": " << kx << "," << ky;
            }
    }
}

TEST(Algorithms_PowerSpectrumMend, a_zero_spectrum_gives_zero) {
    std::mt19937 rng(3);
    struct Case {
        const char *what;
        float_store image;
        bool average, window;
    };
    // Each case leaves only zeros to transform: the average removes a constant, and the window is
    // zero at the edges, which are all that a side of 1 or 2 has. There is then no peak to divide
    // by.
    Case cases[] = {
        {"constant less its average", samples::filled(12, 10, 7.0f), true, false},
        {"window on a smaller side of 2", samples::random_image(9, 2, rng), false, true},
        {"window on a smaller side of 1", samples::random_image(1, 6, rng), false, true},
    };
    for (Case &c : cases)
        for (bool decibels : {false, true}) {
            // A fresh copy lets both scales start from the same pixels.
            float_store s = samples::copy_of(c.image);
            power_spectrum_2d(s, c.average, c.window, decibels);
            const range r = range_of(s);
            EXPECT_EQ(r.low, decibels ? -100.0f : 0.0f) << c.what;
            // Equal ends of the range mean that the whole image sits at the floor.
            EXPECT_EQ(r.high, r.low) << c.what;
        }
}

TEST(Algorithms_PowerSpectrum, window_on_a_smaller_side_of_3_keeps_only_the_centre) {
    // A single pixel (the margins repeat zero edges) has a flat spectrum.
    std::mt19937 rng(4);
    for (auto [nx, ny] : {std::pair{3, 5}, {7, 3}, {3, 3}}) {
        float_store s = samples::random_image(nx, ny, rng, 1.0f, 2.0f);
        power_spectrum_2d(s, false, true, false);
        const range r = range_of(s);
        // Scaled to its own peak, a flat spectrum is 1 at every frequency, so the low end is the
        // telling check.
        EXPECT_NEAR(r.low, 1.0f, 1e-6) << nx << "x" << ny;
        EXPECT_NEAR(r.high, 1.0f, 1e-6) << nx << "x" << ny;
    }
}

TEST(Algorithms_PowerSpectrum, odd_and_tiny_sizes_stay_inside_the_store) {
    std::mt19937 rng(5);
    for (const auto &shape : samples::odd_shapes)
        for (int options = 0; options < 8; ++options) {
            float_store s = samples::random_image(shape.nx, shape.ny, rng);
            power_spectrum_2d(s, options & 1, options & 2, options & 4);
            // An empty store has no pixels to bound, and range_of would only return its starting
            // limits.
            if (s.count == 0)
                continue;
            const range r = range_of(s);
            EXPECT_GE(r.low, options & 4 ? -100.0f : 0.0f);
            EXPECT_LE(r.high, options & 4 ? 0.0f : 1.0f);
        }
}

// The fused row passes on the row workers against the passes one after another,
// under every option combination.
void expect_plain_passes(const float_store &image, int workers, const std::string &where) {
    // The three low bits of options are average, window and decibels, so 0 to 7 covers each
    // combination once.
    for (int options = 0; options < 8; ++options) {
        const bool average = options & 1, window = options & 2, decibels = options & 4;
        float_store ours = samples::copy_of(image), plain_form = samples::copy_of(image);
        algo::detail::force_row_workers(workers);
        power_spectrum_2d(ours, average, window, decibels);
        // Set back at once, so that the forced count does not reach later tests.
        algo::detail::force_row_workers(0);
        plain::power_spectrum_2d(plain_form, average, window, decibels);
        // No tolerance is allowed: sharing the rows among workers must not change the result,
        // whatever their number.
        EXPECT_TRUE(samples::same_bits(ours, plain_form))
            << where << " options " << options << " workers " << workers;
    }
}

// 300 x 257 works on a reused buffer of the large kind.
TEST(Algorithms_PowerSpectrum, equals_the_plain_passes_on_random_odd_sizes) {
    const int sizes[][2] = {{1, 1},  {1, 7},   {5, 1},    {3, 5},
                            {17, 9}, {33, 65}, {127, 65}, {300, 257}};
    std::mt19937 rng(102);
    for (int workers : {1, 3, 0})
        for (const auto &size : sizes)
            expect_plain_passes(samples::random_image(size[0], size[1], rng), workers,
                                std::to_string(size[0]) + " x " + std::to_string(size[1]));
}

// Zero and constant images have no peak to scale to; a spike, an infinity and
// a NaN pass through the magnitudes and the peak search.
TEST(Algorithms_PowerSpectrum, equals_the_plain_passes_on_special_images) {
    std::mt19937 rng(9);
    for (int workers : {1, 3})
        for (int kind = 0; kind < samples::special_kinds; ++kind)
            expect_plain_passes(samples::special_image(21, 11, kind, rng), workers,
                                "kind " + std::to_string(kind));
}

// Spectra taken together: two of one size side by side, then one of another
// size after them, each equal to its plain passes.
TEST(Algorithms_PowerSpectrum, spectra_together_equal_the_plain_passes_one_by_one) {
    const int sizes[][2] = {{1, 1}, {5, 3}, {17, 9}, {127, 65}, {300, 257}};
    // Applied to finished rows, this has to repeat the decibel step of the plain form exactly:
    // values below 1e-5 are raised to it, giving 20 * -5 = -100, and the peak of 1 gives 0.
    const auto decibels = [](float *d, int nx) {
        for (int x = 0; x < nx; ++x)
            d[x] = 20.0f * std::log10(std::max(d[x], 1e-5f));
    };
    std::mt19937 rng(1022);
    for (int workers : {1, 3, 0})
        for (const auto &size : sizes)
            for (int options = 0; options < 8; ++options) {
                const bool average = options & 1, window = options & 2, in_db = options & 4;
                std::vector<float_store> ours, plain_form;
                for (int k = 0; k < 3; ++k) {
                    // The third image swaps the sides and adds 2 to its height: for 5 x 3 the set
                    // is 5 x 3, 5 x 3 and 3 x 7, so the work has to change size partway.
                    const int nx = k < 2 ? size[0] : size[1], ny = k < 2 ? size[1] : size[0] + 2;
                    ours.push_back(samples::random_image(nx, ny, rng));
                    plain_form.push_back(samples::copy_of(ours.back()));
                    plain::power_spectrum_2d(plain_form.back(), average, window, in_db);
                }
                // The addresses are taken once the vector is full, since a later push_back could
                // move the stores and leave the pointers dangling.
                float_store *together[3] = {&ours[0], &ours[1], &ours[2]};
                algo::detail::force_row_workers(workers);
                // The two row functions are lambdas of different types, so a branch chooses
                // between them; without decibels the rows are left as they are.
                if (in_db)
                    power_spectra_2d_rows(together, 3, average, window, decibels);
                else
                    power_spectra_2d_rows(together, 3, average, window, [](float *, int) {});
                algo::detail::force_row_workers(0);
                for (int k = 0; k < 3; ++k)
                    EXPECT_TRUE(
                        samples::same_bits(ours[std::size_t(k)], plain_form[std::size_t(k)]))
                        << "image " << k << " of " << size[0] << " x " << size[1] << " options "
                        << options << " workers " << workers;
            }
}

} // namespace
