/*
 * Checks the exchange of quadrants, the elementwise products of two spectra, and the correlations
 * and convolution on whole images. The first argument of each operation is both input and result,
 * so the tests work on copies and keep the originals for comparison. Messages about unfit
 * dimensions are caught by a recorder. The image tests rest on known outcomes: where the peak of a
 * shifted copy lies, what an impulse gives back, and that smaller images act as if padded with
 * zeros.
 */
#include "algorithms/core/spectral_products.h"

#include "algorithms/core/quiet_mode.h"
#include "daxo/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Collects messages while it lives. The hook holds this object's address, so the destructor must
// remove it, and the object must not be copied or moved. Removal sets no hook at all rather than
// an earlier one, so recorders must not be nested.
struct message_recorder {
    std::vector<std::string> texts;
    message_recorder() {
        qor::set_message_hook([this](qor::message_kind, const std::string& t) {
            texts.push_back(t);
            return false;
        });
    }
    ~message_recorder() { qor::set_message_hook(nullptr); }
};

float_store random_image(int w, int h, unsigned seed) {
    float_store img(w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img(x, y) = u(rng);
    return img;
}

complex_store make_complex(const std::vector<float>& v) {
    complex_store s(int(v.size()));
    std::copy(v.begin(), v.end(), s.data);
    return s;
}

std::vector<float> values(const complex_store& s) {
    return {s.data, s.data + s.size[0]};
}

// Needs at least one pixel, as the search starts from (0, 0). Among equal maxima the first in row
// order wins.
void find_peak(const float_store& img, int& px, int& py, float& peak) {
    peak = img(0, 0), px = 0, py = 0;
    for (int y = 0; y < img.size[1]; ++y)
        for (int x = 0; x < img.size[0]; ++x)
            if (img(x, y) > peak)
                peak = img(x, y), px = x, py = y;
}

TEST(Algorithms_Quaterc, exchanges_diagonal_quadrants) {
    float_store s(2, 2);
    s(0, 0) = 1, s(1, 0) = 2, s(0, 1) = 3, s(1, 1) = 4; // a, b, c, d
    quaterc(s, 2);
    EXPECT_EQ(std::vector<float>(s.data, s.data + 4), (std::vector<float>{4, 3, 2, 1}));

    float_store img = random_image(8, 8, 1), keep;
    keep = img;
    // An odd, zero or negative side must leave the store untouched.
    for (int n : {3, 0, -2}) {
        quaterc(img, n);
        EXPECT_EQ(std::memcmp(img.data, keep.data, 64 * sizeof(float)), 0) << n;
    }
    quaterc(img, 8);
    EXPECT_EQ(img(0, 0), keep(4, 4));
    EXPECT_EQ(img(5, 1), keep(1, 5));
    // Each exchange moves a pixel by half the side in both directions, so two of them add up to a
    // full turn and restore the image.
    quaterc(img, 8);
    EXPECT_EQ(std::memcmp(img.data, keep.data, 64 * sizeof(float)), 0);
}

TEST(Algorithms_Quaterc, store_not_square_exchanges_what_lies_inside) {
    message_recorder rec;
    float_store img = random_image(8, 6, 2), keep;
    keep = img;
    quaterc(img, 8);
    EXPECT_EQ(rec.texts, std::vector<std::string>{"quaterc: Error in Dimensions"});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Rows 0 and 1 trade places with 4 and 5. The partners of rows 2 and 3 would be 6 and
            // 7, outside the store, so these rows keep their pixels.
            const int px = (x + 4) % 8, py = (y + 4) % 8;
            const float want = py < 6 ? keep(px, py) : keep(x, y);
            EXPECT_EQ(img(x, y), want) << x << "," << y;
        }
}

TEST(Algorithms_SpectralProducts, plain_and_normalised_products) {
    // (1 + 2i)(3 - i) = 5 + 5i; |a| = √5, |b| = √10; the second pair has a zero spectrum.
    const std::vector<float> a = {1, 2, 0, 0}, b = {3, -1, 2, 7};
    complex_store m = make_complex(a);
    CMulData(m, make_complex(b), 1);
    EXPECT_EQ(values(m), (std::vector<float>{5, 5, 0, 0}));

    complex_store z = make_complex(a);
    CNormData(z, make_complex(b), 1);
    // Two separate single-precision roots, since the results are compared exactly and the root of
    // 50 taken at once may round differently. The value is 5 / 7.071, about 0.707.
    const float norm = std::sqrt(5.0f) * std::sqrt(10.0f);
    EXPECT_EQ(z(0), 5.0f / norm);
    EXPECT_EQ(z(1), 5.0f / norm);

    // Four elements over n = 2; element 1 has a zero factor: the plain product stays.
    complex_store y = make_complex({1, 2, 0, 0, 1, 0, 0, 1});
    CNormData(y, make_complex({3, -1, 2, 7, 0, 0, 2, 0}), 2);
    EXPECT_EQ(values(y)[2], 0.0f);
    EXPECT_EQ(values(y)[3], 0.0f);
    // Element 2 has its zero in the second factor instead. Element 3 is i · 2 divided by 1 · 2,
    // which leaves i.
    EXPECT_EQ(values(y)[4], 0.0f);
    EXPECT_EQ(values(y)[6], 0.0f);
    EXPECT_EQ(values(y)[7], 1.0f);

    for (int n : {0, -1}) {
        complex_store p = make_complex(a), q = make_complex(a);
        CMulData(p, make_complex(b), n);
        CNormData(q, make_complex(b), n);
        EXPECT_EQ(values(p), a);
        EXPECT_EQ(values(q), a);
    }
}

