// Every routine of the morphology and gradient families on degenerate images,
// against the plain forms; run under the sanitizers, this also shows that
// nothing is read or written outside the stores.
#include "algorithms/core/quiet_mode.h"
#include "algorithms/morphology/canny_contour.h"
#include "algorithms/morphology/crimmins_speckle_removal.h"
#include "algorithms/morphology/foreground.h"
#include "algorithms/morphology/gradient_3x3.h"
#include "algorithms/morphology/mask_morphology.h"
#include "algorithms/morphology/morph_filter_set.h"
#include "algorithms/morphology/retinae_grad.h"
#include "algorithms/morphology/steep_thinning.h"
#include "algorithms/morphology/van_gogh_filter.h"

#include "morphology_fixture.h"
#include "plain_contours.h"
#include "plain_crimmins.h"
#include "plain_foreground.h"
#include "plain_mask_morphology.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace morph_test;

namespace {

using routine = std::function<void(float_store &, const bool_store &, const bool_store &)>;

// Pairs a tested routine with its reference under one call shape of image, background and ROI. All
// other parameters are bound inside the two lambdas and must be identical in both, or the
// comparison means nothing.
struct Routine {
    std::string name;
    routine fast, plain;
    bool keeps_unprocessed = true; // Canny's map replaces the whole image
};

// Builds the table that the tests loop over. The lambdas outlive the loops that create them, so
// they capture d, code and the other parameters by value; references would dangle by the time a
// test makes the call.
std::vector<Routine> every_routine() {
    std::vector<Routine> all;
    // Codes 0 and 15 are outside the valid range and leave the image alone. The diameter 11
    // exceeds every side of the images used here, so the element is clipped all round.
    for (float d : {1.5f, 3.0f, 11.0f})
        for (int code = 0; code <= 15; ++code)
            all.push_back({"morph " + std::to_string(code) + " d " + std::to_string(d),
                           [=](auto &f, auto &b, auto &r) { morph_filter_set(f, b, r, d, code); },
                           [=](auto &f, auto &b, auto &r) { plain_morph(f, b, r, d, code); }});
    all.push_back({"open close", [](auto &f, auto &b, auto &r) { open_close_filter(f, b, r, 3); },
                   [](auto &f, auto &b, auto &r) {
                       // Code 3 comes before code 4 here, and the close-open entry below has them
                       // reversed. The order changes the result, so the two entries cannot share
                       // one reference.
                       plain_morph(f, b, r, 3, 3);
                       plain_morph(f, b, r, 3, 4);
                   }});
    all.push_back({"close open", [](auto &f, auto &b, auto &r) { close_open_filter(f, b, r, 3); },
                   [](auto &f, auto &b, auto &r) {
                       plain_morph(f, b, r, 3, 4);
                       plain_morph(f, b, r, 3, 3);
                   }});
    for (int kind = 0; kind <= 10; ++kind)
        all.push_back({"gradient " + std::to_string(kind),
                       [=](auto &f, auto &b, auto &r) { gradient_3x3(f, b, r, kind); },
                       [=](auto &f, auto &b, auto &r) { plain_gradient(f, b, r, kind); }});
    // A window of 9 is again larger than any side of the tested images.
    for (int d : {2, 3, 9})
        all.push_back({"half window " + std::to_string(d),
                       [=](auto &f, auto &b, auto &r) { half_window_gradient(f, b, r, d); },
                       [=](auto &f, auto &b, auto &r) { plain_half_window(f, b, r, d); }});
    for (int d : {3, 5})
        for (float t : {0.0f, 0.2f})
            all.push_back({"steep " + std::to_string(d) + " t " + std::to_string(t),
                           [=](auto &f, auto &b, auto &r) { steep_thinning(f, b, r, d, t, 2); },
                           [=](auto &f, auto &b, auto &r) { plain_steep(f, b, r, d, t, 2); }});
    // The contour operators, silenced: tiny shapes meet their refusals.
    for (int NL : {3, 7})
        for (int bits : {0, 31, 21}) {
            // Each switch is one bit, in the order p, d, t, w, l. The value 0 turns all of them
            // off, 31 turns all on, and 21 = 1 + 4 + 16 sets p, t and l only.
            const bool p = bits & 1, d = bits & 2, t = bits & 4, w = bits & 8, l = bits & 16;
            all.push_back(
                {"canny " + std::to_string(NL) + " switches " + std::to_string(bits),
                 [=](auto &f, auto &b, auto &r) {
                     // The guard lasts until the lambda returns, so messages are held back just
                     // for this one call.
                     algo::quiet_guard quiet;
                     MyCannyWQ(f, b, r, NL, p, d, t, 1.0f, w, l);
                 },
                 [=](auto &f, auto &b, auto &r) { plain::canny(f, b, r, NL, p, d, t, 1.0f, w, l); },
                 false});
        }
    // Type and trim give four combinations, and the name carries both so that a failure can be
    // traced to its entry.
    for (int type : {0, 1})
        for (bool trim : {false, true})
            all.push_back({"van gogh " + std::to_string(type) + (trim ? " trimmed" : ""),
                           [=](auto &f, auto &b, auto &r) {
                               van_gogh_filter(f, b, r, 7, type, 3, 0, 5, trim, 0.5f);
                           },
                           [=](auto &f, auto &b, auto &r) {
                               plain::van_gogh(f, b, r, 7, type, 3, 0, 5, trim, 0.5f);
                           }});
    for (const std::pair<int, int> &radii : {std::pair{1, 2}, std::pair{2, 5}}) {
        // The pair list exists only while the loop runs; the lambdas keep their own copies of
        // these two ints.
        const int rs = radii.first, rb = radii.second;
        all.push_back(
            {"retinae " + std::to_string(rs) + "/" + std::to_string(rb),
             [=](auto &f, auto &b, auto &r) {
                 algo::quiet_guard quiet;
                 RetinaeGrad(f, b, r, rs, rb, 1.0f, 1.0f);
             },
             [=](auto &f, auto &b, auto &r) { plain::retinae(f, b, r, rs, rb, 1.0f, 1.0f); }});
    }
    return all;
}

} // namespace

