/*
 * Checks the two alpha-trimmed filters against a slow reference that gathers, sorts, trims and
 * averages each window in plain steps. The two differ in sort direction, which decides the order
 * of ties and which middle value an even count yields. Most comparisons are bit for bit, so the
 * reference must also add its terms in the same order. Smaller tests then isolate one property
 * each: the disc, the kernel weights, the trim count, the ends of alpha and the iterations.
 */
#include "algorithms/filters/alpha_trimmed_filter.h"

#include "image_samples.h"
#include "lane_width_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The filter step by step: gathering with bounds tests, the exchange sort that
// restarts after each swap (descending) or a stable ascending sort.
void plain_alpha(float_store &data, const bool_store &bkgr, const bool_store &roi, float alpha,
                 float diameter, int iterations, bool descending) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // The box half-width comes from the rounded diameter: 3 gives (3 + 1) / 2 = 2, 5 gives 3, 7.3
    // gives 4 and 1.9 gives 1. Diameter 0.4 gives 0, and returning then also avoids the division
    // by r below.
    const int r = int(std::trunc(double(diameter) + 0.5) + 1) / 2;
    if (r < 1)
        return;
    const int n = 2 * r + 1, nx = data.size[0], ny = data.size[1];
    const float inv = 1.0f / float(r);
    std::vector<float> kernel(std::size_t(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float a = float(j - r) * inv, b = float(i - r) * inv;
            // Weights fall off with the distance in units of r: 1 at the centre and exp(-1) at r
            // pixels along an axis. Rows come first in the index, and the gathering loop must use
            // the same i * n + j.
            kernel[std::size_t(i * n + j)] = float(std::exp(double(-(a * a) - (b * b))));
        }
    auto on = [&](int x, int y) { return !bkgr(x, y) && roi(x, y); };
    // Each pass reads P and writes W, and the assignment at its start feeds one pass's result to
    // the next. Reading W directly would mix new values into later windows.
    float_store W(nx, ny), P;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            W(x, y) = on(x, y) ? data(x, y) : 0.0f;
    // The disc is cut by half the diameter, not by r. For diameter 3 the limit is 2.25, so (1,1)
    // with 2 is inside and (2,0) with 4 is outside although the box reaches it.
    const float lim = diameter * 0.5f;
    for (int k = 0; k < iterations; ++k) {
        P = W;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!on(x, y))
                    continue;
                std::vector<float> v, w;
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) {
                        const int dy = i - r, dx = j - r, X = x + dx, Y = y + dy;
                        if (Y < 0 || Y >= ny || X < 0 || X >= nx || !on(X, Y))
                            continue;
                        if (!(float(dx * dx + dy * dy) <= lim * lim))
                            continue;
                        // Values and weights are kept in parallel, row by row. This order decides
                        // how ties are placed and in which order the untrimmed sum is added.
                        v.push_back(P(X, Y));
                        w.push_back(kernel[std::size_t(i * n + j)]);
                    }
                const int D = int(v.size());
                auto sort = [&] {
                    if (descending) {
                        // Only strictly greater neighbours are exchanged, so equal values keep
                        // their gathering order. For 1, 5, 3 the list becomes 5, 1, 3, restarts,
                        // then becomes 5, 3, 1 and restarts once more to find nothing to swap.
                        for (int i = 0; i + 1 < D;)
                            if (v[std::size_t(i + 1)] > v[std::size_t(i)]) {
                                std::swap(v[std::size_t(i)], v[std::size_t(i + 1)]);
                                std::swap(w[std::size_t(i)], w[std::size_t(i + 1)]);
                                i = 0;
                            } else {
                                ++i;
                            }
                    } else {
                        // Sorting indices instead of values lets the weights be rearranged by the
                        // same order afterwards; stability keeps ties in gathering order.
                        std::vector<int> idx(static_cast<std::size_t>(D));
                        for (int i = 0; i < D; ++i)
                            idx[std::size_t(i)] = i;
                        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
                            return v[std::size_t(a)] < v[std::size_t(b)];
                        });
                        std::vector<float> v2, w2;
                        for (int i : idx) {
                            v2.push_back(v[std::size_t(i)]);
                            w2.push_back(w[std::size_t(i)]);
                        }
                        v = v2;
                        w = w2;
                    }
                };
                // Near alpha 0 the result is one entry of the sorted list, without any weights.
                // For an even count, D / 2 picks the lower middle value in descending order and
                // the upper one in ascending order.
                if (std::fabs(alpha) <= 0.001f) {
                    if (D >= 2) {
                        sort();
                        W(x, y) = v[std::size_t(D / 2)];
                    } else {
                        // The window holds nothing but the pixel itself, so its value carries
                        // over.
                        W(x, y) = P(x, y);
                    }
                    continue;
                }
                int J = 0;
                // Near alpha 1 nothing is trimmed, so the sort is skipped. That affects the
                // result's last bits, because the sum then runs in gathering order.
                if (!(std::fabs(alpha - 1.0f) <= 0.001f)) {
                    sort();
                    // J entries go from each end. With alpha 0.5 and nine values, 0.5 x 8 x 0.5 +
                    // 0.499 = 2.499 gives J = 2 and leaves the middle five.
                    J = std::max(0, int(std::trunc((1.0 - alpha) * (D - 1) * 0.5 + 0.499)));
                    if (2 * J >= D)
                        J = (D - 1) / 2;
                }
                float s = 0, sw = 0;
                for (int i = J; i <= D - 1 - J; ++i) {
                    s += w[std::size_t(i)] * v[std::size_t(i)];
                    sw += w[std::size_t(i)];
                }
                // Dividing by the weights actually kept normalises both for trimming and for
                // windows clipped by the border or the masks. The sum is positive because at least
                // one entry stays.
                W(x, y) = s / sw;
            }
    }
    // W holds zeros at skipped pixels, so only processed ones may be copied back.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (on(x, y))
                data(x, y) = W(x, y);
}

