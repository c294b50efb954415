/*
 * Checks fft_nd and fft_nd_reverse on stores that hold each complex element as two neighbouring
 * floats, real part first. Known transforms fix the sign and the missing scale factor, then random
 * data is compared with a direct DFT in double and, for power-of-two shapes, with a radix-2
 * transform. The transforms work in place, so each test keeps a copy or draws the input again from
 * its seed. Further tests demand identical bits at different addresses and untouched data after a
 * refusal.
 */
#include "algorithms/core/fft.h"

#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace {

using cd = std::complex<double>;

// The same seed gives the same values again, which the refusal test uses to recover the original
// data.
complex_store random_store(int elements, unsigned seed) {
    complex_store s(2 * elements);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int k = 0; k < 2 * elements; ++k)
        s(k) = u(rng);
    return s;
}

int element_count(const std::vector<int>& dims) {
    int n = 1;
    for (int d : dims)
        n *= d;
    return n;
}

// Plain DFT in double, one dimension after the other, dims[0] fastest.
std::vector<cd> plain_dft(const complex_store& in, const std::vector<int>& dims, int sign) {
    const int total = element_count(dims);
    std::vector<cd> v(total);
    for (int e = 0; e < total; ++e)
        v[e] = cd(in(2 * e), in(2 * e + 1));
    int stride = 1;
    for (int len : dims) {
        std::vector<cd> line(len);
        for (int e = 0; e < total; ++e) {
            // Only elements with coordinate 0 in this dimension pass. With stride 4 and len 2, e =
            // 0 to 3 pass and e = 4 to 7 are skipped as the second points of those lines.
            if ((e / stride) % len != 0)
                continue; // e starts a line along this dimension
            // Every sum reads the whole line from v, so the results wait in line until all k are
            // done.
            for (int k = 0; k < len; ++k) {
                cd sum = 0;
                for (int m = 0; m < len; ++m)
                    sum +=
                        v[e + m * stride] * std::polar(1.0, sign * 2 * M_PI * double(k) * m / len);
                line[k] = sum;
            }
            for (int k = 0; k < len; ++k)
                v[e + k * stride] = line[k];
        }
        stride *= len;
    }
    return v;
}

// The classic radix-2 transform in the library's own arithmetic: bit reversal and
// butterflies per dimension, twiddles by recurrence in double, butterflies in float.
void radix2(std::vector<float>& data, const std::vector<int>& dims, int sign) {
    const int total = element_count(dims);
    float* d = data.data() - 1; // 1-based, as the classic form indexes it
    int nprev = 1;
    // Each pass transforms one dimension, with nprev the product of the sizes already done.
    for (int len : dims) {
        const int nrem = total / (len * nprev);
        // All three are counted in floats: ip1 steps to the next point along this dimension, ip2
        // spans one block of lines, and ip3 covers the data. For sizes {8, 4} they are 2, 16, 64
        // and then 16, 64, 64.
        const int ip1 = nprev << 1, ip2 = ip1 * len, ip3 = ip2 * nrem;
        int i2rev = 1;
        for (int i2 = 1; i2 <= ip2; i2 += ip1) {
            // Each pair is swapped only when met from its lower index; a second swap would undo
            // the first.
            if (i2 < i2rev)
                for (int i1 = i2; i1 <= i2 + ip1 - 2; i1 += 2)
                    for (int i3 = i1; i3 <= ip3; i3 += ip2) {
                        const int i3rev = i2rev + i3 - i2;
                        std::swap(d[i3], d[i3rev]);
                        std::swap(d[i3 + 1], d[i3rev + 1]);
                    }
            // Adds one to the reversed index with the carry running from the top bit down. For
            // length 8 with ip1 = 2, i2rev goes 1, 9, 5, 13, 3, 11, 7, 15.
            int ibit = ip2 >> 1;
            while (ibit >= ip1 && i2rev > ibit) {
                i2rev -= ibit;
                ibit >>= 1;
            }
            i2rev += ibit;
        }
        int ifp1 = ip1;
        // Joins pairs of finished transforms into ones twice as long, so length 8 takes three
        // rounds.
        while (ifp1 < ip2) {
            const int ifp2 = ifp1 << 1;
            const double theta = sign * 6.28318530717959 / (ifp2 / ip1);
            // wpr is cos(theta) - 1 written as -2 sin²(theta / 2), which avoids subtracting nearly
            // equal numbers at small angles.
            const double s = std::sin(0.5 * theta), wpr = -2.0 * s * s, wpi = std::sin(theta);
            double wr = 1.0, wi = 0.0;
            for (int i3 = 1; i3 <= ifp1; i3 += ip1) {
                for (int i1 = i3; i1 <= i3 + ip1 - 2; i1 += 2)
                    for (int i2 = i1; i2 <= ip3; i2 += ifp2) {
                        const int k1 = i2, k2 = k1 + ifp1;
                        // The twiddle is rounded to float at each use, but the recurrence itself
                        // stays in double so that its error grows slowly.
                        const float tr = float(wr) * d[k2] - float(wi) * d[k2 + 1];
                        const float ti = float(wr) * d[k2 + 1] + float(wi) * d[k2];
                        d[k2] = d[k1] - tr;
                        d[k2 + 1] = d[k1 + 1] - ti;
                        d[k1] += tr;
                        d[k1 + 1] += ti;
                    }
                // The new wi needs the old wr, which the next line overwrites.
                const double wtemp = wr;
                wr = wr * wpr - wi * wpi + wr;
                wi = wi * wpr + wtemp * wpi + wi;
            }
            ifp1 = ifp2;
        }
        nprev *= len;
    }
}

