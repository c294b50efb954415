/*
 * Tests the msam filter by comparing it with a slower, plainer calculation made here. An image is
 * drawn from a fixed-seed generator and paired with a background mask b and a processing mask r.
 * The filter then runs either in place through run, or through trace, which leaves the image alone
 * and returns the intermediate flags, detail map, weights and pass. The expected medians are
 * rebuilt from the trace's own flags, so they check window growth and the choice of value, while
 * separate assertions cover the flags themselves. Levels taken from presets depend on the image
 * and masks, so these must be complete before presets is called. The remaining tests cover
 * messages, progress, thread counts and extreme shapes or sizes.
 */
#include "algorithms/core/quiet_mode.h"
#include "algorithms/morphology/msam_filter.h"

#include "image_samples.h"
#include "message_recorder.h"
#include "progress_recorder.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using samples::copy_of;
using samples::filled;
using samples::random_image;
using samples::same_bits;

namespace {

// The dialog's defaults: maximal diameter 11, threshold 0.6, initial
// diameter 3, scale 0.5, power 1.
struct settings {
    // Both levels start at 0 and are meant to be replaced, either by presets or by hand, before a
    // run.
    float pepper = 0, salt = 0;
    int max_diameter = 11;
    float threshold = 0.6f;
    int initial_diameter = 3;
    float scale = 0.5f, power = 1.0f;
    int kind = 1, fade = 0;
};

// Pepper and salt preset to the smallest and largest processed value.
settings presets(const float_store &f, const bool_store &b, const bool_store &r) {
    // Only the two levels are filled in; the other fields keep their defaults. A planted impulse
    // of 200 therefore becomes the salt level itself when it is the largest processed value.
    settings s;
    masked_min_max(f, b, r, s.pepper, s.salt);
    return s;
}

// Overwrites f, so tests that still need the input pass a copy.
void run(float_store &f, const bool_store &b, const bool_store &r, const settings &s) {
    msam_filter(f, b, r, s.pepper, s.salt, s.max_diameter, s.threshold, s.initial_diameter,
                s.scale, s.power, s.kind, s.fade);
}

// Takes f as const, so the same image can be compared with the trace afterwards. The pass can come
// back empty, which is why some tests assert that it is not before they index it.
algo::detail::msam_trace trace(const float_store &f, const bool_store &b, const bool_store &r,
                               const settings &s) {
    return algo::detail::msam_steps(f, b, r, s.pepper, s.salt, s.max_diameter, s.threshold,
                                    s.initial_diameter, s.scale, s.power, s.kind, s.fade);
}

float_store noisy_flat(int nx, int ny, std::mt19937 &rng, float level = 50, float noise = 10) {
    return random_image(nx, ny, rng, level - noise, level + noise);
}

// The pick at index n / 2 of the values in non-increasing order.
float median_of(std::vector<float> v) {
    // The descending order decides even counts: 52, 51, 49, 48 gives index 2, which is 49, where
    // an ascending sort would give 51. The list must hold at least one value.
    std::sort(v.begin(), v.end(), [](float a, float b) { return a > b; });
    return v[v.size() / 2];
}

// The clean values of a window clipped to the image, rows outer; the pixels
// in the background (when given) are never clean.
std::vector<float> clean_values(const float_store &f, const algo::detail::msam_trace &t, int x0,
                                int y0, int x1, int y1, const bool_store *bkgr = nullptr) {
    // The corners may lie outside the image, since the loops clip them. The processing mask is not
    // consulted here, so a caller whose r excludes pixels would have to allow for that.
    std::vector<float> v;
    for (int y = std::max(0, y0); y <= std::min(f.size[1] - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(f.size[0] - 1, x1); ++x)
            if (std::fabs(t.flags[std::size_t(y * f.size[0] + x)]) <= 0.001f &&
                !(bkgr && (*bkgr)(x, y)))
                v.push_back(f(x, y));
    return v;
}

// The trace arrays are flat with rows one after another: in an image 15 wide, (7, 7) is element 7
// * 15 + 7 = 112.
std::size_t at(const float_store &f, int x, int y) {
    return std::size_t(y * f.size[0] + x);
}

// The grown window of kind 1 as its steps read: sides step one line at a
// time, past the image edge too, up to the limit.
std::array<int, 4> plain_grow(const float_store &f, const algo::detail::msam_trace &t,
                              const bool_store &b, const bool_store &r, int x, int y,
                              std::array<bool, 4> on, int limit, int stop_detail) {
    const int nx = f.size[0], ny = f.size[1];
    auto stops = [&](int qx, int qy) {
        // Pixels off the image, in the background or outside the processed region never block a
        // side. This is what lets a window walk past the edge.
        if (qx < 0 || qy < 0 || qx >= nx || qy >= ny || b(qx, qy) || !r(qx, qy))
            return false;
        const std::size_t q = std::size_t(qy * nx + qx);
        // Only clean pixels block, and only those with the given detail value: callers pass 1 for
        // a flat centre, so that detailed pixels block it, and 0 for a detailed centre, so that
        // flat ones do.
        return std::fabs(t.flags[q]) <= 0.001f && t.detail[q] == stop_detail;
    };
    std::array<int, 4> e{}; // up, down, left, right
    std::array<bool, 4> stopped{};
    for (;;) {
        bool moved = false;
        // The order of the sides matters because each one sees the extents already updated in this
        // round. In the first round up tests only (x, y - 1), but if up and down both advance,
        // left then tests three rows of column x - 1, corners included.
        for (int s = 0; s < 4; ++s) {
            if (!on[std::size_t(s)] || stopped[std::size_t(s)])
                continue;
            bool hit = false;
            if (s < 2) {
                const int qy = s == 0 ? y - e[0] - 1 : y + e[1] + 1;
                for (int qx = x - e[2]; qx <= x + e[3]; ++qx)
                    hit = hit || stops(qx, qy);
            } else {
                const int qx = s == 2 ? x - e[2] - 1 : x + e[3] + 1;
                for (int qy = y - e[0]; qy <= y + e[1]; ++qy)
                    hit = hit || stops(qx, qy);
            }
            // A blocked side also counts as movement, which costs at most one more round. Its
            // extent is not raised, so the line holding the blocking pixel stays outside the
            // window.
            moved = true;
            if (hit)
                stopped[std::size_t(s)] = true;
            else
                ++e[std::size_t(s)];
        }
        // Reached when each side is either switched off or stopped. With all sides off from the
        // start, the extents are all 0 and the window is the centre pixel alone.
        if (!moved)
            return e;
        // The limit is applied after a full round, so an enabled side takes its first step
        // whatever the limit. With limit 2 an unblocked side moves in two rounds and is then
        // switched off.
        for (int s = 0; s < 4; ++s)
            if (e[std::size_t(s)] >= limit)
                on[std::size_t(s)] = false;
    }
}

} // namespace

TEST(MsamFilter_Filtering, grown_windows_equal_the_plain_steps) {
    // Flat noise with a brighter square: flat and detailed pixels side by side.
    std::mt19937 rng(64);
    // These give growth limits of 2, 5 and 49 for flat pixels and 1, 2 and 24 for detailed ones.
    // The 49 exceeds the 31 x 27 image, so only detailed pixels can keep such a window from
    // covering it.
    for (int max_diameter : {5, 11, 99}) {
        float_store f = noisy_flat(31, 27, rng, 50, 4);
        // Noise of 4 puts the surroundings between 46 and 54 and the square between 106 and 114,
        // so its border is a clear step between two quiet areas.
        for (int y = 8; y < 20; ++y)
            for (int x = 9; x < 24; ++x)
                f(x, y) += 60;
        const bool_store b = samples::random_mask(31, 27, rng, 0.05), r = filled(31, 27, true);
        settings s = presets(f, b, r);
        s.max_diameter = max_diameter;
        const algo::detail::msam_trace t = trace(f, b, r, s);
        ASSERT_FALSE(t.pass.empty());
        const int rmax = max_diameter / 2, rhalf = std::max(1, rmax / 2);
        int flat = 0, detailed = 0;
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 31; ++x) {
                const std::size_t i = at(f, x, y);
                // Only clean, processed pixels grow a window; flagged pixels are covered by the
                // impulse tests.
                if (b(x, y) || t.flags[i] != 0.0f)
                    continue;
                std::array<int, 4> e;
                if (t.detail[i] == 0) {
                    e = plain_grow(f, t, b, r, x, y, {true, true, true, true}, rmax, 1);
                    ++flat;
                } else {
                    // Sides within 0.001 of the farthest mean of processed neighbours are cut.
                    float sum[4] = {}, far = 0;
                    int n[4] = {};
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int qx = x + dx, qy = y + dy;
                            if ((!dx && !dy) || qx < 0 || qy < 0 || qx >= 31 || qy >= 27 ||
                                b(qx, qy))
                                continue;
                            // Same order as the extents in plain_grow: up, down, left, right. A
                            // corner neighbour counts for two sides, so (-1, -1) enters both the
                            // up and the left mean.
                            const bool side[4] = {dy == -1, dy == 1, dx == -1, dx == 1};
                            for (int k = 0; k < 4; ++k)
                                if (side[k])
                                    sum[k] += f(qx, qy), ++n[k];
                        }
                    float d[4];
                    for (int k = 0; k < 4; ++k) {
                        // A side without processed neighbours gets mean 0, so its distance is the
                        // pixel's own magnitude. For a centre of 50 with means 52, 49, none and 51
                        // the distances are 2, 1, 50 and 1, and only the left side is cut.
                        d[k] = std::fabs(f(x, y) - (n[k] ? sum[k] / float(n[k]) : 0.0f));
                        far = k == 0 || d[k] > far ? d[k] : far;
                    }
                    std::array<bool, 4> on;
                    // The farthest side is always cut, together with near ties: distances 2,
                    // 2.0005, 1 and 0.5 switch off the first two sides.
                    for (int k = 0; k < 4; ++k)
                        on[std::size_t(k)] = !(std::fabs(d[k] - far) < 0.001f);
                    e = plain_grow(f, t, b, r, x, y, on, rhalf, 0);
                    ++detailed;
                }
                // The mask is passed because a zero flag alone does not show that a pixel is
                // processed.
                const std::vector<float> v = clean_values(f, t, x - e[2], y - e[0], x + e[3], y + e[1], &b);
                // Exact equality is right here, because a median is one of the input values and
                // not the result of arithmetic. With fewer than two clean values the input is
                // expected to stay.
                EXPECT_EQ(t.pass[i], v.size() < 2 ? f(x, y) : median_of(v))
                    << max_diameter << " at " << x << "," << y;
            }
        // Without these two checks the loop could pass while exercising only one of the two growth
        // rules.
        EXPECT_GT(flat, 0);
        EXPECT_GT(detailed, 0);
    }
}


