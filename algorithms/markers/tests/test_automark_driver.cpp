/*
 * Checks automark_driver, a spot search on an integer image rescaled to 0..1000000. Its ring
 * subtraction, mask growth and spot detection are each compared with slow plain forms, and
 * plain_automark rebuilds the whole search from such forms so that final marker coordinates can be
 * compared exactly. Other tests measure accuracy on synthetic spots and use single-pixel spikes to
 * fix the rules on border distance, neighbour distance and threshold. The last ones cover
 * messages, the progress bar, the replacement of old markers and mismatched masks.
 */
#include "algorithms/markers/automark_driver.h"

#include "algorithms/core/row_workers.h"
#include "algorithms/core/entropy_thresholds.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/ring_probes.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "progress_recorder.h"
#include "spot_images.h"
#include "spot_score_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using algo::detail::dilate_mask;
using algo::detail::subtract_ring_mean;

// The ring mean as written: each ring walked pixel by pixel.
void plain_subtract_ring_mean(int_store &v, const bool_store &mask, int r) {
    // Results go to a copy so that each ring reads the values from before the pass. Writing into v
    // directly would make a pixel depend on neighbours already reduced.
    int_store out;
    out = v;
    for (int y = 0; y < v.size[1]; ++y)
        for (int x = 0; x < v.size[0]; ++x) {
            // Masked pixels become 0 and their rings are not read. The mask must cover at least r
            // pixels along each edge, because the loops below do no bounds check.
            if (mask(x, y)) {
                out(x, y) = 0;
                continue;
            }
            long long sum = 0;
            // The two rows take the corners, 2(2r + 1) values, and the columns below the other
            // 2(2r - 1), together 8r: 8 for r = 1 and 16 for r = 2. Each pair is added as int
            // before widening, which still fits for two values of -1e9.
            for (int i = x - r; i <= x + r; ++i)
                sum += v(i, y - r) + v(i, y + r);
            for (int j = y - r + 1; j <= y + r - 1; ++j)
                sum += v(x - r, j) + v(x + r, j);
            // The mean is an integer division that drops the fraction, and a pixel darker than its
            // ring becomes 0, so no output is negative. Later steps count on that when they treat
            // 0 as no response.
            out(x, y) = int(std::max(0LL, v(x, y) - sum / (8LL * r)));
        }
    v = out;
}

void plain_dilate(bool_store &m, int n) {
    for (int k = 0; k < n; ++k) {
        // Each pass reads the mask as it was before the pass. Otherwise a pixel just set would
        // spread on within the same scan and flood everything to its right and below. After n
        // passes one set pixel has become a square reaching n pixels each way.
        bool_store old;
        old = m;
        for (int y = 0; y < m.size[1]; ++y)
            for (int x = 0; x < m.size[0]; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int i = x + dx, j = y + dy;
                        if (i >= 0 && j >= 0 && i < m.size[0] && j < m.size[1] && old(i, j))
                            m(x, y) = true;
                    }
    }
}

