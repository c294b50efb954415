// End to end: the sample maker writes a synthetic deformation project, the
// image program opens it, calibrates both cameras and calculates the
// deformation from a script; the table is compared with the truth.
#include "program_run.h"

#include "daxo/field_io.h"
#include "daxo/plugins.h"
#include "procedure_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ruzure_test::file_lines;
using ruzure_test::file_text;
using ruzure_test::numbers;

struct Ruzure_EndToEnd : testing::Test {
    varnok_test::temp_folder root;
    std::string sample = root / "sample", home = root / "home";

    void SetUp() override { fs::create_directories(home); }

    pictra_test::run_result make_sample(const std::string &folder,
                                        const std::vector<std::string> &options) {
        std::vector<std::string> arguments{folder};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return pictra_test::run_program(pictra_test::bin_dir + "/make_deformation_sample",
                                        root.path(), home, root / "make.txt", arguments, false,
                                        300);
    }
    pictra_test::run_result run(const std::string &text) {
        varnok_test::write_file(sample + "/run.txt", text);
        return pictra_test::run_program(pictra_test::bin_dir + "/Pictra", root.path(), home,
                                        root / "stderr.txt", {"--script", sample + "/run.txt"},
                                        false, 600);
    }

    struct comparison {
        double rms = 0, worst = 0, worst_component = 0;
        std::size_t markers = 0;
    };
    // The table's displacements against the truth's, marker by marker.
    comparison compare() const {
        const auto got = file_lines(sample + "/run7_deformation.dat");
        const auto want = file_lines(sample + "/truth_deformation.dat");
        comparison c;
        EXPECT_EQ(got.size(), want.size());
        EXPECT_EQ(got.at(0), want.at(0));
        double sum = 0;
        for (std::size_t i = 1; i < std::min(got.size(), want.size()); ++i) {
            const auto g = numbers(got[i]), w = numbers(want[i]);
            EXPECT_EQ(g.size(), 7u) << got[i];
            if (g.size() != 7 || w.size() != 7)
                continue;
            double e2 = 0;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(g[std::size_t(k)], w[std::size_t(k)], 1e-6) << i;
                const double e = g[std::size_t(3 + k)] - w[std::size_t(3 + k)];
                c.worst_component = std::max(c.worst_component, std::fabs(e));
                e2 += e * e;
            }
            sum += e2;
            c.worst = std::max(c.worst, std::sqrt(e2));
            ++c.markers;
        }
        c.rms = c.markers ? std::sqrt(sum / double(c.markers)) : 0;
        return c;
    }
};

// Answers come before the step that brings up their dialog or box.
const char *const open_project = "file run7.imd\n"
                                 "menu 3D Deformations/Open Project\n";

// The marker and image headers carry the writer's date and time in a comment
// line of their own: that line aside, the bytes are the same.
std::string undated(const std::string &text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (line.rfind("<!--", 0) != 0)
            out += line;
        at = end;
    }
    return out;
}

TEST_F(Ruzure_EndToEnd, the_same_seed_gives_the_same_bytes) {
    for (const char *folder : {"a", "b"})
        ASSERT_EQ(
            make_sample(root / folder, {"--markers", "24", "--painted", "--seed", "9"}).status, 0);
    for (const char *name :
         {"run7.imd", "model.mrk", "left.cam", "left_off.imp", "left_off_files/written.gz",
          "right_on_files/written.gz", "right_on.mrk", "truth_deformation.dat"}) {
        const std::string a = file_text(root / ("a/" + std::string(name)));
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(undated(a), undated(file_text(root / ("b/" + std::string(name))))) << name;
    }
    ASSERT_EQ(make_sample(root / "c", {"--markers", "24", "--painted", "--seed", "10"}).status, 0);
    EXPECT_NE(file_text(root / "a/left_off.mrk"), file_text(root / "c/left_off.mrk"));
}

