// Open Project with scripted answers, on projects written by the tests.
#include "ruzure/open_project.h"

#include "api/qor_ini_file.h"
#include "daxo/plugins.h"
#include "ruzure/ruzure_api.h"
#include "ruzure_fixtures.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ruzure;
using ruzure_test::project_folder;
namespace fs = std::filesystem;

// These texts are matched whole, both when the script looks up the box to answer and when a test
// compares the shown messages, so a changed space or line break in the program's wording fails the
// tests.
const std::string map_question = "Calibration map contains error. Would you like to continue?";
const std::string calculation_map_question =
    "Calculation map contains error. Would you like to continue?";
const std::string geometry_question =
    "Geometry mark file contains error. Would you like to continue?";
const std::string image_marks_question =
    "Image mark file contains error. Would you like to continue?";
const std::string remove_question =
    "All previous data will be removed.\nWould you like to continue?";

// Rebuilds the notice for an absent file, with two spaces before the name and three after it:
// "cal2.imp" gives "File Error :  cal2.imp   Not Found!".
std::string not_found(const std::string &name) {
    return "File Error :  " + name + "   Not Found!";
}

// Each test writes a project, spoils one part of it, scripts the answers, and calls open(). The
// outcome is then read from three places: the image list, the global deformation_project and the
// messages the script collected.
struct Ruzure_OpenProject : testing::Test {
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    // Opening makes the project's folder current, and the folder goes with
    // the test: the next test starts where this one did.
    varnok_test::current_folder_guard keep_folder;
    varnok_test::ui_script script;
    // Members are destroyed in reverse order, so the list and the project go first and
    // keep_folder, declared before them, puts the old current folder back last.
    project_folder project;
    qor::imagesList list;

    // deformation_project is a global that outlives a test, so it is reset here; otherwise cameras
    // read by one test could count as ready in the next.
    void SetUp() override {
        ruzure_test::reset_state();
        // Answers find the box they name; the notices between them take OK.
        script->set_in_order(false);
    }
    void TearDown() override { script->set_in_order(true); }

    // Two calibration and three calculation cameras, every file present.
    void full_project() {
        // The camera names are also the stems of the files that tests remove or spoil: "cal1" has
        // cal1.imp, cal1.cam and cal1_map.mrk, while "right" has right.cam, right.dat,
        // right_on.mrk and so on. Renaming a camera here means renaming those files in the tests
        // too.
        project.set("test", "test_id", "T7");
        project.calibration_camera(1, "cal1");
        project.calibration_camera(2, "cal2");
        project.calculation_camera(1, "left");
        project.calculation_camera(2, "right");
        project.calculation_camera(3, "top");
    }
    // Queues the project file as the answer to the file dialog and runs the action at once.
    // Answers to questions must therefore be scripted before this call, and a test that opens
    // twice closes the project in between or also answers remove_question.
    void open() {
        script->file({project.imd});
        open_deformation_project(list);
    }
    // Keeps the order of the list, so a comparison with names() checks the order in which images
    // were added as well as which ones came.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.at(i)->data().name);
        return out;
    }
    std::vector<std::string> messages() { return script.messages(); }
    bool shown(const std::string &text) {
        const std::vector<std::string> m = messages();
        return std::find(m.begin(), m.end(), text) != m.end();
    }
    // Slots count from zero while the sections of the project file count from one: calibration(0)
    // holds calibration_camera1. The index is not checked here.
    static const calibration_camera_slot &calibration(int slot) {
        return deformation_project.calibration_cameras[std::size_t(slot)];
    }
    static const calculation_camera_slot &calculation(int slot) {
        return deformation_project.calculation_cameras[std::size_t(slot)];
    }
};