TEST(Algorithms_AutomarkDriver, subtract_ring_mean_by_hand) {
    // 7 x 7, mask everything but the three middle pixels of row 3.
    std::vector<int> v(49, 10);
    v[3 * 7 + 3] = 30; // centre
    v[2 * 7 + 2] = 13; // on the centre's ring of half-size 1
    v[3 * 7 + 2] = 4;  // its left neighbour, itself left of the centre
    const bool_store mask = samples::drawn(
        {"#######", "#######", "#######", "##...##", "#######", "#######", "#######"});
    int_store s = samples::int_image(7, 7, v);
    subtract_ring_mean(s, mask, 1);
    // centre ring: 13 + 4 + six 10s = 77, 77 / 8 = 9: 30 - 9 = 21.
    // (2, 3): ring of 10s and the old 30 and 13: 83 / 8 = 10: 4 - 10 < 0 -> 0.
    // (4, 3): ring 30 + 4... no: (3,2)=10, (3,3)=30, (3,4)=10 and five 10s: 100 / 8 = 12: 0.
    EXPECT_EQ(s(3, 3), 21);
    EXPECT_EQ(s(2, 3), 0);
    EXPECT_EQ(s(4, 3), 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (mask(x, y)) {
                EXPECT_EQ(s(x, y), 0) << x << "," << y;
            }

    // Half-size 2 around the centre: 16 ring values, 15 tens and the corner 13.
    const bool_store centre_only = samples::drawn(
        {"#######", "#######", "#######", "###.###", "#######", "#######", "#######"});
    int_store t = samples::int_image(7, 7, v);
    subtract_ring_mean(t, centre_only, 2);
    // All sixteen values on this ring are 10, since the 13 at (2, 2) and the 4 at (2, 3) lie one
    // pixel from the centre, inside it. The expected result is 30 - 10 = 20.
    EXPECT_EQ(t(3, 3), 30 - 160 / 16);
}

TEST(Algorithms_AutomarkDriver, fast_forms_equal_plain_forms) {
    std::mt19937 rng(11);
    for (const samples::shape sh :
         {samples::shape{9, 7}, samples::shape{31, 17}, samples::shape{40, 41}}) {
        for (int r = 1; r <= 3; ++r) {
            bool_store mask = samples::random_mask(sh.nx, sh.ny, rng, 0.3);
            // Masks a frame of width r, which both forms need so that no ring leaves the image. In
            // the 9 x 7 image with r = 3 that leaves at most three pixels to compute.
            for (int y = 0; y < sh.ny; ++y)
                for (int x = 0; x < sh.nx; ++x)
                    if (x < r || y < r || x >= sh.nx - r || y >= sh.ny - r)
                        mask(x, y) = true;
            // The search's range, negative values, and sums past 32 bits.
            for (const int least : {0, -1000000, -1000000000}) {
                int_store a(sh.nx, sh.ny);
                // For -1000000000 the values run up to 501000000. A ring of half-size 3 has 24 of
                // them and can sum to -24000000000, so an int total would overflow.
                std::uniform_int_distribution<int> val(least, -least / 2 + 1000000);
                for (std::uint64_t i = 0; i < a.count; ++i)
                    a.data[i] = val(rng);
                int_store b;
                b = a;
                subtract_ring_mean(a, mask, r);
                plain_subtract_ring_mean(b, mask, r);
                EXPECT_TRUE(samples::same_bits(a, b))
                    << sh.nx << "x" << sh.ny << " r " << r << " from " << least;
            }

            bool_store m1 = samples::random_mask(sh.nx, sh.ny, rng, 0.05), m2;
            m2 = m1;
            dilate_mask(m1, r);
            plain_dilate(m2, r);
            EXPECT_TRUE(samples::same_bits(m1, m2)) << sh.nx << "x" << sh.ny << " n " << r;
        }
    }
}

TEST(Algorithms_AutomarkDriver, heap_detection_equals_the_scan) {
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> value(0, 4), J(1, 3), limit(0, 60);
    for (int trial = 0; trial < 40; ++trial) {
        const int nx = 7 + trial % 13, ny = 5 + trial % 11;
        int_store a(nx, ny);
        // About two thirds of the pixels are 0 and the rest one of four values, so most decisions
        // in the detection fall on ties, where heap and scan could most easily part.
        for (std::uint64_t i = 0; i < a.count; ++i)
            a.data[i] = value(rng) > 2 ? value(rng) * 1000 : 0; // many ties
        const bool_store excluded = samples::random_mask(nx, ny, rng, 0.2);
        int_store b;
        b = a;
        // The step is either 1 or the marker size, as in the search at normal and high speed. The
        // limit may be 0, in which case neither form may report a spot.
        const int j = J(rng), s = trial % 2 ? j : 1, n = limit(rng);
        std::vector<algo::detail::spot_centre> fa, fb;
        int steps = 0;
        algo::detail::detect_spots(a, excluded, j, s, n, fa, [&] { ++steps; });
        algo::detail::detect_spots_plain(b, excluded, j, s, n, fb);
        ASSERT_EQ(fa.size(), fb.size()) << trial;
        for (std::size_t k = 0; k < fa.size(); ++k) {
            EXPECT_EQ(fa[k].x, fb[k].x) << trial;
            EXPECT_EQ(fa[k].y, fb[k].y) << trial;
        }
        // Detection alters the image it works on, so equal spot lists are not enough: what remains
        // in both stores must match too.
        EXPECT_TRUE(samples::same_bits(a, b)) << trial;
        // The callback runs once per detection step. A step need not yield a spot, so there may be
        // more steps than spots, but not more than the limit.
        EXPECT_GE(steps, int(fa.size())) << trial;
        EXPECT_LE(steps, n) << trial;
    }
}

int plain_full_scale(double v, double lo, double factor) {
    // The scale factors use 1000001 over the range, so the largest value lands at or near 1000001
    // and is capped at 1000000, while values half way give 500000. Without the extra 1, rounding
    // could leave the maximum at 999999.
    const double s = std::trunc((v - lo) * factor);
    // Catches NaN as well as values at or below lo, before the conversion to int, which is
    // undefined for NaN and for numbers out of range.
    if (!(s > 0))
        return 0;
    return s >= 1000000 ? 1000000 : int(s);
}

// The search step by step on whole stores: each ring walked pixel by pixel,
// the detection by a scan per marker, the refinement on the whole image
// smoothed.
qor::markersArray plain_automark(const float_store &data, const bool_store &bkgr,
                                 const bool_store &roi, float bmr, int threshold_mode,
                                 float entropy_factor, float relative_level, int pos_neg,
                                 int high_speed, int max_markers) {
    qor::markersArray markers;
    const int nx = data.size[0], ny = data.size[1];
    // Rounds half up, so 2.5 and 3.4 both give 3 and 4.6 gives 5. A size under 0.5 gives 0 and the
    // search returns no markers.
    const int J = int(std::floor(double(bmr) + 0.5));
    if (J < 1 || (high_speed != 0 && high_speed != 1))
        return markers;
    // Two masks with different uses: excluded holds just the pixels ruled out by background or
    // ROI, while seed adds the image border and is then grown.
    bool_store excluded(nx, ny), seed(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            excluded(x, y) = bkgr(x, y) || !roi(x, y);
            seed(x, y) = excluded(x, y) || x == 0 || y == 0 || x == nx - 1 || y == ny - 1;
        }
    // Growing by J + 1 covers columns 0 to J + 1, so the first free one is J + 2. Rings up to
    // half-size J therefore stay inside the image and away from excluded pixels.
    plain_dilate(seed, J + 1);
    double lo = 1e30, hi = -1e30;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (!excluded(x, y)) {
                lo = std::min(lo, double(data(x, y)));
                hi = std::max(hi, double(data(x, y)));
            }
    // A constant image, or one with each pixel excluded (where lo stays above hi), gets factor 0.
    // The whole store then becomes 0 instead of dividing by zero.
    const double factor = hi > lo ? 1000001.0 / (hi - lo) : 0.0;
    int_store c(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            c(x, y) = excluded(x, y) ? 0 : plain_full_scale(data(x, y), lo, factor);
            // Mirrors the scale for dark spots, so that the later steps need to look for bright
            // ones only. Excluded pixels turn into 1000000 here, but the seed mask sets them back
            // to 0 in the first ring pass.
            if (pos_neg == -1)
                c(x, y) = 1000000 - c(x, y);
        }
    // Each pass works on the output of the one before, from the widest ring to the narrowest.
    // Because results are clipped at 0 each time, another order could give other values.
    for (int k = J; k >= 1; --k)
        plain_subtract_ring_mean(c, seed, k);
    // Stretches what is left so that the strongest response is 1000000 again. Zeros are skipped,
    // and F = 0 means there is nothing to scale.
    int F = 0;
    for (std::uint64_t i = 0; i < c.count; ++i)
        F = std::max(F, c.data[i]);
    for (std::uint64_t i = 0; i < c.count; ++i)
        if (F > 0 && c.data[i] != 0)
            c.data[i] = plain_full_scale(c.data[i], 0, 1000001.0 / F);
    // Ring tests on a copy: removal of one never changes another's test.
    auto ring_test = [&](int r, bool remove_when_empty) {
        int_store old;
        old = c;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!seed(x, y) && old(x, y) != 0) {
                    int got = 0;
                    ring_is_empty(old, x, y, r, got);
                    // A count equal to r is taken as an empty ring. With remove_when_empty false a
                    // pixel goes if its ring holds something; with true it goes if the ring holds
                    // nothing.
                    if ((got == r) == remove_when_empty)
                        c(x, y) = 0;
                }
    };
    // Drops pixels that have another response exactly J away. Both of such a pair go, since the
    // test reads the old copy: two spikes 3 px apart with J = 3 remove each other.
    ring_test(J, false);
    int cmin = 1000000, cmax = 0;
    // The border pixels are part of seed and are 0 by now, so cmin is 0. If no response is left
    // cmax is 0 too, and both factors below become 0.
    for (std::uint64_t i = 0; i < c.count; ++i) {
        cmin = std::min(cmin, c.data[i]);
        cmax = std::max(cmax, c.data[i]);
    }
    const bool entropy = max_markers >= 1000 && threshold_mode == 0;
    float_store eight(nx, ny);
    const double cfactor = cmax > cmin ? 1000001.0 / (cmax - cmin) : 0.0;
    const double efactor = cmax > cmin ? 255.999 / (cmax - cmin) : 0.0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // An 8-bit view of the response for the entropy thresholds. The factor 255.999 puts
            // the maximum at 255 after the floor instead of in a level of its own.
            eight(x, y) =
                excluded(x, y)
                    ? 0.0f
                    : float(std::clamp(std::floor((c(x, y) - cmin) * efactor), 0.0, 255.0));
            if (!excluded(x, y))
                c(x, y) = plain_full_scale(c(x, y), cmin, cfactor);
        }
    const double level = std::clamp(double(relative_level), 0.01, 0.95);
    double t = 0;
    // A limit below 1000 leaves t at 0: then no threshold applies, and the number of markers is
    // bounded by the limit alone.
    if (max_markers >= 1000) {
        t = level * 255;
        if (entropy) {
            float t1 = 0, t2 = 0;
            entropy_thresholds(eight, t1, t2);
            const double product = double(t1 * entropy_factor);
            // The entropy result counts only if it rounds to 4 or more, so 3.5 passes and 3.4 does
            // not. Otherwise t stays at the relative level set above.
            if (std::trunc(product + 0.5) >= 4)
                t = product;
        }
    }
    const double T = std::floor(t / 255 * 1000000);
    // Subtracts the threshold instead of just testing it, so responses up to T become 0 and the
    // others keep their order. A level of 0.1 gives t = 25.5 and T about 100000.
    for (std::uint64_t i = 0; i < c.count; ++i)
        c.data[i] = int(std::clamp(double(c.data[i]) - T, 0.0, 1000000.0));
    // For larger markers a pixel without any neighbour left is treated as noise. This runs after
    // the threshold, so weak neighbours already cut no longer protect it.
    if (J > 3)
        ring_test(1, true);
    std::vector<algo::detail::spot_centre> found;
    algo::detail::detect_spots_plain(c, excluded, J, high_speed == 1 ? J : 1, max_markers, found);
    for (const algo::detail::spot_centre &f : found) {
        markers.x_present = markers.y_present = true;
        markers.add(marker(f.x, f.y, 0, 0, true, 0));
    }
    bool_store disks = samples::filled(nx, ny, false);
    for (const marker &m : markers.markers) {
        const int cx = int(std::floor(m.x + 0.5)), cy = int(std::floor(m.y + 0.5));
        for (int dy = -2 * J; dy <= 2 * J - 1; ++dy)
            for (int dx = -2 * J; dx <= 2 * J - 1; ++dx) {
                const int x = cx + dx, y = cy + dy;
                // The box from -2J to 2J - 1 is lopsided, but it contains the whole disc of radius
                // bmr, so the distance test decides the shape. Excluded pixels stay out of the
                // discs.
                if (x >= 0 && y >= 0 && x < nx && y < ny && !excluded(x, y) &&
                    float(dx * dx + dy * dy) <= bmr * bmr)
                    disks(x, y) = true;
            }
    }
    float_store smooth = samples::copy_of(data);
    gauss_filter(smooth, bkgr, disks, 1, 4 * bmr);
    // The second pass centres its window on the position found in the first, so a spot that
    // started off centre is weighted more evenly.
    for (int pass = 0; pass < 2; ++pass)
        for (marker &m : markers.markers) {
            const int cx = int(std::floor(m.x + 0.5)), cy = int(std::floor(m.y + 0.5));
            // Kept in float and added row by row. The coordinates are later compared for exact
            // equality, and another precision or order of additions could round differently.
            float sw = 0, swx = 0, swy = 0;
            for (int y = std::max(cy - J, 0); y <= std::min(cy + J, ny - 1); ++y)
                for (int x = std::max(cx - J, 0); x <= std::min(cx + J, nx - 1); ++x) {
                    const float a = data(x, y) - smooth(x, y);
                    // The fourth power removes the sign, so bright and dark spots are handled
                    // alike, and it lets the strongest pixels dominate: a difference twice as
                    // large weighs 16 times as much.
                    const float w = a * a * a * a;
                    sw += w;
                    swx += w * float(x);
                    swy += w * float(y);
                }
            // If all weights are 0 there is no centre to compute, and the marker keeps its
            // position.
            if (sw != 0) {
                m.x = swx / sw;
                m.y = swy / sw;
            }
        }
    return markers;
}

