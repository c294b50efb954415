/*
 * Checks OverSmart, which smooths a pixel only from a window whose contrast on a rescaled guide
 * image stays within a limit, and can shrink windows that exceed it. The run helper fills in
 * default masks and returns the messages, so a test states only the settings it changes in args.
 * The first tests cover refused and oddly accepted settings, the later ones compare results with a
 * direct calculation or check that noise falls while steps and spikes survive.
 */
#include "algorithms/filters/over_smart.h"

#include "image_samples.h"
#include "message_recorder.h"
#include "progress_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The defaults form an accepted call, so each test changes just the fields it is about. The limit
// of 300 lies above the whole rescaled range, so by default no window is rejected for its
// contrast.
struct args {
    int nl = 5;
    bool pref = false;
    int npf = 3;
    float alpha = 0.5f;
    bool enhan = false;
    int emode = 1, kind = 1;
    float over = 300.0f;
    int ish = 0;
};

// Without masks given, no pixel is background and all are processed. The recorder lives for this
// call only, so the returned texts belong to this run alone.
std::vector<std::string> run(float_store &d, const args &a, const bool_store *b = nullptr,
                             const bool_store *r = nullptr) {
    message_recorder m;
    const int nx = d.size[0], ny = d.size[1];
    const bool_store none = filled(nx, ny, false), all = filled(nx, ny, true);
    OverSmart(d, b ? *b : none, r ? *r : all, a.nl, a.pref, a.npf, a.alpha, a.enhan, a.emode,
              a.kind, a.over, a.ish);
    return m.texts;
}

// Standard deviation over the columns x0 to x1 - 1 of all rows, as the root of the mean square
// less the squared mean. The sums are kept in double so that their difference stays accurate.
double spread(const float_store &d, int x0, int x1) {
    double s = 0, s2 = 0;
    int n = 0;
    for (int y = 0; y < d.size[1]; ++y)
        for (int x = x0; x < x1; ++x) {
            s += d(x, y);
            s2 += double(d(x, y)) * d(x, y);
            ++n;
        }
    return std::sqrt(s2 / n - (s / n) * (s / n));
}

TEST(OverSmart_Checks, refusals_in_order_leave_the_image_unchanged) {
    std::mt19937 rng(12);
    const float_store noisy = samples::random_image(11, 9, rng);
    // Starts from the accepted defaults and breaks one setting, so the single expected message can
    // come only from that setting.
    auto with = [](std::function<void(args &)> f) {
        args a;
        f(a);
        return a;
    };
    struct row {
        args a;
        const char *text;
    } rows[] = {
        {with([](args &a) { a.nl = 2; }), "OverSmart: NL < 3 , Procedure is Canceled"},
        {with([](args &a) { a.nl = 100; }), "OverSmart: NL > 99 , Procedure is Canceled"},
        {with([](args &a) { a.pref = true, a.npf = 2; }), "OverSmart: NPF < 3 , Procedure is Canceled"},
        {with([](args &a) { a.pref = true, a.npf = 100; }), "OverSmart: NPF > 99 , Procedure is Canceled"},
        {with([](args &a) { a.enhan = true, a.emode = 5; }), "OverSmart: Wrong EMODE, Procedure is Canceled"},
        {with([](args &a) { a.kind = 3; }), "OverSmart: Wrong KIND, Procedure is Canceled"},
        {with([](args &a) { a.ish = 4; }), "OverSmart: Wrong ISH, Procedure is Canceled"},
        {with([](args &a) { a.over = 0.0f; }), "OverSmart: OVER <= 0.0 , Procedure is Canceled"},
    };
    for (const row &r : rows) {
        progress_recorder p;
        float_store d = copy_of(noisy);
        EXPECT_EQ(run(d, r.a), std::vector<std::string>{r.text});
        EXPECT_TRUE(same_bits(d, noisy)) << r.text;
        // Wrong settings are refused before a progress bar appears.
        EXPECT_TRUE(p.bars.empty());
    }
    // The signal range is found only after the bar has been put up, so this refusal does leave one
    // bar on record.
    progress_recorder p;
    float_store flat = filled(11, 9, 3.0f);
    EXPECT_EQ(run(flat, {}), std::vector<std::string>{
                                 "OverSmart: Signal Range < 1.0e-6 , Procedure is Canceled"});
    ASSERT_EQ(p.bars.size(), 1u);
    EXPECT_TRUE(progress_recorder::filter_bar(p.bars[0]));
    EXPECT_TRUE(same_bits(flat, filled(11, 9, 3.0f)));
}

