// What the rank, sharpening and enhancement filters share: their progress
// bars, the masks, degenerate images and masks of another shape.
#include "algorithms/core/ui_progress.h"
#include "algorithms/filters/adaptive_unsharp.h"
#include "algorithms/filters/alpha_trimmed_filter.h"
#include "algorithms/filters/dynamic_development.h"
#include "algorithms/filters/edge_keeping_smoothing.h"
#include "algorithms/filters/filter_set_3x3.h"
#include "algorithms/filters/gradient_adaptive_smoothing.h"
#include "algorithms/filters/laplace_wavelet.h"
#include "algorithms/filters/ranged_median.h"
#include "algorithms/filters/threshold_filter.h"
#include "algorithms/filters/unsharp_mask.h"

#include "api/generic_error.h"
#include "daxo/messages.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "progress_recorder.h"
#include "skipped_pixels_check.h"
#include "ui/frame.h"
#include "ui/progress.h"
#include "ui/window.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

using run_fn = std::function<void(float_store &, const bool_store &, const bool_store &)>;

// One row of the table: a display name, a call that filters the image in place under two masks,
// and a flag handed to the skipped-pixel check. A pixel is processed where the first mask is false
// and the second is true, so the tests below can switch off work through either one.
struct entry {
    const char *name;
    run_fn run;
    bool reads_skipped; // skipped pixels' values may steer processed results
};

// Each routine with typical arguments; the threshold filter's limits hold
// every value, so its final hold changes nothing.
const entry table[] = {
    {"alpha_trimmed_filter",
     [](auto &d, auto &b, auto &r) { alpha_trimmed_filter(d, b, r, 0.4f, 5, 2); }, false},
    {"alpha_trimmed_filter median",
     [](auto &d, auto &b, auto &r) { alpha_trimmed_filter(d, b, r, 0, 4, 1); }, false},
    {"alpha_trimmed_filter_alt",
     [](auto &d, auto &b, auto &r) { alpha_trimmed_filter_alt(d, b, r, 0.6f, 5, 2); }, false},
    {"unsharp_mask",
     [](auto &d, auto &b, auto &r) { unsharp_mask(d, b, r, 5, 2, 1, false, 0, 0.1f, 0.7f); },
     false},
    {"unsharp_mask range",
     [](auto &d, auto &b, auto &r) { unsharp_mask(d, b, r, 3, 2, 1, false, 2, 0, 1); }, false},
    {"unsharp_mask_neighbours",
     [](auto &d, auto &b, auto &r) { unsharp_mask_neighbours(d, b, r, 0.5f, 0, 0, 1); }, false},
    {"unsharp_mask_neighbours range",
     [](auto &d, auto &b, auto &r) { unsharp_mask_neighbours(d, b, r, 0.5f, 0, 1, 1); }, true},
    {"gradient_adaptive_smoothing type 1",
     [](auto &d, auto &b, auto &r) {
         // In order after the masks: NL 5, type 1, POWER 1, ITER 2, then 0.8, IM 3 and IOUT 0. The
         // refusal cases in bar_cases() show which slot carries which limit.
         gradient_adaptive_smoothing(d, b, r, 5, 1, 1, 2, 0.8f, 3, 0);
     },
     false},
    {"gradient_adaptive_smoothing type 2",
     [](auto &d, auto &b, auto &r) { gradient_adaptive_smoothing(d, b, r, 3, 2, 2, 1, 1, 0, 1); },
     true},
    {"Filter4 kind 2",
     [](auto &d, auto &b, auto &r) { Filter4(d, b, r, 2, 5, 0.1f, 2, -1e6f, 1e6f); }, false},
    {"Filter4 kind 3",
     [](auto &d, auto &b, auto &r) { Filter4(d, b, r, 1, 3, 0.1f, 3, -1e6f, 1e6f); }, false},
    {"Filter4 kind 4",
     [](auto &d, auto &b, auto &r) { Filter4(d, b, r, 1, 4, 0.2f, 4, -1e6f, 1e6f); }, false},
    {"S3X3ITER smoothing", [](auto &d, auto &b, auto &r) { S3X3ITER(d, b, r, 1, 2); }, false},
    {"S3X3ITER gradient", [](auto &d, auto &b, auto &r) { S3X3ITER(d, b, r, 5, 1); }, false},
    {"RangedMedian", [](auto &d, auto &b, auto &r) { RangedMedian(d, b, r, 5, 2, 1); }, false},
    {"ConvLaplace", [](auto &d, auto &b, auto &r) { ConvLaplace(d, b, r, 7); }, false},
    {"DDProcess",
     [](auto &d, auto &b, auto &r) {
         DDProcess(d, b, r, 0, false, true, 5, false, 1, 0, 0, 1, 0, false, 1, false, 1);
     },
     false},
    {"DDProcess all steps",
     [](auto &d, auto &b, auto &r) {
         // All five flags are true here, against one in the entry above, so between them the two
         // entries cover both states of four flags.
         DDProcess(d, b, r, 1, true, true, 3, true, 0.5f, 2, 1, 2, 0.2f, true, 2, true, 1);
     },
     false},
    {"ConservativeSmoothing",
     [](auto &d, auto &b, auto &r) { ConservativeSmoothing(d, b, r, 7, 2, 2); }, false},
    {"KuwaharaFilter", [](auto &d, auto &b, auto &r) { KuwaharaFilter(d, b, r, 5, 2); }, false},
    {"AdaptiveUnSharp",
     [](auto &d, auto &b, auto &r) { AdaptiveUnSharp(d, b, r, 2, 5, 3, 1, 1, 1, 0.3f, 1, 0.5f); },
     true},
    {"AdaptiveUnSharp Sobel",
     [](auto &d, auto &b, auto &r) { AdaptiveUnSharp(d, b, r, 1, 3, 1, 0, 0, 0, 0.5f, 2, 1); },
     true},
};