using filter_fn = void (*)(float_store &, const bool_store &, const bool_store &, float, float,
                           int);

TEST(AlphaTrimmedFilter_Both, equal_the_plain_filter_on_random_images) {
    // Values on a coarse grid give ties, which the descending variant must
    // order as the exchange sort does (weights travelling with their values).
    std::mt19937 rng(5);
    struct Case {
        float alpha, diameter;
        int iterations;
    } const cases[] = {{0.0f, 3, 1},    {0.0f, 4, 2}, {0.5f, 5, 1},    {0.25f, 3, 2},
                       {0.1f, 7.3f, 1}, {1.0f, 5, 1}, {0.9f, 1.7f, 1}, {0.7f, 12, 1},
                       {0.0f, 5, 2},    {0.0f, 7, 1}, {0.0f, 8, 1}};
    int k = 0;
    for (int width : {4, 8, 16})
        for (auto [nx, ny] : samples::odd_shapes)
            for (const Case &c : cases)
                for (bool ties : {true, false}) {
                    if (width != 16 && c.alpha != 0.0f)
                        continue; // only the medians run in lanes
                    // The limit is an object local to this round, so each combination runs under
                    // its own lane width.
                    const lane_width_limit limit(width);
                    float_store d0 = samples::random_image(nx, ny, rng, 0, 50);
                    // Dividing by ten and rounding down leaves a handful of whole numbers, so most
                    // windows contain repeats.
                    if (ties)
                        for (std::uint64_t i = 0; i < d0.count; ++i)
                            d0.data[i] = std::floor(d0.data[i] / 10.0f);
                    // Every pixel processed now and then: whole windows take the lanes.
                    const bool all = (k++ % 3) == 0;
                    const bool_store b = samples::random_mask(nx, ny, rng, all ? 0.0 : 0.15);
                    const bool_store r = samples::random_mask(nx, ny, rng, all ? 1.0 : 0.85);
                    float_store fast = copy_of(d0), ref = copy_of(d0);
                    alpha_trimmed_filter(fast, b, r, c.alpha, c.diameter, c.iterations);
                    plain_alpha(ref, b, r, c.alpha, c.diameter, c.iterations, true);
                    EXPECT_TRUE(same_bits(fast, ref))
                        << nx << "x" << ny << " a " << c.alpha << " d " << c.diameter << " ties "
                        << ties << " lanes " << width;
                    fast = copy_of(d0);
                    ref = copy_of(d0);
                    alpha_trimmed_filter_alt(fast, b, r, c.alpha, c.diameter, c.iterations);
                    plain_alpha(ref, b, r, c.alpha, c.diameter, c.iterations, false);
                    EXPECT_TRUE(same_bits(fast, ref))
                        << "alt " << nx << "x" << ny << " a " << c.alpha;
                }
}