TEST(OverSmart_Checks, accepted_corner_values) {
    std::mt19937 rng(13);
    const float_store noisy = samples::random_image(13, 11, rng);
    float_store neg = copy_of(noisy), zero = copy_of(noisy);
    args a;
    a.pref = true;
    // A negative alpha is accepted without a message and must act exactly as 0.
    a.alpha = -0.5f;
    EXPECT_TRUE(run(neg, a).empty());
    a.alpha = 0.0f;
    run(zero, a);
    EXPECT_TRUE(same_bits(neg, zero));

    float_store off = copy_of(noisy);
    args e;
    // The same kind of wrong emode as above, but enhan is off, so it is not looked at and the
    // filter runs.
    e.emode = 7;
    EXPECT_TRUE(run(off, e).empty());
    EXPECT_FALSE(same_bits(off, noisy));

    float_store four = copy_of(noisy), five = copy_of(noisy);
    args n4, n5;
    // An even size acts as the next odd one: 4 / 2 and 5 / 2 both give a half-size of 2.
    n4.nl = 4;
    run(four, n4);
    run(five, n5);
    EXPECT_TRUE(same_bits(four, five));
}

TEST(OverSmart_Results, median_equals_the_sorted_square_median) {
    // OVER above the whole rescaled range: every full window is filtered.
    std::mt19937 rng(14);
    for (int nl : {3, 6}) {
        const float_store in = samples::random_image(19, 14, rng);
        const bool_store b = samples::random_mask(19, 14, rng, 0.15),
                         r = samples::random_mask(19, 14, rng, 0.8);
        float_store d = copy_of(in);
        args a;
        a.nl = nl;
        a.kind = 2;
        run(d, a, &b, &r);
        // Size 6 gives a half-size of 3 and thus a 7 x 7 window, clipped at the image border.
        const int h = nl / 2;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 19; ++x) {
                if (!r(x, y) || b(x, y)) {
                    EXPECT_EQ(d(x, y), in(x, y));
                    continue;
                }
                std::vector<float> v;
                for (int yy = std::max(y - h, 0); yy <= std::min(y + h, 13); ++yy)
                    for (int xx = std::max(x - h, 0); xx <= std::min(x + h, 18); ++xx)
                        if (r(xx, yy) && !b(xx, yy))
                            v.push_back(in(xx, yy));
                // Sorting is from high to low, so for an even count the lower of the two middle
                // values is taken: 9 7 5 2 gives index 2, which is 5. With fewer than three usable
                // cells the pixel keeps its value.
                std::sort(v.begin(), v.end(), std::greater<>());
                EXPECT_EQ(d(x, y), v.size() < 3 ? in(x, y) : v[v.size() / 2]) << x << "," << y;
            }
    }
}