// Runs each entry twice on its own random image: once inside the helper, which compares what
// happens to skipped pixels, and once here to prove that the routine changed something. The masks
// are drawn once and serve all entries.
TEST(EnhancementFilters_Masks, skipped_pixels_never_change_nor_steer_the_processed_ones) {
    std::mt19937 rng(71);
    const int nx = 23, ny = 19;
    // About 15 % of the pixels are skipped by the first mask and another 15 % by the second. That
    // leaves 0.85 * 0.85, or some 72 %, of the 437 pixels to process, mixed with skipped
    // neighbours nearly everywhere.
    const bool_store b = samples::random_mask(nx, ny, rng, 0.15);
    const bool_store r = samples::random_mask(nx, ny, rng, 0.85);
    // Has to exist before the first run, so that a message from any entry is caught for the check
    // after the loop.
    message_recorder rec;
    for (const entry &f : table) {
        const float_store d0 = samples::random_image(nx, ny, rng, 10, 100);
        expect_skipped_pixels_kept(
            f.name, d0, b, r, [&](float_store &d) { f.run(d, b, r); }, f.reads_skipped);
        // The routines work in place, so d0 must stay untouched to be compared with afterwards.
        float_store d = copy_of(d0);
        f.run(d, b, r);
        // A routine that returned at once would leave skipped pixels alone too and pass the check
        // above for the wrong reason.
        EXPECT_FALSE(same_bits(d, d0)) << f.name; // it did run
    }
    // Any text would mean that an entry's arguments were refused, and the table is meant to hold
    // accepted ones only.
    EXPECT_TRUE(rec.texts.empty());
}

// Tries each odd shape with all, about half and none of the pixels processed. Besides staying in
// bounds, a routine must give finite values and must not touch an image that has nothing to
// process.
TEST(EnhancementFilters_Bounds, degenerate_images_stay_inside_their_stores) {
    // Run under the sanitizers: nothing outside a store is read or written.
    std::mt19937 rng(72);
    // Its texts are not compared in this test, since a refusal is allowed here: bar_cases() has
    // gradient_adaptive_smoothing show one when no pixel is processed.
    message_recorder rec;
    for (auto [nx, ny] : samples::odd_shapes)
        for (double p : {1.0, 0.5, 0.0})
            for (const entry &f : table) {
                const float_store d0 = samples::random_image(nx, ny, rng, 1, 100);
                // With this mask all false, the share p of the second mask alone decides how many
                // pixels are processed.
                const bool_store b = filled(nx, ny, false);
                const bool_store r = samples::random_mask(nx, ny, rng, p);
                float_store d = copy_of(d0);
                f.run(d, b, r);
                // At p 0 the second mask is empty, so even rounding a value and writing it back
                // would count as a change.
                if (p == 0.0) {
                    EXPECT_TRUE(same_bits(d, d0)) << f.name << " " << nx << "x" << ny;
                }
                // Rejects infinities as well as NaN, such as a division by an empty window's
                // weight would give. The assertion ends the whole test at the first bad value.
                for (std::uint64_t k = 0; k < d.count; ++k)
                    ASSERT_TRUE(std::isfinite(d.data[k])) << f.name << " " << nx << "x" << ny;
            }
}