TEST(Algorithms_AutomarkDriver, search_equals_the_plain_search) {
    // Random spot images of odd sizes, with holes in the ROI and background
    // patches, searched with the fast stores and threads and step by step.
    std::mt19937 rng(31);
    struct Case {
        int nx, ny;
        float bmr;
        int threshold_mode;
        float entropy_factor;
        int pos_neg, high_speed, max_markers;
    } const cases[] = {
        {1, 1, 3, 1, 0, 1, 0, 1000},     {2, 3, 1, 1, 0, 1, 0, 1000},
        {9, 41, 2, 1, 0, 1, 1, 1000},    {67, 45, 3.4f, 0, 1, 1, 0, 1000},
        {101, 77, 5, 1, 0, -1, 1, 1000}, {131, 97, 5, 0, 10, 1, 0, 1000},
        {97, 131, 4.6f, 1, 0, 1, 0, 17}, {143, 121, 7, 1, 0, -1, 0, 1000},
        {255, 253, 5, 1, 0, 1, 0, 1000}, {151, 149, 2.5f, 0, 20, 1, 1, 1000},
        {95, 111, 9, 1, 0, 1, 0, 1000},  {41, 43, 12, 1, 0, 1, 0, 1000},
    };
    // Cases with threshold mode 0 may fall back to the relative level, which shows a message
    // unless quiet mode is on.
    algo::quiet_guard quiet(1);
    int total = 0;
    for (const int workers : {0, 3}) // 3: even small stores split among threads
        for (const Case &c : cases) {
            algo::detail::force_row_workers(workers);
            samples::spot_recipe r;
            r.nx = c.nx;
            r.ny = c.ny;
            r.count = std::max(1, c.nx * c.ny / 400);
            r.border = 4;
            r.separation = 8;
            // Among these widths just 2 is even, so the 2 x 3 image is the noise-free one.
            r.noise = c.nx % 2 ? 5.0f : 0.0f;
            r.polarity = c.pos_neg;
            r.seed = unsigned(c.nx * 7 + c.ny);
            samples::spot_image s = samples::make_spot_image(r);
            std::uniform_int_distribution<int> px(0, c.nx - 1), py(0, c.ny - 1), side(1, 12);
            for (int k = 0; k < 4; ++k) {
                bool_store &m = k % 2 ? s.roi : s.bkgr;
                const int x0 = px(rng), y0 = py(rng), w = side(rng), h = side(rng);
                // Sets background on even turns and clears ROI on odd ones, so both kinds of
                // exclusion occur. The generator runs on across the worker loop, so the second
                // round gets other patches and levels than the first.
                for (int y = y0; y < std::min(c.ny, y0 + h); ++y)
                    for (int x = x0; x < std::min(c.nx, x0 + w); ++x)
                        m(x, y) = k % 2 == 0;
            }
            const float level = 0.05f * float(1 + rng() % 6);
            qor::markersArray fast;
            automark_driver(s.data, s.bkgr, s.roi, fast, c.bmr, c.threshold_mode, c.entropy_factor,
                            level, c.pos_neg, c.high_speed, c.max_markers);
            // Puts the worker count back before the reference runs and before ASSERT, which leaves
            // the test on failure and would otherwise carry the forced count into later tests.
            algo::detail::force_row_workers(0);
            const qor::markersArray plain =
                plain_automark(s.data, s.bkgr, s.roi, c.bmr, c.threshold_mode, c.entropy_factor,
                               level, c.pos_neg, c.high_speed, c.max_markers);
            const std::string name = std::to_string(c.nx) + "x" + std::to_string(c.ny);
            ASSERT_EQ(fast.size(), plain.size()) << name;
            for (std::size_t k = 0; k < fast.markers.size(); ++k) {
                EXPECT_EQ(fast.markers[k].x, plain.markers[k].x) << name << " " << k;
                EXPECT_EQ(fast.markers[k].y, plain.markers[k].y) << name << " " << k;
            }
            total += fast.size();
        }
    // Two searches that both find nothing would agree, so the total makes sure that the comparison
    // had real markers to work on.
    EXPECT_GT(total, 100); // the cases find markers
}

