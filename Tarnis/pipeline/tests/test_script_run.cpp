// "Pictra --script" of the build's program folder opening a written sample
// project through the Z Eveveva menu: a project that cannot be read fails the
// step, and the run, with one line naming the file and the reason.
#include "program_run.h"
#include "samples/paint_scene.h"

#include "daxo/plugins.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the built program as a separate process, so the checks rest on its exit status and its
// error output.
struct Tarnis_Script : testing::Test {
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    // Declared first, since cwd and home are built from it while the members are initialised.
    varnok_test::temp_folder root;
    std::string cwd = root / "cwd", home = root / "home";
    std::string project;

    void SetUp() override {
        for (const std::string &d : {cwd, home})
            fs::create_directories(d);
        write_project();
    }
    // A fresh sample project in proj/.
    void write_project() {
        // The whole folder goes, so that damage done to the image or its data files does not reach
        // the next case.
        fs::remove_all(root / "proj");
        samples::scene_params scene;
        scene.width = 96, scene.height = 64;
        scene.marker_columns = 4, scene.marker_rows = 3;
        scene.grid_u = 5, scene.grid_v = 3;
        project = samples::make_paint_scene(root / "proj", scene).project;
    }
    varnok_test::run_result open_project() {
        // The menu command stands on the second line of the script, which is why the failing line
        // is expected to begin its report with "run.txt:2:".
        varnok_test::write_file(root / "run.txt", "file " + project +
                                                      "\nmenu Z Eveveva/Open Project...\n");
        return pictra_test::run_program(pictra_test::bin_dir + "/Pictra", cwd, home,
                                        root / "stderr.txt", {"--script", root / "run.txt"},
                                        false, 120);
    }
};

// Each hostile project fails the run (it went on and exited 0): the report's
// failing line names the file and what is wrong with it.
TEST_F(Tarnis_Script, regression_a_project_that_cannot_be_read_fails_the_run) {
    // Read while the project is still intact; the first case builds its spoiled text from this
    // copy.
    const std::string kel = varnok_test::read_file(project);
    std::smatch named_image;
    // The capture stops before a carriage return or a line feed, so the file name comes out bare
    // with either line ending.
    ASSERT_TRUE(std::regex_search(kel, named_image, std::regex("wind_on_sens_file=([^\r\n]*)")));
    // The project names the image relative to its own folder.
    const std::string image = (fs::path(project).parent_path() / named_image[1].str()).string();
    struct hostile {
        const char *what;
        std::function<void()> spoil;
        std::string file, reason;
    };
    const hostile cases[] = {
        {"garbage in a numeric key",
         [&] {
             // The value begins with a digit, so a reader that stopped at the first letter would
             // take it for 9. The whole text has to be rejected and quoted in the report.
             varnok_test::write_file(project,
                                     std::regex_replace(kel, std::regex("static_pressure=[^\n]*"),
                                                        "static_pressure=9O000xyz"));
         },
         project, "the key static_pressure of [test_point] holds \"9O000xyz\", not a number"},
        {"an image cut to half",
         [&] {
             // The arrays of an image lie in a folder named after it, with "_files" in place of
             // the extension. Halving them leaves the header readable, so this failure comes later
             // than that of the cut header.
             const std::string data = fs::path(image).replace_extension().string() + "_files";
             for (const auto &e : fs::directory_iterator(data))
                 fs::resize_file(e.path(), fs::file_size(e.path()) / 2);
         },
         image, "Not enough data"},
        {"a header cut to half", [&] { fs::resize_file(image, fs::file_size(image) / 2); }, image,
         "File error!"},
    };
    for (const hostile &c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        const varnok_test::run_result r = open_project();
        EXPECT_EQ(r.status, 1) << r.err;
        bool named = false;
        std::size_t start = 0;
        // Walks the lines that end in a line feed; an unfinished last line is not looked at.
        for (std::size_t end; (end = r.err.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = r.err.substr(start, end - start);
            // Place, file and reason must stand together in one line, so three separate lines
            // holding one each do not pass.
            named = named || (line.find("run.txt:2:") != std::string::npos &&
                              line.find(c.file) != std::string::npos &&
                              line.find(c.reason) != std::string::npos);
        }
        EXPECT_TRUE(named) << r.err;
        // The cases hold copies of the paths, which stay right because the project is written
        // again to the same place.
        write_project();
    }
}

} // namespace
