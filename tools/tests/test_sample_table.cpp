// Realistic test points converted as a user converts them, through
// "Pictra --script", and compared with their truth: make_sample's points
// across motion, marker count, noise, size, image format, paint and seed, and
// the test points made elsewhere (../shared/testpoints). Each row prints its
// figures; its cards keep the bounds (rms under 0.3 % of the range, or with
// noise within 1.05 times the noise floor; bias under 0.1 %), its grid nodes
// an rms under 0.6 % with none off by 5 %, and the run prints a residual line
// for every image it aligned and resected.
#include "sample_runs.h"
#include "sample_truth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace sample_runs;

struct table_row {
    const char *name;
    const char *options; // make_sample's, after --realistic
};

// The slow rows (2048 pixels, 200 markers) lie apart so that shards share them.
const table_row rows[] = {
    {"default", ""},
    {"still", "--motion 0 --turn 0"},
    {"motion_1px", "--motion 1 --turn 0.1"},
    {"size_2048", "--size 2048"},
    {"motion_3px_turn_half_degree", "--motion 3 --turn 0.5"},
    {"markers_30", "--markers 30"},
    {"markers_120", "--markers 120"},
    {"markers_200", "--markers 200"},
    {"noise", "--camera-noise on"},
    {"single_noise", "--paint single --camera-noise on"},
    {"size_256", "--size 256 --markers 30 --marker-size 3.5"},
    {"size_512", "--size 512"},
    {"odd_size_771x533", "--size 771x533"},
    {"spe", "--format spe"},
    {"single_spe_512", "--paint single --format spe --size 512"},
    {"single", "--paint single"},
    {"single_motion_3px", "--paint single --motion 3 --turn 0.5"},
    {"seed_2", "--seed 2 --camera-noise on"},
    {"seed_3", "--seed 3 --camera-noise on --paint single"},
    {"seed_4", "--seed 4 --camera-noise on"},
    {"seed_5", "--seed 5 --camera-noise on --paint single"},
    {"seed_6", "--seed 6 --camera-noise on"},
    {"seed_7", "--seed 7 --camera-noise on --paint single"},
    {"seed_8", "--seed 8 --camera-noise on"},
    {"seed_9", "--seed 9 --camera-noise on --paint single"},
    {"seed_10", "--seed 10 --camera-noise on"},
    {"seed_11", "--seed 11 --camera-noise on --paint single"},
};

// The folder of the test points made elsewhere: ../shared/testpoints from the
// project's root, or from a folder above it; VARNOK_TESTPOINTS names another.
std::string testpoints_folder() {
    if (const char *given = std::getenv("VARNOK_TESTPOINTS"))
        return given;
    for (fs::path p = fs::absolute(source_root); !p.empty(); p = p.parent_path()) {
        const fs::path candidate = p.parent_path() / "shared" / "testpoints";
        if (fs::is_directory(candidate))
            return candidate.string();
        if (p == p.parent_path())
            break;
    }
    return {};
}

std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f%%", 100 * share);
    return text;
}

// The row's figures, one line, and its checks.
void judge(const std::string &name, const sample_truth::truth &t, const sample_truth::result &r,
           const std::vector<residual_line> &lines, double node_rms) {
    const sample_truth::figures &card = r.cards[0], &node = r.nodes[0];
    double aligned = 0, reprojected = 0;
    for (const residual_line &l : lines)
        (l.kind == "Alignment" ? aligned : reprojected) =
            std::max(l.kind == "Alignment" ? aligned : reprojected, l.largest);
    std::printf("[ figures  ] %-28s cards rms %s bias %s floor %s; nodes rms %s off by 5%% %ld of "
                "%ld; largest residuals: alignment %.3f px, reprojection %.3f px\n",
                name.c_str(), percent(card.share(card.rms)).c_str(),
                percent(card.share(card.bias)).c_str(),
                t.has_noise() ? percent(card.share(card.floor)).c_str() : "none",
                percent(node.share(node.rms)).c_str(), node.off, node.count, aligned, reprojected);
    std::fflush(stdout);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(sample_truth::card_names[c]);
        std::string why;
        EXPECT_TRUE(sample_truth::within(r.cards[c], sample_truth::bounds{}, why)) << why;
        EXPECT_GT(r.nodes[c].count, 0);
        EXPECT_LE(r.nodes[c].rms, node_rms * r.nodes[c].range)
            << "nodes rms " << percent(r.nodes[c].share(r.nodes[c].rms));
        EXPECT_EQ(r.nodes[c].off, 0) << "nodes off by 5 % of the range";
    }
}