samples::spot_recipe accuracy_recipe(samples::spot_shape shape, int polarity, bool noisy) {
    samples::spot_recipe r;
    r.shape = shape;
    r.size = shape == samples::spot_shape::gauss ? 1.25 : 2.5;
    r.polarity = polarity;
    r.contrast = 100;
    r.noise = noisy ? 10.0f : 0.0f;
    r.ground = 200;
    return r;
}

TEST(Algorithms_AutomarkDriver, accuracy_on_synthetic_spots) {
    struct Case {
        const char *name;
        samples::spot_shape shape;
        int polarity;
        bool noisy;
        double least_found, most_mean_error;
    } const cases[] = {
        {"gauss_bright", samples::spot_shape::gauss, 1, false, 1.0, 0.05},
        {"gauss_dark", samples::spot_shape::gauss, -1, false, 1.0, 0.05},
        {"disc_bright", samples::spot_shape::disc, 1, false, 1.0, 0.25},
        {"disc_dark", samples::spot_shape::disc, -1, false, 1.0, 0.25},
        {"gauss_bright_noisy", samples::spot_shape::gauss, 1, true, 0.95, 0.35},
        {"gauss_dark_noisy", samples::spot_shape::gauss, -1, true, 0.95, 0.35},
        {"disc_bright_noisy", samples::spot_shape::disc, 1, true, 0.95, 0.35},
        {"disc_dark_noisy", samples::spot_shape::disc, -1, true, 0.95, 0.35},
    };
    for (const Case &c : cases) {
        // Found without samples:: because the argument's type belongs to that namespace. The image
        // is not const, as the noisy ones are smoothed in place.
        samples::spot_image s = make_spot_image(accuracy_recipe(c.shape, c.polarity, c.noisy));
        // Noisy images are searched on a lightly smoothed copy, as the filtered
        // search does, with a higher relative level.
        if (c.noisy)
            gauss_filter(s.data, s.bkgr, s.roi, 1, 2.0f);
        qor::markersArray m;
        automark_driver(s.data, s.bkgr, s.roi, m, 5.0f, 1, 0, c.noisy ? 0.2f : 0.1f, c.polarity, 0,
                        1000);
        const samples::spot_score sc = samples::recorded_score(c.name, s, m);
        std::printf("%s: found %.3f extra %d mean %.4f max %.4f\n", c.name, sc.found_rate(s),
                    sc.extra, sc.mean_error, sc.max_error);
        EXPECT_GE(sc.found_rate(s), c.least_found) << c.name;
        EXPECT_LE(sc.mean_error, c.most_mean_error) << c.name;
        EXPECT_EQ(sc.extra, 0) << c.name;
    }
}

