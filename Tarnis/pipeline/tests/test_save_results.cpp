// Saving the results: the files written, their names and the project record.
#include "tarnis/pipeline/save_results.h"

#include "api/marker_files.h"
#include "api/qor_ini_file.h"
#include "daxo/plugins.h"
#include "kel/kel_globals.h"
#include "pipeline_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tarnis::Pipeline;
namespace fs = std::filesystem;

// The project lies in home/tests and the source images in its sibling home/camera, so a name
// relative to the project has to climb out with "../camera/". That makes files put in the wrong
// folder, or recorded under a wrong name, easy to tell apart.
class Tarnis_SaveResults : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;
    std::string proj = home / "tests";
    std::string images = home / "camera";
    std::string project = proj + "/run12.kel";

    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    void SetUp() override {
        // The base set-up runs first; the project, the images and the markers are laid over the
        // state it leaves.
        pipeline_test::SetUp();
        tarnis_test::saving_project(proj, images);
        tarnis_test::add_images(
            list,
            {"wind_off_refe", "wind_on_refe", "wind_off_sens", "wind_on_sens", "Pressure", "Cp"},
            3);
        // One marker in each primary set, so that the source images have markers to write unless a
        // test takes them away.
        for (qor::markersArray &m : Pipeline.PrimaryMarkers)
            m.add_xy(1, 1, true, 1);
    }
    std::string in_project(const std::string &name) const {
        // A key missing from the project's [test_point] section reads as "absent", which lets the
        // tests check that a name was not recorded.
        return ini_get_string(project, "test_point", name, "absent");
    }
    // The files of the folder, sorted (the image format keeps its arrays in
    // folders beside them).
    static std::vector<std::string> files_in(const std::string &folder) {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(folder))
            if (e.is_regular_file())
                out.push_back(e.path().filename().string());
        // The order of a directory iteration is unspecified, so the names are sorted before they
        // are compared with a list.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Outputs take the project's base name plus their own, as run12_Pressure. Source images keep their
// own base name, with the markers going to the project's folder and the ROI files to the image
// folder.
TEST_F(Tarnis_SaveResults, names_after_the_project) {
    bconvert_save_results(list);

    EXPECT_TRUE(messages().empty()); // no markers file named: nothing asked
    EXPECT_EQ(files_in(proj), (std::vector<std::string>{
                                  "off_r.mrk", "off_s.mrk", "on_r.mrk", "p07_on.mrk", "run12.kel",
                                  "run12_Cp.mrk", "run12_Cp_ROI.imp", "run12_Pressure.imp",
                                  "run12_Pressure.mrk", "run12_Pressure_ROI.imp"}))
        << "and the sources' ROI files beside their images";
    EXPECT_EQ(files_in(images), (std::vector<std::string>{"off_r_ROI.imp", "off_s_ROI.imp",
                                                          "on_r_ROI.imp", "p07_on_ROI.imp"}));
    // The project file names every file, relative to its folder.
    EXPECT_EQ(in_project("Pressure_file"), "run12_Pressure.imp");
    EXPECT_EQ(in_project("Pressure_mark_file"), "run12_Pressure.mrk");
    EXPECT_EQ(in_project("Pressure_ROI_file"), "run12_Pressure_ROI.imp");
    EXPECT_EQ(in_project("wind_off_refe_mark_file"), "off_r.mrk");
    EXPECT_EQ(in_project("wind_off_refe_ROI_file"), "../camera/off_r_ROI.imp");
    // No run12_Cp.imp is written in this run, so no Cp_file is recorded, although the markers and
    // the ROI of Cp are saved.
    EXPECT_EQ(in_project("Cp_file"), "absent");
    // In memory the image carries the full path; the shorter name relative to the project is found
    // in the project file.
    EXPECT_EQ(list.find_image("Pressure")->info.name, proj + "/run12_Pressure.imp");
    // Step parameters went with it.
    EXPECT_EQ(ini_get_string(project, "Parameters", "cc_bii", "absent"), "0");
}

// A card this run did not write and whose file string is empty takes the
// results' base name (mended: a bare "_ROI.imp").
TEST_F(Tarnis_SaveResults, regression_unwritten_card_roi_named_after_the_project) {
    bconvert_save_results(list);
    EXPECT_EQ(in_project("Cp_ROI_file"), "run12_Cp_ROI.imp");
    EXPECT_TRUE(fs::exists(proj + "/run12_Cp_ROI.imp"));
    EXPECT_FALSE(fs::exists(proj + "/_ROI.imp"));
}

