/*
 * Checks the Canny contour routine together with its linking and thinning steps, using refusal
 * cases, properties of the result, small worked examples and a plain reference form. The routine
 * overwrites its image with the contour, so the tests keep a start image and run on copies. A
 * pixel takes part when it is in the ROI and not background. The canny() helper unpacks a set of
 * switches into the long parameter list, and scene() supplies an image with strong edges among
 * noise. Masks given to the thinning mark contour pixels as false, hence the inversions around the
 * drawings.
 */
#include "algorithms/core/quiet_mode.h"
#include "algorithms/morphology/canny_contour.h"

#include "message_recorder.h"
#include "plain_contours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace morph_test;

namespace {

// The field order matters, since the tests fill it by position: {false, true} turns on
// differential, and {false, false, true} thresholding. Fields left out keep these defaults, with
// ratio 1.
struct switches {
    bool prefilter = false, differential = false, thresholding = false;
    float ratio = 1.0f;
    bool reject = false, link = false;
};

void canny(float_store &d, const bool_store &b, const bool_store &r, int NL, const switches &s) {
    MyCannyWQ(d, b, r, NL, s.prefilter, s.differential, s.thresholding, s.ratio, s.reject, s.link);
}

// A bright square and a disc on a noisy ramp: real edges among weak ones.
float_store scene(int nx, int ny, unsigned seed) {
    std::mt19937 rng(seed);
    float_store s = random_image(nx, ny, rng, 0.0f, 20.0f);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // The ramp rises by 2 per column, well below the noise span of 20, while the square
            // adds 150 and the disc takes away 100.
            s(x, y) += float(x) * 2.0f;
            if (x > nx / 5 && x < nx / 2 && y > ny / 4 && y < 3 * ny / 4)
                s(x, y) += 150.0f;
            const float dx = float(x) - 0.7f * float(nx), dy = float(y) - 0.5f * float(ny);
            // 0.04 is 0.2 squared, so the disc has a radius of a fifth of the width, about 8
            // pixels in a 41-pixel row.
            if (dx * dx + dy * dy < 0.04f * float(nx * nx))
                s(x, y) -= 100.0f;
        }
    return s;
}

} // namespace

TEST(CannyContour_MyCannyWQ, refusals_message_once_and_change_nothing) {
    struct Case {
        const char *name;
        int NL;
        switches s;
        int processed; // pixels processed in a 10 x 10 image
        bool uniform;
        const char *text; // nullptr: it runs
    };
    // Both sides of the region limit are covered: 63 processed pixels are refused and 64 run. The
    // flat image is paired with the differential switch, which needs a signal range.
    const Case cases[] = {
        {"NL 2", 2, {}, 100, false, "MyCannyWQ: NL < 3 , Procedure is canceled"},
        {"NL 100", 100, {}, 100, false, "MyCannyWQ: NL > 99 , Procedure is canceled"},
        {"flat differential",
         3,
         {false, true},
         100,
         true,
         "Too Small Signal Range, Procedure is canceled"},
        {"63 pixels",
         3,
         {false, false, true},
         63,
         false,
         "Too Small Active Region, Procedure is canceled"},
        {"64 pixels", 3, {false, false, true}, 64, false, nullptr},
    };
    std::mt19937 rng(1);
    for (const Case &c : cases) {
        const float_store start = c.uniform ? image(10, 10, 0.0f) : scene(10, 10, 2);
        bool_store bkgr = mask(10, 10, false);
        const bool_store roi = mask(10, 10, true);
        // Turns the tail of the mask into background, which leaves exactly c.processed pixels, as
        // the ROI covers the whole image.
        for (int k = c.processed; k < 100; ++k)
            bkgr.data[k] = true;
        float_store data = copy_of(start);
        message_recorder messages;
        canny(data, bkgr, roi, c.NL, c.s);
        if (c.text) {
            EXPECT_EQ(messages.texts, std::vector<std::string>{c.text}) << c.name;
            EXPECT_EQ(messages.kinds, std::vector<qor::message_kind>{qor::message_kind::notice})
                << c.name;
            EXPECT_TRUE(same_bits(data, start)) << c.name;
            float_store quiet = copy_of(start);
            // The recorder is still active here, so an unchanged count of 1 shows that the second
            // refusal sent nothing.
            algo::quiet_guard silent;
            canny(quiet, bkgr, roi, c.NL, c.s);
            EXPECT_EQ(messages.texts.size(), 1u) << c.name << ": the silent flag";
            EXPECT_TRUE(same_bits(quiet, start)) << c.name;
        } else {
            EXPECT_TRUE(messages.texts.empty()) << c.name;
            // An unchanged image would mean that the run was refused without a message.
            EXPECT_FALSE(same_bits(data, start)) << c.name;
        }
    }
}