TEST(MorphologyTinyShapes_Every, equals_plain_form_and_stays_inside) {
    struct Case {
        int nx, ny;
        bool background, roi; // the same for every pixel
    };
    // No pixels at all, a single pixel, one column, one row, and a square without interior. The
    // last two have pixels but none to process, one through the ROI and the other through the
    // background.
    const Case cases[] = {{0, 0, false, true}, {1, 1, false, true}, {1, 5, false, true},
                          {5, 1, false, true}, {2, 2, false, true}, {3, 4, false, false},
                          {4, 3, true, true}};
    std::mt19937 rng(13);
    for (const Case &c : cases) {
        // One random image per case serves every routine, and each call gets a fresh copy because
        // both forms write in place.
        const float_store start = random_image(c.nx, c.ny, rng);
        const bool_store bkgr = mask(c.nx, c.ny, c.background), roi = mask(c.nx, c.ny, c.roi);
        // The table is rebuilt for every case; the range-for keeps the returned vector alive until
        // the loop ends.
        for (const Routine &r : every_routine()) {
            float_store fast = copy_of(start), plain = copy_of(start);
            r.fast(fast, bkgr, roi);
            r.plain(plain, bkgr, roi);
            const std::string trace = r.name + " on " + std::to_string(c.nx) + "x" +
                                      std::to_string(c.ny) + (c.background ? " background" : "") +
                                      (c.roi ? "" : " empty ROI");
            EXPECT_TRUE(same_bits(fast, plain)) << trace;
            // Equal results would also come out if both forms changed unprocessed pixels in the
            // same way. Where nothing is processed, the output is therefore held against the input
            // as well, except for entries that replace the whole image.
            if ((c.background || !c.roi) && r.keeps_unprocessed) {
                EXPECT_TRUE(same_bits(fast, start)) << trace;
            }
        }
    }
}

TEST(MorphologyTinyShapes_Every, masks_of_other_sizes_throw_before_any_change) {
    std::mt19937 rng(14);
    const float_store start = random_image(6, 5, rng);
    const bool_store right = mask(6, 5, false), roi = mask(6, 5, true);
    // One mask is a column too wide and the other a row too short, so a mismatch in either
    // dimension has to be noticed.
    const bool_store wide = mask(7, 5, false), short_roi = mask(6, 4, true);
    // Every entry must throw, even morph codes 0 and 15, which do nothing with valid masks. The
    // size check therefore has to come before any early return for an unknown code.
    for (const Routine &r : every_routine()) {
        float_store f = copy_of(start);
        EXPECT_THROW(r.fast(f, wide, roi), qor::DimError) << r.name;
        // The background fits this time, so a routine that looked only at the first mask would
        // fail here.
        EXPECT_THROW(r.fast(f, right, short_roi), qor::DimError) << r.name;
        // f went through both refused calls, so a partial write by either one shows up.
        EXPECT_TRUE(same_bits(f, start)) << r.name;
    }
}

