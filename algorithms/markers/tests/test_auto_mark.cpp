/*
 * Checks the spot search auto_mark at two levels. Its inner steps (detection, opening, extraction,
 * range and a zero-skipping sum) run beside slow reference forms on seeded random images, and the
 * results must agree bit for bit, also when rows are shared among forced worker counts. The whole
 * search then runs on synthetic spot images with known centres, where rates, positions and marker
 * records are judged against limits. The remaining tests pin down edge cases: thresholds, border
 * band, marker limit, mismatched masks and degenerate image sizes.
 */
#include "algorithms/markers/auto_mark.h"

#include "algorithms/core/ring_probes.h"
#include "algorithms/markers/automark_search.h"
#include "algorithms/markers/smooth_filter_fast.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "row_workers_force.h"
#include "spot_images.h"
#include "spot_score_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using algo::detail::picked_cell;

// The detection as written: every ring walked by ring_max_min.
void plain_detection(const float_store &C, const bool_store &bkgr, const bool_store &roi, int r1,
                     int r2, float_store &D) {
    for (int y = 0; y < C.size[1]; ++y)
        for (int x = 0; x < C.size[0]; ++x) {
            D(x, y) = 0;
            // Written as a negated >= so that a NaN in C fails the test as well and leaves 0 in D.
            // A plain C < 0.001f would let NaN through to the ring walk.
            if (!algo::processed(bkgr(x, y), roi(x, y)) || !(C(x, y) >= 0.001f))
                continue;
            float v;
            ring_max_min(C, x, y, r1, r2, v);
            const float e = C(x, y) - v;
            // Clips negative differences to 0, and a NaN difference too, since NaN > 0 is false. D
            // therefore never holds a negative value or a NaN, which the extraction's stop test
            // relies on.
            D(x, y) = e > 0 ? e : 0.0f;
        }
}

// The opening as written: each window scanned whole.
void plain_opening(float_store &D, int h) {
    const int nx = D.size[0], ny = D.size[1];
    // The erosion goes into a separate store because each window must read the unchanged D. Cells
    // closer than h to an edge keep the 0 filled in here, and the second pass does read them.
    float_store E(nx, ny);
    E.fill(0.0f);
    for (int y = h; y < ny - h; ++y)
        for (int x = h; x < nx - h; ++x) {
            // Erosion over a side of 2h + 1 pixels: a cell keeps a positive value only where the
            // whole window is positive. With h = 1 a lone bright pixel among zeros vanishes.
            float m = D(x - h, y - h);
            for (int j = y - h; j <= y + h; ++j)
                for (int i = x - h; i <= x + h; ++i)
                    m = std::min(m, D(i, j));
            E(x, y) = m;
        }
    // The dilation uses half-size 2h, twice that of the erosion, so its windows fit only from 2h
    // inwards. Pixels in the outer 2h band keep their old D, and an image with a side under 4h + 1
    // is not changed at all. With h = 0 both windows are one pixel and D comes out as it went in.
    for (int y = 2 * h; y < ny - 2 * h; ++y)
        for (int x = 2 * h; x < nx - 2 * h; ++x) {
            float m = E(x - 2 * h, y - 2 * h);
            for (int j = y - 2 * h; j <= y + 2 * h; ++j)
                for (int i = x - 2 * h; i <= x + 2 * h; ++i)
                    m = std::max(m, E(i, j));
            D(x, y) = m;
        }
}

