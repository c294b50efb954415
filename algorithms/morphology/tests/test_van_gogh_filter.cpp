/*
 * Tests van_gogh_filter, which replaces a pixel by a mean taken along a stroke, together with its
 * helpers for stroke length, thickness, thickening and trimmed means. The filter works in place,
 * so each test keeps a start image and compares copies with it, with hand-computed values or with
 * the plain reference form. A params object carries the settings to both forms through two thin
 * wrappers. Progress bars are captured by a recorder that has to exist before the filter is
 * called.
 */
#include "algorithms/morphology/van_gogh_filter.h"

#include "plain_contours.h"
#include "progress_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace morph_test;

namespace {

// The defaults are a valid setting, so a test changes just the fields it is about, and {} runs the
// filter as it stands.
struct params {
    int L = 7, type = 0, locator = 5, mode = 0, T0 = 3;
    bool trim = false;
    float ratio = 0.5f;
};

// The filter takes its settings by position, several of them ints in a row. A swapped pair would
// still compile, so this call and the one in plain_van_gogh must keep the same order.
void van_gogh(float_store &d, const bool_store &b, const bool_store &r, const params &p) {
    van_gogh_filter(d, b, r, p.L, p.type, p.locator, p.mode, p.T0, p.trim, p.ratio);
}

void plain_van_gogh(float_store &d, const bool_store &b, const bool_store &r, const params &p) {
    plain::van_gogh(d, b, r, p.L, p.type, p.locator, p.mode, p.T0, p.trim, p.ratio);
}

// Stripes and a bright square on noise: directions that vary from place to place.
float_store scene(int nx, int ny, unsigned seed) {
    std::mt19937 rng(seed);
    float_store s = random_image(nx, ny, rng, 0.0f, 30.0f);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // Noise below 30, a wave of at most 60 and a square of 120 keep the scene below about
            // 210; the bound of 1000 in a later test relies on that.
            s(x, y) += 60.0f * std::sin(0.4f * float(x) + 0.25f * float(y));
            if (x > nx / 3 && y > ny / 3 && x < nx - 4 && y < ny - 6)
                s(x, y) += 120.0f;
        }
    return s;
}

} // namespace

TEST(VanGoghFilter_Locator, even_acts_as_next_odd_and_out_of_range_does_nothing) {
    const float_store start = scene(24, 20, 1);
    const bool_store bkgr = mask(24, 20, false), roi = mask(24, 20, true);
    {
        float_store two = copy_of(start), three = copy_of(start);
        params p;
        p.locator = 2;
        van_gogh(two, bkgr, roi, p);
        p.locator = 3;
        van_gogh(three, bkgr, roi, p);
        EXPECT_TRUE(same_bits(two, three));
        // Two calls that both did nothing would also be equal, so the result must differ from the
        // start.
        EXPECT_FALSE(same_bits(two, start));
    }
    struct Case {
        const char *name;
        int locator, L, T0;
    };
    // Each row puts one setting out of range and leaves the other two at their defaults, so a
    // failure points to a single check.
    const Case refused[] = {{"locator 100", 100, 7, 3},
                            {"locator 1", 1, 7, 3},
                            {"L -1", 5, -1, 3},
                            {"T0 -2", 5, 7, -2}};
    for (const Case &c : refused) {
        progress_recorder bars;
        float_store d = copy_of(start);
        params p;
        p.locator = c.locator;
        p.L = c.L;
        p.T0 = c.T0;
        van_gogh(d, bkgr, roi, p);
        EXPECT_TRUE(same_bits(d, start)) << c.name;
        // No bar may have been opened at all, which means the settings are checked before the
        // progress bar is created.
        EXPECT_TRUE(bars.bars.empty()) << c.name;
    }
}