struct spiked {
    float_store data;
    bool_store bkgr, roi;
    // A flat ground of 100 with no background and a full ROI. Heights are added to the ground, so
    // two entries for the same pixel add up.
    spiked(int nx, int ny, std::vector<std::array<int, 3>> spikes) // x, y, height
        : data(samples::filled(nx, ny, 100.0f)), bkgr(samples::filled(nx, ny, false)),
          roi(samples::filled(nx, ny, true)) {
        for (const auto &p : spikes)
            data(p[0], p[1]) += float(p[2]);
    }
    // Uses the relative level 0.01, the lowest the search accepts, and looks for bright spots.
    // With max_markers at 1000 that level applies; below 1000 no threshold does.
    qor::markersArray search(float bmr, int max_markers = 1000, int high_speed = 0) const {
        qor::markersArray m;
        automark_driver(data, bkgr, roi, m, bmr, 1, 0, 0.01f, 1, high_speed, max_markers);
        return m;
    }
};

TEST(Algorithms_AutomarkDriver, records_replace_earlier_markers_strongest_first) {
    samples::spot_recipe r;
    r.nx = r.ny = 96;
    r.count = 3;
    r.border = 20;
    // The spots get rising strength, so the last one made is the strongest. Markers should come in
    // the order 2, 1, 0 while their ids still count from 1.
    r.scales = {0.5f, 1.0f, 2.0f};
    samples::spot_image s = make_spot_image(r);
    qor::markersArray m;
    // An inactive marker with z, f and a high id, so each field checked below would show it if
    // anything were carried over.
    m.add_full(1, 2, 3, 4, false, 7);
    m.function_name = "p";
    float_store d;
    d = s.data;
    const float_store before = samples::copy_of(d);
    automark_driver(d, s.bkgr, s.roi, m, 5.0f, 1, 0, 0.1f, 1, 0, 1000);
    EXPECT_TRUE(samples::same_bits(d, before));
    ASSERT_EQ(m.size(), 3);
    EXPECT_TRUE(m.x_present && m.y_present);
    EXPECT_FALSE(m.z_present || m.f_present);
    EXPECT_EQ(m.function_name, "");
    const int order[3] = {2, 1, 0};
    for (int k = 0; k < 3; ++k) {
        const marker &a = m.markers[k];
        EXPECT_EQ(a.id, k + 1);
        EXPECT_TRUE(a.active);
        EXPECT_EQ(a.z, 0);
        EXPECT_EQ(a.f, 0);
        EXPECT_NEAR(a.x, s.cx[order[k]], 0.1);
        EXPECT_NEAR(a.y, s.cy[order[k]], 0.1);
    }
}