// The extraction as written: a full scan per marker.
void plain_extraction(float_store &D, float T, int r, int limit, std::vector<picked_cell> &picks) {
    const int nx = D.size[0], ny = D.size[1];
    picks.clear();
    while (int(picks.size()) < limit) {
        // The search starts from the value at (0, 0) and moves on only for a strictly larger one,
        // so among equal peaks the first in row order wins. The fast form has to break ties the
        // same way to give the same list.
        int bx = 0, by = 0;
        float best = D(0, 0);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (D(x, y) > best)
                    best = D(x, y), bx = x, by = y;
        // Two separate reasons to stop. A peak equal to T is still taken, as the comparison is
        // strict. The second part ends the loop once nothing positive is left, which T > best
        // cannot do when T is 0, negative or NaN.
        if (T > best || !(best > 0))
            break;
        picks.push_back({bx, by});
        // Erases a square of side 2r + 1, clipped to the image, so that the next scan cannot
        // return the same spot. For a peak at (0, 5) and r = 1 it clears x 0..1 and y 4..6.
        for (int y = std::max(0, by - r); y < std::min(ny, by + r + 1); ++y)
            for (int x = std::max(0, bx - r); x < std::min(nx, bx + r + 1); ++x)
                D(x, y) = 0;
    }
}

// Compares position by position, so two lists with the same cells in a different order count as
// different. That makes the tie rule part of what is tested.
bool same_picks(const std::vector<picked_cell> &a, const std::vector<picked_cell> &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].x != b[k].x || a[k].y != b[k].y)
            return false;
    return true;
}

// Random values with ties, zeros and a few large ones.
float_store rough_image(int nx, int ny, std::mt19937 &rng) {
    float_store s(nx, ny);
    std::uniform_int_distribution<int> kind(0, 9), level(0, 20);
    for (std::uint64_t i = 0; i < s.count; ++i) {
        // About 3 in 10 pixels are 0, 6 in 10 a multiple of 0.25 from 0 to 5, and 1 in 10 is 1e6.
        // With just 21 levels equal values are frequent, and quarters are exact in float, so ties
        // are true ties.
        const int k = kind(rng);
        s.data[i] = k < 3 ? 0.0f : k < 9 ? float(level(rng)) * 0.25f : 1e6f;
    }
    return s;
}

// The sum that skips zeros equals the plain sum in row order, bit for bit,
// with zeros of both signs in long runs, tiny and huge values.
void expect_ordered_sum(const float_store &C) {
    float_store z = samples::copy_of(C);
    // In each stretch of 37 pixels the first 20 become zeros, negative where the index divides by
    // 3, and the one at offset 21 becomes 1e-30. The others keep their value from C.
    for (std::uint64_t i = 0; i < z.count; ++i)
        if (i % 37 < 20)
            z.data[i] = i % 3 ? 0.0f : -0.0f;
        else if (i % 37 == 21)
            z.data[i] = 1e-30f;
    // Starts at +0, and +0 plus -0 is +0, so leaving out zeros of either sign cannot alter the
    // running sum. Leaving the row order could: each addition rounds, and 1e6 plus small values
    // depends on what came first.
    float sum = 0;
    for (std::uint64_t i = 0; i < z.count; ++i)
        sum += z.data[i];
    // Bits are compared because == treats +0 and -0 as equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(sum),
              std::bit_cast<std::uint32_t>(algo::detail::ordered_sum_skipping_zeros(z)))
        << z.size[0] << "x" << z.size[1];
}