TEST(AlphaTrimmedFilter_Both, median_of_an_even_count_is_the_lower_or_upper_middle) {
    // Each pixel's window holds both values, 1 and 5. Entry D / 2 = 1 is 1 in the descending list
    // and 5 in the ascending one.
    float_store d = filled(2, 1, 1.0f);
    d(1, 0) = 5.0f;
    const bool_store b = filled(2, 1, false), r = filled(2, 1, true);
    float_store e = copy_of(d);
    alpha_trimmed_filter(d, b, r, 0.0f, 3.0f, 1);
    alpha_trimmed_filter_alt(e, b, r, 0.0f, 3.0f, 1);
    EXPECT_EQ(d(0, 0), 1.0f);
    EXPECT_EQ(d(1, 0), 1.0f);
    EXPECT_EQ(e(0, 0), 5.0f);
    EXPECT_EQ(e(1, 0), 5.0f);
}

TEST(AlphaTrimmedFilter_Both, alpha_near_and_beyond_its_ends_acts_as_the_ends) {
    std::mt19937 rng(7);
    const bool_store b = samples::random_mask(15, 13, rng, 0.1), r = filled(15, 13, true);
    const float_store d0 = samples::random_image(15, 13, rng);
    // The first two values lie within the 0.001 tolerance around an end, the last two lie outside
    // 0 to 1 and are clamped.
    struct Case {
        float alpha, same_as;
    } const cases[] = {{0.0005f, 0.0f}, {0.9995f, 1.0f}, {-1.0f, 0.0f}, {2.0f, 1.0f}};
    for (filter_fn f : {&alpha_trimmed_filter, &alpha_trimmed_filter_alt})
        for (const Case &c : cases) {
            float_store d = copy_of(d0), e = copy_of(d0);
            f(d, b, r, c.alpha, 5.0f, 1);
            f(e, b, r, c.same_as, 5.0f, 1);
            EXPECT_TRUE(same_bits(d, e)) << c.alpha;
        }
}

TEST(AlphaTrimmedFilter_Both, kernel_weighs_sides_and_corners_by_the_gaussian) {
    // Diameter 3: r = 2. One neighbour of value 1 beside a centre of 0.
    struct Case {
        int nx, ny;
        // A side neighbour is at 1/2 of r, giving exp(-0.25) = 0.7788; a corner has that on both
        // axes, giving exp(-0.5) = 0.6065.
        float weight;
    } const cases[] = {{2, 1, 0.7788f}, {2, 2, 0.6065f}};
    for (const Case &c : cases) {
        float_store d = filled(c.nx, c.ny, 0.0f);
        d(c.nx - 1, c.ny - 1) = 1.0f;
        bool_store r = filled(c.nx, c.ny, false);
        // Only the centre and the far pixel are in the ROI, so in the 2 x 2 case the two side
        // neighbours add nothing.
        r(0, 0) = r(c.nx - 1, c.ny - 1) = true;
        alpha_trimmed_filter(d, filled(c.nx, c.ny, false), r, 1.0f, 3.0f, 1);
        // The centre has weight 1 and value 0, so the filter yields w / (1 + w), and d / (1 - d)
        // recovers w.
        EXPECT_NEAR(d(0, 0) / (1.0f - d(0, 0)), c.weight, 1e-4) << c.nx << "x" << c.ny;
    }
}

TEST(AlphaTrimmedFilter_Both, window_gathers_the_disc) {
    struct Case {
        float diameter;
        int offsets;
    } const cases[] = {{3, 9}, {4, 13}, {5, 21}, {1, 1}, {1.9f, 1}};
    const bool_store b = filled(11, 11, false), r = filled(11, 11, true);
    for (const Case &c : cases) {
        int gathered = 0;
        // A single 1 is moved through the offsets. With alpha 1 nothing is trimmed, so the centre
        // becomes positive exactly when its window includes that offset.
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx) {
                float_store d = filled(11, 11, 0.0f);
                d(5 + dx, 5 + dy) = 1.0f;
                alpha_trimmed_filter(d, b, r, 1.0f, c.diameter, 1);
                gathered += d(5, 5) > 0.0f;
            }
        EXPECT_EQ(gathered, c.offsets) << c.diameter;
    }
}

