/*
 * Checks that an ROI travels through RoiBuffer, that undo restores the old mask, and that
 * unsuitable buffers or empty lists change nothing. The buffer is global, so the fixture clears it
 * before and after each test.
 */
#include "tarnis/roi_copy_paste.h"

#include "tarnis/operation_frame.h"

#include "tarnis_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Looks at size and ROI only; values and background may differ, as they do between the two images
// of a list.
bool same_roi(const qor::image &a, const qor::image &b) {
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
    void SetUp() override { RoiBuffer.clear(); }
    void TearDown() override { RoiBuffer.clear(); }
};

} // namespace

TEST_F(Tarnis_RoiCopyPaste, copy_paste_and_undo) {
    qor::imagesList list;
    tarnis_test::fill_list(list, {{6, 5}, {6, 5}});
    qor::image &first = *list.at(0), &second = *list.at(1);
    // One clear pixel below the first row marks this mask as the source's, while the target is
    // filled completely, so the paste has a visible effect.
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
    EXPECT_TRUE(same_roi(*list.at(1), before));
}

TEST_F(Tarnis_RoiCopyPaste, buffers_that_paste_nothing) {
    struct row {
        int bx, by;
        bool any_outside;
    };
    // In turn: an empty buffer, one with nothing clear, one with the axes swapped but the same 30
    // pixels, and one a row short.
    for (const row r : {row{0, 0, false}, row{6, 5, false}, row{5, 6, true}, row{6, 4, true}}) {
        SCOPED_TRACE(std::to_string(r.bx) + "x" + std::to_string(r.by));
        RoiBuffer.resize(r.bx, r.by);
        RoiBuffer.fill(true);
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
    // Still the size left by SetUp: copying from an empty list does not touch the buffer.
    EXPECT_EQ(RoiBuffer.size[0], 0);
    qor::imagesList list;
    tarnis_test::fill_list(list, {{1, 1}});
    list.current()->roi()(0, 0) = false;
    bconvert_roi_copy(list);
    // Changed after the copy, so the false expected below can only come from the buffer.
    list.current()->roi()(0, 0) = true;
    bconvert_roi_paste(list);
    EXPECT_FALSE(list.current()->roi()(0, 0));
}