TEST(MsamFilter_Refusals, in_order_once_and_nothing_changes) {
    struct Case {
        const char *name;
        settings s;
        int image; // 0 noisy, 1 constant, 2 no processed pixel
        const char *message; // null: accepted without a message
    };
    // Levels 40 and 60 match the range of noisy_flat, so a case is refused for the setting it
    // changes and not for its levels.
    auto with = [](auto change) {
        settings s;
        s.pepper = 40;
        s.salt = 60;
        change(s);
        return s;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Some rows break two rules at once to pin the order of the checks: kind 2 with fade 5 must
    // report KIND only, and two diameters of 1 must report the initial one. The level pairs
    // 10.0/10.4 and 10.4/10.6 round to 10/10 and 10/11, and only the first is refused for its
    // levels.
    const Case cases[] = {
        {"kind 2 fade 5", with([](settings &s) { s.kind = 2, s.fade = 5; }), 0,
         "Illegal value of KIND variable"},
        {"kind -1", with([](settings &s) { s.kind = -1; }), 0, "Illegal value of KIND variable"},
        {"fade 2", with([](settings &s) { s.fade = 2; }), 0, "Illegal value of IFADE variable"},
        {"levels 10.0 10.4", with([](settings &s) { s.pepper = 10.0f, s.salt = 10.4f; }), 0,
         "Illegal relationship among ISMIN and ISMAX variables"},
        // Accepted: every pixel lies above the salt level, so none is clean.
        {"levels 10.4 10.6", with([](settings &s) { s.pepper = 10.4f, s.salt = 10.6f; }), 0,
         "Invalid Range."},
        {"pepper NaN", with([nan](settings &s) { s.pepper = nan; }), 0,
         "Illegal relationship among ISMIN and ISMAX variables"},
        {"initial 1", with([](settings &s) { s.initial_diameter = 1, s.max_diameter = 1; }), 0,
         "Too small initial Filter Kernel"},
        {"maximal 1", with([](settings &s) { s.max_diameter = 1; }), 0,
         "Too small Maximal Filter Kernel"},
        {"constant image", with([](settings &) {}), 1, "Invalid Range."},
        {"no processed pixel", with([](settings &s) { s.pepper = 0, s.salt = 1; }), 2,
         "Invalid Range."},
        {"scale too large", with([](settings &s) { s.scale = 1e30f; }), 0, "Invalid Range."},
    };
    std::mt19937 rng(51);
    for (const Case &c : cases) {
        // The constant 7 lies below the pepper level of 40, so that image offers no pixel between
        // the levels.
        const float_store start = c.image == 1 ? filled(15, 12, 7.0f) : noisy_flat(15, 12, rng);
        const bool_store b = filled(15, 12, c.image == 2), r = filled(15, 12, true);
        message_recorder messages;
        progress_recorder bars;
        float_store f = copy_of(start);
        run(f, b, r, c.s);
        if (c.message) {
            // Comparing the whole list also proves that the message came exactly once.
            EXPECT_EQ(messages.texts, std::vector<std::string>{c.message}) << c.name;
            EXPECT_TRUE(same_bits(f, start)) << c.name;
        } else {
            EXPECT_TRUE(messages.texts.empty()) << c.name;
        }
        // The bar exists from the weights on, and always goes again.
        const bool late = !c.message || std::string(c.message) == "Invalid Range.";
        EXPECT_EQ(bars.bars.size(), late ? 1u : 0u) << c.name;
        for (const auto &bar : bars.bars)
            EXPECT_EQ(bar.destroyed, 1) << c.name;
        // The library's silent flag keeps them quiet.
        algo::quiet_guard quiet;
        // A refused run left f as it was, so this repeats the same case. The count of messages
        // must stay where the first run put it.
        run(f, b, r, c.s);
        EXPECT_EQ(messages.texts.size(), c.message ? 1u : 0u) << c.name;
    }
}

TEST(MsamFilter_Radii, come_from_the_diameters) {
    struct Case {
        int initial, maximal, r0, rmax, rhalf;
    };
    // The radii are integer halves truncated toward zero, so -5 gives -2. The last value is half
    // of rmax but at least 1: a maximal diameter of 99 gives 49 and 24, while 3 gives 1 and 1.
    const Case cases[] = {{2, 5, 1, 2, 1},   {3, 11, 1, 5, 2}, {3, 99, 1, 49, 24},
                          {69, 3, 34, 1, 1}, {1, 1, 0, 0, 1},  {-5, 4, -2, 2, 1}};
    for (const Case &c : cases) {
        const algo::detail::msam_radii r = algo::detail::msam_radii_of(c.initial, c.maximal);
        EXPECT_EQ(r.r0, c.r0) << c.initial;
        EXPECT_EQ(r.rmax, c.rmax) << c.maximal;
        EXPECT_EQ(r.rhalf, c.rhalf) << c.maximal;
    }
}

TEST(MsamFilter_Filtering, lone_salt_impulse_takes_the_clean_median) {
    std::mt19937 rng(52);
    float_store f = noisy_flat(15, 15, rng);
    // Well above the noise range of 40 to 60, so presets makes this pixel the salt level.
    f(7, 7) = 200;
    const bool_store b = filled(15, 15, false), r = filled(15, 15, true);
    for (int kind : {0, 1}) {
        settings s = presets(f, b, r);
        s.kind = kind;
        const algo::detail::msam_trace t = trace(f, b, r, s);
        EXPECT_EQ(t.flags[at(f, 7, 7)], 1.0f);
        ASSERT_FALSE(t.pass.empty());
        // The default initial diameter of 3 means radius 1, hence the 3 x 3 window. The impulse
        // drops out of its own median because its flag is not zero.
        EXPECT_EQ(t.pass[at(f, 7, 7)], median_of(clean_values(f, t, 6, 6, 8, 8))) << kind;
        // Fade 0 ends with the 3 x 3 median of the pass.
        float_store out = copy_of(f);
        run(out, b, r, s);
        std::vector<float> around;
        for (int y = 6; y <= 8; ++y)
            for (int x = 6; x <= 8; ++x)
                around.push_back(t.pass[at(f, x, y)]);
        EXPECT_EQ(out(7, 7), median_of(around)) << kind;
    }
}

TEST(MsamFilter_Filtering, few_clean_values) {
    // An impulse whose 3 x 3 window holds only the processed pixels drawn.
    std::mt19937 rng(53);
    struct Case {
        std::vector<std::pair<int, int>> open; // processed neighbours of (7, 7)
        std::vector<float> values;
        float expected; // 0: the input stays
    };
    const Case cases[] = {
        {{{6, 7}, {8, 7}, {7, 6}, {7, 8}}, {48, 49, 51, 52}, 49}, // the second smallest
        {{{6, 7}}, {48}, 0},
    };
    for (const Case &c : cases)
        for (int fade : {0, 1}) {
            float_store f = noisy_flat(15, 15, rng);
            bool_store b = filled(15, 15, false);
            // The whole ring around the centre is closed first, then the case opens chosen
            // neighbours, so the window's content is known exactly.
            for (int y = 6; y <= 8; ++y)
                for (int x = 6; x <= 8; ++x)
                    b(x, y) = !(x == 7 && y == 7);
            f(7, 7) = 200;
            for (std::size_t k = 0; k < c.open.size(); ++k) {
                b(c.open[k].first, c.open[k].second) = false;
                f(c.open[k].first, c.open[k].second) = c.values[k];
            }
            const bool_store r = filled(15, 15, true);
            settings s = presets(f, b, r);
            s.fade = fade;
            const algo::detail::msam_trace t = trace(f, b, r, s);
            // The two flags separate the outcomes: 1 with four clean neighbours to draw on, 4 with
            // a single one, which is too few for a replacement.
            ASSERT_EQ(t.flags[at(f, 7, 7)], c.expected ? 1.0f : 4.0f);
            for (const auto &q : c.open)
                ASSERT_EQ(t.flags[at(f, q.first, q.second)], 0.0f);
            // The pass is checked and not the final image, since with fade 0 a closing median
            // would mix in the neighbours. In the first case 52, 51, 49, 48 gives 49.
            EXPECT_EQ(t.pass[at(f, 7, 7)], c.expected ? c.expected : 200.0f) << fade;
        }
}

TEST(MsamFilter_Filtering, fade_blends_by_the_weight_without_final_median) {
    std::mt19937 rng(54);
    float_store f = noisy_flat(21, 17, rng);
    f(10, 8) = 200;
    const bool_store b = filled(21, 17, false), r = filled(21, 17, true);
    settings s = presets(f, b, r);
    for (int kind : {0, 1}) {
        s.kind = kind;
        s.fade = 0;
        // The fade 0 pass serves as the reference: where the weight is 0, the blend must give back
        // exactly this median.
        const algo::detail::msam_trace medians = trace(f, b, r, s);
        s.fade = 1;
        const algo::detail::msam_trace faded = trace(f, b, r, s);
        float_store out = copy_of(f);
        run(out, b, r, s);
        int zero = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 21; ++x) {
                // No final median: the data is the pass.
                EXPECT_EQ(out(x, y), faded.pass[at(f, x, y)]);
                if (faded.weights[at(f, x, y)] == 0.0f) {
                    ++zero;
                    EXPECT_EQ(faded.pass[at(f, x, y)], medians.pass[at(f, x, y)]);
                }
            }
        // Makes sure the comparison above was reached for at least one pixel.
        EXPECT_GT(zero, 0);
    }
    // Scale 0 gives every pixel with a spread weight 1: the input stays, the
    // impulse too.
    s.scale = 0;
    float_store out = copy_of(f);
    run(out, b, r, s);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 21; ++x)
            EXPECT_NEAR(out(x, y), f(x, y), 1e-4f);
}