TEST(Algorithms_AutoMark, fast_steps_equal_plain_steps_on_random_images) {
    std::mt19937 rng(5);
    const samples::shape shapes[] = {{1, 1},  {1, 9},   {2, 3},   {9, 1},
                                     {13, 7}, {31, 17}, {40, 41}, {67, 23}};
    for (const samples::shape &sh : shapes) {
        for (int trial = 0; trial < 3; ++trial) {
            const float_store C = rough_image(sh.nx, sh.ny, rng);
            const bool_store bk = samples::random_mask(sh.nx, sh.ny, rng, 0.2),
                             roi = samples::random_mask(sh.nx, sh.ny, rng, 0.8);
            // Several of these rings are larger than the image: 1..30 around a pixel of the 13 x 7
            // image lies mostly outside it. This tests how the fast form handles rings cut by the
            // edges.
            for (const auto &[r1, r2] : {std::pair{1, 2}, {1, 6}, {2, 9}, {1, 30}, {5, 5}}) {
                float_store a(sh.nx, sh.ny), b(sh.nx, sh.ny);
                algo::detail::auto_mark_detection(C, bk, roi, r1, r2, a);
                plain_detection(C, bk, roi, r1, r2, b);
                EXPECT_TRUE(samples::same_bits(a, b))
                    << sh.nx << "x" << sh.ny << " r " << r1 << ".." << r2;
            }
            expect_ordered_sum(C);
            // Half-size 4 needs 4 * 4 + 1 = 17 pixels each way before anything is rewritten. In
            // the 31 x 17 image that leaves the single row y = 8, and smaller images must come
            // back untouched.
            for (int h = 0; h <= 4; ++h) {
                float_store a = samples::copy_of(C), b = samples::copy_of(C);
                algo::detail::auto_mark_opening(a, h);
                plain_opening(b, h);
                EXPECT_TRUE(samples::same_bits(a, b)) << sh.nx << "x" << sh.ny << " h " << h;
            }
            // The thresholds cover each way the loop can end: 0 and NaN run until the limit of 40
            // or until nothing positive is left, while 2e6 exceeds the largest value 1e6 and gives
            // no pick.
            for (const float T : {0.0f, 2.0f, 5.0f, 2e6f, NAN}) {
                for (const int r : {0, 1, 3}) {
                    float_store a = samples::copy_of(C), b = samples::copy_of(C);
                    std::vector<picked_cell> pa, pb;
                    algo::detail::auto_mark_extraction(a, T, r, 40, pa);
                    plain_extraction(b, T, r, 40, pb);
                    EXPECT_TRUE(same_picks(pa, pb))
                        << sh.nx << "x" << sh.ny << " T " << T << " r " << r;
                    // Extraction erases as it goes, so the images left behind must agree too, not
                    // just the picks.
                    EXPECT_TRUE(samples::same_bits(a, b));
                }
            }
        }
    }
}

