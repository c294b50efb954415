// "Pictra --script": the image program of the build's program folder, with
// this module among its plug-ins, opening and closing a deformation project.
#include "program_run.h"

#include "daxo/plugins.h"
#include "ruzure_fixtures.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Runs the real Pictra program on a small project and judges it from outside, by its exit status,
// its error output and the images it saves. SetUp makes the folders and the files of four cameras
// before each test; run then writes the script and starts the program in another folder, so the
// relative names in a script must resolve beside the script, not in the working folder.
struct Ruzure_Script : testing::Test {
    // Registration serves this test process, where read_image runs; the program started by run is
    // a separate process.
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    ruzure_test::project_folder project; // <root>/proj/run7.imd
    // Both paths are built from project.root, so they must stay declared after project.
    std::string cwd = project.root / "elsewhere", home = project.root / "home";

    void SetUp() override {
        for (const std::string &d : {cwd, home})
            fs::create_directories(d);
        project.calibration_camera(1, "cal1");
        project.calibration_camera(2, "cal2");
        project.calculation_camera(1, "left");
        project.calculation_camera(2, "right");
    }
    // The script lies beside the project's folder; the program runs elsewhere.
    pictra_test::run_result run(const std::string &text) {
        varnok_test::write_file(project.root / "run.txt", text);
        return pictra_test::run_program(pictra_test::bin_dir + "/Pictra", cwd, home,
                                        project.root / "stderr.txt",
                                        {"--script", project.root / "run.txt"}, false, 120);
    }
};

TEST_F(Ruzure_Script, opens_a_project_twice_and_saves_the_first_calibration_image) {
    // The answer line stands before the menu command that asks. Only the second opening has one,
    // since it replaces a project already open.
    const pictra_test::run_result r = run("file proj/run7.imd\n"
                                          "menu 3D Deformations/Open Project\n"
                                          "file proj/run7.imd\n"
                                          "answer yes\n"
                                          "menu 3D Deformations/Open Project\n"
                                          "save cal1.imp\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Not Found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("All previous data will be removed."), std::string::npos) << r.err;
    qor::imagesList list(false);
    const qor::image *im =
        read_image(list, project.root / "cal1.imp", "", "", qor::qorRect{}, true);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->nx, 8);
    // Both pixels fit 100 + x + 8 * y: 100 + 1 + 0 = 101 and 100 + 7 + 40 = 147, so the pixel
    // order is checked too.
    EXPECT_EQ(im->data_const()(1, 0), 101.0f); // cal1's level, not cal2's
    EXPECT_EQ(im->data_const()(7, 5), 147.0f);
}

TEST_F(Ruzure_Script, close_project_empties_the_list) {
    const pictra_test::run_result r = run("file proj/run7.imd\n"
                                          "menu 3D Deformations/Open Project\n"
                                          "menu 3D Deformations/Close Project\n"
                                          "save after.imp\n");
    // The failed save is the evidence that closing emptied the list.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("No image to save"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(project.root / "after.imp"));
}

} // namespace