TEST(MsamFilter_Filtering, detailed_pixel_with_every_side_cut_keeps_its_value) {
    // The eight neighbours are background, so every side mean is 0 and lies
    // equally far; the 5 x 5 window makes the pixel detailed.
    std::mt19937 rng(55);
    float_store f = noisy_flat(15, 15, rng);
    bool_store b = filled(15, 15, false);
    for (int y = 6; y <= 8; ++y)
        for (int x = 6; x <= 8; ++x)
            b(x, y) = !(x == 7 && y == 7);
    const bool_store r = filled(15, 15, true);
    for (int kind : {0, 1}) {
        settings s = presets(f, b, r);
        // A 3 x 3 window would contain no processed pixel but the centre; width 5 reaches past the
        // closed ring.
        s.initial_diameter = 5;
        s.threshold = 0.3f;
        s.kind = kind;
        const algo::detail::msam_trace t = trace(f, b, r, s);
        ASSERT_EQ(t.flags[at(f, 7, 7)], 0.0f);
        ASSERT_EQ(t.detail[at(f, 7, 7)], 1);
        // With all four distances equal, no side may grow. The window is then the pixel alone,
        // which is fewer than two clean values, so the input is kept.
        EXPECT_EQ(t.pass[at(f, 7, 7)], f(7, 7)) << kind;
    }
}