// A relative file string (as the record holds them after a save) is taken in
// the project's folder, whatever folder is current (mended).
TEST_F(Tarnis_SaveResults, regression_roi_beside_a_relative_image_file) {
    varnok_test::current_folder_guard cwd;
    // Seen from home the relative name below would point outside it, to a camera folder beside
    // home. Seen from home/tests, the project's folder, it leads to home/camera, where the ROI
    // file is expected.
    fs::current_path(home.path());
    get_kel().refe_files.wind_off_file = "../camera/off_r.tif";
    bconvert_save_results(list);
    EXPECT_TRUE(fs::exists(images + "/off_r_ROI.imp"));
    EXPECT_FALSE(fs::exists(home / "off_r_ROI.imp"));
    EXPECT_EQ(in_project("wind_off_refe_ROI_file"), "../camera/off_r_ROI.imp");
}

TEST_F(Tarnis_SaveResults, overwrite_markers_question) {
    struct question_case {
        int answer;
        bool markers_written;
    };
    // One answer decides for all marker files, the source images' and the results' alike. The
    // image and ROI files are written after either answer.
    for (const question_case &c : {question_case{ui::IDYES, true}, {ui::IDNO, false}}) {
        SCOPED_TRACE(c.answer);
        // The folder starts anew, or files left from the YES round would be found in the NO round.
        fs::remove_all(proj);
        fs::create_directories(proj);
        std::ofstream(project) << "[head]\nversion=2.51\n";
        // A markers file that is already named is what brings up the question, even though no such
        // file exists yet.
        get_kel().sens_files.wind_on_mark_file = proj + "/given.mrk";
        script->clear_shown();
        script->answer(c.answer);
        bconvert_save_results(list);
        EXPECT_EQ(messages(), std::vector<std::string>{"Overwrite markers?"});
        EXPECT_EQ(fs::exists(proj + "/given.mrk"), c.markers_written);
        EXPECT_EQ(fs::exists(proj + "/off_r.mrk"), c.markers_written);
        EXPECT_EQ(fs::exists(proj + "/run12_Pressure.mrk"), c.markers_written);
        EXPECT_TRUE(fs::exists(proj + "/run12_Pressure.imp"));
        EXPECT_TRUE(fs::exists(proj + "/run12_Pressure_ROI.imp"));
        EXPECT_EQ(in_project("Pressure_file"), "run12_Pressure.imp");
        // Relative again, for the next round.
        get_kel().file = project;
        // Marker names are emptied so that the next round starts with given.mrk as its one named
        // markers file.
        get_kel().sens_files.wind_on_mark_file.clear();
        get_kel().refe_files.wind_off_mark_file.clear();
        get_kel().refe_files.wind_on_mark_file.clear();
        get_kel().sens_files.wind_off_mark_file.clear();
        get_kel().Pressure_mark_file.clear();
        get_kel().Cp_mark_file.clear();
    }
}

// A source image gets a markers file when both its primary set and the image itself have markers,
// and the contents come from the primary set. Here wind_off_refe lacks the first and wind_on_refe
// the second, so neither file appears.
TEST_F(Tarnis_SaveResults, source_markers_come_from_the_primary_markers) {
    Pipeline.PrimaryMarkers[0] = qor::markersArray(); // wind_off_refe: none stored
    Pipeline.PrimaryMarkers[2].add_xy(5, 6, true, 2);
    list.find_image("wind_on_refe")->markers = qor::markersArray(); // no markers of its own
    bconvert_save_results(list);
    EXPECT_FALSE(fs::exists(proj + "/off_r.mrk"));
    EXPECT_FALSE(fs::exists(proj + "/on_r.mrk"));
    qor::markersArray written;
    read_markers_xml(proj + "/off_s.mrk", written);
    // One marker from SetUp and one added above.
    EXPECT_EQ(written.size(), 2u);
}