// A uniform image still opens and destroys one bar but reports no position, because the strokes
// are skipped.
TEST(VanGoghFilter_Progress, one_position_per_row_and_removed_on_every_return) {
    struct Case {
        const char *name;
        int ny;
        bool uniform; // the strokes are skipped
    };
    const Case cases[] = {{"7 rows", 7, false}, {"uniform", 9, true}};
    for (const Case &c : cases) {
        progress_recorder bars;
        float_store d = c.uniform ? image(12, c.ny, 3.0f) : scene(12, c.ny, 2);
        van_gogh(d, mask(12, c.ny, false), mask(12, c.ny, true), {});
        ASSERT_EQ(bars.bars.size(), 1u) << c.name;
        const auto &bar = bars.bars[0];
        EXPECT_EQ(bar.box, algo::filter_bar_box) << c.name;
        EXPECT_EQ(bar.id, 1);
        EXPECT_EQ(bar.lo, 1);
        EXPECT_EQ(bar.hi, 500);
        EXPECT_EQ(bar.destroyed, 1) << c.name;
        std::vector<int> expected;
        // Same arithmetic as the bar, including the step through float. For 7 rows the positions
        // are 71, 143, 214, 286, 357, 429 and 500.
        for (int y = 0; y < c.ny && !c.uniform; ++y)
            expected.push_back(
                std::min(int(double(float(y + 1) / float(c.ny)) * 500.0 + 0.5), 500));
        EXPECT_EQ(bar.positions, expected) << c.name;
    }
}

TEST(VanGoghFilter_Stroke, lengths_and_thicknesses) {
    struct Length {
        int mode, L;
        float w, R, half;
    };
    // A positive mode gives L / 2 whatever w is: 4.5 for L = 9. Mode 0 gives the full half-length
    // at w = R and mode -1 at w = 0. At the opposite end the result is 1.50005 rather than 0, and
    // L = 5 with w = 1 of R = 9 gives that same minimum.
    const Length lengths[] = {
        {1, 9, 0.0f, 10.0f, 4.5f},  {1, 9, 10.0f, 10.0f, 4.5f},    {0, 9, 10.0f, 10.0f, 4.5f},
        {-1, 9, 0.0f, 10.0f, 4.5f}, {0, 9, 0.0f, 10.0f, 1.50005f}, {-1, 9, 10.0f, 10.0f, 1.50005f},
        {7, 31, 7.0f, 7.0f, 15.5f}, {0, 5, 1.0f, 9.0f, 1.50005f},
    };
    for (const Length &c : lengths)
        EXPECT_EQ(algo::detail::stroke_half_length(c.mode, c.L, c.w, c.R), c.half)
            << "mode " << c.mode << " w " << c.w;
    struct Thickness {
        float m;
        int T, P;
    };
    // Thickness falls from T at the lower bound to 0 at the upper one, but not linearly: m = 0.25
    // with T = 4 gives 2, where a straight line would give 3. NaN must give 0.
    const Thickness thicknesses[] = {{1.0f, 15, 0},
                                     {0.0f, 15, 15},
                                     {0.25f, 4, 2},
                                     {std::numeric_limits<float>::quiet_NaN(), 3, 0}};
    for (const Thickness &c : thicknesses)
        EXPECT_EQ(algo::detail::stroke_thickness(c.m, 0.0f, 1.0f, c.T), c.P) << "m " << c.m;
}

// A straight stroke across a ramp in x runs down its column; a probe k rows
// below is inside the fixed half-length L / 2 = 4.5 (rows -4 ... +5) or not.
TEST(VanGoghFilter_Stroke, fixed_straight_stroke_reaches_half_the_length) {
    for (int k : {5, 6, -4, -5}) {
        float_store d(21, 21);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x)
                d(x, y) = 10.0f * float(x);
        d(10, 10 + k) += 1000.0f;
        params p;
        p.L = 9, p.type = 1, p.locator = 3, p.mode = 1, p.T0 = 0;
        van_gogh(d, mask(21, 21, false), mask(21, 21, true), p);
        const bool inside = k >= -4 && k <= 5;
        // The stroke covers 10 rows of column 10, each holding 100. A probe of +1000 on one of
        // them lifts the mean by 1000 / 10 to 200; a probe beyond either end leaves 100.
        EXPECT_EQ(d(10, 10), inside ? 200.0f : 100.0f) << "probe at " << k;
    }
}

