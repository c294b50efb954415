// The plug-in's own enable tests and its buffers.
#include "tarnis/operations/operation_frame.h"

#include "kel/kel_globals.h"
#include "tarnis_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using tarnis_test::make_image;

// Before any test touches them.
TEST(Tarnis_StaticBuffers, free_and_empty_at_load) {
    EXPECT_TRUE(MemoryCell.is_free());
    EXPECT_TRUE(MemoryCell.bkgr.empty());
    EXPECT_TRUE(MemoryCell.roi.empty());
    EXPECT_EQ(MemoryCell.markers.size(), 0);
    EXPECT_EQ(MarkersBuffer.size(), 0);
    EXPECT_TRUE(RoiBuffer.empty());
}

TEST(Tarnis_StaticBuffers, cell_free_while_a_side_is_zero) {
    memory_cell cell;
    cell.data.resize(4, 0);
    EXPECT_TRUE(cell.is_free());
    cell.data.resize(0, 3);
    EXPECT_TRUE(cell.is_free());
    cell.data.resize(1, 1);
    EXPECT_FALSE(cell.is_free());
}

// Builds the list and the buffers for one case; the buffers and the project
// are put back afterwards.
struct Case {
    const char* name;
    enable_fn test;
    std::function<void(qor::imagesList&)> setup;
    bool expected;
};

void one_image(qor::imagesList& list, int markers = 0) {
    auto im = make_image(5, 4, 1, "a", markers);
    im->roi().fill(true);
    im->bkgr().fill(false);
    list.add(im.release(), false);
}

const Case cases[] = {
    {"roi_empty_list", current_image_has_roi, [](qor::imagesList&) {}, false},
    {"roi_whole", current_image_has_roi, [](qor::imagesList& l) { one_image(l); }, false},
    {"roi_one_pixel_out", current_image_has_roi,
     [](qor::imagesList& l) {
         one_image(l);
         l.current()->roi()(4, 3) = false;
     },
     true},
    {"roi_store_absent", current_image_has_roi,
     [](qor::imagesList& l) {
         one_image(l);
         qor::image& im = *l.current();
         delete im.roi_store;
         im.roi_store = nullptr;
         im.roi_owned = false;
     },
     false},
    {"background_none", current_image_has_background, [](qor::imagesList& l) { one_image(l); },
     false},
    {"background_one_pixel", current_image_has_background,
     [](qor::imagesList& l) {
         one_image(l);
         l.current()->bkgr()(0, 0) = true;
     },
     true},
    {"background_empty_list", current_image_has_background, [](qor::imagesList&) {}, false},
    {"markers_empty_list", current_image_has_markers, [](qor::imagesList&) {}, false},
    {"markers_index_out_of_range", current_image_has_markers,
     [](qor::imagesList& l) {
         one_image(l, 3);
         l.remove(0, false); // the list is empty, its index still 0
         ASSERT_EQ(l.current_index(), 0);
     },
     false},
    {"markers_none", current_image_has_markers, [](qor::imagesList& l) { one_image(l); }, false},
    {"markers_one", current_image_has_markers, [](qor::imagesList& l) { one_image(l, 1); }, true},
    {"markers_of_second_image", current_image_has_markers,
     [](qor::imagesList& l) {
         one_image(l, 0);
         one_image(l, 2);
         l.select(0);
     },
     false},
    {"roi_buffer_empty", roi_buffer_filled, [](qor::imagesList&) {}, false},
    {"roi_buffer_whole", roi_buffer_filled,
     [](qor::imagesList&) {
         RoiBuffer.resize(6, 3);
         RoiBuffer.fill(true);
     },
     false},
    {"roi_buffer_one_clear", roi_buffer_filled,
     [](qor::imagesList&) {
         RoiBuffer.resize(6, 3);
         RoiBuffer.fill(true);
         RoiBuffer(5, 2) = false;
     },
     true},
    {"markers_buffer_empty", markers_buffer_filled, [](qor::imagesList& l) { one_image(l, 4); },
     false},
    {"markers_buffer_one", markers_buffer_filled,
     [](qor::imagesList&) { MarkersBuffer.add_xy(1, 2, true, 1); }, true},
    {"list_markers_not_the_image", has_list_markers, [](qor::imagesList& l) { one_image(l, 4); },
     false},
    {"list_markers_own", has_list_markers,
     [](qor::imagesList& l) { l.markers.add_xy(3, 4, true, 1); }, true},
    {"no_project_open_none", no_project_open, [](qor::imagesList&) { clear_kel(); }, true},
    {"no_project_open_open", no_project_open,
     [](qor::imagesList&) { get_kel().file = "/tmp/run7.kel"; }, false},
    {"undo_snapshot_empty", undo_snapshot_present, [](qor::imagesList& l) { one_image(l); }, false},
    {"undo_snapshot_one", undo_snapshot_present,
     [](qor::imagesList& l) {
         one_image(l);
         save_undo_snapshot(l);
     },
     true},
};

TEST(Tarnis_EnableTests, cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qor::imagesList list;
        c.setup(list);
        EXPECT_EQ(c.test(list), c.expected);
        EXPECT_EQ(no_project_open(list), empty_kel());
        RoiBuffer.clear();
        MarkersBuffer.clear();
        clear_kel();
    }
}

} // namespace
