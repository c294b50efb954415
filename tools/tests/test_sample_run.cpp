// The main job end to end: a 256 x 256 sample made by make_sample, converted by
// "Pictra --script" (open the project, automatic convert, save), its cards and
// grid compared with the truth by sample_results; and the run script's refusal
// of a project it cannot read.
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string bin = VARNOK_BIN_DIR;
const std::string source_root =
    fs::path(VARNOK_TEST_DATA).parent_path().parent_path().parent_path();

struct run_result {
    int status = -1;
    std::string out, err;
};

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The command through the shell, stdout and stderr kept apart.
run_result run(const varnok_test::temp_folder &t, const std::string &command) {
    const std::string out = t / "out.txt", err = t / "err.txt";
    const int status = std::system((command + " >" + out + " 2>" + err).c_str());
    run_result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_all(out), r.err = read_all(err);
    return r;
}

const char *const convert_script = "file sample.kel\n"
                                   "menu Z Eveveva/Open Project...\n"
                                   "dialog Automatic Convert Scenario\n"
                                   "  ok\n"
                                   "menu Z Eveveva/Automatic Convert...\n"
                                   "menu Z Eveveva/Save Results\n";

struct SampleRun : testing::Test {
    varnok_test::temp_folder root;
    std::string sample = root / "sample", home = root / "home";

    void SetUp() override {
        fs::create_directories(home);
        make(sample, "");
    }

    void make(const std::string &folder, const std::string &options) {
        const run_result made = run(root, bin + "/make_sample " + folder + " --size 256" + options);
        ASSERT_EQ(made.status, 0) << made.err;
        ASSERT_EQ(made.out, folder + "/sample.kel\n");
        std::ofstream(folder + "/convert.txt") << convert_script;
    }

    run_result convert(const std::string &before, const std::string &folder) {
        return run(root, before + "VARNOK_HOME=" + home + " " + bin + "/Pictra --script " + folder +
                             "/convert.txt");
    }
    run_result convert(const std::string &before) { return convert(before, sample); }
};

TEST_F(SampleRun, converts_within_a_percent_of_the_truth_on_pixels_and_grid_nodes) {
    const run_result r = convert("");
    ASSERT_EQ(r.status, 0) << r.err;
    // The markers question has no scripted answer: its default is taken and reported.
    EXPECT_NE(r.err.find("Overwrite markers? -> No (not scripted"), std::string::npos) << r.err;

    const run_result c =
        run(root, bin + "/sample_results " + sample + "/sample.kel --truth --limit 0.01");
    ASSERT_EQ(c.status, 0) << c.out << c.err;
    for (const char *name :
         {"sample_Pressure.png", "sample_P_Pstat.png", "sample_Cp.png", "sample.dat"}) {
        EXPECT_NE(c.out.find(sample + "/" + name), std::string::npos) << name;
        EXPECT_GT(fs::file_size(sample + "/" + name), 1000u) << name;
    }
    // Four shares of the range: Pressure and Cp on the pixels, then on the nodes.
    const std::regex share(R"(\(([0-9.]+)%)");
    int shares = 0;
    for (auto it = std::sregex_iterator(c.out.begin(), c.out.end(), share);
         it != std::sregex_iterator(); ++it, ++shares)
        EXPECT_LT(std::stod((*it)[1]), 1.0) << c.out;
    EXPECT_EQ(shares, 4) << c.out;
}

// One paint: no grid node inside the painted region may come back without a
// value, so the nodes stay within a percent as the pixels do.
TEST_F(SampleRun, single_paint_converts_within_a_percent_on_pixels_and_grid_nodes) {
    const std::string single = root / "single";
    ASSERT_NO_FATAL_FAILURE(make(single, " --paint single"));
    const run_result r = convert("", single);
    ASSERT_EQ(r.status, 0) << r.err;
    const run_result c =
        run(root, bin + "/sample_results " + single + "/sample.kel --truth --limit 0.01");
    EXPECT_EQ(c.status, 0) << c.out << c.err;
}

// The results are replaced whole: a second run killed while it writes them
// (the file size limit stops it) leaves every earlier result readable and right.
TEST_F(SampleRun, a_run_killed_while_writing_leaves_whole_results) {
    ASSERT_EQ(convert("").status, 0);
    const std::string grid = read_all(sample + "/sample.dat");

    const run_result killed = convert("ulimit -f 100; ");
    EXPECT_NE(killed.status, 0) << killed.err;
    EXPECT_NE(killed.err.find("Overwrite markers?"), std::string::npos) << killed.err;
    EXPECT_EQ(read_all(sample + "/sample.dat"), grid);
    const run_result c =
        run(root, bin + "/sample_results " + sample + "/sample.kel --truth --limit 0.01");
    EXPECT_EQ(c.status, 0) << c.out << c.err;
}

TEST(SampleRunScript, refuses_a_project_it_cannot_read_and_writes_nothing) {
    varnok_test::temp_folder root;
    fs::create_directories(root / "dir.kel");
    const std::string cases[] = {root / "absent.kel", root / "dir.kel"};
    for (const std::string &project : cases) {
        SCOPED_TRACE(project);
        const run_result r = run(root, "VARNOK_BUILD_DIR=" + (root / "build") + " " + source_root +
                                           "/scripts/run " + project);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "scripts/run: cannot read the project " + project + "\n");
        EXPECT_FALSE(fs::exists(root / "build"));
    }
}

} // namespace
