/*
 * Checks how images and markers travel between the global project record and an imagesList.
 * read_kel_images loads the files named in the record in a fixed project order, whatever order the
 * names were set in; write_kel_images, write_kel_image and write_kel_markers go the other way and
 * put the names they used back into the caller's strings. The tests write small images into the
 * temporary folder, fill the record from get_kel_data() and compare list, record and disk. Message
 * boxes and file dialogs are played by script, which has to be given its answers before the call
 * that asks.
 */
#include "kel/project_images.h"
#include "project_fixture.h"
#include "project_images_fixture.h"
#include "varnok_test/ui_script.h"

#include "api/marker_files.h"
#include "api/path_utils.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

using namespace project_images_fixture;

// Holds every path below the folder, sorted by the set, so a listing from before a call can be
// compared with one from after it.
std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(e.path().string());
    return names;
}

class Kel_ProjectImages : public project_fixture::project_test {
protected:
    // Runs once, before the first test of the suite, so the image format is available as soon as a
    // test writes or reads an image.
    static void SetUpTestSuite() { load_imp_plugin(); }
    // Made anew for each test, as is list, so answers and images do not carry over from one test
    // to the next.
    varnok_test::ui_script script;
    qor::imagesList list{false};
};

TEST_F(Kel_ProjectImages, one_wind_off_image_with_its_roi_and_markers) {
    write_imp(dir / "off.imp", "raw", 2, dir / "off.mrk", dir / "off_roi.imp");
    qor::markersArray ports;
    ports.add_full(1, 2, 3, 4, true, 9);
    write_markers_xml(dir / "ports.mrk", ports);
    qor::kelData& k = get_kel_data();
    k.file = dir / "p.kel";
    k.sens_files.wind_off_file = dir / "off.imp";
    k.sens_files.wind_off_ROI_file = dir / "off_roi.imp";
    k.sens_files.wind_off_mark_file = dir / "off.mrk";
    k.refe_files.wind_on_file = dir / "absent.imp"; // unreadable: adds nothing
    k.Corr_mark_file = dir / "ports.mrk";

    read_kel_images(list, false);
    ASSERT_EQ(list.count(), 1);
    qor::image* im = list.current();
    ASSERT_NE(im, nullptr);
    // The image was stored as "raw"; on reading it takes the name of its place in the project,
    // which is what the rest of the program looks it up by.
    EXPECT_EQ(im->data().name, "wind_off_sens");
    // Pixel values here are ten times the first index plus the second, so (3, 2) gives 32; swapped
    // indices would give 23.
    EXPECT_EQ(im->data()(3, 2), 32.0f);
    EXPECT_TRUE(im->roi()(1, 1));
    EXPECT_FALSE(im->roi()(0, 0));
    ASSERT_EQ(im->markers.size(), 2);
    EXPECT_EQ(im->markers.markers[1].id, 2);
    // The markers of Corr_mark_file belong to the list as a whole and not to an image, so they do
    // not mix with the image's own two.
    ASSERT_EQ(list.markers.size(), 1);
    EXPECT_EQ(list.markers.markers[0].id, 9);
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(Kel_ProjectImages, the_last_image_becomes_current) {
    write_imp(dir / "a.imp", "a", 0);
    qor::kelData& k = get_kel_data();
    // One file in three places gives three separate images. T_file is set before flat_file yet
    // comes last, which shows that the project's order counts.
    k.refe_files.wind_off_dark_file = dir / "a.imp";
    k.T_file = dir / "a.imp";
    k.sens_cam.flat_file = dir / "a.imp";
    read_kel_images(list, false);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(0)->data().name, "wind_off_dark_refe");
    EXPECT_EQ(list.at(1)->data().name, "flat_sens");
    EXPECT_EQ(list.at(2)->data().name, "T");
    EXPECT_EQ(list.current_index(), 2);
}

// The images are read side by side and taken in the project's order; the
// first broken one in that order stops the reading with its error, after
// the images before it, as when they are read one by one.
TEST_F(Kel_ProjectImages, a_broken_image_stops_the_reading_after_those_before_it) {
    for (const char* stem : {"a", "b", "c", "broken1", "broken2"})
        write_imp(dir / (std::string(stem) + ".imp"), stem, 0);
    // Only the content of the folder beside each .imp is spoiled. The image is still found but
    // cannot be read, and that is an error, whereas a missing file is passed over.
    for (const char* stem : {"broken1", "broken2"})
        for (const auto& e : fs::directory_iterator(dir / (std::string(stem) + "_files")))
            varnok_test::write_file(e.path().string(), "junk");
    qor::kelData& k = get_kel_data();
    // In project order these are a, b, broken1, c, broken2. The read must report broken1 even if
    // broken2 fails sooner on its own thread, and c.imp, though readable, must not reach the list.
    k.refe_cam.flat_file = dir / "a.imp";
    k.refe_files.wind_off_dark_file = dir / "b.imp";
    k.sens_files.wind_off_file = dir / "broken1.imp";
    k.sens_files.wind_on_file = dir / "c.imp";
    k.T_files.wind_on_file = dir / "broken2.imp";
    std::string error;
    try {
        read_kel_images(list, false);
    } catch (const qor::GenericError& e) {
        // A std::string must not be built from a null pointer, so an error without a text becomes
        // an empty one.
        error = e.what ? e.what : "";
    }
    EXPECT_NE(error.find("broken1.imp"), std::string::npos) << error;
    EXPECT_EQ(error.find("broken2"), std::string::npos) << error;
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0)->data().name, "flat_refe");
    EXPECT_EQ(list.at(1)->data().name, "wind_off_dark_refe");
    EXPECT_EQ(list.at(1)->data()(3, 2), 32.0f);

    // Mended, every image is read, in the project's order; one of another
    // format (read on this thread) is absent and adds nothing.
    for (const char* stem : {"broken1", "broken2"})
        write_imp(dir / (std::string(stem) + ".imp"), stem, 0);
    k.sens_files.wind_off_dark_file = dir / "absent.b16";
    // A separate list, because the first still holds the two images taken before the error.
    qor::imagesList again(false);
    read_kel_images(again, false);
    ASSERT_EQ(again.count(), 5);
    const char* const names[] = {"flat_refe", "wind_off_dark_refe", "wind_off_sens",
                                 "wind_on_sens", "wind_on_T"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(again.at(i)->data().name, names[i]);
}