TEST(CannyContour_MyCannyWQ, results) {
    std::mt19937 rng(3);
    {
        float_store d = image(12, 9, 5.0f);
        canny(d, mask(12, 9, false), mask(12, 9, true), 3, {});
        EXPECT_EQ(samples::nonzero(d), 0) << "uniform image";
    }
    const float_store start = scene(41, 33, 4);
    bool_store bkgr, roi;
    random_masks(41, 33, rng, bkgr, roi);
    {
        float_store d = copy_of(start);
        // Prefilter alone. Without thresholding or rejection the output must still hold nothing
        // but 0 and 1.
        canny(d, bkgr, roi, 3, {true});
        int contour = 0;
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 41; ++x) {
                if (!processed(bkgr, roi, x, y)) {
                    EXPECT_EQ(d(x, y), 0.0f) << "unprocessed " << x << "," << y;
                }
                EXPECT_TRUE(d(x, y) == 0.0f || d(x, y) == 1.0f);
                contour += d(x, y) == 1.0f;
            }
        // Guards against an all-zero output, which would pass the checks inside the loop.
        EXPECT_GT(contour, 20);
    }
    // An even NL must act as the next odd one, so 4 gives the same bits as 5.
    for (int NL : {4, 6, 8}) {
        float_store even = copy_of(start), odd = copy_of(start);
        canny(even, bkgr, roi, NL, {true, false, true, 1.0f, true, true});
        canny(odd, bkgr, roi, NL + 1, {true, false, true, 1.0f, true, true});
        EXPECT_TRUE(same_bits(even, odd)) << "NL " << NL;
    }
    for (int NL : {3, 7, 11}) {
        // Contour pixels must keep at least h from each border. For NL 7, h is 3, which allows
        // columns 3 to 37 and rows 3 to 29 of the 41 x 33 image.
        const int h = NL / 2;
        float_store d = copy_of(start);
        canny(d, bkgr, roi, NL, {false, true, true, 0.5f, true, false});
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 41; ++x)
                if (d(x, y) != 0.0f) {
                    EXPECT_TRUE(x >= h && x <= 40 - h && y >= h && y <= 32 - h)
                        << "NL " << NL << " at " << x << "," << y;
                }
    }
    // Thresholding without rejection keeps labels 1 and 2 as contour; ratio 0
    // makes both thresholds 0, so rejection keeps every maximum.
    for (const switches &s : {switches{false, false, true, 1.0f, false, false},
                              switches{false, false, true, 0.0f, true, false},
                              switches{true, true, true, 2.0f, false, true}}) {
        // The same switches without thresholding and rejection; prefilter, differential and link
        // stay, so a difference could come from those two steps alone.
        switches off = s;
        off.thresholding = false;
        off.reject = false;
        float_store on = copy_of(start), without = copy_of(start);
        canny(on, bkgr, roi, 5, s);
        canny(without, bkgr, roi, 5, off);
        EXPECT_TRUE(same_bits(on, without)) << "ratio " << s.ratio << " reject " << s.reject;
    }
}

TEST(CannyContour_Link, fills_the_gaps_around_a_single_label_in_row_order) {
    algo::detail::label_store labels(5, 5);
    labels.fill(0);
    labels(2, 2) = 3;
    algo::detail::canny_link(labels, mask(5, 5, false), mask(5, 5, true));
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (labels(x, y) != 0 && !(x == 2 && y == 2)) {
                set.push_back({x, y});
                EXPECT_EQ(labels(x, y), 3);
            }
    // The expected list isn't symmetric: three diagonal neighbours take over label 3, while (3, 3)
    // and the four direct neighbours stay 0.
    EXPECT_EQ(set, (std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {1, 3}}));
}

