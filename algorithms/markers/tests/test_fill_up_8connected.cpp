/*
 * Checks a fill that replaces pixels by an inverse-distance average of the ends of eight rays,
 * then takes a median. A slow version of the same rule gives the reference on random images, and
 * small images worked by hand pin single cases. Further tests cover the limits on scale and
 * direction, the texts reported on refusal, and a division by a flat image into a separate output.
 * The fill changes its image and mask in place, so whatever is compared later is copied before the
 * call.
 */
#include "algorithms/markers/fill_up_8connected.h"

#include "algorithms/core/median_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The fill as written: each ray walked step by step, pixels visited top down.
void plain_fill(float_store &data, bool_store &bkgr, const bool_store &roi, int bg_fill_flag,
                int direction, float scale) {
    const int nx = data.size[0], ny = data.size[1];
    // Rays 0 to 3 run along the axes and 4 to 7 along the diagonals, which the k < 4 test below
    // relies on. Opposite rays are 0 and 1, 2 and 3, 4 and 7, 5 and 6.
    const int dx[8] = {0, 0, -1, 1, -1, 1, -1, 1}, dy[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    // Results go to copies, so ray ends and their flags are read from the untouched input and the
    // visiting order cannot affect the outcome.
    float_store r;
    r = data;
    bool_store bk;
    bk = bkgr;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (!roi(x, y) || (bg_fill_flag != 1 && bkgr(x, y)))
                continue;
            int n[8];
            bool open = true;
            for (int k = 0; k < 8; ++k) {
                n[k] = 0;
                int i = x + dx[k], j = y + dy[k];
                // A ray runs to the last ROI pixel before a gap or the image edge. Background
                // pixels do not stop it; they matter only when the ray ends on one.
                while (i >= 0 && j >= 0 && i < nx && j < ny && roi(i, j)) {
                    ++n[k];
                    i += dx[k];
                    j += dy[k];
                }
                // A single ray of length 0 leaves the pixel alone, so pixels on the image border
                // or touching a non-ROI pixel are not filled.
                open = open && n[k] > 0;
            }
            if (!open)
                continue;
            float W = 0, S = 0;
            for (int k = 0; k < 8; ++k) {
                const int ex = x + n[k] * dx[k], ey = y + n[k] * dy[k];
                if (bkgr(ex, ey))
                    continue;
                float d = k < 4 ? float(n[k]) : float(n[k]) * std::sqrt(2.0f);
                // Directions 0 to 7 name each axis twice: 1 and 5 both choose the diagonal made of
                // rays 5 and 6.
                const int axis = direction % 4;
                const bool chosen = (axis == 0 && k < 2) || (axis == 1 && (k == 5 || k == 6)) ||
                                    (axis == 2 && (k == 2 || k == 3)) ||
                                    (axis == 3 && (k == 4 || k == 7));
                // Compared in double, 0.01f is slightly below 0.01 and so counts as no preference.
                // A scale above 1 shortens the chosen rays and raises their weight.
                if (double(scale) >= 0.01 && chosen)
                    d /= scale;
                // A huge scale can shrink a distance to almost nothing: 5 steps at scale 1000000
                // become 0.000005, and the ray is dropped instead of outweighing the others.
                if (d < 0.001f)
                    continue;
                W += 1.0f / d;
                S += data(ex, ey) / d;
            }
            // No ray gave a usable end, and dividing would be 0 / 0.
            if (W == 0)
                continue;
            r(x, y) = S / W;
            if (bg_fill_flag == 1)
                bk(x, y) = false;
        }
    // The median comes after the whole fill, with the filled values and the updated mask; run
    // earlier, it would hand smoothed ends to the rays.
    median_filter(r, bk, roi, 1, 3);
    data = r;
    bkgr = bk;
}

TEST(Algorithms_FillUp8connected, equals_plain_form_on_random_images) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dir(0, 7), flag(0, 1);
    const float scales[] = {1.0f, 2.0f, 0.3f, 0.005f, 1000000.0f};
    for (const samples::shape sh : samples::shapes_with_long_rows())
        for (float scale : scales) {
            float_store a = samples::random_image(sh.nx, sh.ny, rng);
            bool_store bk = samples::random_mask(sh.nx, sh.ny, rng, 0.15);
            const bool_store roi = samples::random_mask(sh.nx, sh.ny, rng, 0.8);
            float_store b;
            b = a;
            bool_store bk2;
            bk2 = bk;
            const int f = flag(rng), d = dir(rng);
            fill_up_8connected(a, bk, roi, f, d, scale);
            plain_fill(b, bk2, roi, f, d, scale);
            // The match is exact, with no tolerance, so a change in the order of the float sums
            // can make this fail.
            EXPECT_TRUE(samples::same_bits(a, b)) << sh.nx << "x" << sh.ny << " " << scale;
            EXPECT_TRUE(samples::same_bits(bk, bk2)) << sh.nx << "x" << sh.ny;
        }
}