TEST(Algorithms_AutomarkDriver, which_spikes_are_found) {
    struct Case {
        const char *name;
        std::vector<std::array<int, 3>> spikes;
        float bmr;
        int max_markers;
        int found;
    } const cases[] = {
        {"constant image", {}, 3, 1000, 0},
        {"no detection steps", {{20, 20, 50}}, 3, 0, 0},
        {"marker size below 0.5", {{20, 20, 50}}, 0.4f, 1000, 0},
        {"J 3 keeps a single pixel", {{20, 20, 50}}, 3, 1000, 1},
        {"J 4 drops a single pixel", {{20, 20, 50}}, 4, 1000, 0},
        {"J + 1 from the border", {{4, 20, 50}}, 3, 1000, 0},
        {"J + 2 from the border", {{5, 20, 50}}, 3, 1000, 1},
        {"neighbours within J remove each other", {{20, 20, 50}, {23, 20, 50}}, 3, 1000, 0},
        {"neighbours J + 1 apart", {{20, 20, 50}, {24, 20, 50}}, 3, 1000, 2},
        // 1% of the strong spike is under the relative level 0.01 of the
        // rescaled response, but a limited search takes it.
        {"weak spot under the threshold", {{10, 10, 1000}, {30, 30, 5}}, 3, 1000, 1},
        {"weak spot with a limit", {{10, 10, 1000}, {30, 30, 5}}, 3, 999, 2},
        {"limit below the spot count", {{10, 10, 1000}, {30, 30, 5}}, 3, 1, 1},
    };
    for (const Case &c : cases) {
        const spiked im(41, 41, c.spikes);
        const qor::markersArray m = im.search(c.bmr, c.max_markers);
        EXPECT_EQ(m.size(), c.found) << c.name;
    }
    // An excluded pixel counts like the border.
    spiked hole(41, 41, {{20, 20, 50}});
    // The excluded pixel grows by J + 1 = 4, so one at x = 16 covers 12..20 and hides the spike at
    // 20. The background pixel at 15 reaches just 19, and the spike stays.
    hole.roi(16, 20) = false;
    EXPECT_EQ(hole.search(3).size(), 0);
    hole.roi(16, 20) = true;
    hole.bkgr(15, 20) = true;
    EXPECT_EQ(hole.search(3).size(), 1);
}