TEST_F(Ruzure_OpenProject, a_whole_project_opens_every_camera_ready_with_its_images) {
    full_project();
    open();
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(deformation_project.project_path, project.imd);
    EXPECT_EQ(deformation_project.test_id, "T7");
    EXPECT_EQ(deformation_project.calibration_camera_count, 2);
    EXPECT_EQ(deformation_project.calculation_camera_count, 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(calibration_camera_ready(i)) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(calculation_camera_ready(i)) << i;
    EXPECT_TRUE(calibration_enabled(list));
    EXPECT_TRUE(calculation_enabled(list));
    // The calibration data file of a calibration camera is made by the calibration.
    EXPECT_EQ(calibration(0).map_markers_found, 1);
    EXPECT_EQ(calibration(0).calibration_data_found, 0);
    // The order is by kind first and by camera second: calibration maps, then the wind-off images
    // of all cameras, then the wind-on ones. With two calibration and three calculation cameras,
    // the wind-on image of slot s is at 2 + 3 + s, so index 6 is right_on and index 7 is top_on.
    EXPECT_EQ(names(), (std::vector<std::string>{"cal1", "cal2", "left_off", "right_off", "top_off",
                                                 "left_on", "right_on", "top_on"}));
    EXPECT_EQ(list.at(0)->data()(1, 0), 101.0f);
    EXPECT_EQ(list.at(7)->data()(0, 0), 3500.0f);
    EXPECT_EQ(list.at(6)->markers.size(), 4);
    EXPECT_EQ(calibration(1).geometry_markers.size(), 4);
    EXPECT_EQ(calculation(2).image_markers.size(), 4);
    EXPECT_EQ(calculation(0).camera.focus, 0.016);
    EXPECT_EQ(calculation(0).camera.cx, 3.5);
    // 1.5e-3 has no exact binary form, so the float and the double constants differ; the suffix is
    // part of the expected value.
    EXPECT_EQ(calculation(1).calibration_model[model_d0], 1.5e-3f);
    EXPECT_EQ(calculation(1).distort_yesno, 1);
}

// The project's names are taken in its folder, wherever the program runs.
TEST_F(Ruzure_OpenProject, the_same_project_opens_alike_from_any_current_folder) {
    full_project();
    // Declared before the temporary folder, so at the end that folder goes first and the starting
    // folder is restored after it.
    varnok_test::current_folder_guard keep;
    varnok_test::temp_folder elsewhere;
    // Three starting points: the project's own folder, an unrelated empty one, and the root. A
    // name resolved against the current folder would be found from the first and lost from the
    // other two.
    for (const std::string &cwd : {project.dir, elsewhere.path(), std::string("/")}) {
        SCOPED_TRACE(cwd);
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        // Closing empties the list, so the next pass is not asked whether to remove the previous
        // data, and the check for no messages holds on each of the three passes. On the first pass
        // there is nothing open to close.
        close_deformation_project(list);
        script->clear_shown();
        open();
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(list.count(), 8);
        EXPECT_TRUE(calculation_enabled(list));
        EXPECT_TRUE(calibration_enabled(list));
    }
}

TEST_F(Ruzure_OpenProject, what_the_user_declines_changes_nothing) {
    full_project();
    open();
    ASSERT_EQ(list.count(), 8);
    // A value the project file does not hold. Reading the file again would put "T7" back, so
    // "kept" shows that the state was left alone and not merely refilled with equal values.
    deformation_project.test_id = "kept";

    // Images open: No to the question.
    script->file({project.imd});
    script->answer(ui::IDNO, remove_question);
    open_deformation_project(list);
    EXPECT_EQ(list.count(), 8);
    EXPECT_EQ(deformation_project.test_id, "kept");

    // A cancelled file dialog.
    script->file_cancel();
    open_deformation_project(list);
    EXPECT_EQ(list.count(), 8);
    EXPECT_EQ(deformation_project.test_id, "kept");

    // Yes: the old images go before the project is read again.
    script->clear_shown();
    script->file({project.imd});
    script->answer(ui::IDYES, remove_question);
    open_deformation_project(list);
    // Eight and not sixteen: the old images were taken out before the new ones were added.
    EXPECT_EQ(list.count(), 8);
    // The file's own value has replaced "kept", so this time the project was really read.
    EXPECT_EQ(deformation_project.test_id, "T7");
    EXPECT_EQ(messages(), std::vector<std::string>{remove_question});
}

// The list is a member of the fixture and is made anew for each test, so this opening starts with
// no images and the question must not come up.
TEST_F(Ruzure_OpenProject, an_empty_list_is_not_asked_about) {
    full_project();
    open();
    EXPECT_FALSE(shown(remove_question));
}

TEST_F(Ruzure_OpenProject, a_project_without_camera_sections_has_no_data) {
    // The file can be read and has a [test] section, but no camera section is complete. Both
    // counts stay zero, and the one notice takes the place of any per-file message.
    project.set("test", "test_id", "T7");
    open();
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "It is impossible to open Deformation project. No data in IMD file"});
    EXPECT_EQ(deformation_project.calibration_camera_count, 0);
    EXPECT_EQ(deformation_project.calculation_camera_count, 0);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(Ruzure_OpenProject, an_absent_calibration_map_is_reported_and_no_ends_the_action) {
    full_project();
    // The second camera's map is removed, not the first's, so the test can tell what was done
    // before the fault from what was skipped after it.
    fs::remove(project.at("cal2.imp"));
    script->answer(ui::IDNO, map_question);
    open();
    // The notice about the file comes first and the question whether to go on follows it.
    EXPECT_EQ(messages(), (std::vector<std::string>{not_found("cal2.imp"), map_question}));
    EXPECT_TRUE(calibration_camera_ready(0));
    EXPECT_FALSE(calibration_camera_ready(1));
    // No stops the action but undoes nothing: the image of the first camera stays in the list and
    // that camera stays ready.
    EXPECT_EQ(names(), std::vector<std::string>{"cal1"});
    EXPECT_FALSE(calculation_enabled(list)); // never read

    // Yes goes on with the calculation cameras.
    close_deformation_project(list);
    script->clear_shown();
    script->answer(ui::IDYES, map_question);
    open();
    // Seven images: cal1, three wind-off and three wind-on; the absent cal2 is the eighth.
    EXPECT_EQ(list.count(), 7);
    EXPECT_TRUE(calculation_enabled(list));
}