TEST(MsamFilter_Filtering, flat_pixel_grows_past_the_edge) {
    // Nothing is detailed, so nothing stops the window: it reaches rmax = 5
    // on every side, clipped at the left edge.
    std::mt19937 rng(56);
    const float_store f = noisy_flat(21, 21, rng);
    const bool_store b = filled(21, 21, false), r = filled(21, 21, true);
    settings s = presets(f, b, r);
    // A threshold this high is meant to leave no pixel detailed, which the assertion below
    // confirms before the windows are compared.
    s.threshold = 0.99f;
    const algo::detail::msam_trace t = trace(f, b, r, s);
    for (int y = 0; y < 21; ++y)
        ASSERT_EQ(std::count(t.detail.begin(), t.detail.end(), 1), 0);
    // All three columns lie within 5 of the left edge. Row 2 is clipped at the top as well, while
    // row 10 has its full height.
    for (int x : {0, 1, 3})
        for (int y : {2, 10}) {
            // The pixels at the smallest and largest value sit on the preset levels and can be
            // flagged, so a flagged position is passed over.
            if (t.flags[at(f, x, y)] != 0.0f)
                continue;
            EXPECT_EQ(t.pass[at(f, x, y)], median_of(clean_values(f, t, x - 5, y - 5, x + 5, y + 5)))
                << x << "," << y;
        }
}