TEST(Algorithms_AutomarkDriver, messages_and_bar) {
    const spiked im(41, 41, {{20, 20, 50}});
    struct Case {
        const char *name;
        int threshold_mode;
        float level;
        int high_speed;
        bool quiet;
        std::vector<std::string> texts;
        int found;
    } const cases[] = {
        {"entropy threshold too small",
         0,
         0,
         0,
         false,
         {"Method of automatic marking is changed. It may cause loss of information"},
         1},
        {"the same, quiet", 0, 0, 0, true, {}, 1},
        {"high speed undefined", 1, 0.1f, 2, false, {"HIGH_SPEED is UnDefined."}, 0},
        {"high speed undefined, quiet", 1, 0.1f, -1, true, {}, 0},
        {"high speed 1", 1, 0.1f, 1, false, {}, 1},
    };
    for (const Case &c : cases) {
        message_recorder messages;
        progress_recorder bars;
        // Quiet mode may suppress the text but not change the result: each quiet case expects the
        // same marker count as its loud partner.
        algo::quiet_guard quiet(c.quiet ? 1 : 0);
        qor::markersArray m;
        // An earlier marker that must be gone afterwards, also when the call is refused for an
        // undefined high speed, where the expected count is 0.
        m.add_xy(1, 1, true, 0);
        automark_driver(im.data, im.bkgr, im.roi, m, 3.0f, c.threshold_mode, 0, c.level, 1,
                        c.high_speed, 1000);
        EXPECT_EQ(messages.texts, c.texts) << c.name;
        EXPECT_EQ(m.size(), c.found) << c.name;
        // One bar is expected in each case, refused calls included, and it must be destroyed
        // exactly once, so an early return may not leave it on screen.
        ASSERT_EQ(bars.bars.size(), 1u) << c.name;
        const progress_recorder::bar &b = bars.bars[0];
        EXPECT_EQ(b.box, (algo::progress_box{200, 300, 700, 320})) << c.name;
        EXPECT_EQ(b.lo, 1);
        EXPECT_EQ(b.hi, 1000);
        EXPECT_EQ(b.destroyed, 1) << c.name;
    }
}