TEST(Algorithms_AutoMark, sizes) {
    // The expected rows fit simple roundings of the size: r2 is the size rounded, r twice the size
    // rounded, h an eighth of it rounded, and r1 the same but at least 1. For 30 that is 30, 60,
    // 30 / 8 = 3.75 -> 4 and 4. The window is the size cut to an integer and w half of window + 1,
    // so 7.98 gives 7 and 4. NaN has a row of its own with zero windows and an empty reach.
    struct Case {
        double size;
        bool presmooth;
        int window, w, r1, r2, h, r;
    } const cases[] = {
        {1.0, false, 1, 1, 1, 1, 0, 2},     {1.4, false, 1, 1, 1, 1, 0, 3},
        {6.0, false, 6, 3, 1, 6, 1, 12},    {7.98, false, 7, 4, 1, 8, 1, 16},
        {7.99, true, 7, 4, 1, 8, 1, 16},    {10.0, true, 10, 5, 1, 10, 1, 20},
        {30.0, true, 30, 15, 4, 30, 4, 60}, {995.0, true, 995, 498, 124, 995, 124, 1990},
        {NAN, false, 0, 0, 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        const algo::detail::auto_mark_sizes s = algo::detail::auto_mark_sizes_for(c.size);
        EXPECT_EQ(s.presmooth, c.presmooth) << c.size;
        EXPECT_EQ(s.window, c.window) << c.size;
        EXPECT_EQ(s.w, c.w) << c.size;
        EXPECT_EQ(s.r1, c.r1) << c.size;
        EXPECT_EQ(s.r2, c.r2) << c.size;
        EXPECT_EQ(s.h, c.h) << c.size;
        EXPECT_EQ(s.r, c.r) << c.size;
    }
}

// 512 x 512, 100 spots 30 px apart (Gaussian sigma 1.2, discs of radius 1.5),
// bright and dark, noise-free and at contrast / noise 10. At size 6 and level
// 0.5 the 3 x 3 erosion of the opening needs a plateau that the small discs and
// noisy spots often lack, so fewer are found; at size 10 and level 0.2 every
// spot is. The floors sit just below the measured values.
TEST(Algorithms_AutoMark, accuracy_on_synthetic_spots) {
    using samples::spot_shape;
    struct Case {
        const char *name;
        spot_shape shape;
        int polarity;
        bool noisy;
        double size;
        float level;
        // A fraction of the 100 spots, so 0.12 asks for 12 of them; most_extra counts markers that
        // match no spot. Changes to the search that lower a rate show up here even if all equality
        // tests still pass.
        double least_found;
        int most_extra;
        double most_mean_error;
    } const cases[] = {
        {"s6_gauss_bright", spot_shape::gauss, 1, false, 6, 0.5f, 0.99, 0, 0.05},
        {"s6_gauss_dark", spot_shape::gauss, -1, false, 6, 0.5f, 0.99, 0, 0.05},
        {"s6_disc_bright", spot_shape::disc, 1, false, 6, 0.5f, 0.25, 0, 0.3},
        {"s6_disc_dark", spot_shape::disc, -1, false, 6, 0.5f, 0.25, 0, 0.3},
        {"s6_gauss_bright_noisy", spot_shape::gauss, 1, true, 6, 0.5f, 0.15, 0, 0.4},
        {"s6_gauss_dark_noisy", spot_shape::gauss, -1, true, 6, 0.5f, 0.12, 0, 0.4},
        {"s6_disc_bright_noisy", spot_shape::disc, 1, true, 6, 0.5f, 0.1, 0, 0.4},
        {"s6_disc_dark_noisy", spot_shape::disc, -1, true, 6, 0.5f, 0.1, 0, 0.4},
        {"s10_gauss_bright", spot_shape::gauss, 1, false, 10, 0.2f, 1.0, 0, 0.05},
        {"s10_gauss_dark", spot_shape::gauss, -1, false, 10, 0.2f, 1.0, 0, 0.05},
        {"s10_disc_bright", spot_shape::disc, 1, false, 10, 0.2f, 1.0, 0, 0.3},
        {"s10_disc_dark", spot_shape::disc, -1, false, 10, 0.2f, 1.0, 0, 0.3},
        {"s10_gauss_bright_noisy", spot_shape::gauss, 1, true, 10, 0.2f, 0.95, 3, 0.4},
        {"s10_gauss_dark_noisy", spot_shape::gauss, -1, true, 10, 0.2f, 0.95, 3, 0.4},
        {"s10_disc_bright_noisy", spot_shape::disc, 1, true, 10, 0.2f, 0.95, 3, 0.4},
        {"s10_disc_dark_noisy", spot_shape::disc, -1, true, 10, 0.2f, 0.95, 3, 0.4},
    };
    for (const Case &c : cases) {
        samples::spot_recipe r;
        r.shape = c.shape;
        // The recipe's size means sigma for Gaussian spots and radius for discs.
        r.size = c.shape == spot_shape::gauss ? 1.2 : 1.5;
        r.polarity = c.polarity;
        r.contrast = 100;
        r.noise = c.noisy ? 10.0f : 0.0f;
        r.ground = 200;
        r.separation = 30;
        r.border = 16;
        const samples::spot_image s = samples::make_spot_image(r);
        // The recipe leaves the spot count at its default, and the limits in the table were set
        // for 100 spots. ASSERT stops the test at once if that count ever changes.
        ASSERT_EQ(s.cx.size(), 100u);
        qor::markersArray m;
        auto_mark(s.data, s.bkgr, s.roi, m, c.polarity, c.size, c.level);
        const samples::spot_score sc = samples::recorded_score(c.name, s, m);
        EXPECT_GE(sc.found_rate(s), c.least_found) << c.name;
        EXPECT_LE(sc.extra, c.most_extra) << c.name;
        EXPECT_LE(sc.mean_error, c.most_mean_error) << c.name;
    }
}

TEST(Algorithms_AutoMark, threaded_steps_equal_plain_steps) {
    // Rows shared among workers; half-sizes of the direct extremes and of the
    // blocks beyond them.
    std::mt19937 rng(8);
    const samples::shape shapes[] = {{301, 157}, {83, 210}};
    for (const samples::shape &sh : shapes) {
        const float_store C = rough_image(sh.nx, sh.ny, rng);
        const bool_store bk = samples::random_mask(sh.nx, sh.ny, rng, 0.2),
                         roi = samples::random_mask(sh.nx, sh.ny, rng, 0.8);
        float_store plain_d(sh.nx, sh.ny);
        // Computed once, outside the worker loop, because the reference does not depend on the
        // number of workers. Any difference below is then due to the sharing of rows.
        plain_detection(C, bk, roi, 1, 10, plain_d);
        for (int workers : {1, 3, 8}) {
            // Declared inside the loop body so that each forced count ends with its own pass and
            // the next one starts afresh.
            const row_workers_force force(workers);
            expect_ordered_sum(C);
            expect_ordered_sum(rough_image(1100, 5, rng)); // rows of several mark words
            float_store a(sh.nx, sh.ny);
            algo::detail::auto_mark_detection(C, bk, roi, 1, 10, a);
            EXPECT_TRUE(samples::same_bits(a, plain_d)) << sh.nx << "x" << sh.ny << " " << workers;
            for (int h : {1, 2, 8, 9, 12}) {
                float_store o = samples::copy_of(C), p = samples::copy_of(C);
                algo::detail::auto_mark_opening(o, h);
                plain_opening(p, h);
                EXPECT_TRUE(samples::same_bits(o, p))
                    << sh.nx << "x" << sh.ny << " h " << h << " workers " << workers;
            }
        }
    }
}

TEST(Algorithms_AutoMark, range_equals_a_scan_from_the_first_pixel) {
    // NaN anywhere (first pixel, whole rows), zeros of both signs and ties,
    // whose first occurrence decides the sign of a zero result.
    std::mt19937 rng(12);
    const samples::shape shapes[] = {{1, 1}, {1, 9}, {9, 1}, {13, 7}, {301, 157}};
    for (const samples::shape &sh : shapes)
        for (int trial = 0; trial < 6; ++trial) {
            float_store D = rough_image(sh.nx, sh.ny, rng);
            for (std::uint64_t i = 0; i < D.count; ++i) {
                // One pixel in 16 becomes NaN and one in 16 becomes -0, on top of the ties that
                // rough_image already makes.
                const unsigned k = rng() % 16;
                if (k == 0)
                    D.data[i] = NAN;
                else if (k == 1)
                    D.data[i] = -0.0f;
            }
            if (trial == 1)
                D.data[0] = NAN;
            if (trial == 2)
                for (int x = 0; x < sh.nx; ++x)
                    D(x, sh.ny / 2) = NAN;
            // All zeros, negative but for one in the middle. Since -0 and +0 compare equal,
            // neither replaces the first one seen, so both extremes must take the sign of the
            // first pixel.
            if (trial == 3)
                D.fill(-0.0f), D.data[D.count / 2] = 0.0f;
            if (trial == 4 && sh.nx > 2) { // the extremes in a row that starts with NaN
                const int y = sh.ny - 1;
                // Values beyond anything else in the image sit behind a NaN. A worker that started
                // its own minimum and maximum from the first pixel of this row would lose both.
                // For the 9 x 1 image this row is also the first, so there the expected result is
                // NaN.
                D(0, y) = NAN;
                D(1, y) = -5.0f;
                D(sh.nx - 1, y) = 2e6f;
            }
            float lo = D.data[0], hi = D.data[0];
            for (std::uint64_t i = 1; i < D.count; ++i) {
                // The order of operands matters. A NaN pixel compares false and is passed over,
                // but a NaN in the first pixel is never replaced, so then both results are NaN.
                lo = D.data[i] < lo ? D.data[i] : lo;
                hi = D.data[i] > hi ? D.data[i] : hi;
            }
            for (int workers : {1, 3, 8}) {
                const row_workers_force force(workers);
                float a, b;
                algo::detail::auto_mark_range(D, a, b);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(lo))
                    << sh.nx << "x" << sh.ny << " trial " << trial << " workers " << workers;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(b), std::bit_cast<std::uint32_t>(hi))
                    << sh.nx << "x" << sh.ny << " trial " << trial << " workers " << workers;
            }
        }
}