TEST(MsamFilter_Filtering, unprocessed_pixels_are_never_collected) {
    std::mt19937 rng(57);
    const float_store start = noisy_flat(17, 13, rng);
    bool_store b = filled(17, 13, false);
    b(8, 6) = b(9, 6) = true;
    bool_store r = filled(17, 13, true);
    r(2, 2) = false;
    std::vector<float_store> outs;
    // Two opposite extremes are planted in the unprocessed pixels. If either reached a window, a
    // level or a weight, the two results would be likely to differ.
    for (float v : {1e6f, -1e6f}) {
        float_store f = copy_of(start);
        f(8, 6) = f(9, 6) = f(2, 2) = v;
        const settings s = presets(f, b, r);
        run(f, b, r, s);
        EXPECT_EQ(f(8, 6), v);
        EXPECT_EQ(f(2, 2), v);
        // The planted pixels differ between the runs by design, so they are levelled before the
        // images are compared bit for bit.
        f(8, 6) = f(9, 6) = f(2, 2) = 0;
        outs.push_back(std::move(f));
    }
    EXPECT_TRUE(same_bits(outs[0], outs[1]));
}

TEST(MsamFilter_Progress, one_position_per_row_of_the_pass) {
    std::mt19937 rng(58);
    for (int ny : {1, 7, 13})
        for (int fade : {0, 1}) {
            float_store f = noisy_flat(9, ny, rng);
            const bool_store b = filled(9, ny, false), r = filled(9, ny, true);
            settings s = presets(f, b, r);
            s.fade = fade;
            progress_recorder rec;
            run(f, b, r, s);
            ASSERT_EQ(rec.bars.size(), 1u);
            const auto &bar = rec.bars[0];
            EXPECT_TRUE(progress_recorder::filter_bar(bar));
            std::vector<int> expected;
            // For 7 rows, row 3 gives 214.29 and so 214, and the last row gives 429; the list
            // never reaches 500. The division is done in float before widening, and both fades
            // expect the same list, so the closing median adds no position.
            for (int y = 0; y < ny; ++y)
                expected.push_back(int(double(float(y) / float(ny)) * 500.0 + 0.5));
            EXPECT_EQ(bar.positions, expected) << ny;
        }
}

