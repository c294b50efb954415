/*
 * Checks automark_driver and its building blocks: ring-mean subtraction, mask dilation and the
 * search for spot centres. The fast blocks are compared bit for bit with slow plain forms on
 * random input, so the plain forms serve as the reference. The driver then runs on synthetic
 * spots, to measure accuracy, and on flat images with single raised pixels, to pin down its limits
 * of distance, level and count. Recorders that live for one scope collect its texts and progress
 * bars and must exist before the driver is called.
 */
#include "algorithms/automark_driver.h"

#include "algorithms/gauss_filter.h"
#include "algorithms/quiet_mode.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "progress_recorder.h"
#include "spot_images.h"
#include "spot_score_record.h"

#include <gtest/gtest.h>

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
    // Results go to a second store while the rings read v, so no pixel sees a neighbour's new
    // value. The ring has no bounds check: the mask must cover each pixel nearer than r to an
    // edge.
    int_store out;
    out = v;
    for (int y = 0; y < v.size[1]; ++y)
        for (int x = 0; x < v.size[0]; ++x) {
            // A masked pixel ends at 0, yet its old value still counts in its neighbours' rings.
            if (mask(x, y)) {
                out(x, y) = 0;
                continue;
            }
            long long sum = 0;
            for (int i = x - r; i <= x + r; ++i)
                sum += v(i, y - r) + v(i, y + r);
            // The two rows include the corners, 2(2r + 1) pixels, so the columns leave them out
            // and add 2(2r - 1): 8r in all, 8 for r = 1 and 24 for r = 3.
            for (int j = y - r + 1; j <= y + r - 1; ++j)
                sum += v(x - r, j) + v(x + r, j);
            // The division drops the fraction before the subtraction, and a mean above the pixel
            // gives 0 instead of a negative value.
            out(x, y) = int(std::max(0LL, v(x, y) - sum / (8LL * r)));
        }
    v = out;
}

// Grows set pixels by one in all eight directions, n times, so a single pixel becomes a square of
// side 2n + 1, cut at the image edges.
void plain_dilate(bool_store &m, int n) {
    for (int k = 0; k < n; ++k) {
        // Each pass reads the state before it; reading m itself would let a pixel set in this pass
        // spread again at once.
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
    // The index is y * 7 + x, so the three changed pixels are (3, 3), (2, 2) and (2, 3).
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
    // Starts from v again, because the call above changed s in place.
    int_store t = samples::int_image(7, 7, v);
    subtract_ring_mean(t, centre_only, 2);
    // This ring runs along x and y = 1 and 5, so the 13 and the 4 lie inside it and do not count:
    // 30 - 10 = 20.
    EXPECT_EQ(t(3, 3), 30 - 160 / 16);
}

TEST(Algorithms_AutomarkDriver, fast_forms_equal_plain_forms) {
    std::mt19937 rng(11);
    for (const samples::shape sh :
         {samples::shape{9, 7}, samples::shape{31, 17}, samples::shape{40, 41}}) {
        for (int r = 1; r <= 3; ++r) {
            bool_store mask = samples::random_mask(sh.nx, sh.ny, rng, 0.3);
            // Masks a frame r wide, since the plain form reads r pixels out without a bounds
            // check.
            for (int y = 0; y < sh.ny; ++y)
                for (int x = 0; x < sh.nx; ++x)
                    if (x < r || y < r || x >= sh.nx - r || y >= sh.ny - r)
                        mask(x, y) = true;
            int_store a(sh.nx, sh.ny);
            std::uniform_int_distribution<int> val(0, 1000000);
            for (std::uint64_t i = 0; i < a.count; ++i)
                a.data[i] = val(rng);
            // Keeps the input for the plain form before the fast form overwrites a.
            int_store b;
            b = a;
            subtract_ring_mean(a, mask, r);
            plain_subtract_ring_mean(b, mask, r);
            EXPECT_TRUE(samples::same_bits(a, b)) << sh.nx << "x" << sh.ny << " r " << r;

            // No frame is set here, so the growth also meets the image edges. A dense mask could
            // fill up within three passes and hide differences.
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
        // A first draw of 3 or 4 lets a second draw set the height, 0 to 4000 in steps of 1000.
        // With so many equal heights, both forms must also break ties in the same order.
        for (std::uint64_t i = 0; i < a.count; ++i)
            a.data[i] = value(rng) > 2 ? value(rng) * 1000 : 0; // many ties
        const bool_store excluded = samples::random_mask(nx, ny, rng, 0.2);
        int_store b;
        b = a;
        // The limit n can be 0, in which case neither form may report a spot.
        const int j = J(rng), s = trial % 2 ? j : 1, n = limit(rng);
        std::vector<algo::detail::spot_centre> fa, fb;
        int steps = 0;
        algo::detail::detect_spots(a, excluded, j, s, n, fa, [&] { ++steps; });
        algo::detail::detect_spots_plain(b, excluded, j, s, n, fb);
        // Stops the test on unequal lengths, as the loop below indexes both lists by the length of
        // the first.
        ASSERT_EQ(fa.size(), fb.size()) << trial;
        for (std::size_t k = 0; k < fa.size(); ++k) {
            EXPECT_EQ(fa[k].x, fb[k].x) << trial;
            EXPECT_EQ(fa[k].y, fb[k].y) << trial;
        }
        EXPECT_TRUE(samples::same_bits(a, b)) << trial;
        // A step may yield no spot, so the callback count lies between the spots found and the
        // limit n.
        EXPECT_GE(steps, int(fa.size())) << trial;
        EXPECT_LE(steps, n) << trial;
    }
}

// The size depends on the shape, and the noise of 10 is a tenth of the contrast.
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
        // Lowest accepted found rate and highest accepted mean error; noisy cases relax them to
        // 0.95 and 0.35.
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
        samples::spot_image s = make_spot_image(accuracy_recipe(c.shape, c.polarity, c.noisy));
        // Noisy images are searched on a lightly smoothed copy, as the filtered
        // search does, with a higher relative level.
        if (c.noisy)
            gauss_filter(s.data, s.bkgr, s.roi, 1, 2.0f);
        qor::markersArray m;
        automark_driver(s.data, s.bkgr, s.roi, m, 5.0f, 1, 0, c.noisy ? 0.2f : 0.1f, c.polarity, 0,
                        1000);
        // Recorded before the checks, so a failing case still leaves its figures in the test
        // report.
        const samples::spot_score sc = samples::recorded_score(c.name, s, m);
        std::printf("%s: found %.3f extra %d mean %.4f max %.4f\n", c.name, sc.found_rate(s),
                    sc.extra, sc.mean_error, sc.max_error);
        EXPECT_GE(sc.found_rate(s), c.least_found) << c.name;
        EXPECT_LE(sc.mean_error, c.most_mean_error) << c.name;
        EXPECT_EQ(sc.extra, 0) << c.name;
    }
}

