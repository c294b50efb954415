/*
 * Checks the two ways a region of interest travels between images of a list: copy and paste
 * through the global RoiBuffer, and a copy carried through an alignment of the two images'
 * markers. Paste and the aligned copy take a snapshot that undo works from, while copying leaves
 * the list untouched. The alignment tests script the image choice and the alignment dialog before
 * they call the action, because the action opens them in that order. Images are compared with
 * copies made beforehand, so an unwanted change shows as well as a missing one.
 */
#include "tarnis/pipeline/roi_copy_paste.h"

#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/operations/operation_frame.h"

#include "algorithms/core/quiet_mode.h"
#include "dialog_fixtures.h"
#include "spot_fixtures.h"
#include "tarnis_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool same_roi(const qor::image &a, const qor::image &b) {
    // The sizes are compared first, since the loop below reads both masks at the same coordinates.
    if (a.nx != b.nx || a.ny != b.ny)
        return false;
    for (int y = 0; y < a.ny; ++y)
        for (int x = 0; x < a.nx; ++x)
            if (a.roi_mask()(x, y) != b.roi_mask()(x, y))
                return false;
    return true;
}

class Tarnis_RoiCopyPaste : public testing::Test {
  protected:
    // RoiBuffer is global and outlives a test, so it is emptied before and after each one;
    // otherwise a paste could find what an earlier test had copied.
    void SetUp() override { RoiBuffer.clear(); }
    void TearDown() override { RoiBuffer.clear(); }
};

} // namespace

TEST_F(Tarnis_RoiCopyPaste, copy_paste_and_undo) {
    qor::imagesList list;
    tarnis_test::fill_list(list, {{6, 5}, {6, 5}});
    qor::image &first = *list.at(0), &second = *list.at(1);
    // One pixel outside in the first image against a whole ROI in the second makes the paste
    // visible and gives the undo something to bring back.
    first.roi()(2, 3) = false;
    second.fill_roi(true);
    list.select(0);
    bconvert_roi_copy(list);
    EXPECT_TRUE(list.snapshot.empty()) << "copying takes no snapshot";
    list.select(1);
    const qor::image before(second);
    bconvert_roi_paste(list);
    EXPECT_TRUE(same_roi(*list.at(1), first));
    EXPECT_FALSE(list.snapshot.empty());
    undo_last_operation(list);
    // The image is fetched from the list again, so the check holds even if the undo puts another
    // object in its place.
    EXPECT_TRUE(same_roi(*list.at(1), before));
}

// A paste needs a buffer of the image's size with at least one pixel outside. The rows miss one of
// these: an empty buffer, a fitting one that is whole, 5 x 6 with the same 30 pixels as the 6 x 5
// image but the sides swapped, and 6 x 4, one row short. None may change the ROI or leave a
// snapshot.
TEST_F(Tarnis_RoiCopyPaste, buffers_that_paste_nothing) {
    struct row {
        int bx, by;
        bool any_outside;
    };
    for (const row r : {row{0, 0, false}, row{6, 5, false}, row{5, 6, true}, row{6, 4, true}}) {
        SCOPED_TRACE(std::to_string(r.bx) + "x" + std::to_string(r.by));
        RoiBuffer.resize(r.bx, r.by);
        RoiBuffer.fill(true);
        // Guarded by the row's flag because the 0 x 0 buffer has no pixel to clear.
        if (r.any_outside)
            RoiBuffer(0, 0) = false;
        qor::imagesList list;
        tarnis_test::fill_list(list, {{6, 5}});
        const qor::image before(*list.current());
        bconvert_roi_paste(list);
        EXPECT_TRUE(same_roi(*list.current(), before));
        EXPECT_TRUE(list.snapshot.empty());
    }
}

TEST_F(Tarnis_RoiCopyPaste, tiny_and_empty_lists) {
    qor::imagesList empty;
    bconvert_roi_copy(empty);
    bconvert_roi_paste(empty);
    EXPECT_EQ(RoiBuffer.size[0], 0);
    qor::imagesList list;
    tarnis_test::fill_list(list, {{1, 1}});
    list.current()->roi()(0, 0) = false;
    bconvert_roi_copy(list);
    // The pixel is set back after the copy, so the false read at the end can come from the buffer
    // alone.
    list.current()->roi()(0, 0) = true;
    bconvert_roi_paste(list);
    EXPECT_FALSE(list.current()->roi()(0, 0));
}

namespace {

// A first image with a rectangular ROI and a second one whose spots and
// markers are the first's shifted by (dx, dy), its ROI whole.
struct align_pair {
    // Must stay declared before before_second: members are initialised in this order, and the
    // initialiser of before_second fills the list.
    qor::imagesList list;
    qor::image before_second;
    align_pair(double dx, double dy)
        : before_second([&]() -> qor::image {
              // release() gives up the pointer's ownership, so the list has to take it over.
              list.add(tarnis_test::spotted("first").release(), true);
              list.add(tarnis_test::spotted("second", dx, dy).release(), true);
              for (int y = 0; y < tarnis_test::spot_ny; ++y)
                  for (int x = 0; x < tarnis_test::spot_nx; ++x)
                      list.at(0)->roi()(x, y) = x >= 20 && x < 40 && y >= 15 && y < 30;
              // A background pixel on the second image alone, so that an aligned copy which also
              // carried over the background would be noticed.
              list.at(1)->bkgr()(3, 3) = true;
              list.select(0);
              // The lambda returns by value, so before_second is a copy that later changes in the
              // list do not reach.
              return *list.at(1);
          }()) {}
    qor::image &second() { return *list.at(1); }
};

class Tarnis_RoiAlignCopy : public tarnis_test::dialog_test {
  protected:
    // The second image picked, then the alignment dialog as stored.
    void pick_second(bool align_ok = true) {
        // Entry 1 counts from zero and is the second image.
        script->dialog("Image").select(1446, 1).ok();
        if (align_ok)
            script->dialog("Image Alignment").ok();
        else
            script->dialog("Image Alignment").cancel();
    }
    // Writes the settings the alignment dialog opens with, so it has to run before the action.
    // With polynomial 0 no map comes out of the alignment.
    static void store(int polynomial = 1) {
        CAlignment a;
        a.m_fixed = 1;
        a.pnumber = 3;
        a.m_no_trans = polynomial;
        a.m_immediate = 0;
        a.m_info = 0;
        a.write_settings();
    }
};

} // namespace