// Checks that the shape test comes before any side effect: the exception must leave the image bit
// for bit as it was, with no bar put up and no message shown.
TEST(EnhancementFilters_Masks, masks_of_another_shape_are_refused_first) {
    std::mt19937 rng(73);
    const float_store d0 = samples::random_image(6, 5, rng, 1, 100);
    // A 5 x 6 mask has the same 30 elements as the 6 x 5 image, so comparing counts alone would
    // let it pass. The second case makes only the other mask wrong, one row short, and the third
    // gives an empty first mask.
    for (const entry &f : table)
        for (auto [bx, by, rx, ry] : {std::tuple{5, 6, 6, 5}, {6, 5, 6, 4}, {0, 0, 6, 5}}) {
            float_store d = copy_of(d0);
            // Both recorders are made anew for each case, so a bar or a text found below belongs
            // to this run.
            progress_recorder bars;
            message_recorder rec;
            EXPECT_THROW(f.run(d, filled(bx, by, false), filled(rx, ry, true)), qor::DimError)
                << f.name;
            EXPECT_TRUE(same_bits(d, d0)) << f.name;
            EXPECT_TRUE(bars.bars.empty()) << f.name;
            EXPECT_TRUE(rec.texts.empty()) << f.name;
        }
}

// The expected bar position for done out of total on a scale of 500, rounded to nearest and
// capped. The quotient is taken in float and only then widened, because a double quotient could
// round differently. For 3 of 14 it is 0.2143 * 500 + 0.5 = 107.6, cut to 107. The total must be
// positive, as 0 / 0 has no int value.
int position(std::int64_t done, std::int64_t total) {
    const double p = std::trunc(double(float(done) / float(total)) * 500 + 0.5);
    return int(std::min(p, 500.0));
}

// Rows in order over the passes, each row `steps` times per pass.
std::vector<int> positions(int passes, int ny, int steps = 1) {
    std::vector<int> p;
    // The step is not part of the fraction, so a second step goes back over the same positions.
    // With 2 passes, 7 rows and 2 steps, the first pass gives 0, 36, 71, 107, 143, 179, 214 twice,
    // then the second gives 250 up to 464 twice, 28 entries in all.
    for (int it = 0; it < passes; ++it)
        for (int s = 0; s < steps; ++s)
            for (int y = 0; y < ny; ++y)
                p.push_back(position(std::int64_t(it) * ny + y, std::int64_t(passes) * ny));
    return p;
}

// One run of the progress test with all that it should show. A true bar with empty positions means
// that the bar is put up and removed without ever moving.
struct bar_case {
    std::string name;
    run_fn run;
    bool bar;
    std::vector<int> positions; // for the 9 x 7 image
    // Null means that no message may appear. A text can also come with bar false: RangedMedian
    // refuses NL 34 before it puts up a bar, yet NL 9 only afterwards.
    const char *text = nullptr; // a refusal shown while the bar is up
};

