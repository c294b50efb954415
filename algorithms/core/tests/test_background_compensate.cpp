/*
 * Checks background selection and compensation through the combined routine, and the two strip
 * methods also directly. Cases start from small images whose averages can be worked out by hand,
 * or from planes whose fit is known, and compare values, masks, return value and reported
 * messages. The four-side method is also compared bit for bit with a plain version kept here.
 * Inputs are copied before each run, so one start image serves many cases and can show that a
 * refused call changed nothing.
 */
#include "algorithms/core/background_compensate.h"

#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::drawn;
using samples::filled;
using samples::same_bits;

using image = samples::masked_image;

// Every select and compensate argument, defaulted to "nothing".
struct call {
    // The select flag turns marking on and the compensate flag turns subtraction on; the two
    // method numbers count only with them. Tests set just the fields they need.
    int select = 0, compensate = 0, select_method = 0, compensate_method = 0;
    float threshold = 0, scale = 1, relative = 0.5f, value = 0;
    int two_side = 1, indent = 0, four_side = 1, roi_not_whole = 0, background_present = 0;

    bool run(image &im) const {
        return background_select_compensate(
            im.v, im.bg, im.roi, select, compensate, select_method, compensate_method, threshold,
            scale, relative, value, two_side, indent, four_side, roi_not_whole, background_present);
    }
};

// 5 x 3 values 1 .. 15 row by row.
float_store ramp15() {
    float_store v(5, 3);
    for (int k = 0; k < 15; ++k)
        v.data[k] = float(k + 1);
    return v;
}

// Expected result of subtracting one estimate everywhere: with e = 6 the ramp's 1 to 6 become 0
// and 15 becomes 9.
float_store minus_clamped(const float_store &v, float e) {
    float_store r = copy_of(v);
    for (std::uint64_t k = 0; k < r.count; ++k)
        r.data[k] = std::max(r.data[k] - e, 0.0f);
    return r;
}

// Strictly below, so a pixel equal to the level, or a NaN, is not marked.
bool_store below(const float_store &v, float level) {
    bool_store b(v.size[0], v.size[1]);
    for (std::uint64_t k = 0; k < b.count; ++k)
        b.data[k] = v.data[k] < level;
    return b;
}