bool power_of_two(const std::vector<int>& dims) {
    // Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, while 6 & 5 is 4. Sizes
    // are positive here, as 0 would pass too.
    return std::all_of(dims.begin(), dims.end(), [](int d) { return (d & (d - 1)) == 0; });
}

TEST(Algorithms_FftNd, known_transforms) {
    // Forward then backward multiplies by the element count.
    complex_store a = random_store(16, 1);
    // An independent copy: b is transformed while a keeps the input for the comparison.
    complex_store b(a, true);
    const int dims44[2] = {4, 4};
    ASSERT_TRUE(fft_nd(b, dims44, 2, +1));
    ASSERT_TRUE(fft_nd(b, dims44, 2, -1));
    for (int k = 0; k < 32; ++k)
        EXPECT_NEAR(b(k), 16 * a(k), 1e-5) << k;

    // An impulse at element 0 has a flat spectrum.
    complex_store c(32);
    c.fill(0.0f);
    c(0) = 1.0f;
    ASSERT_TRUE(fft_nd(c, dims44, 2, +1));
    for (int e = 0; e < 16; ++e) {
        EXPECT_FLOAT_EQ(c(2 * e), 1.0f);
        EXPECT_FLOAT_EQ(c(2 * e + 1), 0.0f);
    }

    // Sign +1 is the positive exponent: an impulse at 1 gives exp(+2πik/8).
    complex_store d(16);
    d.fill(0.0f);
    // Index 2 is the real part of element 1.
    d(2) = 1.0f;
    const int dims8[1] = {8};
    ASSERT_TRUE(fft_nd(d, dims8, 1, +1));
    // At k = 2 the result is (0, 1); the opposite sign would give (0, -1).
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(d(2 * k), std::cos(2 * M_PI * k / 8), 1e-6) << k;
        EXPECT_NEAR(d(2 * k + 1), std::sin(2 * M_PI * k / 8), 1e-6) << k;
    }
}

