// The check of the camera files named by the project.
#include "ruzure/camera_check.h"

#include "ruzure_fixtures.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

namespace {

using namespace ruzure;
using ruzure_test::project_folder;

// A file that passes. It also fixes two rules: focus may use a decimal comma, and cy may be
// negative, while a focus of -1 or an ncx of 0 is refused below.
const std::string good_camera = "[camera]\nfocus=0,016\ndx=6e-06\ndy=6e-06\nncx=1536\nncy=1024\n"
                                "nfx=1536\nnfy=1024\ncx=768\ncy=-512\n";

// Replaces the first occurrence of a piece of the good file; an empty replacement for a whole line
// removes the key. The piece must occur in the text, otherwise find gives npos and replace throws
// std::out_of_range.
std::string with(const std::string &from, const std::string &to) {
    std::string text = good_camera;
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The checks read the global deformation_project and show messages, so the fixture pairs a project
// folder on disk with a script that records what was shown.
struct camera_files : testing::Test {
    varnok_test::ui_script script;
    project_folder project;

    void SetUp() override {
        ruzure_test::reset_state();
        // Camera names without a folder are looked up beside this project file, where cameras()
        // puts its files.
        deformation_project.project_path = project.imd;
    }
    // Camera files "c1.cam" ... of the texts (an empty text: no file).
    void cameras(bool calibration, const std::vector<std::string> &texts) {
        // Camera i is named c(i+1).cam and entered in the calibration or the calculation list; the
        // matching count is set at the end, which tells the check how many entries to visit.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string name = std::string("c") + std::to_string(i + 1) + ".cam";
            // The name is entered even when no file is written, which is how a test gets a camera
            // whose file is missing.
            if (!texts[i].empty())
                project.text(name, texts[i]);
            if (calibration)
                deformation_project.calibration_cameras[i].camera_file = name;
            else
                deformation_project.calculation_cameras[i].camera_file = name;
        }
        (calibration ? deformation_project.calibration_camera_count
                     : deformation_project.calculation_camera_count) = int(texts.size());
    }
};

TEST_F(camera_files, the_first_wrong_key_of_a_file_is_reported) {
    struct key_case {
        const char *name;
        std::string text;
        const char *message; // null: passes
    };
    // A missing key and a bad value give the same message. The upper bounds differ: 2e10 breaks
    // the 1e10 limit, while 5e9 is below it but above the largest 32-bit int, 2147483647. The nan
    // case matters because comparisons such as nan <= 0 are false, so a plain range test can let
    // it through.
    const key_case cases[] = {
        {"complete", good_camera, nullptr},
        {"ncy missing", with("ncy=1024\n", ""), "Wrong ncy value"},
        {"focus missing", with("focus=0,016\n", ""), "Wrong focus value"},
        {"cy missing", with("cy=-512\n", ""), "Wrong cy value"},
        {"dx zero", with("dx=6e-06", "dx=0"), "Wrong dx value"},
        {"focus negative", with("focus=0,016", "focus=-1"), "Wrong focus value"},
        {"ncx zero", with("ncx=1536", "ncx=0"), "Wrong ncx value"},
        {"nfx above 1e10", with("nfx=1536", "nfx=2e10"), "Wrong nfx value"},
        {"nfy beyond an int", with("nfy=1024", "nfy=5e9"), "Wrong nfy value"},
        {"ncx far negative", with("ncx=1536", "ncx=-1e300"), "Wrong ncx value"},
        {"cx above 1e30", with("cx=768", "cx=1e31"), "Wrong cx value"},
        {"dy not a number", with("dy=6e-06", "dy=nan"), "Wrong dy value"},
    };
    for (const key_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the messages of the case before, so that the comparison below sees those of this
        // case alone.
        script->clear_shown();
        cameras(true, {c.text});
        EXPECT_EQ(check_calibration_camera_files(), c.message == nullptr);
        // The return value, the flag of the camera and the message must agree: a bad file gives
        // false, 0 and exactly one message.
        EXPECT_EQ(deformation_project.calibration_cameras[0].camera_ok, c.message ? 0 : 1);
        EXPECT_EQ(script.messages(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

// Every camera is checked, whatever the ones before it gave.
TEST_F(camera_files, every_camera_is_checked_after_a_bad_one) {
    // Cameras 2 and 5 lack a key and camera 4 has no file. Camera 3 is good and follows a bad one,
    // so its flag of 1 shows that the loop went on.
    cameras(false, {good_camera, with("ncy=1024\n", ""), good_camera, "", with("cx=768\n", "")});
    EXPECT_FALSE(check_calculation_camera_files());
    const int expected[] = {1, 0, 1, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(deformation_project.calculation_cameras[std::size_t(i)].camera_ok, expected[i])
            << i;
    // Messages come in camera order, and the missing file is named by its full path although the
    // list holds just c4.cam.
    EXPECT_EQ(script.messages(),
              (std::vector<std::string>{"Wrong ncy value",
                                        "File Error :  " + project.at("c4.cam") + "   Not Found!",
                                        "Wrong cx value"}));
}

// A folder or a device named as a camera file counts as absent: nothing
// reads "/dev/zero" without end.
TEST_F(camera_files, a_device_or_folder_named_as_camera_file_is_not_found) {
    // Sets the count to 2 and writes valid files; the names are then replaced, so a pass could
    // come only from reading the wrong path.
    cameras(true, {good_camera, good_camera});
    deformation_project.calibration_cameras[0].camera_file = "/dev/zero";
    deformation_project.calibration_cameras[1].camera_file = project.dir;
    EXPECT_FALSE(check_calibration_camera_files());
    EXPECT_EQ(deformation_project.calibration_cameras[0].camera_ok, 0);
    EXPECT_EQ(deformation_project.calibration_cameras[1].camera_ok, 0);
    // Full paths appear in the messages as given, without the project folder in front.
    EXPECT_EQ(script.messages(),
              (std::vector<std::string>{"File Error :  /dev/zero   Not Found!",
                                        "File Error :  " + project.dir + "   Not Found!"}));
}

} // namespace