TEST(Algorithms_BackgroundSelectCompensate, select_and_compensate_table) {
    // On the ramp this background covers the values 1 and 15, mean 8, and the ROI below covers 2,
    // 3, 7 and 8, mean 5. The different means show which mask a method used.
    const bool_store some_bg = drawn({"#....", ".....", "....#"});
    const bool_store part_roi = drawn({".##..", ".##..", "....."});
    const bool_store whole = filled(5, 3, true), none = filled(5, 3, false);
    const float_store v = ramp15();
    // Holds the arguments, the start state, the expected return value and the expected state of
    // image and both masks. A false return does not always mean nothing changed: the first case
    // still replaces the background.
    struct Case {
        const char *name;
        call c;
        float_store start;
        bool_store bg, roi;
        bool returns;
        float_store values;
        bool_store bg_after, roi_after;
    };
    auto with = [](std::function<void(call &)> f) {
        call c;
        f(c);
        return c;
    };
    // In the relative case the level is 1 + 0.5 * (15 - 1) = 8, so 1 to 7 are marked and 8 is not.
    // After a partial ROI has been turned into background, the ROI is expected to be whole again.
    const Case cases[] = {
        {"threshold below every value empties the background; its average then does nothing",
         with([](call &c) {
             // No value lies below -5, so selection clears the old marks and the average has no
             // pixels left, although background_present is set.
             c.select = c.compensate = 1, c.select_method = 1, c.compensate_method = 3;
             c.threshold = -5, c.background_present = 1;
         }),
         copy_of(v), copy_of(some_bg), copy_of(whole), false, copy_of(v), copy_of(none),
         copy_of(whole)},
        {"relative select on a constant image skips the compensation", with([](call &c) {
             // With max equal to min there is no range to take a part of. The value 1 is set to
             // show that subtraction is skipped: the image must stay 4.
             c.select = c.compensate = 1, c.select_method = 4, c.compensate_method = 1;
             c.value = 1;
         }),
         filled(5, 3, 4.0f), copy_of(some_bg), copy_of(part_roi), false, filled(5, 3, 4.0f),
         copy_of(some_bg), copy_of(part_roi)},
        {"relative select marks below min + relative (max - min)",
         with([](call &c) { c.select = 1, c.select_method = 4, c.relative = 0.5f; }), copy_of(v),
         copy_of(some_bg), copy_of(whole), true, copy_of(v), below(v, 8.0f), copy_of(whole)},
        {"ROI to background with a whole ROI",
         with([](call &c) { c.select = 1, c.select_method = 3; }), copy_of(v), copy_of(none),
         copy_of(whole), true, copy_of(v), copy_of(whole), copy_of(whole)},
        {"ROI to background with a partial ROI adds to the background",
         with([](call &c) { c.select = 1, c.select_method = 3; }), copy_of(v), copy_of(some_bg),
         copy_of(part_roi), true, copy_of(v), drawn({"###..", ".##..", "....#"}), copy_of(whole)},
        {"ROI to background without a usable ROI ends at once", with([](call &c) {
             // The value 2 would change the image if the failed selection did not stop the run.
             c.select = c.compensate = 1, c.select_method = 3, c.compensate_method = 1;
             c.value = 2;
         }),
         copy_of(v), copy_of(some_bg), copy_of(none), false, copy_of(v), copy_of(some_bg),
         copy_of(none)},
        {"image average select (mean 8, scale 0.5)",
         with([](call &c) { c.select = 1, c.select_method = 2, c.scale = 0.5f; }), copy_of(v),
         copy_of(some_bg), copy_of(part_roi), true, copy_of(v), below(v, 4.0f), copy_of(part_roi)},
        {"compensation by value clamps at 0",
         with([](call &c) { c.compensate = 1, c.compensate_method = 1, c.value = 6; }), copy_of(v),
         copy_of(some_bg), copy_of(part_roi), true, minus_clamped(v, 6), copy_of(some_bg),
         copy_of(part_roi)},
        {"ROI average (2, 3, 7, 8 -> 5)",
         with([](call &c) { c.compensate = 1, c.compensate_method = 2; }), copy_of(v),
         copy_of(some_bg), copy_of(part_roi), true, minus_clamped(v, 5), copy_of(some_bg),
         copy_of(part_roi)},
        {"ROI average over an empty ROI said to be partial",
         with([](call &c) { c.compensate = 1, c.compensate_method = 2, c.roi_not_whole = 1; }),
         copy_of(v), copy_of(some_bg), copy_of(none), false, copy_of(v), copy_of(some_bg),
         copy_of(none)},
        {"background average (1, 15 -> 8)",
         with([](call &c) { c.compensate = 1, c.compensate_method = 3; }), copy_of(v),
         copy_of(some_bg), copy_of(part_roi), true, minus_clamped(v, 8), copy_of(some_bg),
         copy_of(part_roi)},
        {"threshold select, then background average (1, 2, 3 -> 2)", with([](call &c) {
             // Selection must run first: the mask starts empty, and only the freshly marked 1, 2
             // and 3 give the average 2.
             c.select = c.compensate = 1, c.select_method = 1, c.compensate_method = 3;
             c.threshold = 4;
         }),
         copy_of(v), copy_of(none), copy_of(whole), true, minus_clamped(v, 2), below(v, 4.0f),
         copy_of(whole)},
        {"background average without a usable background",
         with([](call &c) { c.compensate = 1, c.compensate_method = 3; }), copy_of(v),
         copy_of(none), copy_of(whole), false, copy_of(v), copy_of(none), copy_of(whole)},
        {"unknown methods do nothing", with([](call &c) {
             // An unknown number is not an error: the call returns true and leaves image and masks
             // as they were.
             c.select = c.compensate = 1, c.select_method = 9, c.compensate_method = 9;
         }),
         copy_of(v), copy_of(some_bg), copy_of(part_roi), true, copy_of(v), copy_of(some_bg),
         copy_of(part_roi)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Fresh copies per case, since the run writes into the image and both masks.
        image im{copy_of(k.start), copy_of(k.bg), copy_of(k.roi)};
        EXPECT_EQ(k.c.run(im), k.returns);
        EXPECT_TRUE(same_bits(im.v, k.values));
        EXPECT_EQ(samples::drawing(im.bg), samples::drawing(k.bg_after));
        EXPECT_EQ(samples::drawing(im.roi), samples::drawing(k.roi_after));
    }
}

TEST(Algorithms_BackgroundSelectCompensate, plane_select_marks_exactly_the_pixels_below) {
    // Four pixels lowered symmetrically about the centre move the fit down by
    // 40 / 357 without tilting it, so exactly they lie below it.
    float_store v = samples::plane(21, 17, 50, 0.5f, -0.75f);
    // The lowered pixels are at columns 4 and 16 and rows 3 and 13. They end about 9.89 below the
    // fit, while the others lie about 0.11 above it, far more than rounding.
    bool_store expected = filled(21, 17, false);
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            v(10 + 6 * sx, 8 + 5 * sy) -= 10;
            expected(10 + 6 * sx, 8 + 5 * sy) = true;
        }
    // The masks start the wrong way round, all background and no ROI, so the test also shows that
    // old marks are dropped and that an empty ROI does not stop the plane select.
    image im{copy_of(v), filled(21, 17, true), filled(21, 17, false)};
    call c;
    c.select = 1, c.select_method = 5;
    EXPECT_TRUE(c.run(im));
    EXPECT_EQ(samples::drawing(im.bg), samples::drawing(expected));
    EXPECT_TRUE(same_bits(im.v, v));
}

