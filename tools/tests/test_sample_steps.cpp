// Each step of the conversion matters, shown on the realistic sample without
// noise: switching the alignment, the dark subtraction or the flat field off
// makes the error at least three times worse; markers found by Auto Mark give
// the result of the true markers given; and marker settings made for markers
// of about half the size show in the run's residual lines.
#include "sample_runs.h"
#include "sample_truth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace sample_runs;

// A project converted in a folder of its own, and its figures.
struct converted {
    std::string project;
    run_result run;
    sample_truth::truth truth;
    sample_truth::result result;
};

converted convert_sample(const std::string &folder, const std::string &options,
                         const std::string &home, const std::vector<std::string> &boxes = {},
                         const std::string &project_edit = "") {
    converted c;
    c.project = make_sample(folder, "--realistic " + options);
    if (c.project.empty())
        return c;
    if (!project_edit.empty()) {
        EXPECT_EQ(std::system(("sed -i '" + project_edit + "' " + c.project).c_str()), 0);
    }
    c.run = convert(c.project, home, boxes);
    EXPECT_EQ(c.run.status, 0) << c.run.err;
    std::string why;
    EXPECT_TRUE(sample_truth::read_sample_truth(folder, c.truth, why)) << why;
    sample_truth::compare_project(c.project, c.truth, c.result, why);
    return c;
}

class SampleSteps : public testing::Test {
  protected:
    varnok_test::temp_folder root;
};

TEST_F(SampleSteps, switching_a_step_off_makes_the_error_three_times_worse) {
    const converted all = convert_sample(root / "all", "", root / "home");
    const double base = all.result.cards[0].share(all.result.cards[0].rms);
    std::printf("[ figures  ] every step: Pressure rms %.3f%%\n", 100 * base);
    ASSERT_LT(base, 0.003);
    const struct {
        const char *name;
        std::vector<std::string> boxes; // of the scenario dialog
        const char *project_edit;       // of the project file, before it is opened
    } cases[] = {
        {"the scenario's Alignment box off", {"check 1555 0"}, ""},
        {"the alignment's Polynomial box off", {}, "s/^al_notrans=1/al_notrans=0/"},
        {"the dark subtraction off", {"check 1545 0"}, ""},
        {"the flat field off", {"check 1546 0"}, ""},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const converted off =
            convert_sample(root / ("off" + std::to_string(k)), "",
                           root / ("home" + std::to_string(k)), c.boxes, c.project_edit);
        ++k;
        const sample_truth::figures &f = off.result.cards[0];
        std::printf("[ figures  ] %s: Pressure rms %.3f%%, %.1f times\n", c.name,
                    100 * f.share(f.rms), f.share(f.rms) / base);
        EXPECT_GE(f.share(f.rms), 3 * base);
    }
}

TEST_F(SampleSteps, markers_found_by_auto_mark_give_the_result_of_the_true_markers) {
    const converted found = convert_sample(root / "found", "", root / "home");
    const converted given = convert_sample(root / "given", "--find-markers off", root / "home2");
    const sample_truth::bounds bound;
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(sample_truth::card_names[c]);
        const std::string card = "/sample_" + std::string(sample_truth::card_names[c]) + ".imp";
        float_store with_found, with_given;
        ASSERT_TRUE(sample_truth::read_image_values(root / "found" + card, with_found));
        ASSERT_TRUE(sample_truth::read_image_values(root / "given" + card, with_given));
        // One result against the other, judged as a result against its truth.
        const sample_truth::figures d =
            sample_truth::compare_card(with_found, with_given, given.truth.judged, nullptr);
        const sample_truth::figures &fg = found.result.cards[c], &gv = given.result.cards[c];
        std::printf("[ figures  ] %s: found markers rms %.3f%% bias %+.3f%%, given markers rms "
                    "%.3f%% bias %+.3f%%, found against given rms %.3f%% bias %+.3f%%\n",
                    sample_truth::card_names[c], 100 * fg.share(fg.rms), 100 * fg.share(fg.bias),
                    100 * gv.share(gv.rms), 100 * gv.share(gv.bias), 100 * d.share(d.rms),
                    100 * d.share(d.bias));
        std::string why;
        EXPECT_TRUE(sample_truth::within(fg, bound, why)) << "found: " << why;
        EXPECT_TRUE(sample_truth::within(gv, bound, why)) << "given: " << why;
        EXPECT_TRUE(sample_truth::within(d, bound, why)) << "found against given: " << why;
    }
}

TEST_F(SampleSteps, marker_settings_for_smaller_markers_show_in_the_residual_lines) {
    // Auto Mark's size 3, the boxes and the fill-up 9, for dots 5 pixels across.
    const converted right = convert_sample(root / "right", "", root / "home");
    const converted wrong = convert_sample(root / "wrong", "--settings-for 3.2", root / "home2");
    for (const converted *c : {&right, &wrong}) {
        for (const residual_line &l : residual_lines(c->run.err))
            std::printf("[ figures  ] %s settings: %s of %s: %s\n", c == &right ? "right" : "small",
                        l.kind.c_str(), l.image.c_str(), l.text.c_str());
    }
    double right_worst = 0, wrong_worst = 0;
    int wrong_lines = 0;
    for (const residual_line &l : residual_lines(right.run.err))
        if (l.kind == "Resection")
            right_worst = std::max(right_worst, figure(l, "rms"));
    for (const residual_line &l : residual_lines(wrong.run.err))
        if (l.kind == "Resection") {
            ++wrong_lines;
            // A resection that could not be made says so; one that was made is pixels off.
            const double rms = figure(l, "rms");
            wrong_worst = std::max(wrong_worst, rms < 0 ? 1e9 : rms);
        }
    EXPECT_EQ(wrong_lines, 4);
    EXPECT_LT(right_worst, 0.3) << "a tenth of a pixel or so with the right settings";
    EXPECT_GT(wrong_worst, 1.0) << "pixels with settings for smaller markers";
    // And the grid shows it: the fault the lines tell of is real.
    const sample_truth::figures &n = wrong.result.nodes[0];
    EXPECT_TRUE(n.count == 0 || n.off > 0 || n.rms > 0.006 * n.range);
}

// A resection that the markers are too few for fails the run with its words,
// and its residual line says why instead of giving figures.
TEST_F(SampleSteps, too_few_markers_for_the_resection_fail_the_run_with_its_words) {
    const std::string project = make_sample(root / "few", "--realistic --size 512 --markers 8");
    ASSERT_FALSE(project.empty());
    const run_result r = convert(project, root / "home");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Automatic Convert...: Resection: Irefe_Isens"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Real count of the markers is too small"), std::string::npos) << r.err;
    int refused = 0;
    for (const residual_line &l : residual_lines(r.err))
        if (l.kind == "Resection") {
            EXPECT_EQ(l.largest, -1) << l.text;
            refused += l.text.rfind("not resected: ", 0) == 0;
        }
    EXPECT_GT(refused, 0) << r.err;
}

} // namespace