TEST(Algorithms_SpectralProductsMend, shorter_second_store_is_read_only_inside) {
    struct Case {
        const char* message;
        void (*combine)(complex_store&, const complex_store&, int);
    };
    const Case cases[] = {{"CMulData: Error in Dimensions", CMulData},
                          {"CNormData: Error in Dimensions", CNormData}};
    for (const Case& c : cases) {
        message_recorder rec;
        complex_store a = make_complex({1, 0, 1, 0, 1, 0, 1, 0});
        complex_store b = make_complex({2, 0, 2, 0, 2}); // one and a half elements
        c.combine(a, b, 2);
        EXPECT_EQ(rec.texts, std::vector<std::string>{c.message});
        // Element 1 is 1 · 2 = 2 as a plain product, and 2 / (1 · 2) = 1 when normalised. It is
        // checked before the second call, which would multiply it again.
        EXPECT_EQ(a(2), c.combine == CMulData ? 2.0f : 1.0f);
        EXPECT_EQ(a(4), 1.0f); // element 2 reaches past B: untouched
        {
            algo::quiet_guard quiet;
            c.combine(a, b, 2);
        }
        // Still the one message from the first call: the guard silenced the second.
        EXPECT_EQ(rec.texts.size(), 1u);
    }
}

TEST(Algorithms_FftCorrelation, peaks_and_identities) {
    const int n = 64;
    const float_store b = random_image(n, n, 3);
    float_store shifted(n, n); // A(x, y) = B(x - 1, y)
    // Adding n - 1 before the remainder keeps the index from going negative: x = 0 reads column
    // 63.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            shifted(x, y) = b((x + n - 1) % n, y);

    struct Case {
        const char* what;
        void (*run)(float_store&, const float_store&, int);
        const float_store* a;
        int px, py;
    };
    // After the quadrant exchange, no displacement lies at n / 2 = 32 instead of 0, so a shift by
    // one column puts the peak at 33.
    const Case cases[] = {
        {"self", fft_cross_correlation, &b, 32, 32},
        {"shifted", fft_cross_correlation, &shifted, 33, 32},
        {"phase only, self", phase_only_correlation, &b, 32, 32},
        {"phase only, shifted", phase_only_correlation, &shifted, 33, 32},
    };
    for (const Case& c : cases) {
        float_store a;
        a = *c.a;
        c.run(a, b, n);
        int px, py;
        float peak;
        find_peak(a, px, py, peak);
        EXPECT_EQ(px, c.px) << c.what;
        EXPECT_EQ(py, c.py) << c.what;
        // With magnitudes removed, two images that differ by a cyclic shift give a single impulse
        // of height 1. The height of the plain correlation depends on the pixel values, so only
        // its place is checked.
        if (c.run == phase_only_correlation) {
            EXPECT_NEAR(peak, 1.0f, 1e-3) << c.what;
        }
    }

    // Convolution with a centred impulse gives the image back.
    float_store delta(n, n), a;
    delta.fill(0.0f);
    // The impulse moves the image by 32 and the quadrant exchange by another 32, together a full
    // turn of 64.
    delta(32, 32) = 1.0f;
    a = b;
    fft_convolution(a, delta, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            ASSERT_NEAR(a(x, y), b(x, y), 1e-5) << x << "," << y;
}

TEST(Algorithms_FftCorrelationMend, smaller_images_are_zero_padded) {
    const float_store a50 = random_image(50, 50, 4), b50 = random_image(50, 50, 5);
    auto padded = [](const float_store& img) {
        float_store p(64, 64);
        p.fill(0.0f);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                p(x, y) = img(x, y);
        return p;
    };
    for (auto run : {fft_convolution, fft_cross_correlation, phase_only_correlation}) {
        float_store small;
        small = a50;
        float_store big = padded(a50);
        run(small, b50, 64);
        run(big, padded(b50), 64);
        // The quadrant exchange moves only pixels whose partner lies in the 50 × 50
        // store; the others keep the unshifted surface, which the padded run moved
        // to the partner's place.
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) {
                // Pixel (0, 0) has its partner at (32, 32), inside, and matches directly. Pixel
                // (20, 0) has it at (52, 32), outside, so its value is found there in the padded
                // result.
                const int px = (x + 32) % 64, py = (y + 32) % 64;
                const float want = px < 50 && py < 50 ? big(x, y) : big(px, py);
                ASSERT_EQ(small(x, y), want) << x << "," << y;
            }
    }
}

} // namespace