samples::spot_image ground_image(int nx, int ny) {
    samples::spot_recipe r;
    r.nx = nx;
    r.ny = ny;
    r.count = 0;
    r.ground = 100;
    return samples::make_spot_image(r);
}

// Adds a Gaussian spot of the given sigma and height (out to 8 sigma).
void add_spot(samples::spot_image &s, double cx, double cy, double sigma, float height) {
    // For sigma 1.2 this is int(9.6) + 1 = 10 pixels. The loops below use exclusive upper bounds
    // clipped to the image, so a centre near an edge is allowed and the spot is simply cut.
    const int reach = int(8 * sigma) + 1;
    const int x0 = std::max(0, int(cx) - reach), x1 = std::min(s.data.size[0], int(cx) + reach + 1);
    const int y0 = std::max(0, int(cy) - reach), y1 = std::min(s.data.size[1], int(cy) + reach + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            s.data(x, y) += float(height * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) /
                                                    (2 * sigma * sigma)));
    s.cx.push_back(cx);
    s.cy.push_back(cy);
}

int found(const samples::spot_image &s, double size, float level, int polarity = 1) {
    qor::markersArray m;
    auto_mark(s.data, s.bkgr, s.roi, m, polarity, size, level);
    return m.size();
}

TEST(Algorithms_AutoMark, presmoothing_starts_at_size_7_99) {
    // A one-pixel spike: the 3 x 3 medians of the pre-smoothing remove it.
    samples::spot_image s = ground_image(64, 64);
    s.data(32, 30) = 1100;
    // The sizes test shows that 7.98 and 7.99 lead to the same windows, rings and half-sizes and
    // differ just in the pre-smoothing. The change from one marker to none can therefore be put
    // down to that step.
    EXPECT_EQ(found(s, 7.98, 0.5f), 1);
    EXPECT_EQ(found(s, 7.99, 0.5f), 0);
}