// An absent marker file brings a notice but no question, unlike an absent map. The image is still
// listed, with no markers, and map_markers_found stays 0.
TEST_F(Ruzure_OpenProject, absent_marker_and_data_files_keep_a_calibration_camera_ready) {
    full_project();
    fs::remove(project.at("cal1_map.mrk"));
    open();
    EXPECT_EQ(messages(), std::vector<std::string>{not_found("cal1_map.mrk")});
    EXPECT_TRUE(calibration_camera_ready(0));
    EXPECT_EQ(calibration(0).map_markers_found, 0);
    EXPECT_EQ(calibration(0).calibration_data_found, 0);
    ASSERT_EQ(names().front(), "cal1");
    EXPECT_EQ(list.at(0)->markers.size(), 0);
}

TEST_F(Ruzure_OpenProject, a_broken_geometry_file_leaves_its_camera_unready_whatever_the_answer) {
    // Both answers must lead to the same state, so the loop changes nothing but the answer.
    for (int answer : {ui::IDYES, ui::IDNO}) {
        SCOPED_TRACE(answer);
        // Sets the project up again on the second pass; the two lines after it then point the
        // first camera at the broken file once more.
        full_project();
        project.set("calibration_camera1", "mesh_mark_file", "broken.mrk");
        // The text stops inside an open element, so the file exists but cannot be read as markers.
        // That is why the question appears and not the "Not Found" notice.
        project.text("broken.mrk", "<ObjectMarkers><NodesNumber>");
        close_deformation_project(list);
        script->clear_shown();
        script->answer(answer, geometry_question);
        open();
        EXPECT_EQ(messages(), std::vector<std::string>{geometry_question});
        EXPECT_FALSE(calibration_camera_ready(0));
        EXPECT_TRUE(calibration_camera_ready(1));
        // The camera is unready, yet its image is listed: a geometry fault does not hold back any
        // of the eight images.
        EXPECT_EQ(list.count(), 8);
    }
}