// A residual line with figures for every image aligned and every card resected.
void expect_residual_lines(const std::vector<residual_line> &lines, bool two_paints) {
    int aligned = 0, resected = 0;
    for (const residual_line &l : lines) {
        EXPECT_GE(l.largest, 0) << l.kind << " of " << l.image << ": " << l.text;
        (l.kind == "Alignment" ? aligned : resected) += 1;
    }
    EXPECT_EQ(aligned, two_paints ? 3 : 1);
    EXPECT_EQ(resected, 4) << "Irefe_Isens, Pressure, P_Pstat and Cp";
}

class SampleTable : public testing::TestWithParam<table_row> {
  protected:
    varnok_test::temp_folder root;
};

TEST_P(SampleTable, converts_within_the_bounds) {
    const table_row &row = GetParam();
    const std::string project =
        make_sample(root / "sample", std::string("--realistic ") + row.options);
    ASSERT_FALSE(project.empty());
    const run_result r = convert(project, root / "home");
    ASSERT_EQ(r.status, 0) << r.err;

    sample_truth::truth t;
    sample_truth::result result;
    std::string why;
    ASSERT_TRUE(sample_truth::read_sample_truth(root / "sample", t, why)) << why;
    EXPECT_TRUE(sample_truth::compare_project(project, t, result, why)) << why;
    const std::vector<residual_line> lines = residual_lines(r.err);
    judge(row.name, t, result, lines, 0.006);
    expect_residual_lines(lines, std::string(row.options).find("single") == std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, SampleTable, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<table_row> &i) {
                             return std::string(i.param.name);
                         });

// The test points made elsewhere, read from where they lie: their project and
// images are copied into a folder of the test, where the results are saved
// (the image reader refuses arrays that links lead to outside the header's
// folder), and their truth is read in place.
class Testpoints : public testing::TestWithParam<const char *> {
  protected:
    varnok_test::temp_folder root;
};

TEST_P(Testpoints, convert_within_the_bounds_of_their_note) {
    const std::string folder = testpoints_folder();
    if (folder.empty())
        GTEST_SKIP() << "no ../shared/testpoints above " << source_root
                     << " (VARNOK_TESTPOINTS names it)";
    const fs::path point = fs::path(folder) / GetParam();
    ASSERT_TRUE(fs::is_directory(point)) << point;
    const fs::path work = root / "point";
    fs::create_directories(work);
    for (const fs::directory_entry &e : fs::directory_iterator(point))
        if (e.path().filename() != "truth")
            fs::copy(e.path(), work / e.path().filename(), fs::copy_options::recursive);
    // The copies keep the read-only modes of the originals.
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(work))
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    const std::string project = (work / "run01.kel").string();
    const run_result r = convert(project, root / "home");
    ASSERT_EQ(r.status, 0) << r.err;

    sample_truth::truth t;
    sample_truth::result result;
    std::string why;
    ASSERT_TRUE(sample_truth::read_testpoint_truth((point / "truth").string(), t, why)) << why;
    EXPECT_TRUE(sample_truth::compare_project(project, t, result, why)) << why;
    const std::vector<residual_line> lines = residual_lines(r.err);
    judge(GetParam(), t, result, lines, 0.003);
    expect_residual_lines(lines, false);
}

INSTANTIATE_TEST_SUITE_P(Shared, Testpoints, testing::Values("tp1024-a", "tp1024-b"),
                         [](const testing::TestParamInfo<const char *> &i) {
                             std::string name = i.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
