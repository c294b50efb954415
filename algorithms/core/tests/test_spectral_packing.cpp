/*
 * Checks the moves between real images and square grids of interleaved complex values, then the
 * operations on such spectra. Stores are deliberately larger, smaller or cut short against the
 * grid, and filled beforehand with a marker value that must survive wherever nothing may be
 * written. The later tests use properties instead of reference values: exponent 0 changes nothing,
 * exponent 1 gives unit magnitudes, and padding by hand must equal the padding done inside.
 */
#include "algorithms/core/spectral_packing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

float_store random_image(int w, int h, unsigned seed) {
    float_store img(w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img(x, y) = u(rng);
    return img;
}

// The size counts floats, not complex elements: element e has its real part at 2e and its
// imaginary part at 2e + 1, so an odd size ends in half an element.
complex_store random_complex(int floats, unsigned seed) {
    complex_store s(floats);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int k = 0; k < floats; ++k)
        s(k) = u(rng);
    return s;
}

TEST(Algorithms_PackRealToComplex, writes_only_the_overlap) {
    // 5 × 3 image on a 4 × 4 grid.
    float_store img = random_image(5, 3, 1);
    complex_store c(32);
    c.fill(0.0f);
    pack_real_to_complex(img, c, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Elements are indexed by the grid side 4, not the image width 5. Image column 4 is
            // therefore dropped, and grid row 3, which has no pixel, reads 0.
            const int e = x + 4 * y;
            EXPECT_EQ(c(2 * e), y < 3 ? img(x, y) : 0.0f) << x << "," << y;
            EXPECT_EQ(c(2 * e + 1), 0.0f);
        }

    // A store one float short of the grid: the last element is not written.
    float_store full = random_image(4, 4, 2);
    // Element 15 would need floats 30 and 31, so float 30 keeps its 7. Element 14, at x = 2, y =
    // 3, still fits.
    complex_store short_store(31);
    short_store.fill(7.0f);
    pack_real_to_complex(full, short_store, 4);
    EXPECT_EQ(short_store(28), full(2, 3));
    EXPECT_EQ(short_store(30), 7.0f);
}

TEST(Algorithms_UnpackComplex, scales_in_single_precision_inside_image_and_store) {
    struct Case {
        const char* what;
        void (*unpack)(const complex_store&, float_store&, int);
        float (*expected)(float re, float im, float scale);
    };
    const Case cases[] = {
        {"real part", unpack_real_scaled, [](float re, float, float s) { return re * s; }},
        {"magnitude", complex_magnitude_to_image,
         [](float re, float im, float s) { return std::sqrt(re * re + im * im) * s; }},
    };
    const int n = 3;
    const float scale = 1.0f / 9.0f;
    for (const Case& c : cases) {
        // Image wider than the grid and shorter; the store ends inside row 2.
        complex_store data = random_complex(2 * 7, 4);
        float_store img(4, 5);
        img.fill(-9.0f);
        c.unpack(data, img, n);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x) {
                const int e = x + n * y;
                // The store holds elements 0 to 6, so row 2 gets only x = 0. Without x < n, column
                // 3 would pass for the first element of the next row.
                const bool written = x < n && y < n && e < 7;
                // The data are read only for written pixels, as e runs up to 3 + 3 · 4 = 15, far
                // beyond the store.
                const float want =
                    written ? c.expected(data(2 * e), data(2 * e + 1), scale) : -9.0f;
                EXPECT_EQ(img(x, y), want) << c.what << " " << x << "," << y;
            }
    }
    // The real part of an element whose imaginary part is cut off still counts.
    complex_store odd = random_complex(2 * 7 + 1, 5);
    float_store img(3, 3);
    img.fill(-9.0f);
    unpack_real_scaled(odd, img, 3);
    // Pixel (1, 2) is element 7, whose real part is float 14, the last one; element 8 lies
    // outside.
    EXPECT_EQ(img(1, 2), odd(14) * scale);
    EXPECT_EQ(img(2, 2), -9.0f);
}

TEST(Algorithms_SpectrumElements, conjugate_whiten_normalise) {
    complex_store c(4);
    c(0) = 2.0f, c(1) = 0.0f, c(2) = 1.0f, c(3) = -3.0f;
    conjugate_complex(c, 1); // one element only
    EXPECT_EQ(c(0), 2.0f);
    // The negated zero equals 0, so only its sign bit shows that the conjugation took place.
    EXPECT_TRUE(std::signbit(c(1)));
    EXPECT_EQ(c(3), -3.0f);

    complex_store w = random_complex(32, 6);
    // Element 3 becomes zero. It has no magnitude to divide by and must stay 0 instead of turning
    // into NaN.
    w(6) = 0.0f, w(7) = 0.0f;
    complex_store same(w, true);
    whiten_complex(same, 4, 0.0f);
    EXPECT_EQ(std::memcmp(same.data, w.data, 32 * sizeof(float)), 0);
    whiten_complex(w, 4, 1.0f);
    for (int e = 0; e < 16; ++e) {
        const float m = std::hypot(w(2 * e), w(2 * e + 1));
        if (e == 3)
            EXPECT_EQ(m, 0.0f);
        else
            EXPECT_NEAR(m, 1.0f, 1e-6) << e;
    }

    complex_store v = random_complex(32, 7);
    normalize_complex_max(v, 4);
    float largest = 0;
    for (int e = 0; e < 16; ++e)
        largest = std::max(largest, std::hypot(v(2 * e), v(2 * e + 1)));
    EXPECT_NEAR(largest, 1.0f, 1e-6);
}

TEST(Algorithms_SpectrumElementsMend, normalising_an_all_zero_spectrum_leaves_it) {
    complex_store z(32);
    z.fill(0.0f);
    // Dividing by a largest magnitude of 0 would give NaN, which fails every comparison below.
    normalize_complex_max(z, 4);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(z(k), 0.0f);
}

TEST(Algorithms_WhitenImage, identity_power_and_zero_padding) {
    float_store img = random_image(16, 16, 8);
    float_store out;
    out = img;
    whiten_image(out, 16, 0.0f);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_NEAR(out(x, y), img(x, y), 1e-6);
}

TEST(Algorithms_WhitenImageMend, smaller_image_acts_on_the_zero_padded_grid) {
    float_store small = random_image(5, 3, 9);
    float_store padded(8, 8);
    padded.fill(0.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            padded(x, y) = small(x, y);
    whiten_image(small, 8, 0.5f);
    // Both calls have to work on the same 8 × 8 grid, so the shared pixels are compared exactly,
    // without a tolerance.
    whiten_image(padded, 8, 0.5f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(small(x, y), padded(x, y)) << x << "," << y;
}

} // namespace
