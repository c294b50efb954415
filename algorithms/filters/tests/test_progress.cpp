/*
 * Checks the progress bars of the long filters, from the position formula up to real controls in a
 * window. Filters report through algo::library_progress, which calls a table of hooks;
 * progress_recorder installs such a table for its lifetime and notes what happens to each bar. The
 * expected positions are worked out separately by position and positions. On every path that shows
 * a bar, including early ends and exceptions, it must be removed exactly once, and showing it must
 * not alter the filter's result.
 */
#include "algorithms/core/progress.h"
#include "algorithms/core/ui_progress.h"

#include "filter_table.h"
#include "image_samples.h"
#include "progress_recorder.h"
#include "row_workers_force.h"
#include "ui/frame.h"
#include "ui/progress.h"
#include "ui/window.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The position is the quotient times 500, rounded by adding 0.5 and truncating, and held at 500: 1
// / 3 gives 167.17 and so 167. A total of 0 gives 0 instead of a division.
TEST(Algorithms_Progress, position_takes_the_quotient_in_single_precision) {
    struct Case {
        std::int64_t done, total;
        int pos;
    } const cases[] = {
        {0, 10, 0},        {1, 3, 167},        {5, 10, 250}, {999, 1000, 500},
        {1000, 1000, 500}, {1500, 1000, 500},  {3, 1000, 2}, // 0.003f x 500 just passes 1.5
        {7, 0, 0},         {1, 2000000000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(algo::progress_position(c.done, c.total), c.pos) << c.done << "/" << c.total;
}

TEST(Algorithms_Progress, a_bar_is_created_set_and_removed_through_the_hooks) {
    {
        algo::library_progress none(algo::filter_bar_box);
        none.set_pos(3); // no table installed: nothing happens
    }
    progress_recorder rec;
    {
        // The constructor puts the bar up and the end of the scope takes it down, so the count of
        // removals is 0 inside the block and 1 after it.
        algo::library_progress bar(algo::round_gauss_bar_box);
        bar.set_pos(7);
        bar.set_done(1, 2);
        EXPECT_EQ(rec.bars.size(), 1u);
        EXPECT_EQ(rec.bars[0].destroyed, 0);
    }
    ASSERT_EQ(rec.bars.size(), 1u);
    const auto &b = rec.bars[0];
    EXPECT_EQ(b.box, (algo::progress_box{300, 300, 600, 320}));
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(b.lo, 1);
    EXPECT_EQ(b.hi, 500);
    // set_pos passes its number on unchanged, while set_done turns 1 of 2 into 250.
    EXPECT_EQ(b.positions, (std::vector<int>{7, 250}));
    EXPECT_EQ(b.destroyed, 1);
}

// A second statement of the formula, so the filters are not checked against the library's own
// function. The division has to be in float, as double could round a value near one half the other
// way.
int position(std::int64_t done, std::int64_t total) {
    const double p = std::trunc(double(float(done) / float(total)) * 500 + 0.5);
    return int(std::min(p, 500.0));
}

// Rows in order over the iterations, each row once per pass of the iteration.
std::vector<int> positions(int iterations, int ny, int passes = 1) {
    std::vector<int> p;
    for (int it = 0; it < iterations; ++it)
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < ny; ++y)
                p.push_back(position(std::int64_t(it) * ny + y, std::int64_t(iterations) * ny));
    return p;
}

// Where bar is false, box and positions are not looked at. An empty list of positions with bar set
// to true means that the bar appears and goes away without being moved.
struct bar_case {
    const char *name;
    filters::run_fn run;
    bool bar;
    algo::progress_box box;
    std::vector<int> positions; // for the 9 x 7 image
};

std::vector<bar_case> bar_cases() {
    const algo::progress_box f = algo::filter_bar_box, g = algo::round_gauss_bar_box;
    const int ny = 7;
    // Each filter with its normal run is followed by runs that end early. Some of these refuse
    // before the bar is created and others after it, and the bar field records which.
    return {
        {"round_gauss_filter_3d",
         [](auto &d, auto &b, auto &r) { round_gauss_filter_3d(d, b, r, 3, 3.001f, 5, true); },
         true, g, positions(3, ny)},
        {"round_gauss_filter_3d flat height",
         [](auto &d, auto &b, auto &r) { round_gauss_filter_3d(d, b, r, 3, 3.001f, 1e-10f, true); },
         true,
         g,
         {}},
        {"round_gauss_filter_3d no iterations",
         [](auto &d, auto &b, auto &r) { round_gauss_filter_3d(d, b, r, 0, 3.001f, 5, false); },
         true,
         g,
         {}},
        {"speckle_cell_filter",
         [](auto &d, auto &b, auto &r) { speckle_cell_filter(d, b, r, 3.001f, 2); }, true, f,
         positions(2, ny)},
        {"speckle_cell_filter no iterations",
         [](auto &d, auto &b, auto &r) { speckle_cell_filter(d, b, r, 3.001f, 0); },
         true,
         f,
         {}},
        {"min_dispersion_filter",
         [](auto &d, auto &b, auto &r) { min_dispersion_filter(d, b, r, 2, 5, 45); }, true, f,
         positions(2, ny)},
        {"min_dispersion_filter step 0",
         [](auto &d, auto &b, auto &r) { min_dispersion_filter(d, b, r, 2, 5, 0); },
         true,
         f,
         {}},
        {"min_dispersion_filter length 101",
         [](auto &d, auto &b, auto &r) { min_dispersion_filter(d, b, r, 2, 101, 10); },
         false,
         f,
         {}},
        {"subdivided_filter",
         [](auto &d, auto &b, auto &r) { subdivided_filter(d, b, r, 3, 3.001f, 0, 0); }, true, f,
         positions(3, ny)},
        {"subdivided_filter window 1",
         [](auto &d, auto &b, auto &r) { subdivided_filter(d, b, r, 3, 1.4f, 0, 0); },
         true,
         f,
         {}},
        {"subdivided_filter window 101",
         [](auto &d, auto &b, auto &r) { subdivided_filter(d, b, r, 3, 101.0f, 0, 0); },
         true,
         f,
         {}},
        {"soft_focus_filter",
         [](auto &d, auto &b, auto &r) { soft_focus_filter(d, b, r, 2, 3, 0.5f); }, true, f,
         positions(2, ny, 2)},
        {"soft_focus_filter half-size 500",
         [](auto &d, auto &b, auto &r) { soft_focus_filter(d, b, r, 2, 500, 0.5f); },
         false,
         f,
         {}},
        {"soft_focus_filter no positive value",
         [](auto &d, auto &b, auto &r) {
             // The test images hold values from 1 to 100, so negating them leaves no positive
             // value.
             for (std::uint64_t k = 0; k < d.count; ++k)
                 d.data[k] = -d.data[k];
             soft_focus_filter(d, b, r, 2, 3, 0.5f);
         },
         true,
         f,
         {}},
    };
}

TEST(Algorithms_Progress, the_long_filters_show_one_bar_removed_on_every_path) {
    std::mt19937 rng(41);
    const bool_store b0 = samples::random_mask(9, 7, rng, 0.1);
    const bool_store r0 = filled(9, 7, true);
    // Rows shared among threads still report every row in order.
    const row_workers_force force(3);
    for (const bar_case &c : bar_cases()) {
        float_store d = samples::random_image(9, 7, rng, 1, 100);
        bool_store b = copy_of(b0), r = copy_of(r0);
        // A fresh recorder for each case, so that its list holds only the bars of this run.
        progress_recorder rec;
        c.run(d, b, r);
        // Such a run must not even create a bar, so there is nothing further to compare.
        if (!c.bar) {
            EXPECT_TRUE(rec.bars.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(rec.bars.size(), 1u) << c.name;
        const auto &bar = rec.bars[0];
        EXPECT_EQ(bar.box, c.box) << c.name;
        EXPECT_EQ(bar.id, 1) << c.name;
        EXPECT_EQ(bar.lo, 1) << c.name;
        EXPECT_EQ(bar.hi, 500) << c.name;
        EXPECT_EQ(bar.positions, c.positions) << c.name;
        EXPECT_EQ(bar.destroyed, 1) << c.name;
    }
    // The other filters show none.
    for (const filters::entry &f : filters::table) {
        if (f.bar)
            continue;
        float_store d = samples::random_image(23, 19, rng, 1, 100);
        bool_store b = filled(23, 19, false), r = filled(23, 19, true);
        progress_recorder rec;
        f.run(d, b, r);
        EXPECT_TRUE(rec.bars.empty()) << f.name;
    }
}

TEST(Algorithms_Progress, masks_are_refused_before_a_bar_and_an_error_still_removes_it) {
    float_store d = filled(9, 7, 1.0f);
    const bool_store b = filled(9, 7, false), r = filled(9, 7, true);
    {
        progress_recorder rec;
        // 6 rows against the image's 7: the size check comes first, so no bar is left to clean up.
        EXPECT_THROW(speckle_cell_filter(d, filled(9, 6, false), r, 3.001f, 1), qor::DimError);
        EXPECT_TRUE(rec.bars.empty());
    }
    // A position that fails half-way through the rows.
    algo::progress_hooks failing{};
    // With one iteration over 7 rows the positions run 0, 71, 143, 214, so the fourth row raises
    // the error while the bar is up. It must still be removed on the way out.
    failing.set_pos = [](void *, void *, int pos) {
        if (pos > 200)
            qor::raise<qor::GenericError>("test", 1);
    };
    progress_recorder rec(failing);
    EXPECT_THROW(speckle_cell_filter(d, b, r, 3.001f, 1), qor::GenericError);
    ASSERT_EQ(rec.bars.size(), 1u);
    EXPECT_EQ(rec.bars[0].destroyed, 1);
}

// The framework's bars, checked as the library leaves them.
struct shown_bar {
    bool created;
    ui::window *parent;
    ui::rect rect;
    int id, lower, upper, pos;
};

// Runs a filter with the framework's own hooks wrapped in a recorder. The bars are handed out
// through the last parameter because the recorder ends with this function.
std::vector<shown_bar> run_with_framework(const filters::run_fn &run, float_store &d, bool_store &b,
                                          bool_store &r,
                                          std::vector<progress_recorder::bar> &bars) {
    std::vector<shown_bar> shown;
    progress_recorder rec(algo::ui_progress_hooks());
    // The callback gets the control while it still exists and reads everything at once; keeping
    // the pointer would not do.
    rec.before_destroy = [&](void *passed) {
        const auto *c = static_cast<const ui::progress_ctrl *>(passed);
        shown.push_back({c->created(), c->parent(), c->get_rect(), c->id(), c->lower(), c->upper(),
                         c->get_pos()});
    };
    run(d, b, r);
    bars = rec.bars;
    return shown;
}

TEST(Algorithms_Progress, the_framework_shows_the_bars_in_the_main_window_or_nowhere) {
    varnok_test::ui_script script;
    std::mt19937 rng(43);
    const bool_store b0 = samples::random_mask(23, 19, rng, 0.1);
    const bool_store r0 = filled(23, 19, true);
    for (const filters::entry &f : filters::table) {
        const float_store d0 = samples::random_image(23, 19, rng, 1, 100);
        // Without a main window the control is a null object.
        float_store alone = copy_of(d0);
        bool_store ba = copy_of(b0), ra = copy_of(r0);
        // Filled by both runs below; the second overwrites the first, so later checks of bars
        // refer to the run with a main window.
        std::vector<progress_recorder::bar> bars;
        for (const shown_bar &s : run_with_framework(f.run, alone, ba, ra, bars)) {
            EXPECT_FALSE(s.created) << f.name;
        }
        // With one, a child of it.
        ui::frame_window frame(100);
        ASSERT_TRUE(frame.load_frame());
        ui::set_main_window(&frame);
        float_store shown_d = copy_of(d0);
        bool_store bs = copy_of(b0), rs = copy_of(r0);
        const std::vector<shown_bar> shown = run_with_framework(f.run, shown_d, bs, rs, bars);
        // Reset before the checks, because the frame ends with this round and a failed ASSERT
        // leaves the test at once. Either way no pointer to a dead frame stays behind as the main
        // window.
        ui::set_main_window(nullptr);
        EXPECT_EQ(shown.size(), f.bar ? 1u : 0u) << f.name;
        for (const shown_bar &s : shown) {
            EXPECT_TRUE(s.created) << f.name;
            EXPECT_EQ(s.parent, &frame) << f.name;
            const algo::progress_box box = bars[0].box;
            EXPECT_EQ(s.rect, (ui::rect{box.left, box.top, box.right, box.bottom})) << f.name;
            EXPECT_EQ(s.id, 1) << f.name;
            EXPECT_EQ(s.lower, 1) << f.name;
            EXPECT_EQ(s.upper, 500) << f.name;
            ASSERT_FALSE(bars[0].positions.empty()) << f.name;
            // The control's range starts at 1, so a reported position of 0 would be shown as 1.
            EXPECT_EQ(s.pos, std::max(1, bars[0].positions.back())) << f.name;
        }
        // The same results either way, and as with no bar at all.
        float_store plain_d = copy_of(d0);
        bool_store bp = copy_of(b0), rp = copy_of(r0);
        // No recorder is alive at this point, so this run has no hooks and gives the reference
        // result.
        f.run(plain_d, bp, rp);
        EXPECT_TRUE(same_bits(alone, plain_d)) << f.name;
        EXPECT_TRUE(same_bits(shown_d, plain_d)) << f.name;
    }
}

} // namespace