TEST(Algorithms_FftNd, matches_plain_transforms) {
    const std::vector<std::vector<int>> shapes = {{2},    {16},     {64},      {8, 4},
                                                  {4, 8}, {32, 32}, {4, 4, 2}, {6, 10}};
    unsigned seed = 10;
    for (const auto& dims : shapes)
        for (int sign : {+1, -1}) {
            const int total = element_count(dims);
            complex_store in = random_store(total, ++seed);
            complex_store out(in, true);
            ASSERT_TRUE(fft_nd(out, dims.data(), int(dims.size()), sign));

            const std::vector<cd> ref = plain_dft(in, dims, sign);
            double largest = 0, error = 0;
            for (int e = 0; e < total; ++e) {
                largest = std::max(largest, std::abs(ref[e]));
                error = std::max(error, std::abs(cd(out(2 * e), out(2 * e + 1)) - ref[e]));
            }
            // The bound is relative to the largest spectrum value, since the rounding error grows
            // with the size of the data.
            EXPECT_LT(error, 1e-5 * largest) << "shape " << dims.size() << "/" << total;

            // radix2 halves its span down to single points, so {6, 10} is checked against the
            // plain DFT alone.
            if (!power_of_two(dims))
                continue;
            std::vector<float> r2(in.data, in.data + 2 * total);
            radix2(r2, dims, sign);
            double diff = 0;
            for (int k = 0; k < 2 * total; ++k)
                diff = std::max(diff, double(std::abs(r2[k] - out(k))));
            EXPECT_LT(diff, 1e-5 * largest) << "radix-2, shape " << dims.size() << "/" << total;
        }

    // Reading the list from the end is the other order.
    complex_store x = random_store(32, 99);
    complex_store y(x, true);
    const int d48[2] = {4, 8}, d84[2] = {8, 4};
    ASSERT_TRUE(fft_nd_reverse(x, d48, 2, +1));
    ASSERT_TRUE(fft_nd(y, d84, 2, +1));
    // Equal bits, not just close values: 32 elements are 64 floats.
    EXPECT_EQ(std::memcmp(x.data, y.data, 64 * sizeof(float)), 0);
}

TEST(Algorithms_FftNd, same_bits_at_any_address_and_call) {
    const int dims[2] = {32, 16};
    const int floats = 2 * 32 * 16;
    complex_store source = random_store(32 * 16, 5);

    algo::fft_floats aligned(floats), shifted(floats + 2);
    // Both stores are views of the buffers, so copying the source afterwards fills the memory that
    // is transformed.
    complex_store a(floats, aligned.data());
    complex_store b(floats, shifted.data() + 2); // one complex element further on
    std::copy_n(source.data, floats, a.data);
    std::copy_n(source.data, floats, b.data);
    ASSERT_TRUE(fft_nd(a, dims, 2, -1));
    ASSERT_TRUE(fft_nd(b, dims, 2, -1));
    EXPECT_EQ(std::memcmp(a.data, b.data, floats * sizeof(float)), 0);

    complex_store again(source, true);
    ASSERT_TRUE(fft_nd(again, dims, 2, -1));
    EXPECT_EQ(std::memcmp(a.data, again.data, floats * sizeof(float)), 0);
}

TEST(Algorithms_FftNd, refuses_bad_sizes_and_short_stores) {
    struct Case {
        const char* what;
        int floats;
        std::vector<int> dims;
        int sign;
    };
    // 4 x 4 needs 32 floats, so each row breaks one condition. An empty list has to be refused as
    // well, though its element count would come out as 1.
    const Case cases[] = {
        {"store one float short", 31, {4, 4}, +1},
        {"size 0", 32, {4, 0}, +1},
        {"negative size", 32, {-4, 4}, -1},
        {"no dimension", 32, {}, +1},
        {"sign 2", 32, {4, 4}, 2},
    };
    for (const Case& c : cases) {
        complex_store s = random_store(16, 3);
        complex_store store(c.floats, s.data); // shorter views of the same values
        varnok_test::log_capture log;
        EXPECT_FALSE(fft_nd(store, c.dims.data(), int(c.dims.size()), c.sign)) << c.what;
        EXPECT_FALSE(fft_nd_reverse(store, c.dims.data(), int(c.dims.size()), c.sign)) << c.what;
        // One text from each of the two calls.
        EXPECT_EQ(log.texts().size(), 2u) << c.what;
        complex_store fresh = random_store(16, 3);
        EXPECT_EQ(std::memcmp(s.data, fresh.data, 32 * sizeof(float)), 0) << c.what;
    }
}

} // namespace