TEST(Algorithms_AutomarkDriver, changed_method_uses_the_lowest_relative_level) {
    // Entropy factor 0 and level 0: the threshold becomes 0.01 x 255 = 2.55 of
    // 255, 1% of the strongest response.
    message_recorder messages;
    // The strong spike scales to 1000000 and the weak ones to 5000 and 20000. With T near 10000
    // the first is cut and the second survives.
    for (auto [weak, found] : {std::array<int, 2>{5, 1}, {20, 2}}) {
        const spiked im(41, 41, {{10, 10, 1000}, {30, 30, weak}});
        qor::markersArray m;
        automark_driver(im.data, im.bkgr, im.roi, m, 3.0f, 0, 0, 0, 1, 0, 1000);
        EXPECT_EQ(m.size(), found) << weak;
    }
}

TEST(Algorithms_AutomarkDriver, masks_of_another_size_are_refused) {
    const spiked im(41, 41, {{20, 20, 50}});
    // Just the ROI is one column short while the background mask fits, so this shows that the ROI
    // is checked by itself. The old marker must survive the throw.
    const bool_store small = samples::filled(40, 41, true);
    qor::markersArray m;
    m.add_xy(1, 1, true, 0);
    EXPECT_THROW(automark_driver(im.data, im.bkgr, small, m, 3, 1, 0, 0.1f, 1, 0, 1000),
                 qor::DimError);
    EXPECT_EQ(m.size(), 1);
}

} // namespace