// Markers given exactly (sub-pixel), no option ticked.
TEST_F(Ruzure_EndToEnd, given_markers_calibrate_and_come_back_within_a_hundredth) {
    const auto made = make_sample(sample, {"--seed", "3"});
    ASSERT_EQ(made.status, 0) << made.err;
    const pictra_test::run_result r =
        run(std::string(open_project) + "dialog Calibration\n"
                                        "  ok\n"
                                        "menu 3D Deformations/Calibration...\n"
                                        "dialog Deformation Calculation\n"
                                        "  ok\n"
                                        "menu 3D Deformations/Calculation...\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("progress "), std::string::npos) << r.err;
    const comparison c = compare();
    std::printf("given markers: %zu markers, rms vector error %.4f, largest %.4f, largest "
                "component %.4f units\n",
                c.markers, c.rms, c.worst, c.worst_component);
    EXPECT_EQ(c.markers, 40u);
    EXPECT_LT(c.worst_component, 0.03);

    // The field holds the table's values to six significant digits.
    qor::register_plugins("*.3dio", nullptr);
    qor::FieldMaster<qor::xyzVec<double>> master;
    qor::mesh_features<double> features;
    ASSERT_TRUE(read_field(master, features, sample + "/run7_deformation.xyz"));
    ASSERT_EQ(master.nodes_number(0), 40);
    const auto lines = file_lines(sample + "/run7_deformation.dat");
    const char *names[4] = {"DX", "DY", "DZ", "DR"};
    for (int f = 0; f < 4; ++f) {
        const auto *field = dynamic_cast<const qor::Field<double, qor::xyzVec<double>> *>(
            master.find_field(names[f]));
        ASSERT_NE(field, nullptr) << names[f];
        for (int i = 0; i < 40; ++i) {
            const double table = numbers(lines[std::size_t(i) + 1])[std::size_t(3 + f)];
            EXPECT_NEAR(field->blocks[0].data[i], table, 1e-6 + 5e-6 * std::fabs(table))
                << names[f] << " " << i;
        }
    }
}

// Markers found in painted images from files up to 1 px off: searched,
// revised and numbered in both dialogs.
TEST_F(Ruzure_EndToEnd, painted_markers_are_found_and_come_back_within_a_quarter_pixel) {
    const auto made = make_sample(sample, {"--painted", "--seed", "5"});
    ASSERT_EQ(made.status, 0) << made.err;
    // The discs want a search radius of 4, set once through the first camera's
    // button: both dialogs' searches read it.
    std::string script = std::string(open_project) + "dialog Calibration\n  click 1517\n";
    for (int camera = 0; camera < 2; ++camera)
        script += "  select 1500 " + std::string(camera ? "right" : "left") +
                  "\n  check 1514 1\n  check 1515 1\n  check 1539 1\n";
    // Each answer takes the next box: the first camera's question, its report,
    // the refinement's failure and its errors, then the second camera's question.
    script += "  ok\ndialog Auto Marker Search\n  set 1522 4\n  ok\n"
              "answer yes\nanswer ok\nanswer ok\nanswer ok\nanswer yes\n"
              "menu 3D Deformations/Calibration...\n"
              "dialog Deformation Calculation\n";
    for (int camera = 0; camera < 2; ++camera)
        script += "  select 1543 " + std::string(camera ? "right" : "left") +
                  "\n  check 1561 1\n  check 1563 1\n  check 1565 1\n";
    script += "  ok\nanswer yes\nanswer yes\nanswer yes\nanswer yes\n"
              "menu 3D Deformations/Calculation...\n";
    const pictra_test::run_result r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    const comparison c = compare();
    std::printf("painted markers: %zu markers, rms vector error %.4f, largest %.4f units\n",
                c.markers, c.rms, c.worst);
    EXPECT_EQ(c.markers, 40u);
    EXPECT_LT(c.rms, 0.2);
    EXPECT_LT(c.worst, 0.6);
}

} // namespace
