/*
 * Runs the marker search automark_precise on synthetic images and compares its integer steps with
 * plain counterparts. The smoothing, opening and ring step get random data and masks, the two
 * tolerance helpers get worked numbers, and the whole search gets spots whose centres are known.
 * The search appends to the array it is handed, so tests that start with markers look at the new
 * ones behind the old. Expected centres come from cx and cy of a spot image or from the
 * coordinates passed to add_gauss.
 */
#include "algorithms/markers/automark_precise.h"

#include "image_samples.h"
#include "message_recorder.h"
#include "progress_recorder.h"
#include "spot_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using algo::detail::precise_opening;
using algo::detail::precise_opening_plain;
using algo::detail::precise_ring_step;
using algo::detail::precise_ring_step_plain;
using algo::detail::precise_smooth;
using algo::detail::precise_smooth_plain;

// A flat image of 100 with every pixel processed.
struct flat {
    // Data, background and region of interest, in the order the search takes them. A pixel counts
    // as processed where r is true and b is false, which the constructor sets up everywhere.
    float_store d;
    bool_store b, r;
    explicit flat(int n) : d(n, n), b(n, n), r(n, n) {
        d.fill(100);
        b.fill(false);
        r.fill(true);
    }
    // The search with radius 3 and the suggested sensitivities.
    qor::markersArray search(float ridge = 1.0f) const {
        // Each call starts from an empty array and leaves the image alone, so one flat can be
        // searched again with another ridge tolerance.
        qor::markersArray m;
        automark_precise(d, b, r, m, 3.0f, 4.0f, ridge, 1);
        return m;
    }
};

// Adds to what is already there, so spots can be laid over a background or over each other. sx and
// sy are standard deviations: one sx from the centre the added value is height * exp(-0.5), about
// 0.61 * height.
void add_gauss(float_store &d, double cx, double cy, double sx, double sy, float height) {
    for (int y = 0; y < d.size[1]; ++y)
        for (int x = 0; x < d.size[0]; ++x) {
            const double u = (x - cx) / sx, v = (y - cy) / sy;
            d(x, y) += float(height * std::exp(-(u * u + v * v) / 2));
        }
}

// The seed is fixed, so a failure repeats with the same images and masks.
TEST(Algorithms_AutomarkPrecise, fast_steps_equal_the_plain_forms) {
    std::mt19937 rng(11);
    for (auto [nx, ny] : {std::pair{23, 17}, std::pair{31, 40}, std::pair{9, 12}}) {
        int_store q(nx, ny);
        std::uniform_int_distribution<int> value(0, 32767);
        for (std::uint64_t k = 0; k < q.count; ++k)
            q.data[k] = value(rng);
        // The two masks get complementary shares, 0 and 1 in the first pass and then 0.2 and 0.8,
        // so the steps also meet scattered gaps.
        for (double p : {1.0, 0.8}) {
            const bool_store bk = samples::random_mask(nx, ny, rng, 1 - p);
            const bool_store roi = samples::random_mask(nx, ny, rng, p);
            // 40 is no shorter than any side used here, so the largest radii check the clipping at
            // the borders, while 1 to 3 fit inside every image.
            for (int R : {1, 2, 3, 5, 14, 40}) {
                // Both stores are reused by all three steps, so each comparison has to come before
                // the next step overwrites them.
                int_store a(nx, ny), b(nx, ny);
                precise_smooth(q, bk, roi, R, a);
                precise_smooth_plain(q, bk, roi, R, b);
                for (std::uint64_t k = 0; k < a.count; ++k)
                    ASSERT_EQ(a.data[k], b.data[k]) << nx << " R " << R << " at " << k;
                precise_opening(q, bk, roi, R, a);
                precise_opening_plain(q, bk, roi, R, b);
                // The opening is compared at processed pixels alone; elsewhere the two forms may
                // differ. The smoothing and the ring step have to agree everywhere.
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x)
                        if (roi(x, y) && !bk(x, y)) {
                            ASSERT_EQ(a(x, y), b(x, y)) << nx << " opening " << R;
                        }
                precise_ring_step(q, bk, roi, R, a);
                precise_ring_step_plain(q, bk, roi, R, b);
                for (std::uint64_t k = 0; k < a.count; ++k)
                    ASSERT_EQ(a.data[k], b.data[k]) << nx << " ring " << R << " at " << k;
            }
        }
    }
}