TEST_F(Ruzure_OpenProject, no_to_a_broken_image_mark_file_of_a_calculation_camera_ends_the_action) {
    full_project();
    // The fault is in the second calculation camera, so one intact camera stands before it and one
    // after it.
    project.set("calculation_camera2", "image_mark_file", "broken.mrk");
    project.text("broken.mrk", "not markers");
    script->answer(ui::IDNO, image_marks_question);
    open();
    EXPECT_EQ(messages(), std::vector<std::string>{image_marks_question});
    // Not even left_off is listed, although the first camera's files are intact. The mark files of
    // the calculation cameras are therefore dealt with before the first wind image is added.
    EXPECT_EQ(names(), (std::vector<std::string>{"cal1", "cal2"}));
    EXPECT_FALSE(calculation_enabled(list));

    close_deformation_project(list);
    script->clear_shown();
    script->answer(ui::IDYES, image_marks_question);
    open();
    EXPECT_EQ(list.count(), 8);
    EXPECT_FALSE(calculation_camera_ready(1));
    // Slots 0 and 2 are ready, and two ready cameras are enough here. With one ready camera, as in
    // the test of the broken calibration data file, the calculation stays disabled.
    EXPECT_TRUE(calculation_enabled(list)); // the first and the third
}

// The image comes, but its markers do not: the user is asked as for an image
// that did not come, and the image stays without markers.
TEST_F(Ruzure_OpenProject, an_image_whose_marker_file_breaks_stays_without_markers) {
    full_project();
    project.text("right_on.mrk", "<ObjectMarkers><Nodes");
    // The question scripted is the one about the calculation map, not the one about image mark
    // files: markers that belong to a wind image are read along with that image.
    script->answer(ui::IDYES, calculation_map_question);
    open();
    EXPECT_EQ(messages(), std::vector<std::string>{calculation_map_question});
    ASSERT_EQ(list.count(), 8);
    EXPECT_EQ(list.at(6)->data().name, "right_on");
    EXPECT_EQ(list.at(6)->markers.size(), 0);
    // The camera stays ready because its image did arrive; compare the absent left_on.imp in the
    // next test, which leaves its camera unready.
    EXPECT_TRUE(calculation_camera_ready(1));
}

TEST_F(Ruzure_OpenProject, a_missing_wind_on_image_asks_and_yes_goes_on) {
    full_project();
    fs::remove(project.at("left_on.imp"));
    // The marker file is removed as well, which shows that it is looked for even when its image is
    // absent: two notices, and then a single question for the pair.
    fs::remove(project.at("left_on.mrk"));
    script->answer(ui::IDYES, calculation_map_question);
    open();
    EXPECT_EQ(messages(),
              (std::vector<std::string>{not_found("left_on.imp"), not_found("left_on.mrk"),
                                        calculation_map_question}));
    // With left_on gone the later images move up by one, so right_on is at index 5 here and not at
    // 6.
    EXPECT_EQ(names(), (std::vector<std::string>{"cal1", "cal2", "left_off", "right_off", "top_off",
                                                 "right_on", "top_on"}));
    EXPECT_FALSE(calculation_camera_ready(0));
    EXPECT_TRUE(calculation_camera_ready(1));
}

// Mended: a calibration camera whose camera file fails the check is not ready.
TEST_F(Ruzure_OpenProject, a_camera_file_without_ncy_leaves_its_camera_unready) {
    full_project();
    ASSERT_TRUE(ini_set_string(project.at("cal1.cam"), "camera", "ncy", ""));
    open();
    // A calibration camera gives its own message and nothing more. The closing summary in the next
    // test belongs to the calculation cameras.
    EXPECT_EQ(messages(), std::vector<std::string>{"Wrong ncy value"});
    EXPECT_EQ(calibration(0).camera_ok, 0);
    EXPECT_FALSE(calibration_camera_ready(0));
    EXPECT_TRUE(calibration_camera_ready(1));
}

