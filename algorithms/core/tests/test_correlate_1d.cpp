/*
 * Tests one-dimensional filters and lag products on float lines: correlate_1d slides a kernel
 * along a source, Corv1D does so with the kernel reversed, and Corl1D and Corl1DTwoSided average
 * the products of two lines per lag. Inputs are built as vectors, moved into stores by make_line
 * and read back by values. Expected numbers come from closed formulas or from lag_mean, a plain
 * sum in double. Where a call must be refused, the result is prefilled with a fixed value that has
 * to be there afterwards.
 */
#include "algorithms/core/correlate_1d.h"

#include "message_recorder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using line = qor::arrayStore<float, 1>;

line make_line(const std::vector<float>& v) {
    line l(int(v.size()));
    std::copy(v.begin(), v.end(), l.data);
    return l;
}

std::vector<float> values(const line& l) {
    return std::vector<float>(l.data, l.data + l.size[0]);
}

TEST(Algorithms_Correlate1d, trims_normalises_and_keeps_the_border) {
    const int n = 10;
    std::vector<float> squares(n);
    for (int i = 0; i < n; ++i)
        squares[i] = float(i * i);

    struct Case {
        const char* what;
        std::vector<float> kernel;
        std::vector<float> dest; // expected
        int kept_first, kept_end;
    };
    // Three equal taps around o on i² give o² + 2/3; the two taps two and one
    // behind it give o² - 3o + 5/2.
    auto mean3 = [](int o) { return float(o * o) + 2.0f / 3.0f; };
    // At o = 4, for instance, mean3 gives (9 + 16 + 25) / 3 = 16 2/3 and back2 gives (4 + 9) / 2 =
    // 6.5.
    auto back2 = [](int o) { return float(o * o - 3 * o) + 2.5f; };
    // All three start as the source, so positions the loops skip expect the source value, which is
    // what correlate_1d leaves at its border.
    std::vector<float> trimmed = squares, half = squares, even = squares;
    for (int o = 1; o <= n - 2; ++o)
        trimmed[o] = mean3(o);
    for (int o = 2; o <= n - 3; ++o)
        half[o] = back2(o);
    for (int o = 1; o <= n - 3; ++o)
        even[o] = mean3(o);
    const Case cases[] = {
        // h = 2, b = 0 (nothing before h exceeds 0.01), e = 3.
        {"centre tap only", {0, 0, 1, 0, 0}, squares, 0, 3},
        // Taps of 0.005 at both ends are dropped: b = 1, e = 4, positions 1 .. n - 2.
        {"ends trimmed", {0.005f, 1, 1, 1, 0.005f}, trimmed, 1, 4},
        // Nothing from h on exceeds 0.01: that half is kept whole (e = L).
        {"second half kept", {1, 1, 0, 0, 0}, half, 0, 5},
        // Even length: h = 2, positions 1 .. n - 3; the last two keep the source.
        {"even kernel", {0.001f, 1, 1, 1}, even, 1, 4},
    };
    for (const Case& c : cases) {
        line src = make_line(squares), kernel = make_line(c.kernel), dest(n);
        correlate_1d(src, kernel, dest);
        const std::vector<float> got = values(dest);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(got[i], c.dest[i], 2e-5 * (1 + c.dest[i])) << c.what << " " << i;
        // The kernel store is left normalised over its kept taps.
        double kept = 0;
        // With the ends trimmed, the sum covers taps 1 to 3, each scaled to about 1/3; the dropped
        // taps are not counted.
        for (int j = c.kept_first; j < c.kept_end; ++j)
            kept += kernel(j);
        EXPECT_NEAR(kept, 1.0, 1e-6) << c.what;
    }
}