TEST(MsamFilter_SafeForms, diameters_beyond_the_dialog) {
    // Quiet on the left, noisier on the right, so that the wide windows
    // differ and the pass runs. The window buffer follows the largest radius;
    // radii past the image act as radii that just cover it.
    std::mt19937 rng(59);
    const int nx = 80, ny = 30;
    float_store start = noisy_flat(nx, ny, rng, 50, 10);
    for (int y = 0; y < ny; ++y)
        for (int x = nx / 2; x < nx; ++x)
            start(x, y) = 50 + (start(x, y) - 50) * 3;
    start(5, 5) = 200;
    const bool_store b = filled(nx, ny, false), r = filled(nx, ny, true);
    struct Case {
        int maximal, initial, other_maximal, other_initial;
    };
    // The first row compares equal settings and so checks that wide windows repeat. The others
    // pair radius 200 or 100 with an enormous one; no two pixels are more than 79 columns apart,
    // so each of these radii already covers the image.
    const Case cases[] = {{151, 121, 151, 121}, {401, 3, 1 << 30, 3}, {11, 201, 11, 1 << 29}};
    for (const Case &c : cases)
        for (int kind : {0, 1})
            for (int fade : {0, 1}) {
                message_recorder messages;
                settings s = presets(start, b, r);
                s.kind = kind;
                s.fade = fade;
                s.max_diameter = c.maximal;
                s.initial_diameter = c.initial;
                float_store f = copy_of(start);
                run(f, b, r, s);
                s.max_diameter = c.other_maximal;
                s.initial_diameter = c.other_initial;
                float_store g = copy_of(start);
                run(g, b, r, s);
                EXPECT_TRUE(same_bits(f, g)) << c.maximal << " " << c.initial;
                // With an initial diameter of 201 each window is the whole image, so the noise
                // level cannot vary between pixels and no silence is required.
                if (c.initial < 200) {
                    EXPECT_TRUE(messages.texts.empty()) << c.maximal << " " << c.initial;
                }
            }
}