// Collects the runs with bars first, then one case for each refusal, and last the table entries
// that must show no bar. The expected positions depend only on the row and pass counts, not on
// pixel values.
std::vector<bar_case> bar_cases() {
    // Must equal the height of the image that the progress test makes, or all the expected
    // positions would be off.
    const int ny = 7;
    std::vector<bar_case> c = {
        {"alpha_trimmed_filter",
         [](auto &d, auto &b, auto &r) { alpha_trimmed_filter(d, b, r, 0.5f, 3, 2); }, true,
         positions(2, ny)},
        {"alpha_trimmed_filter_alt",
         [](auto &d, auto &b, auto &r) { alpha_trimmed_filter_alt(d, b, r, 0, 5, 3); }, true,
         positions(3, ny)},
        {"alpha_trimmed_filter diameter 0.4",
         [](auto &d, auto &b, auto &r) { alpha_trimmed_filter(d, b, r, 0.5f, 0.4f, 2); },
         true,
         {}},
        {"alpha_trimmed_filter_alt diameter 0.4",
         [](auto &d, auto &b, auto &r) { alpha_trimmed_filter_alt(d, b, r, 0.5f, 0.4f, 2); },
         true,
         {}},
        {"gradient_adaptive_smoothing",
         [](auto &d, auto &b, auto &r) {
             // ITER is 2 here, which is why two passes of positions are expected.
             gradient_adaptive_smoothing(d, b, r, 3, 1, 1, 2, 1, 3, 0);
         },
         true, positions(2, ny)},
        {"RangedMedian", [](auto &d, auto &b, auto &r) { RangedMedian(d, b, r, 3, 2, 1); }, true,
         positions(2, ny)},
        {"RangedMedian NL 34",
         [](auto &d, auto &b, auto &r) { RangedMedian(d, b, r, 34, 2, 1); },
         false,
         {},
         "RangedMedian: NL > 33 , Too Big Value, Procedure is Canceled"},
        {"RangedMedian NL 9",
         [](auto &d, auto &b, auto &r) { RangedMedian(d, b, r, 9, 2, 1); },
         true,
         {},
         "RangedMedian: FilterPixels > 1000 , Change Input Parameters, Procedure is canceled"},
        {"ConservativeSmoothing",
         [](auto &d, auto &b, auto &r) { ConservativeSmoothing(d, b, r, 5, 1, 2); }, true,
         positions(2, ny, 2)},
        {"ConservativeSmoothing IHSL 1",
         [](auto &d, auto &b, auto &r) { ConservativeSmoothing(d, b, r, 1, 1, 2); },
         true,
         {}},
    };
    struct refusal {
        int nl, iter, im, iout;
        float power;
        const char *text;
    };
    // Each row breaks one limit and keeps the rest valid, so that only the check under test can
    // answer: NL 4 is even, NL 1 is too small, and the two give different texts. The first element
    // names its type so that the bare braces after it can be deduced.
    for (const refusal &g : {refusal{4, 1, 0, 0, 1, "NL Must be INT ODD NL >=3, 5, 7 an so on"},
                             {1, 1, 0, 0, 1, "NL Must be INT ODD NL >=3"},
                             {3, 1, 4, 0, 1, "IM Must be INT ODD 3 <= IM <= 99, or 0"},
                             {3, 0, 0, 0, 1, "ITER Must be INT 1 <= ITER <= 99"},
                             {3, 1, 0, 3, 1, "IOUT Must be INT 0, 1, 2 only."},
                             {3, 1, 0, 0, 7, "POWER Must be FLOAT 0.1 <= POWER <= 5.0"}})
        c.push_back({std::string("gradient_adaptive_smoothing ") + g.text,
                     [g](auto &d, auto &b, auto &r) {
                         // g is captured by value because the list it comes from is gone by the
                         // time the call runs. The text pointer may be kept, since it points to a
                         // string literal.
                         gradient_adaptive_smoothing(d, b, r, g.nl, 1, g.power, g.iter, 1, g.im,
                                                     g.iout);
                     },
                     true,
                     {},
                     g.text});
    c.push_back({"gradient_adaptive_smoothing no processed pixel",
                 [](auto &d, auto &b, auto &) {
                     // Replaces the caller's second mask with an all-false one of the image's own
                     // size. It passes the shape check but leaves no pixel from which to take a
                     // maximum gradient.
                     gradient_adaptive_smoothing(d, b, filled(d.size[0], d.size[1], false), 3, 1, 1,
                                                 1, 1, 0, 0);
                 },
                 true,
                 {},
                 "Max Gradient Value < 0 (Gradient) Stop!"});
    struct cons {
        int ihsl, width, iter;
        const char *text;
    };
    // Values just outside each range: 0 and 32 for the width, 0 and 100 for both IHSL and ITER.
    // The text serves as the case's name too.
    for (const cons &k :
         {cons{3, 0, 1, "ConservativeSmoothing: ISLWIDTH < 1 , Procedure is canceled"},
          {3, 32, 1, "ConservativeSmoothing: ISLWIDTH > 31 , Procedure is canceled"},
          {0, 1, 1, "ConservativeSmoothing: IHSL < 1 , Procedure is canceled"},
          {100, 1, 1, "ConservativeSmoothing: IHSL > 99 , Procedure is canceled"},
          {3, 1, 0, "ConservativeSmoothing: ITER < 1 , Procedure is canceled"},
          {3, 1, 100, "ConservativeSmoothing: ITER > 99 , Procedure is canceled"}})
        c.push_back({k.text,
                     [k](auto &d, auto &b, auto &r) {
                         ConservativeSmoothing(d, b, r, k.ihsl, k.width, k.iter);
                     },
                     true,
                     {},
                     k.text});
    // The others show none.
    for (const entry &f : table) {
        const std::string name = f.name;
        // rfind with position 0 can match only at the start, so this is a prefix test. It drops
        // every variant of the four routines that have bars, such as both
        // gradient_adaptive_smoothing types, which would fail if listed as having none.
        if (name.rfind("alpha", 0) != 0 && name.rfind("gradient_adaptive", 0) != 0 &&
            name.rfind("RangedMedian", 0) != 0 && name.rfind("Conservative", 0) != 0)
            c.push_back({name, f.run, false, {}});
    }
    return c;
}