TEST(VanGoghFilter_Values, kept_where_the_part_leaves_them) {
    std::mt19937 rng(3);
    const float_store start = scene(30, 22, 4);
    bool_store bkgr, roi;
    random_masks(30, 22, rng, bkgr, roi);
    // Unprocessed pixels far out of range: kept, and never in a mean.
    float_store d = copy_of(start);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 30; ++x)
            if (!processed(bkgr, roi, x, y))
                d(x, y) = 1e6f;
    const float_store marked = copy_of(d);
    // Types 0 and 1 draw strokes, while type 2 must return processed pixels unchanged as well.
    for (int type : {0, 1, 2})
        for (bool trim : {false, true}) {
            float_store out = copy_of(marked);
            params p;
            p.type = type, p.trim = trim;
            van_gogh(out, bkgr, roi, p);
            for (int y = 0; y < 22; ++y)
                for (int x = 0; x < 30; ++x) {
                    if (!processed(bkgr, roi, x, y)) {
                        EXPECT_EQ(out(x, y), 1e6f);
                    } else if (type == 2) {
                        EXPECT_EQ(out(x, y), marked(x, y)) << "type 2 keeps " << x << "," << y;
                    } else {
                        // A mean of processed scene values stays near 210 at most, whereas a
                        // single 1e6 sample with a normal weight would push it far over 1000.
                        EXPECT_LT(out(x, y), 1000.0f) << "type " << type;
                    }
                }
        }
    // A uniform image stays as it is.
    float_store flat = image(15, 11, 42.0f);
    van_gogh(flat, mask(15, 11, false), mask(15, 11, true), {});
    EXPECT_TRUE(same_bits(flat, image(15, 11, 42.0f)));
}

// Samples are pairs of value and weight, given unsorted on purpose. In the even case the middle
// values 2 and 3 weigh 0.25 and 0.5, so the result is 2 / 0.75, about 2.67. An empty list returns
// the last argument, here 7.
TEST(VanGoghFilter_TrimmedMean, ratio_one_all_ratio_zero_the_middle) {
    using list = std::vector<std::pair<float, float>>;
    struct Case {
        const char *name;
        list samples;
        float ratio, expected;
    };
    const Case cases[] = {
        {"ratio 1: weighted mean of all",
         {{3, 0.5f}, {1, 0.25f}, {2, 1.0f}},
         1.0f,
         (0.25f * 1.0f + 1.0f * 2.0f + 0.5f * 3.0f) / (0.25f + 1.0f + 0.5f)},
        {"ratio 0, odd: the middle", {{3, 0.5f}, {1, 0.25f}, {2, 1.0f}}, 0.0f, 2.0f},
        {"ratio 0, even: the middle two",
         {{4, 1.0f}, {1, 1.0f}, {3, 0.5f}, {2, 0.25f}},
         0.0f,
         (0.25f * 2.0f + 0.5f * 3.0f) / (0.25f + 0.5f)},
        {"no samples: own value", {}, 0.5f, 7.0f},
    };
    for (const Case &c : cases) {
        list s = c.samples;
        EXPECT_EQ(algo::detail::trimmed_mean(s, c.ratio, 7.0f), c.expected) << c.name;
    }
}

