// What the enhancement, border-keeping and marker-steered filters share:
// degenerate images and masks stay inside their stores, and the bars of the
// row-by-row filters.

#include "algorithms/filters/adaptive_cwm.h"
#include "algorithms/filters/deblur_1d.h"
#include "algorithms/filters/dip1_enhancement.h"
#include "algorithms/filters/kuwahara_xx.h"
#include "algorithms/filters/local_contrast.h"
#include "algorithms/filters/marker_direction_filter.h"
#include "algorithms/filters/over_smart.h"

#include "image_samples.h"
#include "message_recorder.h"
#include "progress_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace {

using samples::filled;

// The line through these two points is oblique, so filters that take a direction from it have to
// turn the image. The second point lies outside the smallest test shapes, which is part of the
// stress.
qor::markersArray pair_markers() {
    qor::markersArray m;
    m.add_xy(0.2, 0.1, true, 1);
    m.add_xy(1.7, 2.4, true, 2);
    return m;
}

// Four points form two slightly converging lines, 1 to 2 and 3 to 4, for the four-marker mode of
// the directional filter.
qor::markersArray strip_markers() {
    qor::markersArray m;
    m.add_xy(0, 0, true, 1);
    m.add_xy(3, 0.5, true, 2);
    m.add_xy(0, 2, true, 3);
    m.add_xy(3, 1.5, true, 4);
    return m;
}

using run_fn = std::function<void(float_store &, bool_store &, bool_store &)>;
// The progress test picks entries 2 and 4 of this table by position, so new filters belong at the
// end or those indices must move too.
const std::pair<const char *, run_fn> filters[] = {
    {"DIP1Enhancement 1", [](auto &d, auto &b, auto &r) { DIP1Enhancement(d, b, r, 1, 5, 5, 100, 10); }},
    {"DIP1Enhancement 4", [](auto &d, auto &b, auto &r) { DIP1Enhancement(d, b, r, 4, 7, 0, 100, 10); }},
    {"OverSmart", [](auto &d, auto &b, auto &r) { OverSmart(d, b, r, 7, true, 5, 0.5f, true, 2, 1, 20, 2); }},
    {"OverSmart median", [](auto &d, auto &b, auto &r) { OverSmart(d, b, r, 9, false, 3, 0, false, 1, 2, 50, 3); }},
    {"AdaptiveCWM", [](auto &d, auto &b, auto &r) { AdaptiveCWM(d, b, r, 7, 0.7f); }},
    {"KuwaharaFilterXX 0", [](auto &d, auto &b, auto &r) { KuwaharaFilterXX(d, b, r, 7, 3, 2, 0); }},
    {"KuwaharaFilterXX 1", [](auto &d, auto &b, auto &r) { KuwaharaFilterXX(d, b, r, 11, 7, 1, 1); }},
    {"KuwaharaFilterXX 2", [](auto &d, auto &b, auto &r) { KuwaharaFilterXX(d, b, r, 9, 5, 1, 2); }},
    {"LocalContrastEnh", [](auto &d, auto &b, auto &r) { LocalContrastEnh(d, b, r, 9, 3, 1, 1); }},
    {"directional_filter 2", [](auto &d, auto &b, auto &r) { directional_filter(d, b, r, pair_markers(), 5, 3, 7, 2, 2); }},
    {"directional_filter 4", [](auto &d, auto &b, auto &r) { directional_filter(d, b, r, strip_markers(), 0, 0, 7, 0, 1); }},
    {"deblur_1d", [](auto &d, auto &b, auto &r) { deblur_1d(d, b, r, qor::markersArray{}, 2, 3); }},
    {"deblur_1d turned", [](auto &d, auto &b, auto &r) { deblur_1d(d, b, r, pair_markers(), 1, 2); }},
    {"deblur_1d picture", [](auto &d, auto &b, auto &r) { deblur_1d(d, b, r, pair_markers(), 1, 1); }},
};

TEST(BorderFilters_Bounds, degenerate_images_and_masks_stay_inside_their_stores) {
    std::mt19937 rng(31);
    struct shape {
        int nx, ny;
    } shapes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 3}, {3, 2}, {12, 7}};
    // Fourteen filters, six shapes and three mask settings make 252 runs; several shapes are
    // narrower than any of the windows used.
    for (const auto &[name, run] : filters)
        for (const shape &s : shapes)
            for (int masks = 0; masks < 3; ++masks) { // all processed, empty ROI, all background
                message_recorder m;
                float_store d = samples::random_image(s.nx, s.ny, rng);
                // Round 0 leaves both masks open, round 1 empties the ROI and round 2 marks
                // everything as background. In the last two no pixel is processed, so counts and
                // weight sums can be zero.
                bool_store b = filled(s.nx, s.ny, masks == 2), r = filled(s.nx, s.ny, masks != 1);
                run(d, b, r);
                SCOPED_TRACE(name);
                // The input has no NaN, so one in the output points to a division of zero by zero,
                // such as the mean of an empty window. Skipped pixels are checked as well.
                for (int y = 0; y < s.ny; ++y)
                    for (int x = 0; x < s.nx; ++x)
                        ASSERT_FALSE(std::isnan(d(x, y))) << s.nx << "x" << s.ny << " " << masks;
            }
}

TEST(BorderFilters_Progress, row_positions_and_one_removal) {
    std::mt19937 rng(32);
    // The prefilter of OverSmart shows its own bar inside OverSmart's.
    const std::pair<const char *, run_fn> barred[] = {filters[2], filters[4]};
    // The counts follow the order of barred: two for OverSmart and one for AdaptiveCWM.
    const std::size_t bar_count[] = {2, 1};
    for (int k = 0; k < 2; ++k) {
        const auto &[name, run] = barred[k];
        message_recorder m;
        progress_recorder p;
        // The image has 143 pixels, all processed, well above the 64 that AdaptiveCWM needs before
        // it will run its rows.
        float_store d = samples::random_image(11, 13, rng);
        bool_store b = filled(11, 13, false), r = filled(11, 13, true);
        run(d, b, r);
        ASSERT_EQ(p.bars.size(), bar_count[k]) << name;
        EXPECT_TRUE(progress_recorder::filter_bar(p.bars[0])) << name;
        // The first bar opened is the filter's own. It must report one position for each of the 13
        // rows, in order and without repeats.
        std::vector<int> want;
        for (int y = 0; y < 13; ++y)
            want.push_back(algo::progress_position(y, 13));
        EXPECT_EQ(p.bars[0].positions, want) << name;
    }
}

} // namespace