TEST(Algorithms_BackgroundSelectCompensate, nan_is_never_background_and_nothing_turns_negative) {
    std::mt19937 rng(3);
    // All 30 pairs of methods run on one NaN pixel in a random image. Return values are not
    // checked, because some pairs may find nothing to average or fit.
    for (int select_method = 1; select_method <= 5; ++select_method)
        for (int method = 1; method <= 6; ++method) {
            SCOPED_TRACE(testing::Message() << select_method << " / " << method);
            image im{samples::random_image(23, 19, rng, 0, 100), samples::random_mask(23, 19, rng),
                     samples::random_mask(23, 19, rng)};
            im.v(4, 5) = NAN;
            call c;
            // With threshold 1e30 every finite pixel is below the level, so in the threshold
            // select only the NaN can stay unmarked. The strip sizes fit a 23 x 19 image, which is
            // why no message is expected at the end.
            c.select = c.compensate = 1, c.select_method = select_method;
            c.compensate_method = method, c.threshold = 1e30f, c.scale = 1, c.value = 10;
            c.two_side = 3, c.indent = 1, c.four_side = 2;
            message_recorder messages;
            c.run(im);
            if (select_method != 3) { // that one turns the ROI into background
                EXPECT_FALSE(im.bg(4, 5));
            }
            // Written as not below 0 rather than at least 0, because the NaN pixel fails both
            // comparisons and has to pass here.
            for (std::uint64_t k = 0; k < im.v.count; ++k)
                ASSERT_FALSE(im.v.data[k] < 0) << k;
            EXPECT_TRUE(messages.texts.empty());
        }
    // A pixel darker than the estimate becomes exactly 0, not -0 or a residue.
    image im{filled(3, 1, 0.1f), filled(3, 1, false), filled(3, 1, true)};
    // The first pixel would become -0.05 and is clamped; the other two subtract their own value
    // and must also come out as plus 0.
    im.v(0, 0) = 0.05f;
    call c;
    c.compensate = 1, c.compensate_method = 1, c.value = 0.1f;
    c.run(im);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(std::signbit(im.v(x, 0)) ? 1 : 0, 0);
    // The sign test alone would let a small positive residue through, so non-zero pixels are
    // counted too.
    EXPECT_EQ(samples::nonzero(im.v), 0);
}

