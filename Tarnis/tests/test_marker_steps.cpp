/*
 * Runs the marker copy, paste and store steps on small image lists made in code, and checks both
 * the markers that arrive and whether an undo snapshot was taken. MarkersBuffer and the pipeline
 * state are global. The fixture therefore clears the buffer around each test, and the store test
 * resets the pipeline at its start and end.
 */
#include "tarnis/marker_steps.h"

#include "tarnis/operation_frame.h"
#include "tarnis/pipeline_frame.h"

#include "pipeline_fixtures.h"

#include <gtest/gtest.h>

namespace {

class Tarnis_MarkerSteps : public testing::Test {
  protected:
    void SetUp() override { MarkersBuffer.clear(); }
    void TearDown() override { MarkersBuffer.clear(); }
};

} // namespace

TEST_F(Tarnis_MarkerSteps, copy_then_paste_carries_everything) {
    qor::imagesList list;
    tarnis_test::fill_list(list, {{5, 4}, {5, 4}});
    qor::markersArray &m = list.at(0)->markers;
    // fill_list gives each image two markers of its own; they go, so that only the two added below
    // are copied.
    m.clear();
    m.add_full(1.5, 2.5, 3, 4, false, 17);
    m.add_xy(3, 1, true, 9);
    m.function_name = "Cp";
    m.length_unit = "mm";
    list.select(0);
    bconvert_markers_copy(list);
    list.select(1);
    bconvert_markers_paste(list);
    const qor::markersArray &got = list.at(1)->markers;
    // Stops the test on a wrong size, before at(1) could reach past the end.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.at(0).id, 17);
    EXPECT_EQ(got.at(1).id, 9);
    EXPECT_EQ(got.at(0).f, 4);
    EXPECT_FALSE(got.at(0).active);
    EXPECT_EQ(got.function_name, "Cp");
    EXPECT_EQ(got.length_unit, "mm");
    EXPECT_TRUE(got.z_present && got.f_present && got.x_present && got.y_present);
    EXPECT_FALSE(list.snapshot.empty());
}

TEST_F(Tarnis_MarkerSteps, buffer_sizes) {
    // Both edges of the accepted range, each with its refused neighbour.
    for (const int n : {0, 1, 1000, 1001}) {
        SCOPED_TRACE(n);
        MarkersBuffer.clear();
        for (int k = 0; k < n; ++k)
            MarkersBuffer.add_xy(k, 1, true, k + 1);
        qor::imagesList list;
        tarnis_test::fill_list(list, {{5, 4}});
        // The image starts with 2 markers, a count that none of the four sizes shares, so a paste
        // that should not happen would show.
        const int before = list.current()->markers.size();
        bconvert_markers_paste(list);
        const bool pasted = n >= 1 && n <= 1000;
        EXPECT_EQ(list.current()->markers.size(), pasted ? n : before);
        EXPECT_EQ(list.snapshot.empty(), !pasted);
    }
}

TEST_F(Tarnis_MarkerSteps, store_primary_markers_takes_position_copies) {
    tarnis::reset_pipeline_state();
    tarnis::Pipeline.PrimaryMarkers[0].add_xy(9, 9, true, 5); // wind_off_refe: absent, kept
    qor::imagesList list;
    tarnis_test::add_images(list, {"wind_on_refe", "wind_off_sens"}, 2);
    tarnis_test::add_images(list, {"wind_on_sens"}, 0);
    tarnis::Pipeline.PrimaryMarkers[3].add_xy(4, 4, true, 1); // no markers on the image: kept
    qor::markersArray &m = tarnis::project_image(list, "wind_off_sens")->markers;
    // The source is made to differ from a plain marker in id, active flag, z and function name, to
    // show below that none of these is carried over: the stored ids are 1 and 2, and the inactive
    // marker is still copied, as an active one.
    m.markers[0].id = 40;
    m.markers[0].active = false;
    m.markers[0].z = 7;
    m.function_name = "Cp";
    bconvert_store_primary_markers(list);
    const auto &P = tarnis::Pipeline.PrimaryMarkers;
    EXPECT_EQ(P[0].size(), 1);
    EXPECT_EQ(P[0].at(0).id, 5);
    EXPECT_EQ(P[1].size(), 2);
    ASSERT_EQ(P[2].size(), 2);
    EXPECT_EQ(P[2].at(0).id, 1);
    EXPECT_EQ(P[2].at(1).id, 2);
    EXPECT_TRUE(P[2].at(0).active);
    EXPECT_EQ(P[2].at(0).z, 0);
    EXPECT_EQ(P[2].at(0).x, m.at(0).x);
    EXPECT_EQ(P[2].function_name, "");
    EXPECT_EQ(P[3].size(), 1);
    // Storing only reads the images, so there is nothing to undo.
    EXPECT_TRUE(list.snapshot.empty());
    tarnis::reset_pipeline_state();
}