TEST(Algorithms_AutoMark, the_level_runs_from_the_weakest_to_the_strongest_response) {
    samples::spot_image s = ground_image(96, 96);
    add_spot(s, 24, 24, 1.2, 100);
    add_spot(s, 70, 30, 1.2, 60);
    add_spot(s, 40, 70, 1.2, 30);
    // A level above 1 puts the threshold over the strongest response. At exactly 1 the strongest
    // spot still passes because a peak equal to the threshold is accepted, and at 0 all three do.
    EXPECT_EQ(found(s, 6, 1.01f), 0);
    qor::markersArray m;
    auto_mark(s.data, s.bkgr, s.roi, m, 1, 6, 1.0f);
    ASSERT_EQ(m.size(), 1);
    EXPECT_NEAR(m.markers[0].x, 24, 0.5);
    EXPECT_NEAR(m.markers[0].y, 24, 0.5);
    EXPECT_EQ(found(s, 6, 0.0f), 3);
}

TEST(Algorithms_AutoMark, peaks_closer_than_the_erased_square_give_one_marker) {
    // r = 3: the square erased around the first peak reaches 3 px each way.
    struct Case {
        int dx, dy;
        std::size_t picks;
    } const cases[] = {{1, 1, 1}, {3, 3, 1},  {3, -3, 1}, {-3, 0, 1},
                       {4, 0, 2}, {0, -4, 2}, {4, 4, 2}};
    for (const Case &c : cases) {
        float_store D(15, 15);
        D.fill(0.0f);
        D(7, 7) = 10;
        D(7 + c.dx, 7 + c.dy) = 9;
        std::vector<picked_cell> picks;
        algo::detail::auto_mark_extraction(D, 1.0f, 3, 500, picks);
        ASSERT_EQ(picks.size(), c.picks) << c.dx << "," << c.dy;
        EXPECT_EQ(picks[0].x, 7);
        EXPECT_EQ(picks[0].y, 7);
    }
}