TEST(Algorithms_BackgroundSelectCompensate, background_plane) {
    // Background on a plane around a brighter block 20 above it.
    float_store v = samples::plane(40, 30, 10, 0.5f, 0.25f);
    bool_store bg = filled(40, 30, true);
    // The block is left out of the background. If its 20 extra leaked into the fit, the plane
    // would rise and the differences below would miss 0 and 20.
    for (int y = 10; y < 20; ++y)
        for (int x = 12; x < 28; ++x) {
            v(x, y) += 20;
            bg(x, y) = false;
        }
    image im{copy_of(v), copy_of(bg), filled(40, 30, true)};
    call c;
    c.compensate = 1, c.compensate_method = 6;
    EXPECT_TRUE(c.run(im));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_NEAR(im.v(x, y), bg(x, y) ? 0.0f : 20.0f, 1e-3) << x << ", " << y;

    // A band 2 rows high on a 40 x 30 image stays below a tenth of 30.
    bool_store band = filled(40, 30, false);
    // Rows 7 to 9 span 9 - 7 = 2, short of 30 / 10 = 3. The band crosses all 40 columns, so only
    // its height can cause the refusal.
    for (int x = 0; x < 40; ++x)
        band(x, 7) = band(x, 8) = band(x, 9) = true;
    image narrow{copy_of(v), copy_of(band), filled(40, 30, true)};
    EXPECT_FALSE(c.run(narrow));
    EXPECT_TRUE(same_bits(narrow.v, v));
    // Three rows reach it.
    band(5, 10) = true;
    // The single pixel added in row 10 brings the span to 10 - 7 = 3, which is accepted: the limit
    // itself is enough.
    image wide{copy_of(v), copy_of(band), filled(40, 30, true)};
    EXPECT_TRUE(c.run(wide));
    EXPECT_FALSE(same_bits(wide.v, v));
    // Nothing to fit.
    image empty{copy_of(v), filled(40, 30, false), filled(40, 30, true)};
    // The flag claims a background, yet the empty mask must still be noticed and the image left
    // alone.
    c.background_present = 1;
    EXPECT_FALSE(c.run(empty));
    EXPECT_TRUE(same_bits(empty.v, v));
}

// The plane rises 0.5 per column, and 0.25 remains at every pixel whatever the strip width or row.
// Width 30 is the largest one accepted for 31 columns.
TEST(Algorithms_TwoSideStripCompensate, a_plane_keeps_half_its_slope) {
    for (int W : {1, 3, 12, 30}) {
        SCOPED_TRACE(W);
        float_store v = samples::plane(31, 7, 10, 0.5f, 0.3f);
        message_recorder messages;
        EXPECT_TRUE(two_side_strip_compensate(v, W));
        for (std::uint64_t k = 0; k < v.count; ++k)
            ASSERT_NEAR(v.data[k], 0.25f, 1e-4) << k;
        EXPECT_TRUE(messages.texts.empty());
    }
}

// The image is 9 wide, so 9 tests the upper limit itself and 12 a width beyond it; 0 and -4 do the
// same at the lower end. Each refusal must give one notice and leave the image bit for bit
// unchanged.
TEST(Algorithms_TwoSideStripCompensate, refused_widths) {
    struct Case {
        int W;
        std::string text;
    } const cases[] = {
        {0, "Two Side Strap Width Less Than 1 !"},
        {-4, "Two Side Strap Width Less Than 1 !"},
        {9, "Two Side Strap Width Not Less Than Image Width !"},  // mended
        {12, "Two Side Strap Width Not Less Than Image Width !"}, // mended
    };
    std::mt19937 rng(5);
    const float_store start = samples::random_image(9, 4, rng);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.W);
        float_store v = copy_of(start);
        message_recorder messages;
        // The guard is held during the call to show that this notice is still reported in quiet
        // mode.
        algo::quiet_guard quiet; // not silenced
        EXPECT_FALSE(two_side_strip_compensate(v, c.W));
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.text});
        EXPECT_EQ(messages.kinds, std::vector<qor::message_kind>{qor::message_kind::notice});
        EXPECT_TRUE(same_bits(v, start));
    }
}