// Mended fault: the sort once took a three-way answer for a predicate, which
// is undefined for equal values. Equal values now keep their collection order,
// so which of their weights fall inside the trimmed part is fixed.
TEST(VanGoghFilter_TrimmedMean, equal_values_keep_their_order_mended_sort) {
    std::vector<std::pair<float, float>> base;
    for (int k = 0; k < 40; ++k)
        base.push_back({float(k % 3), 0.1f + 0.01f * float(k)});
    // Stable order: all 0s, then 1s, then 2s, each in collection order.
    std::vector<std::pair<float, float>> sorted;
    for (int v = 0; v < 3; ++v)
        for (const auto &s : base)
            if (s.first == float(v))
                sorted.push_back(s);
    // 0.7 * 39 is 27.3; half of that plus 0.5 is 14.15, which truncates to 14. So 14 samples drop
    // off each end and 12 of the 40 remain.
    const int i = 40, N = int(std::trunc(double((1.0f - 0.3f) * float(i - 1)) * 0.5 + 0.5));
    float sw = 0, swv = 0;
    for (int j = N; j < i - N; ++j) {
        sw += sorted[j].second;
        swv += sorted[j].second * sorted[j].first;
    }
    for (int run = 0; run < 5; ++run) {
        // Each run starts again from the collection order, not from a list an earlier run may have
        // reordered.
        auto s = base;
        EXPECT_EQ(algo::detail::trimmed_mean(s, 0.3f, -1.0f), swv / sw) << "run " << run;
    }
}

TEST(VanGoghFilter_Values, nan_data_runs_and_equals_plain_form) {
    std::mt19937 rng(7);
    float_store start = scene(26, 21, 8);
    // The NaNs may land on processed or masked pixels, as the masks are random. Bitwise comparison
    // makes NaN results count as equal when their bits agree.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{3, 4}, {12, 10}, {20, 15}})
        start(x, y) = std::numeric_limits<float>::quiet_NaN();
    bool_store bkgr, roi;
    random_masks(26, 21, rng, bkgr, roi);
    for (int type : {0, 1})
        for (bool trim : {false, true}) {
            params p;
            p.type = type, p.trim = trim;
            float_store fast = copy_of(start), slow = copy_of(start);
            van_gogh(fast, bkgr, roi, p);
            plain_van_gogh(slow, bkgr, roi, p);
            EXPECT_TRUE(same_bits(fast, slow)) << "type " << type << " trim " << trim;
        }
}

TEST(VanGoghFilter_Values, thicken_stroke_grows_one_cell_per_pass) {
    std::mt19937 rng(9);
    for (int n : {1, 3, 9})
        for (int passes : {0, 1, 2, 5}) {
            float_store c(n, n), plain_c(n, n);
            c.fill(0);
            std::uniform_int_distribution<int> at(0, n - 1);
            for (int k = 0; k < 3; ++k)
                c(at(rng), at(rng)) = 88.0f;
            // Both versions must start from the same marks. Up to three cells are set, fewer when
            // the random positions coincide, and for n = 1 they always do.
            plain_c = c;
            thicken_stroke(c, n, n, passes);
            plain::thicken_stroke(plain_c, n, passes);
            EXPECT_TRUE(same_bits(c, plain_c)) << n << " passes " << passes;
        }
}

TEST(VanGoghFilter_Values, equals_plain_form) {
    std::mt19937 rng(10);
    for (int image_no = 0; image_no < 2; ++image_no) {
        const float_store start = scene(40, 30, 11 + unsigned(image_no));
        bool_store bkgr, roi;
        random_masks(40, 30, rng, bkgr, roi);
        for (int type : {0, 1})
            for (int mode : {0, 1, -1})
                for (int T0 : {1, 5})
                    for (bool trim : {false, true}) {
                        params p;
                        p.type = type, p.mode = mode, p.T0 = T0, p.trim = trim;
                        // The first image uses L = 7 and the second L = 13, so short and long
                        // strokes both meet each mix of type, mode, thickness and trimming. The
                        // trimming ratio stays at 0.5.
                        p.L = image_no == 0 ? 7 : 13;
                        float_store fast = copy_of(start), slow = copy_of(start);
                        van_gogh(fast, bkgr, roi, p);
                        plain_van_gogh(slow, bkgr, roi, p);
                        EXPECT_TRUE(same_bits(fast, slow))
                            << "L " << p.L << " type " << type << " mode " << mode << " T0 " << T0
                            << " trim " << trim;
                    }
    }
}