// The markers are shifted by (7, -3), so pixel (x, y) of the second image takes its ROI from (x -
// 7, y + 3) of the first. The corner (20, 15) of the rectangle lands on (27, 12).
TEST_F(Tarnis_RoiAlignCopy, carries_the_roi_through_the_markers) {
    store();
    align_pair p(7, -3);
    pick_second();
    {
        algo::quiet_guard loud(0);
        EXPECT_TRUE(bconvert_roi_align_copy(p.list));
        EXPECT_EQ(quiet_mode, 0);
    }
    const qor::image &second = p.second(), &first = *p.list.at(0);
    // Pixels with x below 7 or in the last three rows are skipped, as their source would lie
    // outside the first image.
    for (int y = 0; y < tarnis_test::spot_ny; ++y)
        for (int x = 0; x < tarnis_test::spot_nx; ++x)
            if (x >= 7 && y < tarnis_test::spot_ny - 3)
                ASSERT_EQ(second.roi_mask()(x, y), first.roi_mask()(x - 7, y + 3)) << x << "," << y;
    // With the old ROI put back into a copy, whatever still differs from before_second is a change
    // the action should not have made.
    qor::image values_only(second);
    values_only.roi() = p.before_second.roi_mask();
    EXPECT_TRUE(tarnis_test::same_pixels(values_only, p.before_second));
    EXPECT_TRUE(tarnis_test::same_markers(second.markers, p.before_second.markers));
    EXPECT_EQ(p.list.current_index(), 1);
    EXPECT_FALSE(p.list.snapshot.empty());
}

TEST_F(Tarnis_RoiAlignCopy, regression_no_map_leaves_the_roi) {
    store();
    // This first run succeeds on purpose. Its map of (7, -3) must not be used for the pairs below,
    // which get none of their own, either because the alignment is not polynomial or because the
    // marker counts differ.
    align_pair earlier(7, -3); // leaves a map of its own behind
    pick_second();
    bconvert_roi_align_copy(earlier.list);
    const struct {
        const char *what;
        int polynomial;
        int second_markers;
    } rows[] = {{"not polynomial", 0, 12}, {"different counts", 1, 11}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        store(r.polynomial);
        align_pair p(2, 1);
        p.second().markers.markers.resize(std::size_t(r.second_markers));
        pick_second();
        EXPECT_TRUE(bconvert_roi_align_copy(p.list));
        EXPECT_TRUE(same_roi(p.second(), p.before_second));
        EXPECT_EQ(p.list.current_index(), 1);
    }
}

// The first image is checked first, so when both lack markers only the first is named. The
// alignment dialog is not scripted, as the action ends before it, but the snapshot has been taken
// by then.
TEST_F(Tarnis_RoiAlignCopy, absent_markers_are_told_also_when_quiet) {
    const std::string first = "Markers on the First Image are Absent. Procedure is terminated";
    const std::string second = "Markers on the Second Image are Absent. Procedure is terminated";
    const struct {
        bool first_markers, second_markers;
        std::string told;
    } rows[] = {{false, true, first}, {false, false, first}, {true, false, second}};
    for (const auto &r : rows)
        for (const int quiet : {0, 1}) {
            SCOPED_TRACE(r.told + " " + std::to_string(quiet));
            align_pair p(1, 1);
            if (!r.first_markers)
                p.list.at(0)->markers.clear();
            if (!r.second_markers)
                p.second().markers.clear();
            script->dialog("Image").select(1446, 1).ok();
            script->clear_shown();
            algo::quiet_guard silent(quiet);
            EXPECT_TRUE(bconvert_roi_align_copy(p.list));
            EXPECT_EQ(messages(), std::vector<std::string>{r.told});
            EXPECT_TRUE(same_roi(p.second(), p.before_second));
            EXPECT_FALSE(p.list.snapshot.empty());
        }
}

// The snapshot falls between the two dialogs: cancelling the image choice leaves none, cancelling
// the alignment leaves one with the ROI unchanged. Both cancels still return true.
TEST_F(Tarnis_RoiAlignCopy, cancels) {
    store();
    align_pair p(7, -3);
    script->dialog("Image").cancel();
    EXPECT_TRUE(bconvert_roi_align_copy(p.list));
    EXPECT_TRUE(p.list.snapshot.empty());
    pick_second(false);
    EXPECT_TRUE(bconvert_roi_align_copy(p.list));
    EXPECT_TRUE(same_roi(p.second(), p.before_second));
    EXPECT_FALSE(p.list.snapshot.empty());
}