TEST(AlphaTrimmedFilter_Both, trimming_keeps_the_middle_entries) {
    // J entries are cut at each end of the descending list of the centre's window.
    struct Case {
        float alpha, diameter;
        int J;
    } const cases[] = {{0.5f, 3, 2}, {0.25f, 3, 3}, {0.1f, 5, 9}, {0.9f, 3, 0}};
    std::mt19937 rng(11);
    for (const Case &c : cases) {
        // The image is just large enough for the whole disc around its centre: 3 x 3 for diameter
        // 3 and 5 x 5 for diameter 5. The kernel radius r is larger than h, 2 and 3 instead of 1
        // and 2.
        const int n = c.diameter == 3 ? 3 : 5, h = n / 2, r = (int(c.diameter + 0.5f) + 1) / 2;
        float_store d = samples::random_image(n, n, rng, 0, 100);
        const float_store d0 = copy_of(d);
        alpha_trimmed_filter(d, filled(n, n, false), filled(n, n, true), c.alpha, c.diameter, 1);
        std::vector<std::pair<float, float>> list;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int dx = x - h, dy = y - h;
                if (float(dx * dx + dy * dy) > c.diameter * c.diameter / 4)
                    continue;
                const float a = float(dx) / float(r), b = float(dy) / float(r);
                list.push_back({d0(x, y), float(std::exp(double(-(a * a) - (b * b))))});
            }
        std::stable_sort(list.begin(), list.end(),
                         [](auto &p, auto &q) { return p.first > q.first; });
        float s = 0, sw = 0;
        for (int i = c.J; i < int(list.size()) - c.J; ++i) {
            s += list[std::size_t(i)].second * list[std::size_t(i)].first;
            sw += list[std::size_t(i)].second;
        }
        EXPECT_FLOAT_EQ(d(h, h), s / sw) << c.alpha;
    }
}

TEST(AlphaTrimmedFilter_Both, small_diameters_and_iterations) {
    std::mt19937 rng(13);
    const bool_store b = samples::random_mask(12, 9, rng, 0.2), r = filled(12, 9, true);
    const float_store d0 = samples::random_image(12, 9, rng);
    for (filter_fn f : {&alpha_trimmed_filter, &alpha_trimmed_filter_alt}) {
        // For these diameters the disc holds at most the pixel itself, whose weight is 1, so even
        // three passes return the exact input.
        for (float dia : {1.0f, 0.4f, 1.9f}) {
            float_store d = copy_of(d0);
            f(d, b, r, 0.3f, dia, 3);
            EXPECT_TRUE(same_bits(d, d0)) << dia;
        }
        // Two iterations must equal two separate calls, which holds only if nothing but the
        // processed pixels passes from one iteration to the next.
        float_store twice = copy_of(d0), once = copy_of(d0);
        f(twice, b, r, 0.4f, 5.0f, 2);
        f(once, b, r, 0.4f, 5.0f, 1);
        f(once, b, r, 0.4f, 5.0f, 1);
        EXPECT_TRUE(same_bits(twice, once));
        float_store none = copy_of(d0);
        f(none, b, r, 0.4f, 5.0f, 0);
        EXPECT_TRUE(same_bits(none, d0));
    }
}

// Mended: the ascending variant's sort met a comparison that never answered
// "equal"; windows full of equal values must stay inside their lists.
TEST(AlphaTrimmedFilterAlt, equal_values_sort_inside_the_window) {
    const bool_store b = filled(40, 40, false), r = filled(40, 40, true);
    for (float alpha : {0.0f, 0.5f}) {
        float_store d = filled(40, 40, 3.0f);
        alpha_trimmed_filter_alt(d, b, r, alpha, 15.0f, 1);
        // A weighted mean of equal values can still round, so the trimmed case needs a small
        // tolerance.
        for (std::uint64_t k = 0; k < d.count; ++k)
            ASSERT_NEAR(d.data[k], 3.0f, 3e-6) << alpha;
    }
}

} // namespace