TEST(CannyContour_ThinContourMask, corner_run_and_code_table) {
    struct Case {
        const char *name;
        std::initializer_list<const char *> contour, after; // '#' = contour pixel
    };
    const Case cases[] = {
        {"L corner, code 152",
         {".....", "..#..", "..##.", "....."},
         {".....", "..#..", "...#.", "....."}},
        {"horizontal run, code 146", {".....", ".###.", "....."}, {".....", ".###.", "....."}},
        {"no contour", {"...", "..."}, {"...", "..."}},
    };
    for (const Case &c : cases) {
        bool_store m = samples::drawn(c.contour);
        // The drawings mark contour pixels with '#', which is true, but the thinning expects them
        // as false. The second inversion brings the result back to the convention of the drawings.
        invert_mask(m);
        thin_contour_mask(m, 100);
        invert_mask(m);
        EXPECT_EQ(samples::drawing(m), samples::drawing(samples::drawn(c.after))) << c.name;
    }
    // Runs through all 512 codes, so an extra deletable code fails the test just as a lost one
    // does. Code 152 of the corner above is in the list, and 146 of the run is not, in line with
    // the two drawings.
    std::vector<int> codes;
    for (int code = 0; code < 512; ++code)
        if (algo::detail::contour_code_deletable(code))
            codes.push_back(code);
    EXPECT_EQ(codes,
              (std::vector<int>{27,  89,  91,  152, 153, 155, 176, 180, 184, 185, 188, 216, 217,
                                219, 240, 244, 248, 249, 252, 308, 408, 409, 411, 432, 436, 440,
                                441, 444, 464, 472, 473, 475, 496, 500, 504, 505, 508}));
}

// Whole passes to the limit in the plain form: the early stop after a pass
// that removed nothing, and the stop on the counts, must give the same mask.
TEST(CannyContour_ThinContourMask, equals_plain_form) {
    std::mt19937 rng(5);
    for (auto [nx, ny] :
         std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 2}, {7, 5}, {16, 11}, {31, 23}})
        for (double p : {0.2, 0.5, 0.9, 1.0})
            for (int passes : {0, 1, 2, 100}) {
                // True is background here, so p = 1.0 gives a mask without contour and p = 0.2 one
                // that is mostly contour. Pass counts 0 to 2 stop early, while 100 leaves room for
                // the thinning to settle.
                bool_store m = samples::random_mask(nx, ny, rng, p);
                bool_store plain_m = copy_of(m);
                thin_contour_mask(m, passes);
                plain::thin_contour_mask(plain_m, passes);
                EXPECT_TRUE(same_bits(m, plain_m))
                    << nx << "x" << ny << " p " << p << " passes " << passes;
            }
}

TEST(CannyContour_MyCannyWQ, equals_plain_form_for_every_switch) {
    std::mt19937 rng(6);
    // Covers all the runs below, so notices from switch combinations that get refused stay silent.
    algo::quiet_guard quiet;
    for (auto [nx, ny] : std::vector<std::pair<int, int>>{{23, 19}, {40, 31}}) {
        const float_store start = scene(nx, ny, unsigned(nx));
        bool_store bkgr, roi;
        random_masks(nx, ny, rng, bkgr, roi);
        for (int NL : {3, 7})
            for (int bits = 0; bits < 32; ++bits) {
                // One bit per switch, so the number in a failure message can be read back: 20 is
                // 16 + 4, link with thresholding. The 32 values cover each on/off combination.
                const switches s{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, 0.8f,
                                 (bits & 8) != 0, (bits & 16) != 0};
                float_store fast = copy_of(start), slow = copy_of(start);
                canny(fast, bkgr, roi, NL, s);
                plain::canny(slow, bkgr, roi, NL, s.prefilter, s.differential, s.thresholding,
                             s.ratio, s.reject, s.link);
                EXPECT_TRUE(same_bits(fast, slow))
                    << nx << "x" << ny << " NL " << NL << " switches " << bits;
            }
    }
}