TEST(Algorithms_AutomarkPrecise, threshold_and_ridge_tolerance) {
    // The values match 32767 / sensitivity rounded to nearest: 32767 / 4 = 8191.75 gives 8192,
    // where cutting off would give 8191, and 32767 / 3 = 10922.33 gives 10922.
    EXPECT_EQ(algo::detail::precise_spot_threshold(4.0f), 8192);
    EXPECT_EQ(algo::detail::precise_spot_threshold(1.0f), 32767);
    EXPECT_EQ(algo::detail::precise_spot_threshold(3.0f), 10922);
    // With 4.0 and 1.0: (int)(e / 4 + 0.5).
    const int e_want[][2] = {{0, 0}, {1, 0},    {2, 1},    {5, 1},
                             {6, 2}, {100, 25}, {102, 26}, {32767, 8192}};
    // The pairs sit around the steps: 2 gives 0.5 + 0.5 = 1, 5 gives 1.75 and stays 1, 6 gives
    // exactly 2, and 102 gives 26.
    for (const auto &row : e_want)
        EXPECT_EQ(algo::detail::precise_ridge_tolerance(row[0], 1.0f, 4.0f), row[1]) << row[0];
}

TEST(Algorithms_AutomarkPrecise, finds_gaussian_spots_bright_and_dark) {
    // The polarity goes both into the image and into the search, so dark spots must be found as
    // completely as bright ones.
    for (int polarity : {1, -1}) {
        samples::spot_image s = samples::spaced_spots(200, 30, 1.5, {}, polarity);
        qor::markersArray m;
        automark_precise(s.data, s.bkgr, s.roi, m, 3.0f, 4.0f, 1.0f, polarity);
        // An equal count rules out extra markers; the distance check below then rules out
        // misplaced ones.
        ASSERT_EQ(m.size(), int(s.cx.size())) << polarity;
        double worst = 0;
        for (std::size_t k = 0; k < s.cx.size(); ++k)
            worst = std::max(worst, samples::nearest_marker(m, s.cx[k], s.cy[k]));
        EXPECT_LT(worst, 0.5) << polarity;
        ::testing::Test::RecordProperty(polarity == 1 ? "bright_max_error" : "dark_max_error",
                                        std::to_string(worst));
        // The array started empty, so the ids run from 1 without gaps.
        for (int k = 0; k < m.size(); ++k) {
            EXPECT_EQ(m.markers[std::size_t(k)].id, k + 1);
            EXPECT_TRUE(m.markers[std::size_t(k)].active);
        }
        EXPECT_TRUE(m.x_present && m.y_present && !m.z_present);
    }
}

TEST(Algorithms_AutomarkPrecise, rejects_a_straight_line_as_a_ridge) {
    flat f(120);
    float_store &d = f.d;
    // The exponent has no y term, so the line keeps its profile over the full height. Its height
    // and width equal those of the round spot added below, which leaves the shape as the only
    // difference.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            d(x, y) += float(100 * std::exp(-(x - 40.3) * (x - 40.3) / (2 * 1.5 * 1.5)));
    add_gauss(d, 85.2, 60.4, 1.5, 1.5, 100);
    const qor::markersArray m = f.search();
    ASSERT_EQ(m.size(), 1);
    EXPECT_LT(samples::nearest_marker(m, 85.2, 60.4), 0.5);
    // A tolerance that lets everything pass finds spots along the line.
    EXPECT_GT(f.search(1000.0f).size(), 1);
}