// A 3 x 3 image, all ROI: the centre's rays end on the eight border pixels.
float_store ring_of_values(int nx, int ny) {
    float_store d = samples::filled(nx, ny, 0.0f);
    const int cx = nx / 2, cy = ny / 2;
    // axis ends 10, 10, 30, 30; diagonal ends 0, 0, 40, 40: the average is 20.
    d(cx, cy + 1) = 10, d(cx, cy - 1) = 30, d(cx - 1, cy) = 10, d(cx + 1, cy) = 30;
    // The weights cancel out: (80 + 80 / sqrt 2) / (4 + 4 / sqrt 2) = 20.
    d(cx - 1, cy + 1) = 0, d(cx + 1, cy + 1) = 40, d(cx - 1, cy - 1) = 0, d(cx + 1, cy - 1) = 40;
    d(cx, cy) = 500;
    return d;
}

TEST(Algorithms_FillUp8connected, hand_cases) {
    {
        // Interior pixel: inverse-distance average 20, also the median of its window.
        float_store d = ring_of_values(3, 3);
        bool_store bk = samples::filled(3, 3, false);
        fill_up_8connected(d, bk, samples::filled(3, 3, true), 0, 0, 1);
        // The median window then holds 0, 0, 10, 10, 20, 30, 30, 40, 40, and its fifth value is
        // again 20.
        EXPECT_NEAR(d(1, 1), 20.0f, 1e-4f);
    }
    {
        // Isolated ROI pixel keeps its value.
        float_store d = ring_of_values(5, 5);
        bool_store bk = samples::filled(5, 5, false);
        bool_store roi = samples::filled(5, 5, false);
        roi(2, 2) = true;
        fill_up_8connected(d, bk, roi, 0, 0, 1);
        // The neighbours outside the ROI hold at most 40, so an exact 500 shows that the median
        // leaves them out too.
        EXPECT_EQ(d(2, 2), 500.0f);
    }
    {
        // All eight ray ends on background: the pixel keeps its value (and the
        // median sees it alone).
        float_store d = ring_of_values(3, 3);
        bool_store bk = samples::filled(3, 3, true);
        bk(1, 1) = false;
        fill_up_8connected(d, bk, samples::filled(3, 3, true), 0, 0, 1);
        EXPECT_EQ(d(1, 1), 500.0f);
    }
    {
        // Scale 2, direction 0: vertical ends 3 away weigh 2/3, horizontal ends 6
        // away 1/6. Only the centre and the four axis ends are not background, so
        // the diagonals drop out and the median pass sees the centre alone.
        const int nx = 13, ny = 7;
        float_store d = samples::filled(nx, ny, 0.0f);
        bool_store bk = samples::filled(nx, ny, true);
        // Only the first entry spells out its type, and the list takes it for the rest. The last
        // entry is the centre.
        for (auto [x, y, v] :
             {std::array<int, 3>{6, 6, 30}, {6, 0, 60}, {0, 3, 120}, {12, 3, 240}, {6, 3, 0}}) {
            bk(x, y) = false;
            d(x, y) = float(v);
        }
        fill_up_8connected(d, bk, samples::filled(nx, ny, true), 0, 0, 2);
        // This is (60 + 60) / (5 / 3) = 72; without the preference the average would be 90.
        EXPECT_NEAR(d(6, 3), (2.0f / 3 * 90 + 1.0f / 6 * 360) / (4.0f / 3 + 1.0f / 3), 1e-4f);
    }
    {
        // bg_fill_flag 1: a filled background pixel loses its flag, edge pixels keep theirs.
        float_store d = ring_of_values(3, 3);
        bool_store bk = samples::filled(3, 3, false);
        bk(1, 1) = true;
        // A corner has rays of length 0, so even with flag 1 it is not filled.
        bk(0, 0) = true;
        fill_up_8connected(d, bk, samples::filled(3, 3, true), 1, 0, 1);
        EXPECT_FALSE(bk(1, 1));
        EXPECT_TRUE(bk(0, 0));
    }
}