// A flat image of 100 with chosen pixels raised, no background and a full ROI, so the outcome
// depends on the spikes alone and can be worked out by hand.
struct spiked {
    float_store data;
    bool_store bkgr, roi;
    spiked(int nx, int ny, std::vector<std::array<int, 3>> spikes) // x, y, height
        : data(samples::filled(nx, ny, 100.0f)), bkgr(samples::filled(nx, ny, false)),
          roi(samples::filled(nx, ny, true)) {
        for (const auto &p : spikes)
            data(p[0], p[1]) += float(p[2]);
    }
    // Searches for bright spots with a relative level of 0.01. The default limit of 1000 keeps
    // that level in force; the cases below show that 999 does not.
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
    r.scales = {0.5f, 1.0f, 2.0f};
    samples::spot_image s = make_spot_image(r);
    qor::markersArray m;
    // This marker and the name are leftovers that must not survive the call.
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
    // Spot indices by falling scale: 2.0, 1.0, 0.5. The ids must restart at 1 in this order.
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
        // A spike of 5 beside one of 1000 reaches 0.5%, below the level of 1%: it is dropped at
        // 1000 but taken at 999.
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
    // (16, 20) is J + 1 = 4 pixels from the spike, as column 0 is from a spike at x = 4, so the
    // spot is dropped.
    hole.roi(16, 20) = false;
    EXPECT_EQ(hole.search(3).size(), 0);
    hole.roi(16, 20) = true;
    // At J + 2 = 5 pixels the masked pixel is out of reach and the spot stays.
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
        // Fresh recorders for each case, so the texts and bars checked below come from this call
        // alone.
        message_recorder messages;
        progress_recorder bars;
        algo::quiet_guard quiet(c.quiet ? 1 : 0);
        qor::markersArray m;
        // With one marker present beforehand, a result of 0 shows that the set is emptied even
        // when high_speed is undefined.
        m.add_xy(1, 1, true, 0);
        automark_driver(im.data, im.bkgr, im.roi, m, 3.0f, c.threshold_mode, 0, c.level, 1,
                        c.high_speed, 1000);
        EXPECT_EQ(messages.texts, c.texts) << c.name;
        EXPECT_EQ(m.size(), c.found) << c.name;
        // One bar, removed once, is due in each case, also where high_speed is undefined, so an
        // early exit must not leave it behind.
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
    // With the spike of 1000 at 255, a spike of 5 reaches 1.275 and is missed, while 20 reaches
    // 5.1 and is found. The recorder takes the text these arguments raise.
    for (auto [weak, found] : {std::array<int, 2>{5, 1}, {20, 2}}) {
        const spiked im(41, 41, {{10, 10, 1000}, {30, 30, weak}});
        qor::markersArray m;
        automark_driver(im.data, im.bkgr, im.roi, m, 3.0f, 0, 0, 0, 1, 0, 1000);
        EXPECT_EQ(m.size(), found) << weak;
    }
}

TEST(Algorithms_AutomarkDriver, masks_of_another_size_are_refused) {
    const spiked im(41, 41, {{20, 20, 50}});
    const bool_store small = samples::filled(40, 41, true);
    qor::markersArray m;
    m.add_xy(1, 1, true, 0);
    EXPECT_THROW(automark_driver(im.data, im.bkgr, small, m, 3, 1, 0, 0.1f, 1, 0, 1000),
                 qor::DimError);
    // The refusal must come before the earlier markers are cleared, so the caller's set survives
    // the exception.
    EXPECT_EQ(m.size(), 1);
}

} // namespace