// Runs each case against a real main window and follows its bar from creation to removal. The
// message hook looks at the bar in the middle of a run, and the checks after the run look at its
// whole life.
TEST(EnhancementFilters_Progress, bars_in_the_main_window_removed_on_every_path) {
    varnok_test::ui_script script;
    ui::frame_window frame(100);
    ASSERT_TRUE(frame.load_frame());
    // Keeps a pointer to a local object, which is why it is set back to null at the end of the
    // test.
    ui::set_main_window(&frame);
    std::mt19937 rng(74);
    for (const bar_case &c : bar_cases()) {
        float_store d = samples::random_image(9, 7, rng, 1, 100);
        const bool_store b = samples::random_mask(9, 7, rng, 0.1), r = filled(9, 7, true);
        // Built on the real window hooks, so actual controls are created while the calls are
        // recorded. A new recorder for each case starts with an empty list.
        progress_recorder rec(algo::ui_progress_hooks());
        std::vector<std::string> texts;
        qor::set_message_hook([&](qor::message_kind, const std::string &t) {
            texts.push_back(t);
            // The bar is still up while its refusal is shown.
            if (c.bar) {
                EXPECT_EQ(rec.bars.size(), 1u) << c.name;
                // The expectation above does not stop the hook when it fails, so this guards the
                // index.
                if (!rec.bars.empty()) {
                    EXPECT_EQ(rec.bars[0].destroyed, 0) << c.name;
                    // The cast holds because the hooks in use are the window ones, whose bars are
                    // progress_ctrl objects.
                    EXPECT_TRUE(static_cast<ui::progress_ctrl *>(rec.bars[0].passed)->created())
                        << c.name;
                }
            }
            return false;
        });
        c.run(d, b, r);
        // The hook refers to texts, rec and c, which end with this turn of the loop, so it must be
        // removed before then.
        qor::set_message_hook(nullptr);
        // Compares whole lists, so a refusal shown twice fails just like a missing one.
        EXPECT_EQ(texts, c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{})
            << c.name;
        if (!c.bar) {
            EXPECT_TRUE(rec.bars.empty()) << c.name;
            continue;
        }
        // An assertion rather than an expectation, because the next line indexes the list.
        ASSERT_EQ(rec.bars.size(), 1u) << c.name;
        const auto &bar = rec.bars[0];
        EXPECT_EQ(bar.box, (algo::progress_box{200, 300, 500, 320})) << c.name;
        EXPECT_EQ(bar.id, 1) << c.name;
        EXPECT_EQ(bar.lo, 1) << c.name;
        EXPECT_EQ(bar.hi, 500) << c.name;
        // The order counts as well as the values. Where rows are processed, the list begins with
        // 0, the position of row 0 in the first pass.
        EXPECT_EQ(bar.positions, c.positions) << c.name;
        // Exactly one removal, whether the run finished, had nothing to do or was refused.
        EXPECT_EQ(bar.destroyed, 1) << c.name;
    }
    ui::set_main_window(nullptr);
}

} // namespace