// A scale below 0.01 turns the axis preference off and the direction no longer matters, so 9 is
// accepted at 0.005 while 8 is refused at 1. Quiet mode silences the scale text but not LOUT.
TEST(Algorithms_FillUp8connected, scales_directions_and_messages) {
    struct Case {
        const char *name;
        int direction;
        float scale;
        bool quiet;
        std::vector<std::string> texts;
        bool changed;
    } const cases[] = {
        {"scale 1", 0, 1.0f, false, {}, true},
        {"scale 0.005, no preference", 9, 0.005f, false, {}, true},
        {"float 0.01, no preference", 9, 0.01f, false, {}, true},
        {"scale too small", 0, 0.0005f, false, {"Scale < 0.0010"}, false},
        {"scale too small, quiet", 0, 0.0005f, true, {}, false},
        {"direction out of range", 8, 1.0f, false, {"LOUT"}, false},
        {"direction out of range, quiet", -1, 1.0f, true, {"LOUT"}, false},
    };
    std::mt19937 rng(3);
    const float_store start = samples::random_image(9, 8, rng);
    const bool_store roi = samples::drawn({".........", ".#######.", ".#######.", ".#######.",
                                           ".#######.", ".#######.", ".........", "........."});
    float_store plain;
    plain = start;
    bool_store pbk = samples::filled(9, 8, false);
    // Dividing the chosen distances by 1 changes nothing, so this result serves as the reference
    // for every case without a preference.
    fill_up_8connected(plain, pbk, roi, 0, 0, 1);
    for (const Case &c : cases) {
        message_recorder messages;
        algo::quiet_guard quiet(c.quiet ? 1 : 0);
        float_store d;
        d = start;
        bool_store bk = samples::filled(9, 8, false);
        fill_up_8connected(d, bk, roi, 0, c.direction, c.scale);
        EXPECT_EQ(messages.texts, c.texts) << c.name;
        EXPECT_EQ(samples::same_bits(d, start), !c.changed) << c.name;
        if (c.changed) {
            EXPECT_TRUE(samples::same_bits(d, plain)) << c.name; // no axis preference
        }
    }
    float_store d;
    d = start;
    bool_store bk = samples::filled(9, 8, false);
    EXPECT_THROW(fill_up_8connected(d, bk, samples::filled(9, 7, true), 0, 0, 1), qor::DimError);
}

TEST(Algorithms_FlatFieldCorrectionInto, cases) {
    std::mt19937 rng(8);
    const float_store image = samples::random_image(7, 6, rng, 1.0f, 50.0f);
    {
        message_recorder messages;
        float_store out = samples::filled(7, 6, -1.0f);
        flat_field_correction_into(image, samples::filled(7, 6, 3.0f), out);
        EXPECT_TRUE(samples::same_bits(out, image));
        EXPECT_TRUE(messages.texts.empty());
    }
    {
        // One flagged pixel (q = 8) keeps image / q, its rays all being of length 0.
        float_store flat = samples::filled(7, 6, 1.0f);
        // The value is 336 / 35 = 9.6, which makes the mean 50.6 / 42, about 1.205, and this
        // pixel's gain about 7.97.
        flat(3, 2) = 8.0f * 42 / (42 - 8.0f + 1);
        const float m = (41.0f + flat(3, 2)) / 42;
        float_store out = samples::filled(7, 6, -1.0f);
        flat_field_correction_into(image, flat, out);
        EXPECT_FLOAT_EQ(out(3, 2), image(3, 2) / (flat(3, 2) / m));
        EXPECT_FLOAT_EQ(out(0, 0), image(0, 0) / (1.0f / m));
    }
    struct Refused {
        const char *name;
        int fx, fy, ox, oy;
        // A flat of 0 and one of INFINITY are both refused, with the same text.
        float flat_value;
        bool quiet;
        std::vector<std::string> texts;
    } const refused[] = {
        {"flat of another size",
         6,
         6,
         7,
         6,
         1.0f,
         false,
         {"Images have different dimensions. Procedure is terminated"}},
        {"output of another size",
         7,
         6,
         7,
         5,
         1.0f,
         false,
         {"Images have different dimensions. Procedure is terminated"}},
        {"another size, quiet", 6, 6, 7, 6, 1.0f, true, {}},
        {"zero mean",
         7,
         6,
         7,
         6,
         0.0f,
         false,
         {"Flat field mean is zero. Procedure is terminated"}},
        {"infinite mean",
         7,
         6,
         7,
         6,
         INFINITY,
         false,
         {"Flat field mean is zero. Procedure is terminated"}},
        {"zero mean, quiet", 7, 6, 7, 6, 0.0f, true, {}},
    };
    for (const Refused &c : refused) {
        message_recorder messages;
        algo::quiet_guard quiet(c.quiet ? 1 : 0);
        // The output starts at -1 so that a write made before the refusal would show.
        float_store out = samples::filled(c.ox, c.oy, -1.0f);
        flat_field_correction_into(image, samples::filled(c.fx, c.fy, c.flat_value), out);
        EXPECT_EQ(messages.texts, c.texts) << c.name;
        EXPECT_EQ(samples::nonzero(out), c.ox * c.oy) << c.name;
        for (std::uint64_t i = 0; i < out.count; ++i)
            ASSERT_EQ(out.data[i], -1.0f) << c.name;
    }
}

} // namespace
