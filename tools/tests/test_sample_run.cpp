// The main job end to end: a 256 x 256 easy sample made by make_sample,
// converted by "Pictra --script" (open the project, automatic convert, save),
// its cards and grid compared with the truth by sample_results; the residual
// lines of the run; and the run script's refusal of a project it cannot read.
#include "sample_runs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sample_runs;

struct SampleRun : testing::Test {
    varnok_test::temp_folder root;
    std::string sample = root / "sample", home = root / "home";
    std::string project;

    void SetUp() override { project = make(sample, ""); }

    std::string make(const std::string &folder, const std::string &options) {
        const std::string made = make_sample(folder, "--size 256" + options);
        EXPECT_EQ(made, folder + "/sample.kel");
        return made;
    }
    run_result results(const std::string &folder, const std::string &options) {
        return run(root.path(), bin + "/sample_results " + folder + "/sample.kel " + options);
    }
};

TEST_F(SampleRun, converts_within_a_percent_of_the_truth_on_pixels_and_grid_nodes) {
    const run_result r = convert(project, home);
    ASSERT_EQ(r.status, 0) << r.err;
    // The markers question has no scripted answer: its default is taken and reported.
    EXPECT_NE(r.err.find("Overwrite markers? -> No (not scripted"), std::string::npos) << r.err;

    const run_result c = results(sample, "--truth --limit 0.01");
    ASSERT_EQ(c.status, 0) << c.out << c.err;
    for (const char *name :
         {"sample_Pressure.png", "sample_P_Pstat.png", "sample_Cp.png", "sample.dat"}) {
        EXPECT_NE(c.out.find(sample + "/" + name), std::string::npos) << name;
        EXPECT_GT(fs::file_size(sample + "/" + name), 1000u) << name;
    }
    // A line per card, its pixels and its grid nodes, and the verdict.
    for (const char *card : {"\n  Pressure ", "\n  P_Pstat ", "\n  Cp "})
        EXPECT_NE(c.out.find(card), std::string::npos) << card << c.out;
    EXPECT_NE(c.out.find("\nwithin the bounds: "), std::string::npos) << c.out;
}

// The residual lines on stderr: each image aligned onto wind_off_sens and each
// image resected, its figures small for the sample's exact markers.
TEST_F(SampleRun, prints_a_residual_line_for_each_image_aligned_and_resected) {
    const run_result r = convert(project, home);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string aligned, resected;
    for (const residual_line &l : residual_lines(r.err)) {
        EXPECT_GE(l.largest, 0) << l.text;
        EXPECT_LT(l.largest, 0.5) << l.kind << " of " << l.image << ": " << l.text;
        (l.kind == "Alignment" ? aligned : resected) += l.image + " ";
    }
    EXPECT_EQ(aligned, "wind_on_sens wind_on_refe wind_off_refe ");
    EXPECT_EQ(resected, "wind_off_sens wind_on_sens wind_off_refe wind_on_refe Irefe_Isens "
                        "Pressure P_Pstat Cp ");
    // The same lines follow their steps in the timing report.
    EXPECT_NE(r.err.find("Alignment: "), std::string::npos);
    EXPECT_NE(r.err.find(" | Alignment of wind_on_sens onto wind_off_sens: "), std::string::npos)
        << r.err;
}

// One paint: no grid node inside the painted region may come back without a
// value, so the nodes stay within a percent as the pixels do.
TEST_F(SampleRun, single_paint_converts_within_a_percent_on_pixels_and_grid_nodes) {
    const std::string single = root / "single";
    const std::string p = make(single, " --paint single");
    ASSERT_EQ(convert(p, home).status, 0);
    const run_result c = results(single, "--truth --limit 0.01");
    EXPECT_EQ(c.status, 0) << c.out << c.err;
}

// The results are replaced whole: a second run killed while it writes them
// (the file size limit stops it) leaves every earlier result readable and right.
TEST_F(SampleRun, a_run_killed_while_writing_leaves_whole_results) {
    ASSERT_EQ(convert(project, home).status, 0);
    const std::string grid = read_file(sample + "/sample.dat");

    const run_result killed = convert(project, home, {}, "ulimit -f 100; ");
    EXPECT_NE(killed.status, 0) << killed.err;
    EXPECT_NE(killed.err.find("Overwrite markers?"), std::string::npos) << killed.err;
    EXPECT_EQ(read_file(sample + "/sample.dat"), grid);
    const run_result c = results(sample, "--truth --limit 0.01");
    EXPECT_EQ(c.status, 0) << c.out << c.err;
}

TEST(SampleRunScript, refuses_a_project_it_cannot_read_and_writes_nothing) {
    varnok_test::temp_folder root;
    fs::create_directories(root / "dir.kel");
    const std::string cases[] = {root / "absent.kel", root / "dir.kel"};
    for (const std::string &project : cases) {
        SCOPED_TRACE(project);
        const run_result r = run(root.path(), "VARNOK_BUILD_DIR=" + (root / "build") + " " +
                                                  source_root + "/scripts/run " + project);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "scripts/run: cannot read the project " + project + "\n");
        EXPECT_FALSE(fs::exists(root / "build"));
    }
}

} // namespace