TEST(Algorithms_Correlate1dMend, kernels_without_a_sum_leave_source_and_kernel) {
    // 128 taps of 1/128 (dropped, each not above 0.01), then 1, -2, 1 (kept, sum 0).
    std::vector<float> kept_zero(259, 0.0f);
    std::fill_n(kept_zero.begin(), 128, 0.0078125f);
    kept_zero[128] = 1, kept_zero[129] = -2, kept_zero[130] = 1;
    // The sum that counts is the one after trimming: kept_zero as a whole adds up to 128 / 128 + 1
    // - 2 + 1 = 1, but its kept taps add up to 0 and cannot be scaled to 1. The empty kernel has
    // no tap at all.
    const std::vector<std::vector<float>> kernels = {{}, {1, -1, 0}, kept_zero};
    std::vector<float> source(300);
    std::iota(source.begin(), source.end(), 1.0f);
    for (const auto& k : kernels) {
        line src = make_line(source), kernel = make_line(k), dest(300);
        correlate_1d(src, kernel, dest);
        EXPECT_EQ(values(dest), source) << k.size();
        EXPECT_EQ(values(kernel), k) << k.size();
    }
}

TEST(Algorithms_Correlate1d, short_lines_stay_inside) {
    // Destination shorter than the source, source shorter than the kernel.
    line src = make_line({1, 2, 3, 4, 5, 6}), kernel = make_line({1, 1, 1}), dest(4);
    // On this ramp the mean of three neighbours equals the middle one, so dest(3) is 4 whether it
    // is averaged, (3 + 4 + 5) / 3, or copied.
    correlate_1d(src, kernel, dest);
    EXPECT_EQ(dest(0), 1.0f);
    EXPECT_NEAR(dest(3), 4.0f, 1e-6);
    line tiny = make_line({5, 7}), wide = make_line({1, 1, 1, 1, 1}), out(2);
    // Five taps fit nowhere in two values, so the source comes back whole.
    correlate_1d(tiny, wide, out);
    EXPECT_EQ(values(out), (std::vector<float>{5, 7}));
}

TEST(Algorithms_Corv1D, convolves_with_the_kernel_reversed) {
    const std::vector<float> data = {2, -1, 4, 8, 3, 5, 0.5f};
    std::vector<float> lagged = data; // 0.75 d(i - 1) + 0.25 d(i) from i = 1
    // At i = 1 this is 0.75 * 2 + 0.25 * -1 = 1.25. Position 0 has no value before it and keeps
    // the source.
    for (std::size_t i = 1; i < data.size(); ++i)
        lagged[i] = 0.75f * data[i - 1] + 0.25f * data[i];
    struct Case {
        std::vector<float> kernel, want;
    };
    const Case cases[] = {{{0, 1, 0}, data}, {{0, 0.25f, 0.75f}, lagged}, {{}, data}};
    for (const Case& c : cases) {
        line d = make_line(data), k = make_line(c.kernel), r(int(data.size()));
        Corv1D(d, k, r);
        for (std::size_t i = 0; i < data.size(); ++i)
            EXPECT_NEAR(r(int(i)), c.want[i], 1e-6) << c.kernel.size() << " at " << i;
        EXPECT_EQ(values(k), c.kernel); // the caller's kernel is left as passed
    }
}

TEST(Algorithms_Corv1D, result_of_another_length_is_untouched) {
    message_recorder rec;
    for (int length : {6, 8, 0}) {
        line d = make_line({1, 2, 3, 4, 5, 6, 7}), k = make_line({1, 2, 1}), r(length);
        // The data has 7 values, and a longer result is refused just as a shorter one is. No input
        // holds -9, so a copied value would show.
        std::fill_n(r.data, length, -9.0f);
        Corv1D(d, k, r);
        EXPECT_EQ(values(r), std::vector<float>(length, -9.0f));
    }
    EXPECT_EQ(rec.texts, std::vector<std::string>(3, "Corv1D: NR != NF incorrect"));
}

// The mean of x(k + L) y(k) over the overlapping pairs, in double.
double lag_mean(const std::vector<float>& x, const std::vector<float>& y, int L) {
    double sum = 0;
    int c = 0;
    // The divisor is the number of pairs, not a line length: with lengths 9 and 6, lag 5 has the 4
    // pairs k = 0 .. 3 and lag 9 has none.
    for (int k = 0; k + L < int(x.size()) && k < int(y.size()); ++k, ++c)
        sum += double(x[k + L]) * y[k];
    return c > 0 ? sum / c : 0.0;
}