TEST(Algorithms_AutoMark, spots_in_the_border_band_are_discarded) {
    // Size 6: a band of 3 px.
    samples::spot_image s = ground_image(60, 50);
    // Four spots lie inside the band, one on each side: x = 1 and y = 1 fall in 0..2, x = 58 in
    // 57..59 and y = 48 in 47..49. The fifth, near the middle, is the one that must remain.
    add_spot(s, 1, 20, 0.6, 100);
    add_spot(s, 30, 1, 0.6, 100);
    add_spot(s, 58, 30, 0.6, 100);
    add_spot(s, 20, 48, 0.6, 100);
    add_spot(s, 30, 25, 0.6, 100);
    qor::markersArray m;
    auto_mark(s.data, s.bkgr, s.roi, m, 1, 6, 0.1f);
    ASSERT_EQ(m.size(), 1);
    EXPECT_NEAR(m.markers[0].x, 30, 0.5);
    EXPECT_NEAR(m.markers[0].y, 25, 0.5);
}

TEST(Algorithms_AutoMark, markers_are_replaced_numbered_from_one_and_nothing_else_changes) {
    std::mt19937 rng(3);
    samples::spot_recipe r;
    r.nx = 120, r.ny = 90, r.count = 6, r.separation = 30, r.noise = 2;
    samples::spot_image s = samples::make_spot_image(r);
    s.bkgr = samples::random_mask(120, 90, rng, 0.02);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            s.roi(x, y) = x < 110;
    // Copies taken before any search, so that a change made at one size would also be noticed at
    // the later ones.
    const float_store d0 = samples::copy_of(s.data);
    const bool_store b0 = samples::copy_of(s.bkgr), o0 = samples::copy_of(s.roi);
    message_recorder shown;
    // 12 and 33 run the reduced-copy filters, which rewrite the masks they get;
    // at 200 the reduced sides fall below 3 and the reductions are refused.
    for (const double size : {6.0, 12.0, 33.0, 200.0}) {
        qor::markersArray m;
        m.function_name = "old";
        // Leaves old records with all columns filled, an old function name, and coordinates that
        // are not finite. None of it may survive the call, whatever the size finds.
        m.add_full(5, 5, 1, 1, true, 40);
        m.add_full(NAN, INFINITY, 0, 0, true, 41);
        auto_mark(s.data, s.bkgr, s.roi, m, 1, size, 0.3f);
        EXPECT_EQ(m.function_name, "");
        EXPECT_FALSE(m.z_present);
        EXPECT_FALSE(m.f_present);
        for (int k = 0; k < m.size(); ++k) {
            EXPECT_EQ(m.markers[k].id, k + 1) << size;
            EXPECT_TRUE(m.markers[k].active);
        }
        // The presence flags follow the result: a search without markers must leave them false,
        // not just an empty list.
        EXPECT_EQ(m.x_present, m.size() > 0) << size;
        EXPECT_EQ(m.y_present, m.size() > 0) << size;
        if (size == 6.0) {
            EXPECT_EQ(m.size(), 6);
        }
        EXPECT_TRUE(samples::same_bits(s.data, d0)) << size;
        EXPECT_TRUE(samples::same_bits(s.bkgr, b0)) << size;
        EXPECT_TRUE(samples::same_bits(s.roi, o0)) << size;
    }
    EXPECT_TRUE(shown.texts.empty());
}

TEST(Algorithms_AutoMark, masks_of_another_size_raise_before_the_markers_change) {
    samples::spot_image s = ground_image(20, 20);
    // One column narrower than the image. The marker added below must still be there after the
    // throw, so the size check has to come before the old markers are cleared.
    bool_store small(19, 20);
    qor::markersArray m;
    m.add_xy(3, 3, true, 1);
    EXPECT_THROW(auto_mark(s.data, small, s.roi, m, 1, 6, 0.5f), qor::DimError);
    EXPECT_EQ(m.size(), 1);
}