TEST(Algorithms_AutomarkPrecise, weak_candidates_present_markers_and_the_border) {
    // Weak spots at a tenth of the strong one: dropped below an eighth.
    samples::spot_image s = samples::spaced_spots(200, 20, 1.5, {1.0f, 0.1f});
    qor::markersArray m;
    automark_precise(s.data, s.bkgr, s.roi, m, 3.0f, 4.0f, 1.0f, 1);
    // The two heights alternate, starting with the strong one, so the strong spots have even
    // indices and number n / 2 rounded up: 7 spots would give 4.
    EXPECT_EQ(m.size(), int(s.cx.size() + 1) / 2);

    // Marking the strong spots: their contrast still drops the weak ones,
    // and they are not found again.
    qor::markersArray marked;
    for (std::size_t k = 0; k < s.cx.size(); k += 2)
        marked.add_xy(s.cx[k], s.cy[k], true, int(k) + 1);
    const int before = marked.size();
    automark_precise(s.data, s.bkgr, s.roi, marked, 3.0f, 4.0f, 1.0f, 1);
    EXPECT_EQ(marked.size(), before);

    // Half of them marked: the others are found, the marked ones not again.
    samples::spot_image even = samples::spaced_spots(200, 20, 1.5);
    qor::markersArray half;
    for (std::size_t k = 0; k < even.cx.size(); k += 2)
        half.add_xy(even.cx[k], even.cy[k], true, 0);
    // New markers start at index h. The distance check below begins there, so an old marker cannot
    // stand in for a missing one.
    const int h = half.size();
    automark_precise(even.data, even.bkgr, even.roi, half, 3.0f, 4.0f, 1.0f, 1);
    EXPECT_EQ(half.size(), int(even.cx.size()));
    for (std::size_t k = 1; k < even.cx.size(); k += 2)
        EXPECT_LT(samples::nearest_marker(half, even.cx[k], even.cy[k], std::size_t(h)), 0.5);

    // A spot whose centre pixel lies closer than R + 1 = 4 to the border.
    flat f(80);
    float_store &d = f.d;
    // Column 3 is just inside the excluded band; the second spot, in the middle, shows that the
    // search does work on this image.
    add_gauss(d, 3.0, 40.0, 1.5, 1.5, 100);
    add_gauss(d, 40.0, 40.0, 1.5, 1.5, 100);
    const qor::markersArray edge = f.search();
    ASSERT_EQ(edge.size(), 1);
    EXPECT_LT(samples::nearest_marker(edge, 40, 40), 0.5);
}

TEST(Algorithms_AutomarkPrecise, plateau_marker_at_its_weighted_centre) {
    flat f(60);
    float_store &d = f.d;
    // Four equal pixels leave no single highest one. Their weights are symmetric, so the centre is
    // (29 + 30) / 2 = 29.5 in both directions.
    for (int y = 29; y <= 30; ++y)
        for (int x = 29; x <= 30; ++x)
            d(x, y) = 200;
    const qor::markersArray m = f.search();
    ASSERT_EQ(m.size(), 1);
    EXPECT_NEAR(m.markers[0].x, 29.5, 1e-4);
    EXPECT_NEAR(m.markers[0].y, 29.5, 1e-4);
}

TEST(Algorithms_AutomarkPrecise, silent_ends_without_a_marker) {
    samples::spot_image s = samples::spaced_spots(80, 4, 1.5);
    bool_store none(80, 80);
    none.fill(false);
    float_store uniform(80, 80);
    uniform.fill(3);
    struct row {
        const char *name;
        const float_store *data;
        const bool_store *roi;
        float radius, sensitivity;
    };
    // The last row is the control: the same image with usable settings must give markers. NaN has
    // its own row because it compares false with every number, so a plain test for values <= 0
    // would let it through.
    const row rows[] = {
        {"uniform", &uniform, &s.roi, 3, 4},        {"no processed pixel", &s.data, &none, 3, 4},
        {"R = 0", &s.data, &s.roi, 0.3f, 4},        {"sensitivity 0", &s.data, &s.roi, 3, 0},
        {"sensitivity -1", &s.data, &s.roi, 3, -1}, {"sensitivity NaN", &s.data, &s.roi, 3, NAN},
        {"found", &s.data, &s.roi, 3, 4},
    };
    for (const row &w : rows) {
        // Fresh recorders for every row, created before the call, so the counts below belong to
        // this run alone.
        message_recorder rec;
        progress_recorder bars;
        qor::markersArray m;
        automark_precise(*w.data, s.bkgr, *w.roi, m, w.radius, w.sensitivity, 1.0f, 1);
        EXPECT_TRUE(rec.texts.empty()) << w.name;
        EXPECT_EQ(m.size() > 0, std::string(w.name) == "found") << w.name;
        // Even a run that ends early has to open exactly one progress bar and destroy it exactly
        // once.
        ASSERT_EQ(bars.bars.size(), 1u) << w.name;
        EXPECT_EQ(bars.bars[0].destroyed, 1) << w.name;
        EXPECT_EQ(bars.bars[0].box, (algo::progress_box{200, 300, 700, 320}));
        EXPECT_EQ(bars.bars[0].hi, 1000);
    }
}

} // namespace
