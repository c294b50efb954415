/*
 * Runs the distortion correction on a list of named images and checks each result against a copy
 * corrected directly by the underlying algorithm. The paint mode and the two global cameras are
 * the input, so they are set before each call. A plan string per mode says which camera each image
 * should get, and copies taken beforehand serve both as the source of the expected result and as
 * proof that something changed. The second test covers a list with most images absent and a run
 * that takes no snapshot.
 */
#include "tarnis/pipeline/distortion_correction.h"

#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/camera/correct_optical_distortion.h"
#include "kel/kel_globals.h"
#include "pipeline_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using tarnis_test::pipeline_test;

// The order matters: position k here is character k of a plan string, and the first four are the
// ones expected to become listed.
const char *const all_names[] = {"wind_off_sens", "wind_on_sens",       "wind_off_refe",
                                 "wind_on_refe",  "wind_off_dark_sens", "flat_sens"};

// The image corrected alone with the camera's values.
qor::image corrected(const qor::image &img, const qor::cameraFeatures &cam) {
    // The algorithm works in place on pixels, background, region and markers, so it is given a
    // copy and the source stays usable for later comparisons.
    qor::image c(img);
    correct_optical_distortion(c.data(), c.bkgr(), c.roi(), c.markers, cam.cx, cam.cy, cam.a2,
                               cam.a4);
    return c;
}

bool same(const qor::image &a, const qor::image &b) {
    if (!tarnis_test::same_pixels(a, b))
        return false;
    // Markers are paired by index and compared exactly, which holds because both sides go through
    // the same arithmetic. Both images need the same number of markers.
    for (int k = 0; k < a.markers.size(); ++k)
        if (a.markers.at(k).x != b.markers.at(k).x || a.markers.at(k).y != b.markers.at(k).y)
            return false;
    return true;
}

class Tarnis_DistortionCorrection : public pipeline_test {};

} // namespace

TEST_F(Tarnis_DistortionCorrection, images_and_cameras_per_paint_mode) {
    // 'r': reference camera, 's': sensor camera, '-': untouched.
    const std::map<std::string, std::string> plan = {{"double", "ssrr--"},
                                                     {"single", "ss----"},
                                                     {"Tsingle", "ss----"},
                                                     {"", "------"},
                                                     {"other", "------"}};
    for (const auto &[mode, expected] : plan) {
        SCOPED_TRACE(mode);
        // The two cameras differ in centre and coefficients, so an image corrected with the wrong
        // one does not match.
        get_sens_cam().cx = 2.5;
        get_sens_cam().cy = 1.0;
        get_sens_cam().a2 = 0.02;
        get_sens_cam().a4 = 0;
        get_refe_cam().cx = 1.0;
        get_refe_cam().cy = 2.0;
        get_refe_cam().a2 = -0.03;
        get_refe_cam().a4 = 0.001;
        tarnis::Pipeline.PaintMode = mode;
        qor::imagesList list;
        tarnis_test::add_images(
            list,
            {all_names[0], all_names[1], all_names[2], all_names[3], all_names[4], all_names[5]},
            3);
        std::vector<qor::image> before;
        for (const char *name : all_names) {
            // Cleared first, so that a listed image afterwards is the correction's doing.
            tarnis::project_image(list, name)->listed = false;
            before.emplace_back(*tarnis::project_image(list, name));
        }
        // Starts from the first image, so that ending on the last one shows the selection was
        // moved.
        list.select(0);
        EXPECT_TRUE(bconvert_distortion_correction(list, true));
        EXPECT_EQ(list.snapshot.size(), 6u); // the snapshot holds the images before
        EXPECT_EQ(list.current_index(), list.count() - 1);
        for (std::size_t k = 0; k < 6; ++k) {
            const qor::image &now = *tarnis::project_image(list, all_names[k]);
            const char c = expected[k];
            const qor::image want = c == 'r'   ? corrected(before[k], get_refe_cam())
                                    : c == 's' ? corrected(before[k], get_sens_cam())
                                               : before[k];
            EXPECT_TRUE(same(now, want)) << all_names[k];
            // Without this a correction that changed nothing would pass, since the expected image
            // would equal the source too.
            if (c != '-') {
                EXPECT_FALSE(same(now, before[k])) << all_names[k];
            }
            // Listing does not depend on the mode: the four wind images are listed even where the
            // plan corrects none.
            EXPECT_EQ(now.listed, k < 4) << all_names[k];
        }
    }
}

TEST_F(Tarnis_DistortionCorrection, absent_images_and_no_snapshot_when_automatic) {
    tarnis::Pipeline.PaintMode = "double";
    get_sens_cam().a2 = 0.01;
    qor::imagesList list;
    tarnis_test::add_images(list, {"wind_off_sens"}, 2);
    // A copy, because the current image is itself corrected in place.
    const qor::image before(*list.current());
    EXPECT_TRUE(bconvert_distortion_correction(list, false));
    EXPECT_TRUE(list.snapshot.empty());
    // Five absent names must not stop the one image present from being corrected.
    EXPECT_FALSE(same(*list.current(), before));
}