// The four-side method as written: a working copy, box means from the old
// values, the ramps over their strip ranges, then the blend and the frame.
float_store plain_four_side(const float_store &v, int I, int W) {
    // Box sides are always odd: W = 4 and W = 5 both give h = 2 and J = 5. Strip centres lie b
    // pixels in from each edge, at P on the near side and Qx or Qy on the far side, so dX and dY
    // are the distances between opposite centres.
    const int nx = v.size[0], ny = v.size[1];
    const int h = W / 2, J = 2 * h + 1, b = I + h;
    const float K = float(b + 1);
    const int P = b, Qx = nx - b - 1, Qy = ny - b - 1;
    const float dX = float(nx - 2 * b - 1), dY = float(ny - 2 * b - 1);
    // Takes row before column. The order of the sum and the multiplication by a reciprocal matter,
    // as the result is compared bit for bit. The divisor stays J * J even if part of a box lies
    // outside.
    auto M = [&](int y, int x) {
        float s = 0;
        for (int j = y - h; j <= y + h; ++j)
            for (int i = x - h; i <= x + h; ++i)
                if (i >= 0 && i < nx && j >= 0 && j < ny)
                    s += v(i, j);
        return s * (1.0f / float(J * J));
    };
    // Means are filled only between the strip centres, the range the ramps and the corner blend
    // read. They come from v, not from the working copy.
    std::vector<float> T(nx), B(nx), Lf(ny), Rt(ny);
    for (int x = P; x <= Qx; ++x)
        T[x] = M(P, x), B[x] = M(Qy, x);
    for (int y = P; y <= Qy; ++y)
        Lf[y] = M(y, P), Rt[y] = M(y, Qx);
    float_store w = copy_of(v);
    // The line through each row equals the left mean at x = K and the right mean dX columns
    // further on, and it is taken off the full width.
    for (int y = P; y <= Qy; ++y) {
        const float s = (Rt[y] - Lf[y]) / dX, o = Lf[y] - s * K;
        for (int x = 0; x < nx; ++x)
            w(x, y) = w(x, y) - (float(x) * s + o);
    }
    // These ramps still use means of the original image, so the general level is now taken off a
    // second time; the corner blend below puts it back once. For a constant 9 that is 9 - 9 - 9 +
    // 9 = 0.
    for (int x = P; x <= Qx; ++x) {
        const float s = (B[x] - T[x]) / dY, o = T[x] - s * K;
        for (int y = 0; y < ny; ++y)
            w(x, y) = w(x, y) - (float(y) * s + o);
    }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // The kept region starts I + W pixels in on the left and top, and the far sides lose
            // one pixel more. For nx = 9, I = 0 and W = 1, columns 1 to 6 stay.
            if (!(I + W <= x && x <= nx - I - W - 2 && I + W <= y && y <= ny - I - W - 2)) {
                w(x, y) = 0;
                continue;
            }
            // D grows downward and H to the right, so each corner mean has most weight near its
            // own corner, and the four weights add up to 1.
            const float D = (float(y) - K) / dY, E = 1 - D, H = (float(x) - K) / dX;
            w(x, y) =
                (H * Rt[P] * E + Lf[P] * (1 - H) * E + Lf[Qy] * (1 - H) * D + H * Rt[Qy] * D) +
                w(x, y);
            if (w(x, y) < 0)
                w(x, y) = 0;
        }
    return w;
}

