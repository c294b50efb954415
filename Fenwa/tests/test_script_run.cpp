// "Pictra --script": the image program of the build's program folder, with
// this module among its plug-ins, running the operations' windows.
#include "fenwa_fixtures.h"

#include "varnok_test/program_run.h"

#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Fenwa_Script : testing::Test {
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    varnok_test::temp_folder root;
    std::string cwd = root / "elsewhere", home = root / "home";

    void SetUp() override {
        for (const std::string &d : {cwd, home})
            fs::create_directories(d);
        for (const char *name : {"a_off_sens", "b_on_sens"})
            write_image(*fenwa_test::make_image(name, name, 16, 12),
                        root / (name + std::string(".imp")), "", true);
    }
    // The script lies beside the images; the program runs elsewhere.
    varnok_test::run_result run(const std::string &steps) {
        std::ofstream(root / "run.txt") << "file a_off_sens.imp\n"
                                           "menu File/Open...\n"
                                           "file b_on_sens.imp\n"
                                           "menu File/Open...\n"
                                        << steps;
        return varnok_test::run_program(varnok_test::bin_dir + "/Pictra", cwd, home,
                                        root / "stderr.txt", {"--script", root / "run.txt"}, false,
                                        120);
    }
    // The program's log, as the driver wrote it.
    std::string log() const { return varnok_test::read_file(home + "/log.txt"); }
};

TEST_F(Fenwa_Script, the_window_hands_its_values_to_the_driver) {
    const varnok_test::run_result r = run("window Fenwa\n"
                                          "  set \"Cell size:\" 32\n"
                                          "  press Ok\n"
                                          "menu Fenwa/Fenwa\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = log();
    EXPECT_NE(text.find("Fenwa is not available yet: cellSize=32 stepSize=8 "), std::string::npos)
        << text;
    EXPECT_NE(text.find("reference=set distorted=set"), std::string::npos) << text;
}

TEST_F(Fenwa_Script, the_choosers_answer_from_the_script) {
    const varnok_test::run_result r = run("window Fenwa\n"
                                          "  press \"...\"\n"
                                          "  press Ok\n"
                                          "file out.dat\n"
                                          "menu Fenwa/Fenwa\n"
                                          "window Fenwa\n"
                                          "  press \"...\" 2\n"
                                          "  press Ok\n"
                                          "file mean.spe\n"
                                          "menu Fenwa/Fenwa Massive\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = log();
    EXPECT_NE(text.find("displacementFile=\"" + root / "out.dat" + "\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("outputFile=\"" + root / "mean.spe" + "\""), std::string::npos) << text;
}

} // namespace
