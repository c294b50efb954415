// The parameter record's defaults and the result record's ownership.
#include "fenwa/fenwa_params.h"

#include "fenwa_fixtures.h"

#include <gtest/gtest.h>

namespace {

using fenwa::fenwa_params;
using fenwa::fenwa_result;

// Each field is first moved off its default, so one that init_fenwa_params forgets keeps its old
// value and fails its check. A field added to the record needs a line in both halves of this test.
TEST(Fenwa_InitFenwaParams, sets_every_field_with_a_default) {
    qor::imagesList list;
    qor::image im;
    fenwa_params p;
    // Every field away from its default first.
    p.cellSize = p.stepSize = p.iterations = p.type = -7;
    p.backgroundLevel = 3.5f;
    p.phaseConvolve = p.highPass = p.calculateRatio = p.alignImage = p.symmetric = p.opticalFlow =
        p.writeDisplacement = p.markerCompensation = false;
    p.displacementFile = p.fileList = p.outputFile = p.compensationFile = "x";
    // These point at locals, so the initialiser may only clear the pointers; deleting what they
    // refer to would destroy objects on the stack.
    p.distorted = p.reference = p.background = p.flat = &im;
    p.images = &list;

    fenwa::init_fenwa_params(p);
    EXPECT_EQ(p.cellSize, 16);
    EXPECT_EQ(p.stepSize, 8);
    EXPECT_EQ(p.backgroundLevel, 0.0f);
    EXPECT_TRUE(p.phaseConvolve);
    EXPECT_EQ(p.iterations, 1);
    EXPECT_TRUE(p.highPass);
    EXPECT_TRUE(p.calculateRatio);
    EXPECT_TRUE(p.alignImage);
    EXPECT_TRUE(p.symmetric);
    EXPECT_TRUE(p.opticalFlow);
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.displacementFile, "");
    EXPECT_EQ(p.distorted, nullptr);
    EXPECT_EQ(p.reference, nullptr);
    EXPECT_EQ(p.background, nullptr);
    EXPECT_EQ(p.flat, nullptr);
    EXPECT_EQ(p.images, nullptr);
    EXPECT_EQ(p.fileList, "");
    EXPECT_EQ(p.outputFile, "");
    EXPECT_TRUE(p.writeDisplacement);
    EXPECT_TRUE(p.markerCompensation);
    EXPECT_EQ(p.compensationFile, "");
}

// The defaults fit the usual hand-over: a field assigned to the result is deleted by release(),
// while an image is borrowed until owns_image is set.
TEST(Fenwa_FenwaResult, starts_empty_owning_its_field_only) {
    const fenwa_result r;
    EXPECT_EQ(r.field, nullptr);
    EXPECT_EQ(r.image, nullptr);
    EXPECT_TRUE(r.owns_field);
    EXPECT_FALSE(r.owns_image);
    EXPECT_EQ(r.step, 1);
}

// The leak check of the sanitizer build sees an owned part left behind; a
// part not owned must outlive the release.
TEST(Fenwa_FenwaResult, release_deletes_only_what_it_owns) {
    struct ownership_case {
        bool owns_field, owns_image;
    };
    const ownership_case cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const ownership_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.owns_field << c.owns_image);
        auto field = fenwa_test::make_field(3, 3);
        auto image = fenwa_test::make_image("a", "a.imp");
        fenwa_result r;
        r.field = field.get();
        r.image = image.get();
        r.owns_field = c.owns_field;
        r.owns_image = c.owns_image;
        // Each object must have exactly one owner. Where r owns a part, the unique_ptr gives it
        // up; otherwise both would delete it.
        if (c.owns_field)
            field.release();
        if (c.owns_image)
            image.release();
        r.release();
        // Both pointers are cleared in all four cases, borrowed parts included.
        EXPECT_EQ(r.field, nullptr);
        EXPECT_EQ(r.image, nullptr);
        // The unique_ptr is non-null just when r did not own the part, so reading through it here
        // checks that release() left a borrowed object alive.
        if (field) {
            EXPECT_EQ(field->nx(), 3); // still there
        }
        if (image) {
            EXPECT_EQ(image->data_const()(0, 0), 100.0f);
        }
        r.release(); // again: nothing left to delete
    }
}

} // namespace
