// The marker searches without a menu record, on an image of 20 dark spots
// with noise: the counts asked for, equality with the routines called
// directly, the automatic run of the precise search and the file dialog.
#include "tarnis/operations/unregistered_operations.h"

#include "operation_fixtures.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/markers/automark_driver.h"
#include "algorithms/markers/automark_precise.h"
#include "algorithms/markers/automark_search.h"
#include "api/marker_files.h"
#include "api/shared_ptr.h"
#include "varnok_test/log_capture.h"

#include <cmath>
#include <random>
#include <string>

namespace {

using tarnis_test::same_bits;

// Builds a temporary dialog just to ask for its template number, so the script can name the dialog
// by number instead of caption.
template <class Dialog> std::string id_of() {
    return std::to_string(Dialog().template_id());
}

class Tarnis_MarkerSearches : public tarnis_test::operation_test {
  protected:
    // Read when the fixture is built, before SetUp changes the mode, so TearDown can restore what
    // the process had.
    bool was_interactive = qor::is_interactive();
    void SetUp() override {
        operation_test::SetUp();
        qor::set_interactive(true);
    }
    void TearDown() override {
        qor::set_interactive(was_interactive);
        operation_test::TearDown();
    }
    // 20 dark spots of slightly different depths at sub-pixel centres.
    qor::image &spots(std::uint32_t seed) {
        auto im = std::make_unique<qor::image>(131, 103);
        im->clear_values();
        im->data().name = "spots";
        // The noise depends only on the seed, so one seed gives the same image in each run.
        std::mt19937 rng(seed);
        std::normal_distribution<float> noise(0.0f, 0.7f);
        for (int y = 0; y < 103; ++y)
            for (int x = 0; x < 131; ++x) {
                double v = 100;
                for (int k = 0; k < 20; ++k) {
                    // Five columns 25 apart and four rows 24 apart, from (14.3, 13.6) to (114.3,
                    // 85.6). The fractions keep the centres off the pixel grid.
                    const double cx = 14.3 + 25 * (k % 5), cy = 13.6 + 24 * (k / 5);
                    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    // The depth grows from 40 for the first spot to 78 for the last on a
                    // background of 100, so no two spots are equally strong.
                    v -= (40 + 2 * k) * std::exp(-r2 / 5.0);
                }
                im->data()(x, y) = float(v) + noise(rng);
            }
        qor::image *added = list.add(im.release(), true);
        list.select(list.position_of(added));
        return *added;
    }
    std::string pattern_file(int n) {
        qor::markersArray pattern;
        // The pattern consists of the first n true centres, in the order in which spots numbers
        // them.
        for (int k = 0; k < n; ++k)
            pattern.add_xy(14.3 + 25 * (k % 5), 13.6 + 24 * (k / 5), true, k + 1);
        const std::string path = home / ("pattern" + std::to_string(n) + ".mrk");
        write_markers_xml(path, pattern);
        return path;
    }
};

TEST_F(Tarnis_MarkerSearches, limited_search_finds_the_number_asked) {
    qor::image &im = spots(3);
    qor::image expected(im);
    const qor::image before(im);
    // Field 1461 takes the diameter and 1508 the number of markers wanted, 5 of the 20 spots.
    script->dialog(id_of<CAutomarl>()).set(1461, "3").set(1508, "5");
    EXPECT_TRUE(action_automark_limited(list));
    EXPECT_EQ(im.markers.size(), 5);
    automark_driver(expected.data_const(), expected.bkgr_const(), expected.roi_mask(),
                    expected.markers, 3.0f, 0, 0.0f, 0.0f, -1, 0, 5);
    // The loop reads five markers from both sets, so the size has to be certain first.
    ASSERT_EQ(expected.markers.size(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(im.markers.at(k).x, expected.markers.at(k).x);
    EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
    EXPECT_EQ(CAutomarl::statics.m_limit, 5);
    EXPECT_EQ(list.snapshot.size(), 1u);
}

TEST_F(Tarnis_MarkerSearches, pattern_file_asks_for_a_fifth_more_markers) {
    struct pattern_case {
        int pattern, found;
    };
    // A fifth more than 10 is 12. For 3 it is 3.6, and the expected 4 shows that the fraction is
    // not cut off.
    for (const pattern_case c : {pattern_case{10, 12}, pattern_case{3, 4}}) {
        SCOPED_TRACE(c.pattern);
        list.clear();
        list.snapshot.clear();
        qor::image &im = spots(5);
        script->dialog(id_of<CAutomarp>()).set(1506, "3");
        script->file({pattern_file(c.pattern)});
        script->set_in_order(false); // the numbering's questions keep their default
        EXPECT_TRUE(action_automark_by_marker_file(list));
        // Strict order is switched on again, so the second case queues its answers under the same
        // rule as the first.
        script->set_in_order(true);
        std::printf("pattern of %d: %d markers\n", c.pattern, im.markers.size());
        EXPECT_EQ(im.markers.size(), c.found);
        EXPECT_EQ(list.snapshot.size(), 1u);
        EXPECT_EQ(CAutomarp::statics.m_bmr, 3.0f);
    }
    // regression: one filter for the three forms
    int files = 0;
    // The records of both runs are still there, as nothing clears them in between; hence two file
    // dialogs in the end.
    for (const ui::shown_record &r : script.shown())
        if (r.kind == ui::shown_kind::file) {
            ++files;
            ASSERT_EQ(r.filters.size(), 1u);
            EXPECT_EQ(r.filters[0].label, "Markers files (*.mrk;*.mpt;*.inm)");
            EXPECT_EQ(r.filters[0].patterns, (std::vector<std::string>{"*.mrk", "*.mpt", "*.inm"}));
        }
    EXPECT_EQ(files, 2);
}

TEST_F(Tarnis_MarkerSearches, pattern_file_cancel_keeps_the_previous_undo_step) {
    qor::image &im = spots(2);
    const int markers = im.markers.size();
    // A snapshot of 2 x 2 pixels cannot be mistaken for one of the image, so its width tells later
    // whether it was replaced.
    list.snapshot.emplace_back(new qor::image(2, 2));
    script->dialog(id_of<CAutomarp>());
    script->file_cancel();
    // A cancelled file dialog still counts as handled: the action returns true although the
    // markers stay as they were.
    EXPECT_TRUE(action_automark_by_marker_file(list));
    EXPECT_EQ(im.markers.size(), markers);
    ASSERT_EQ(list.snapshot.size(), 1u);
    EXPECT_EQ(list.snapshot[0]->nx, 2);
}

TEST_F(Tarnis_MarkerSearches, precise_without_interaction_uses_the_remembered_values) {
    qor::image &im = spots(7);
    qor::set_interactive(false);
    list.snapshot.emplace_back(new qor::image(2, 2));
    qor::image expected(im);
    // The values 3, 4 and 1 are those the run must use when nothing has been entered.
    automark_precise(expected.data_const(), expected.bkgr_const(), expected.roi_mask(),
                     expected.markers, 3.0f, 4.0f, 1.0f, -1);
    EXPECT_TRUE(action_automark_precise(list));
    EXPECT_TRUE(script.shown().empty());
    ASSERT_EQ(list.snapshot.size(), 1u);
    // The run without interaction changes the markers but leaves the earlier snapshot in place.
    EXPECT_EQ(list.snapshot[0]->nx, 2);
    ASSERT_EQ(im.markers.size(), expected.markers.size());
    EXPECT_GT(im.markers.size(), 2);

    // regression: a remembered value out of range refuses the run
    const int before = im.markers.size();
    // The stored value is read again at the next run, so writing it here is enough to make that
    // run refuse.
    qor::reg_set_string("Automark", "m_hsq", "1");
    // The capture has to exist before the action, or its log line would be missed.
    varnok_test::log_capture log;
    EXPECT_TRUE(action_automark_precise(list));
    EXPECT_EQ(im.markers.size(), before);
    EXPECT_EQ(log.texts(2).size(), 1u);
    // The first run showed nothing, so the single record must come from the refused one.
    ASSERT_EQ(script.shown().size(), 1u); // the range message, as an error
    EXPECT_EQ(script.shown().back().type & ui::MB_ICONMASK, ui::MB_ICONERROR);
}

TEST_F(Tarnis_MarkerSearches, gauss_search_changes_only_the_markers) {
    qor::image &im = spots(9);
    const qor::image before(im);
    // Search and filter write into the pixels they are given. The comparison therefore works on a
    // copy, as the operation must itself do to leave the image alone.
    qor::image q(im);
    script->dialog(id_of<CAutomarq>());
    EXPECT_TRUE(action_automark_gauss(list));
    EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
    tarnis_test::expect_same_masks(im, before);
    const automarq_statics d{};
    // The order matters: the search runs with one and a half times the default diameter, the
    // filter smooths its result, and the driver then picks the markers from that.
    automark_search(q.data(), 1.5f * d.m_bmr, d.pos_neg);
    gauss_filter(q.data(), q.bkgr(), q.roi(), 1, 5.001f);
    qor::markersArray found;
    automark_driver(q.data_const(), q.bkgr_const(), q.roi_mask(), found, 3.0f, d.th_rel, d.m_tresh,
                    d.m_rel, 1, 0, 1000);
    // Equal sizes are needed before the loop indexes both sets; only the x coordinates are
    // compared, but exactly.
    ASSERT_EQ(im.markers.size(), found.size());
    std::printf("gauss search: %d markers\n", found.size());
    for (int k = 0; k < found.size(); ++k)
        EXPECT_EQ(im.markers.at(k).x, found.at(k).x);
}

} // namespace
