#include "algorithms/correlate_1d.h"

#include <gtest/gtest.h>

#include <numeric>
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
    auto back2 = [](int o) { return float(o * o - 3 * o) + 2.5f; };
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
    correlate_1d(src, kernel, dest);
    EXPECT_EQ(dest(0), 1.0f);
    EXPECT_NEAR(dest(3), 4.0f, 1e-6);
    line tiny = make_line({5, 7}), wide = make_line({1, 1, 1, 1, 1}), out(2);
    correlate_1d(tiny, wide, out);
    EXPECT_EQ(values(out), (std::vector<float>{5, 7}));
}

} // namespace