// Mended: a detection image that is 0 everywhere used to give 500 markers at (0, 0).
TEST(Algorithms_AutoMarkMend, a_flat_detection_image_gives_no_marker) {
    samples::spot_image flat = ground_image(50, 40);
    samples::spot_image spots = ground_image(50, 40);
    add_spot(spots, 25, 20, 1.2, 100);
    // With a response of 0 everywhere the threshold is no help, as 0 > 0 is false. The search ends
    // because the best value is not positive.
    EXPECT_EQ(found(flat, 6, 0.5f), 0);
    EXPECT_EQ(found(flat, 6, 0.0f), 0);
    EXPECT_EQ(found(spots, 1, 0.0f), 0); // r1 = r2 = 1: no ring
    EXPECT_EQ(found(spots, 1.4, 0.5f), 0);
    EXPECT_EQ(found(spots, 6, 0.0f, 7), 1); // the data itself as contrast
}

TEST(Algorithms_AutoMarkMend, at_most_500_markers) {
    // 40 x 40 spots 14 px apart: more than 500 that the 12 px squares keep apart.
    samples::spot_image s = ground_image(40 * 14 + 20, 40 * 14 + 20);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i)
            add_spot(s, 17 + 14 * i, 17 + 14 * j, 1.2, 100);
    EXPECT_EQ(found(s, 6, 0.0f), 500);
}

// Tiny images, an empty ROI and markers with absurd coordinates: every routine
// of the spot search stays inside its stores (the sanitizer build checks it).
TEST(Algorithms_MarkerSpotRoutines, degenerate_inputs) {
    struct Case {
        int nx, ny;
        bool empty_roi;
    } const cases[] = {{1, 1, false}, {1, 9, false},  {9, 1, false}, {2, 3, false},
                       {2, 3, true},  {30, 20, true}, {0, 0, false}};
    std::mt19937 rng(12);
    for (const Case &c : cases) {
        const std::string what =
            std::to_string(c.nx) + "x" + std::to_string(c.ny) + (c.empty_roi ? " empty ROI" : "");
        const float_store d0 = samples::random_image(c.nx, c.ny, rng);
        const bool_store b0 = samples::filled(c.nx, c.ny, false),
                         o0 = samples::filled(c.nx, c.ny, !c.empty_roi);
        message_recorder shown;
        for (const double size : {1.0, 6.0, 12.0, 40.0}) {
            for (const int polarity : {1, -1, 0}) {
                qor::markersArray m;
                // Coordinates that no int can hold. They must disappear with the other old markers
                // and not be used as pixel positions.
                m.add_full(NAN, 1, 0, 0, true, 1);
                m.add_full(INFINITY, -INFINITY, 0, 0, true, 2);
                m.add_full(1e12, -1e12, 0, 0, true, 3);
                auto_mark(d0, b0, o0, m, polarity, size, 0.5f);
                EXPECT_EQ(m.size(), 0) << what << " size " << size;
            }
        }
        EXPECT_TRUE(shown.texts.empty()) << what;
        for (const float width : {0.5f, 6.0f}) {
            float_store a = samples::copy_of(d0);
            automark_search(a, width, 1);
            // Asking for the range, instead of testing for values outside it, makes NaN fail too.
            for (std::uint64_t i = 0; i < a.count; ++i)
                EXPECT_TRUE(a.data[i] >= 0 && a.data[i] <= 255.999f) << what;
        }
        for (const int window : {3, 11, 33}) {
            // Fresh copies for each window, since these filters may rewrite both the image and the
            // masks they are given.
            float_store a = samples::copy_of(d0);
            bool_store b = samples::copy_of(b0), o = samples::copy_of(o0);
            smooth_filter_fast(a, b, o, window);
            median_filter_fast_masked(a, b, o, 2, window);
            // The store must come back at its full size, also from windows that work on a reduced
            // copy.
            EXPECT_EQ(a.size[0], c.nx);
            EXPECT_EQ(a.size[1], c.ny);
        }
    }
}

} // namespace