TEST(MsamFilter_Filtering, rows_split_among_threads_give_the_same) {
    std::mt19937 rng(63);
    float_store start = noisy_flat(37, 29, rng);
    // Places 20 impulses, alternately -100 and 200. The step of 47 in rows of 37 shifts the column
    // by 10 each time, which scatters them over the rows shared out among threads.
    for (int k = 0; k < 20; ++k)
        start.data[std::size_t(k * 47)] = k % 2 ? 200.0f : -100.0f;
    const bool_store b = samples::random_mask(37, 29, rng, 0.1), r = filled(37, 29, true);
    for (int kind : {0, 1})
        for (int fade : {0, 1}) {
            settings s = presets(start, b, r);
            s.kind = kind, s.fade = fade;
            float_store one = copy_of(start), three = copy_of(start);
            {
                // The inner block ends the forced count of one before the count of three is set.
                row_workers_force threads(1);
                run(one, b, r, s);
            }
            row_workers_force threads(3);
            run(three, b, r, s);
            EXPECT_TRUE(same_bits(one, three)) << kind << " " << fade;
            // If the filter had changed nothing, equal results would say nothing about the
            // threads.
            EXPECT_FALSE(same_bits(one, start));
        }
}

TEST(MsamFilter_SafeForms, nan_values_stay_defined) {
    std::mt19937 rng(60);
    float_store start = noisy_flat(19, 15, rng, 50, 10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int k = 0; k < 25; ++k)
        start.data[std::size_t(k * 11)] = nan;
    const bool_store b = filled(19, 15, false), r = filled(19, 15, true);
    for (int kind : {0, 1})
        for (int fade : {0, 1}) {
            settings s = presets(start, b, r);
            s.kind = kind;
            s.fade = fade;
            // Any NaN in a window makes the noise level NaN, and no weight passes.
            message_recorder messages;
            float_store f = copy_of(start);
            run(f, b, r, s);
            float_store g = copy_of(start);
            run(g, b, r, s);
            // NaN is unequal to itself, so comparing the values with == would fail even on
            // identical results.
            EXPECT_TRUE(same_bits(f, g)); // defined, so the same every time
        }
}