// The routines that also change masks, on the same shapes, with uniform masks
// and with random ones.
TEST(MorphologyTinyShapes_MasksToo, equal_plain_forms_and_stay_inside) {
    struct Case {
        int nx, ny;
        int background; // 0 none, 1 all, 2 random
        bool roi;
    };
    // Small shapes appear with different backgrounds, since a mask-changing routine takes other
    // paths when it is empty, full or mixed. One case has an empty ROI; the routines at the end of
    // the loop take no ROI, so it makes no difference to them.
    const Case cases[] = {{0, 0, 0, true},  {1, 1, 0, true}, {1, 1, 1, true}, {1, 5, 2, true},
                          {5, 1, 2, true},  {2, 2, 2, true}, {2, 1, 2, true}, {1, 5, 0, true},
                          {3, 4, 2, false}, {4, 3, 1, true}, {5, 5, 0, true}};
    std::mt19937 rng(15);
    for (const Case &c : cases) {
        const std::string shape = std::to_string(c.nx) + "x" + std::to_string(c.ny) + " " +
                                  std::to_string(c.background) + (c.roi ? "" : " empty ROI");
        const float_store start = random_image(c.nx, c.ny, rng);
        // Background 2 draws a random mask; 0 and 1 give a uniform one, because the comparison
        // with 1 is the fill value.
        const bool_store bkgr = c.background == 2 ? samples::random_mask(c.nx, c.ny, rng, 0.5)
                                                  : mask(c.nx, c.ny, c.background == 1);
        const bool_store roi = mask(c.nx, c.ny, c.roi);
        for (int iterations : {1, 3}) {
            float_store fast = copy_of(start), slow = copy_of(start);
            crimmins_speckle_removal(fast, bkgr, roi, iterations);
            plain::crimmins(slow, bkgr, roi, iterations);
            EXPECT_TRUE(same_bits(fast, slow)) << "crimmins " << shape;
        }
        for (int mode : {0, 1})
            for (int smoothing : {0, 9}) {
                float_store fast = copy_of(start), slow = copy_of(start);
                // foreground_expansion may change the image and the mask, so both are copied for
                // each form and both are compared.
                bool_store fast_b = copy_of(bkgr), slow_b = copy_of(bkgr);
                foreground_expansion(fast, fast_b, roi, 2, mode, smoothing);
                plain::foreground_expansion(slow, slow_b, roi, 2, mode, smoothing);
                EXPECT_TRUE(same_bits(fast, slow)) << "expansion " << shape;
                EXPECT_TRUE(same_bits(fast_b, slow_b)) << "expansion " << shape;
            }
        {
            bool_store fast_b = copy_of(bkgr), slow_b = copy_of(bkgr);
            // The image is passed from a const store and the reference has no image parameter at
            // all, so the expected mask depends on the masks and the count alone.
            foreground_thinning(start, fast_b, roi, 2);
            plain::foreground_thinning(slow_b, roi, 2);
            EXPECT_TRUE(same_bits(fast_b, slow_b)) << "thinning " << shape;
        }
        for (int d : {2, 3, 5})
            for (int type : {8, 4}) {
                // Runs both forms on fresh copies of the same background, so no routine sees a
                // mask already altered by an earlier one. Names and shape go into the message
                // because all four routines share this check.
                auto same = [&](auto fast, auto slow, const char *name) {
                    bool_store f = copy_of(bkgr), s = copy_of(bkgr);
                    fast(f);
                    slow(s);
                    EXPECT_TRUE(same_bits(f, s)) << name << " d " << d << " on " << shape;
                };
                // The loop's 8 or 4 becomes a flag here, true for 8.
                same([&](bool_store &m) { wipe_closed_regions(m, type == 8, 2, d); },
                     [&](bool_store &m) { plain::wipe_closed_regions(m, type == 8, 2, d); },
                     "wipe");
                // mask_dilate takes the flag and the number side by side. Both come from type, so
                // only the matching pairs true with 8 and false with 4 are tested.
                same([&](bool_store &m) { mask_dilate(m, type == 8, type, 2, d); },
                     [&](bool_store &m) { plain::mask_dilate(m, type == 8, type, 2, d); },
                     "dilate");
                // The first 2 stays fixed; only type and d vary from call to call.
                same([&](bool_store &m) { mask_open_close(m, 2, type, 2, d); },
                     [&](bool_store &m) { plain::mask_open_close(m, 2, type, 2, d); },
                     "open close");
                same([&](bool_store &m) { mask_majority_filter(m, type, 2, d); },
                     [&](bool_store &m) { plain::mask_majority_filter(m, type, 2, d); },
                     "majority");
            }
    }
}