// Mended: every calculation camera is checked, the summary follows.
TEST_F(Ruzure_OpenProject, the_camera_after_a_bad_one_is_still_checked) {
    full_project();
    // The two files get different faults, so each message can be traced to its camera and a check
    // that stopped at the first fault would lack the second message.
    ASSERT_TRUE(ini_set_string(project.at("right.cam"), "camera", "ncy", ""));
    ASSERT_TRUE(ini_set_string(project.at("top.cam"), "camera", "focus", "-3"));
    open();
    // Three messages, not four: the last two literals have no comma between them and join into one
    // string.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Wrong ncy value", "Wrong focus value",
                                                    "There Were Some Errors During Reading Camera "
                                                    "Parameters Files!"}));
    EXPECT_TRUE(calculation_camera_ready(0));
    EXPECT_FALSE(calculation_camera_ready(1));
    EXPECT_FALSE(calculation_camera_ready(2));
}

TEST_F(Ruzure_OpenProject, a_missing_camera_file_is_reported_by_its_path_and_by_its_name) {
    full_project();
    fs::remove(project.at("cal2.cam"));
    open();
    // One absent file gives two notices, the first with the full path and the second with the bare
    // name, in that order.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{not_found(project.at("cal2.cam")), not_found("cal2.cam")}));
    EXPECT_FALSE(calibration_camera_ready(1));
}

TEST_F(Ruzure_OpenProject, a_broken_calibration_data_file_leaves_the_later_cameras_unready) {
    full_project();
    // The middle camera's file is spoiled. Unlike the camera files, the calibration data files are
    // not read past the first bad one, so slot 2 stays unready although its own file is intact.
    ASSERT_TRUE(ini_set_string(project.at("right.dat"), "calibration", "d1", ""));
    open();
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Wrong d1 value", "There Were Some Errors During Reading Calibration "
                                                "Files!"}));
    EXPECT_TRUE(calculation_camera_ready(0));
    EXPECT_FALSE(calculation_camera_ready(1));
    EXPECT_FALSE(calculation_camera_ready(2));
    // Slot 0 is the one camera left ready, and one is not enough for the calculation.
    EXPECT_FALSE(calculation_enabled(list));
}

TEST_F(Ruzure_OpenProject, camera_names_that_are_empty_or_hold_folders_are_refused) {
    full_project();
    // Three kinds of refused name: an empty one, one with a forward slash, and one with a
    // backslash, which the C++ escape writes twice.
    project.set("calibration_camera2", "camera_name", "");
    project.set("calculation_camera1", "camera_name", "../up");
    project.set("calculation_camera3", "camera_name", "a\\b");
    open();
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Camera Name Error!", "Calculation Camera Name Error!",
                                        "Calculation Camera Name Error!"}));
    EXPECT_TRUE(calibration_camera_ready(0));
    EXPECT_FALSE(calibration_camera_ready(1));
    EXPECT_FALSE(calculation_camera_ready(0));
    EXPECT_TRUE(calculation_camera_ready(1));
    EXPECT_FALSE(calculation_camera_ready(2));
    // A refused name makes its camera unready but does not stop the opening, so all eight images
    // still come.
    EXPECT_EQ(list.count(), 8);
}

// A camera record starts from the defaults: keys a camera file lacks never
// keep the values of a former project's camera.
TEST_F(Ruzure_OpenProject, camera_records_start_from_the_defaults) {
    full_project();
    // Stands for a value left by an earlier project. It is neither the default 0.0 nor the 1e-4 of
    // the test's camera files, so a leftover would be seen.
    deformation_project.calculation_cameras[0].camera.a2 = 7.0;
    ASSERT_TRUE(ini_set_string(project.at("left.cam"), "camera", "a2", ""));
    open();
    EXPECT_EQ(calculation(0).camera.a2, 0.0);
    // The neighbour still gets its value from its file, so the zero above comes from the emptied
    // key and not from a reader that ignores a2.
    EXPECT_EQ(calculation(1).camera.a2, 1e-4);
}

} // namespace