// Bit equality means that the order of the float operations counts as well. The cases mix odd and
// even widths with and without indent; 4 x 4 with W = 1 is the smallest, where only pixel (1, 1)
// is kept.
TEST(Algorithms_FourSideStripCompensate, equals_the_plain_form) {
    std::mt19937 rng(11);
    struct Case {
        int nx, ny, I, W;
    } const cases[] = {{4, 4, 0, 1},   {5, 9, 0, 1},   {13, 11, 1, 2}, {17, 15, 2, 4},
                       {31, 20, 0, 5}, {24, 19, 3, 3}, {40, 33, 1, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " I " << c.I << " W " << c.W);
        const float_store start = samples::random_image(c.nx, c.ny, rng, 0, 100);
        float_store v = copy_of(start);
        EXPECT_TRUE(four_side_strip_compensate(v, c.I, c.W));
        EXPECT_TRUE(same_bits(v, plain_four_side(start, c.I, c.W)));
    }
}

// Unlike the two-side method, this one removes a slope in both directions completely. Widths 2 and
// 4 use boxes of 3 and 5, and the indent moves the strips inward without changing the result.
TEST(Algorithms_FourSideStripCompensate, planes_and_constants_become_zero) {
    for (int W : {1, 2, 4, 7})
        for (int I : {0, 3}) {
            SCOPED_TRACE(testing::Message() << "I " << I << " W " << W);
            for (int kind = 0; kind < 2; ++kind) {
                float_store v =
                    kind == 0 ? samples::plane(37, 29, 20, 0.75f, 1.5f) : filled(37, 29, 9.0f);
                EXPECT_TRUE(four_side_strip_compensate(v, I, W));
                for (std::uint64_t k = 0; k < v.count; ++k)
                    ASSERT_NEAR(v.data[k], 0.0f, 1e-3) << k;
            }
        }
}