std::vector<float> random_values(int n, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-3, 3);
    std::vector<float> v(n);
    for (float& e : v)
        e = u(rng);
    return v;
}

TEST(Algorithms_Corl1D, mean_products_per_lag) {
    std::mt19937 rng(1);
    const std::vector<float> x = random_values(9, rng), y = random_values(6, rng);
    // LAG beyond both lengths: lags 9 and 10 have no pair and give 0 (mended).
    line lx = make_line(x), ly = make_line(y), r(11);
    Corl1D(lx, ly, 10, r);
    for (int L = 0; L <= 10; ++L)
        EXPECT_NEAR(r(L), lag_mean(x, y, L), 1e-6) << L;
    EXPECT_EQ(r(9), 0.0f);
    EXPECT_EQ(r(10), 0.0f);

    double square = 0;
    for (float v : x)
        square += double(v) * v;
    Corl1D(lx, lx, 0, r);
    EXPECT_NEAR(r(0), square / 9, 1e-6);
}

TEST(Algorithms_Corl1D, short_result_or_negative_lag_writes_nothing) {
    message_recorder rec;
    line x = make_line({1, 2, 3, 4}), r = make_line({-1, -1, -1});
    Corl1D(x, x, 3, r);
    EXPECT_EQ(rec.texts, std::vector<std::string>{"Corl1D: NR < LAG+1 incorrect"});
    // A negative lag returns without a message, so the recorder still holds only the one from the
    // call above.
    Corl1D(x, x, -2, r);
    EXPECT_EQ(values(r), std::vector<float>(3, -1.0f));
    EXPECT_EQ(rec.texts.size(), 1u);
}

TEST(Algorithms_Corl1DTwoSided, lags_from_minus_h_to_h) {
    std::mt19937 rng(2);
    const std::vector<float> x = random_values(12, rng), y = random_values(10, rng);
    // Half the count, rounded down, is the largest lag, so 6 and 7 both fill seven values, with
    // lag 0 at index 3.
    for (int count : {6, 7}) { // h = 3: 7 values
        line lx = make_line(x), ly = make_line(y), r(7), self(7);
        Corl1DTwoSided(lx, ly, count, r);
        // A negative lag of x against y is the positive lag of y against x: index 1 holds lag -2,
        // the mean of y(k + 2) x(k).
        for (int L = -3; L <= 3; ++L)
            EXPECT_NEAR(r(3 + L), L >= 0 ? lag_mean(x, y, L) : lag_mean(y, x, -L), 1e-6) << L;
        Corl1DTwoSided(lx, lx, count, self);
        for (int L = 1; L <= 3; ++L)
            EXPECT_EQ(self(3 + L), self(3 - L)) << L;
    }
}

TEST(Algorithms_Corl1DTwoSidedMend, short_result_or_work_line_is_refused) {
    message_recorder rec;
    struct Case {
        int x_length, count, result_length;
        const char* text;
    };
    const Case cases[] = {
        {8, 6, 6, "Corl1DTwoSided: NR < 2*LAG+1 incorrect"}, // needs 7
        {8, 9, 8, "Corl1DTwoSided: NR < 2*LAG+1 incorrect"}, // needs 9
        {2, 6, 7, "Corl1D: NR < LAG+1 incorrect"},           // the work line holds 2 of 4
    };
    // In the last case the result has room for 7 values, so the refusal comes from Corl1D instead,
    // which needs 4 values for lag 3. A single message and an unchanged result show that the
    // routine stops there.
    for (const Case& c : cases) {
        rec.texts.clear();
        line x(c.x_length), r(c.result_length);
        std::fill_n(x.data, c.x_length, 1.0f);
        std::fill_n(r.data, c.result_length, -5.0f);
        Corl1DTwoSided(x, x, c.count, r);
        EXPECT_EQ(rec.texts, std::vector<std::string>{c.text});
        EXPECT_EQ(values(r), std::vector<float>(c.result_length, -5.0f));
    }
}

} // namespace