TEST_F(Tarnis_SaveResults, card_without_a_choice) {
    struct card_case {
        const char *mode;
        std::array<int, 5> cards;
        std::array<int, 5> after;
        const char *written;
    };
    // When no card that counts for the mode is chosen, one is switched on. In double and single
    // mode that is index 3, which writes Cp; index 4 does not count as a choice there, so {0, 0,
    // 0, 0, 1} becomes {0, 0, 0, 1, 1}. In Tsingle mode it is index 4, which writes T, and index 1
    // does not count. Index 0 does count, so the last row stays as it is.
    const card_case cases[] = {
        {"double", {0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, "run12_Cp.imp"},
        {"single", {0, 0, 0, 0, 1}, {0, 0, 0, 1, 1}, "run12_Cp.imp"},
        {"Tsingle", {0, 1, 0, 0, 0}, {0, 1, 0, 0, 1}, "run12_T.imp"},
        {"Tsingle", {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, "run12_Irefe_Isens.imp"},
    };
    // The fixture's list lacks these two, and the Tsingle cases write them.
    tarnis_test::add_images(list, {"T", "Irefe_Isens"});
    for (const card_case &c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(proj);
        fs::create_directories(proj);
        std::ofstream(project) << "[head]\nversion=2.51\n";
        get_kel().file = project;
        Pipeline.PaintMode = c.mode;
        Pipeline.OutputCards = c.cards;
        bconvert_save_results(list);
        EXPECT_EQ(Pipeline.OutputCards, c.after);
        EXPECT_TRUE(fs::exists(proj + "/" + c.written));
    }
}

// A whole ROI needs no file, so the name is dropped from memory and from the project. The file it
// named stays on disk, byte for byte.
TEST_F(Tarnis_SaveResults, whole_roi_empties_its_string_and_keeps_the_old_file) {
    const std::string old_roi = proj + "/old_ROI.imp";
    std::ofstream(old_roi) << "old";
    get_kel().Pressure_ROI_file = old_roi;
    list.find_image("Pressure")->fill_roi(true);
    bconvert_save_results(list);
    EXPECT_EQ(get_kel().Pressure_ROI_file, "");
    EXPECT_EQ(in_project("Pressure_ROI_file"), "absent");
    EXPECT_EQ(varnok_test::read_file(old_roi), "old");
}

// A name given beforehand wins over the derived run12_Pressure_ROI.imp and is recorded relative to
// the project.
TEST_F(Tarnis_SaveResults, given_roi_name_is_kept) {
    get_kel().Pressure_ROI_file = proj + "/mine.imp";
    bconvert_save_results(list);
    EXPECT_TRUE(fs::exists(proj + "/mine.imp"));
    EXPECT_EQ(in_project("Pressure_ROI_file"), "mine.imp");
}

// The base name is that of the wind_on_sens image, p07_on, and the results go to that image's
// folder instead of the project's. Source markers are not written in this kind of save, so a named
// markers file raises no question.
TEST_F(Tarnis_SaveResults, test_point_named_after_its_wind_on_image) {
    get_kel().sens_files.wind_on_mark_file = proj + "/given.mrk"; // asks nothing all the same
    bconvert_save_point_results(list);
    EXPECT_TRUE(messages().empty());
    for (const char *name : {"p07_on_Pressure.imp", "p07_on_Pressure.mrk",
                             "p07_on_Pressure_ROI.imp", "p07_on_Cp.mrk", "p07_on_Cp_ROI.imp"})
        EXPECT_TRUE(fs::exists(images + "/" + name)) << name;
    for (const char *name : {"given.mrk", "off_r.mrk", "off_s.mrk"})
        EXPECT_FALSE(fs::exists(proj + "/" + name)) << name;
    EXPECT_EQ(in_project("Pressure_file"), "../camera/p07_on_Pressure.imp");
}

TEST_F(Tarnis_SaveResults, image_without_roi_ends_with_its_error) {
    qor::image *im = list.find_image("Cp");
    // The store is deleted only if the image owns it, and the pointer and the flag are then
    // cleared together, so nothing frees it a second time.
    if (im->roi_owned)
        delete im->roi_store;
    im->roi_store = nullptr;
    im->roi_owned = false;
    EXPECT_ANY_THROW(bconvert_save_results(list));
    // A failed save puts nothing in place, not even the cards written before.
    EXPECT_FALSE(fs::exists(proj + "/run12_Pressure.imp"));
    // The walk is recursive because the image format keeps arrays in subfolders, where a temporary
    // file could be left as well.
    for (const auto &e : fs::recursive_directory_iterator(proj))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

} // namespace