TEST_F(Kel_ProjectImages, a_project_without_images_says_so) {
    get_kel_data().file = dir / "p.kel";
    // The answer is queued first, since the message box appears inside the read.
    script->answer(ui::IDOK, "Images are absent in project");
    read_kel_images(list, false);
    EXPECT_EQ(list.count(), 0);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ui::shown_kind::message);
}

TEST_F(Kel_ProjectImages, result_images_get_the_project_names_and_read_back) {
    qor::kelData& k = get_kel_data();
    k.file = dir / "run7.kel";
    k.dir = dir.path() + "/";
    // release() hands the image over to the list; the smart pointer must give it up, or it would
    // be deleted twice.
    list.add(make_image("Pressure", 3).release(), false);
    list.add(make_image("wind_off_sens", 1).release(), false);
    k.sens_files.wind_off_file = dir / "w_off.imp";
    write_kel_images(list, false);

    // The name is made from the project's folder, its stem and the image's name: run7.kel and
    // "Pressure" give run7_Pressure.imp, with the markers beside it as .mrk.
    EXPECT_EQ(k.Pressure_file, dir / "run7_Pressure.imp");
    EXPECT_EQ(k.Pressure_mark_file, dir / "run7_Pressure.mrk");
    EXPECT_EQ(list.find_image("Pressure")->info.name, k.Pressure_file);
    EXPECT_TRUE(fs::exists(k.Pressure_file));
    EXPECT_EQ(k.sens_files.wind_off_mark_file, dir / "w_off.mrk"); // markers only
    EXPECT_TRUE(fs::exists(dir / "w_off.mrk"));
    EXPECT_FALSE(fs::exists(dir / "w_off.imp"));
    EXPECT_TRUE(k.Cp_file.empty()); // no such image in the list

    // Only markers were written for this image, so w_off.imp is not on disk; the name is removed
    // to leave Pressure as the one image to read back.
    k.sens_files.wind_off_file.clear();
    qor::imagesList back(false);
    read_kel_images(back, false);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.at(0)->data().name, "Pressure");
    EXPECT_EQ(back.at(0)->data()(2, 1), 21.0f);
    EXPECT_EQ(back.at(0)->markers.size(), 3);
}

TEST_F(Kel_ProjectImages, asked_names_come_from_the_dialog_and_cancel_writes_nothing) {
    qor::kelData& k = get_kel_data();
    k.file = dir / "run7.kel";
    k.dir = dir.path() + "/";
    auto im = make_image("Cp", 1);
    // The marker name starts filled to show that a cancelled dialog empties both names, so the
    // caller keeps none for a file that was not written.
    std::string image_file, marker_file = "kept.mrk";
    const auto before = listing(dir.path());
    script->file_cancel();
    write_kel_image(im.get(), image_file, marker_file, true);
    EXPECT_EQ(image_file, "");
    EXPECT_EQ(marker_file, "");
    EXPECT_EQ(listing(dir.path()), before);

    // The name is still empty after the cancel, so the dialog comes up again. The marker file is
    // not asked for but follows from the chosen image, chosen.imp giving chosen.mrk.
    script->file({dir / "chosen.imp"});
    write_kel_image(im.get(), image_file, marker_file, true);
    EXPECT_EQ(image_file, dir / "chosen.imp");
    EXPECT_EQ(marker_file, dir / "chosen.mrk");
    EXPECT_TRUE(fs::exists(dir / "chosen.imp"));
    EXPECT_TRUE(fs::exists(dir / "chosen.mrk"));

    // A given name is written as it stands, without a question.
    image_file = dir / "given.imp";
    marker_file.clear();
    write_kel_image(im.get(), image_file, marker_file, true);
    EXPECT_TRUE(fs::exists(dir / "given.imp"));
    write_kel_image(nullptr, image_file, marker_file, true); // nothing
}

TEST_F(Kel_ProjectImages, markers_are_written_beside_named_images_only) {
    auto im = make_image("wind_on_T", 2);
    std::string image_file, marker_file;
    // Without an image name there is nothing to derive the marker name from, so nothing is written
    // and the name stays empty.
    write_kel_markers(im.get(), image_file, marker_file);
    EXPECT_EQ(marker_file, "");
    // The dot in the folder's name is deliberate: only the extension of the last part may be
    // replaced. Cutting at the first dot would give sub.mrk.
    image_file = dir / "sub.dir/on.imp";
    fs::create_directory(dir / "sub.dir");
    write_kel_markers(im.get(), image_file, marker_file);
    EXPECT_EQ(marker_file, dir / "sub.dir/on.mrk");
    qor::markersArray back;
    read_markers_xml(marker_file, back);
    EXPECT_EQ(back.size(), 2);
}

} // namespace