TEST(Algorithms_FourSideStripCompensate, frame_and_box_sizes) {
    // I = 0, W = 1: the boxes are the edge pixels themselves; an interior 10
    // above a constant edge keeps its 10 inside a frame of 1 pixel on the
    // left and top and 2 on the right and bottom.
    float_store v = filled(9, 8, 3.0f);
    // The raised part reaches column 7 and row 6, but those belong to the wider far frame and are
    // expected to be 0. The kept pixels give 13 - 3 - 3 + 3 = 10.
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 8; ++x)
            v(x, y) = 13;
    EXPECT_TRUE(four_side_strip_compensate(v, 0, 1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_NEAR(v(x, y), (x >= 1 && x <= 6 && y >= 1 && y <= 5) ? 10.0f : 0.0f, 1e-5)
                << x << ", " << y;

    // W = 4: 5 x 5 boxes centred two pixels in, divided by 25. A dip of 25
    // on row 0 at column 7 lowers the top strip's means (rows 0 .. 4) of
    // columns 5 .. 9 by 1; at (9, 7) the column ramp then rises by 1 over
    // dY = 10 from row K = 3, and the pixel keeps 1 - 0.4.
    float_store dip = filled(21, 15, 5.0f);
    // The pixel becomes -20, so a box holding it averages (24 * 5 - 20) / 25 = 4. In row 7 the
    // ramp is 4 + 4 / 10 = 4.4, which leaves 5 - 5 - 4.4 + 5 = 0.6; row 9 leaves 0.4.
    dip(7, 0) = 5 - 25;
    EXPECT_TRUE(four_side_strip_compensate(dip, 0, 4));
    EXPECT_NEAR(dip(9, 7), 0.6f, 1e-5);
    EXPECT_NEAR(dip(10, 7), 0.0f, 1e-5); // column 10's box (8 .. 12) misses it
    EXPECT_NEAR(dip(9, 9), 0.4f, 1e-5);
}

// Width is checked before indent, as the case with both wrong shows. An image needs at least 2 *
// (I + W) + 2 pixels each way: for I = 1 and W = 2 that is 8, so 8 x 7 fails and 8 x 8 passes. In
// the last case I + W exceeds the int range and must still be refused.
TEST(Algorithms_FourSideStripCompensate, refusals) {
    struct Case {
        int nx, ny, I, W;
        std::string text; // empty: accepted
    } const cases[] = {
        {20, 20, 0, 0, "Four Side Strap Width Less Than 1 !"},
        {20, 20, -1, 0, "Four Side Strap Width Less Than 1 !"},
        {20, 20, -1, 2, "Four Side Indent Less Than 0 !"},
        {6, 6, 1, 2, "Four Side Strap Too Wide For Image !"}, // mended: no inner region
        {8, 7, 1, 2, "Four Side Strap Too Wide For Image !"},
        {8, 8, 1, 2, ""},
        {1, 1, 0, 1, "Four Side Strap Too Wide For Image !"},
        {0, 0, 0, 1, "Four Side Strap Too Wide For Image !"},
        {50, 50, 2147483000, 1000, "Four Side Strap Too Wide For Image !"},
    };
    std::mt19937 rng(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " I " << c.I << " W " << c.W);
        const float_store start = samples::random_image(c.nx, c.ny, rng, 0, 100);
        float_store v = copy_of(start);
        message_recorder messages;
        // Held for the same purpose as in the two-side test, but these refusals are reported as
        // errors, not notices.
        algo::quiet_guard quiet; // not silenced
        EXPECT_EQ(four_side_strip_compensate(v, c.I, c.W), c.text.empty());
        if (c.text.empty()) {
            EXPECT_TRUE(messages.texts.empty());
            continue;
        }
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.text});
        EXPECT_EQ(messages.kinds, std::vector<qor::message_kind>{qor::message_kind::error});
        EXPECT_TRUE(same_bits(v, start));
    }
    // Through the routine: a strip refusal returns false.
    image im{filled(6, 6, 1.0f), filled(6, 6, false), filled(6, 6, true)};
    call c;
    // Indent 1 and width 2 need 8 pixels each way and the image has 6. The two-side width 6 below
    // equals the image width, so it is refused as well, and each call adds one message.
    c.compensate = 1, c.compensate_method = 5, c.indent = 1, c.four_side = 2;
    message_recorder messages;
    EXPECT_FALSE(c.run(im));
    c.compensate_method = 4, c.two_side = 6;
    EXPECT_FALSE(c.run(im));
    EXPECT_EQ(messages.texts.size(), 2u);
}

// Tiny and long shapes go through every pair of methods with random masks; what counts is that
// each run ends without touching memory outside. Strips that do not fit are expected, so the
// messages are caught but not examined.
TEST(Algorithms_BackgroundSelectCompensate, small_and_odd_shapes_stay_inside) {
    std::mt19937 rng(9);
    for (const samples::shape s : samples::shapes_with_long_rows())
        for (int select_method = 1; select_method <= 5; ++select_method)
            for (int method = 1; method <= 6; ++method) {
                image im{samples::random_image(s.nx, s.ny, rng),
                         samples::random_mask(s.nx, s.ny, rng),
                         samples::random_mask(s.nx, s.ny, rng)};
                call c;
                c.select = c.compensate = 1, c.select_method = select_method;
                c.compensate_method = method, c.two_side = 2, c.indent = 0, c.four_side = 1;
                c.background_present = c.roi_not_whole = 1;
                message_recorder messages;
                c.run(im);
            }
    image im{filled(5, 4, 1.0f), filled(5, 3, false), filled(5, 4, true)};
    // The default call selects and compensates nothing and still throws, so the sizes are checked
    // whether or not there is work to do. Here the background is one row short; below, the ROI is
    // one column short.
    EXPECT_THROW(call{}.run(im), qor::DimError);
    im.bg = filled(5, 4, false);
    im.roi = filled(4, 4, true);
    EXPECT_THROW(call{}.run(im), qor::DimError);
}

} // namespace