TEST(OverSmart_Results, corner_and_two_pixel_windows) {
    std::mt19937 rng(15);
    const float_store in = samples::random_image(6, 5, rng);
    float_store d = copy_of(in);
    run(d, {}); // Gauss, NL 5: the corner sees offsets 0..2 with their weights
    double s = 0, w = 0;
    for (int dy = 0; dy <= 2; ++dy)
        for (int dx = 0; dx <= 2; ++dx) {
            // The weight falls from 1 at the centre to exp(-1), about 0.37, two pixels away along
            // an axis. Dividing by the sum of the weights in use makes up for the part of the
            // window outside the image.
            const double k = std::exp(-(dx * 0.5) * (dx * 0.5) - (dy * 0.5) * (dy * 0.5));
            s += k * in(dx, dy);
            w += k;
        }
    EXPECT_NEAR(d(0, 0), s / w, 1e-4);

    // Only two pixels may be used, so each window has two cells, fewer than the three required.
    bool_store two = filled(6, 5, false);
    two(2, 2) = two(3, 2) = true;
    float_store m = copy_of(in);
    args a;
    a.kind = 2;
    run(m, a, nullptr, &two);
    EXPECT_TRUE(same_bits(m, in));
}

TEST(OverSmart_Results, shrinking_keeps_lone_spikes_and_steps) {
    std::mt19937 rng(16);
    // A lone spike on a gentle bowl: every window that holds it has a contrast
    // just below 255.999 on the rescaled guide.
    float_store in = filled(15, 15, 0.0f);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            in(x, y) = 0.01f * float((x - 7) * (x - 7));
    in(7, 7) = 100.0f;
    for (int ish : {0, 1}) {
        float_store d = copy_of(in);
        args a;
        a.over = 200.0f;
        a.ish = ish;
        run(d, a);
        EXPECT_EQ(d(7, 7), 100.0f) << ish;
        // The 5 x 5 window of (5, 5) just reaches the spike at (7, 7). Its contrast is over 200,
        // so scheme 0 leaves the pixel alone, while scheme 1 finds a smaller window without the
        // spike.
        EXPECT_EQ(d(5, 5) == in(5, 5), ish == 0) << ish; // 1 shrinks the spike out
        // This corner is far from the spike, so its window passes the limit under both schemes and
        // is smoothed.
        EXPECT_NE(d(0, 14), in(0, 14)) << ish;
    }
    float_store d = copy_of(in);
    args a;
    // Now even windows with the spike pass. The centre weight is 1 out of a sum of about 10.85, so
    // the spike drops to about 100 / 10.85 = 9.2, under the bound of 10.
    a.over = 255.999f;
    a.ish = 1;
    run(d, a);
    EXPECT_LT(d(7, 7), 10.0f);

    // Two noisy regions: each kind and scheme smooths inside them, and the
    // step stays as sharp as in the input.
    float_store two = samples::random_image(24, 20, rng, -5.0f, 5.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 12; x < 24; ++x)
            two(x, y) += 100.0f;
    for (int kind : {0, 1, 2})
        for (int ish : {1, 2, 3}) {
            float_store s = copy_of(two);
            args b;
            b.kind = kind;
            b.ish = ish;
            // The values span about 110, rescaled to about 256. Noise of 10 becomes about 23 and
            // passes the limit of 40, while the step of at least 90 becomes over 200 and does not.
            b.over = 40.0f;
            run(s, b);
            EXPECT_LT(spread(s, 0, 12), spread(two, 0, 12)) << kind << " " << ish;
            EXPECT_LT(spread(s, 12, 24), spread(two, 12, 24)) << kind << " " << ish;
            for (int y = 0; y < 20; ++y) {
                EXPECT_LT(s(11, y), 5.0f) << kind << " " << ish;
                EXPECT_GT(s(12, y), 95.0f) << kind << " " << ish;
            }
        }
}

// The point is that the shrinking comes to an end: a limit of 1 rejects nearly any contrast of
// random values, and a loop that could not shrink further would never return.
TEST(OverSmart_Results, direction_and_symmetry_schemes_end_on_random_images) {
    std::mt19937 rng(17);
    for (int ish : {2, 3})
        for (float over : {1.0f, 30.0f, 120.0f}) {
            float_store d = samples::random_image(21, 18, rng);
            args a;
            a.nl = 11;
            a.ish = ish;
            a.over = over;
            a.kind = 1;
            EXPECT_TRUE(run(d, a).empty());
        }
}

} // namespace
