/*
 * Drives the two marker file choosers with scripted answers, then inspects the recorded dialogs
 * for title, file types and proposed name.
 */
#include "kel/marker_file_dialogs.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> labels(const ui::shown_record& r) {
    std::vector<std::string> out;
    for (const auto& f : r.filters)
        out.push_back(f.label);
    return out;
}

TEST(Kel_MarkerFileDialogs, offer_their_types_in_order_and_answer_the_choice) {
    varnok_test::ui_script script;
    varnok_test::temp_folder dir;
    varnok_test::write_file(dir / "m.mpt", "");
    std::string path = dir / "old.mrk";
    // Answers are queued before the call that opens the dialog. A cancel returns false and leaves
    // path as it was.
    script->file_cancel();
    EXPECT_FALSE(choose_image_markers_file(true, path));
    EXPECT_EQ(path, dir / "old.mrk");
    script->file({dir / "m.mpt"});
    EXPECT_TRUE(choose_image_markers_file(true, path));
    EXPECT_EQ(path, dir / "m.mpt");
    // This file does not exist, unlike m.mpt above: with false the chooser saves, so a new name is
    // accepted.
    script->file({dir / "g.apm"});
    EXPECT_TRUE(choose_geometry_markers_file(false, path));
    EXPECT_EQ(path, dir / "g.apm");

    // The cancelled dialog is recorded too, so index 0 is the one that was opened with old.mrk.
    ASSERT_EQ(script.shown().size(), 3u);
    const auto& image = script.shown()[0];
    EXPECT_EQ(image.name, "Open"); // no title of their own
    EXPECT_EQ(labels(image),
              (std::vector<std::string>{"Available Files (*.mrk;*.mpt;*.inm)",
                                        "Standard Image Markers Files (*.mrk)",
                                        "Standard Image Markers v.2.52 Files (*.mpt)",
                                        "Standard Image Markers v.2.00 Files (*.inm)"}));
    // The proposed name is the last part of the path passed in, without its folder.
    EXPECT_EQ(image.file_name, "old.mrk");
    // The first type joins the patterns of the types after it, here two instead of three.
    const auto& geometry = script.shown()[2];
    EXPECT_EQ(geometry.name, "Save As");
    EXPECT_EQ(
        labels(geometry),
        (std::vector<std::string>{"Available Files (*.mrk;*.apm)", "Geometry Markers Files (*.mrk)",
                                  "Geometry Markers v.2.52 Files (*.apm)"}));
}

} // namespace