TEST(MsamFilter_SafeForms, tiny_shapes_and_empty_roi) {
    struct Case {
        int nx, ny;
        bool roi;
    };
    const Case cases[] = {{1, 1, true}, {1, 5, true}, {5, 1, true},
                          {2, 2, true}, {0, 0, true}, {4, 3, false}};
    std::mt19937 rng(61);
    for (const Case &c : cases)
        for (int kind : {0, 1})
            for (int fade : {0, 1}) {
                const float_store start = random_image(c.nx, c.ny, rng);
                const bool_store b = filled(c.nx, c.ny, false), r = filled(c.nx, c.ny, c.roi);
                settings s;
                // Fixed levels, because an empty image or region has no smallest and largest value
                // to preset from.
                s.pepper = -100, s.salt = 100;
                s.kind = kind, s.fade = fade;
                algo::quiet_guard quiet;
                float_store f = copy_of(start);
                run(f, b, r, s);
                // Only the empty region has a defined result to compare; the other shapes just
                // have to run to the end.
                if (!c.roi) {
                    EXPECT_TRUE(same_bits(f, start));
                }
            }
}

TEST(MsamFilter_SafeForms, masks_of_other_sizes_throw_before_any_change) {
    std::mt19937 rng(62);
    const float_store start = noisy_flat(6, 5, rng);
    float_store f = copy_of(start);
    // The settings come from masks of the right size, so in the calls below only the mismatched
    // mask can cause the exception.
    settings s = presets(start, filled(6, 5, false), filled(6, 5, true));
    EXPECT_THROW(run(f, filled(6, 4, false), filled(6, 5, true), s), qor::DimError);
    EXPECT_THROW(run(f, filled(6, 5, false), filled(5, 5, true), s), qor::DimError);
    EXPECT_TRUE(same_bits(f, start));
}
