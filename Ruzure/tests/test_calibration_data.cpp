// The calibration data file: its text, and reading it into the calculation
// cameras.
#include "ruzure/calibration_data.h"

#include "ruzure_fixtures.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ruzure;
using ruzure_test::project_folder;

// Pins the text of a calibration result and follows it back into the calculation camera slots. The
// sample values are formatted, written to a project folder, named in the slots by the fixture's
// use() and read by read_calibration_data_files(), which works from the global
// deformation_project. Tests therefore write their files and call use() before reading, and then
// look at the slots, the return value and the messages. Edited copies of this text supply the
// comma form, the shortened form and the wrong values.
const std::string sample_text = "[head]\n"
                                "version=3.0\n"
                                "\n"
                                "[calibration]\n"
                                "a0x=5.000000e-01\na0y=-2.500000e-01\n"
                                "a1x=1.500000e+00\na1y=-5.000000e-01\n"
                                "a2x=2.500000e+00\na2y=-7.500000e-01\n"
                                "a3x=3.500000e+00\na3y=-1.000000e+00\n"
                                "a4x=4.500000e+00\na4y=-1.250000e+00\n"
                                "a5x=5.500000e+00\na5y=-1.500000e+00\n"
                                "a6x=6.500000e+00\na6y=-1.750000e+00\n"
                                "a7x=7.500000e+00\na7y=-2.000000e+00\n"
                                "d0=1.500000e-03\nd1=-2.500000e-06\n"
                                "distort_yesno=1\n"
                                "\n"
                                "[errors]\n"
                                "x_max_err= 0.750000 in point= 3\n"
                                "y_max_err= 0.125000 in point= 11\n"
                                "x_ever_err= 0.500000\n"
                                "y_ever_err= 0.062500\n";

// The sample as the calibration data reader gives it back.
calibration_coefficients sample_model() {
    // Both sides start from the same doubles. Narrowing them here to float makes an exact
    // comparison with the slot possible, even for 1.5e-3, which binary cannot hold exactly.
    const calibration_data d = ruzure_test::sample_calibration();
    calibration_coefficients m{};
    for (int k = 0; k < 8; ++k) {
        // The x and y coefficients are two runs of eight inside one array, so ay[2] = -0.75 lands
        // at model_y + 2.
        m[std::size_t(model_x + k)] = float(d.ax[std::size_t(k)]);
        m[std::size_t(model_y + k)] = float(d.ay[std::size_t(k)]);
    }
    m[model_d0] = float(d.d0);
    m[model_d1] = float(d.d1);
    return m;
}

// A project of n calculation cameras "c1.dat" ... named in the state.
struct calibration_files : testing::Test {
    varnok_test::ui_script script;
    project_folder project;

    // The project state is global, so slots filled by an earlier test would otherwise still be
    // there.
    void SetUp() override { ruzure_test::reset_state(); }
    // Names the files without writing them, and leaves the ok flags and models of the slots as
    // they are. The names carry no folder: the reader looks beside project_path.
    void use(int n) {
        deformation_project.project_path = project.imd;
        deformation_project.calculation_camera_count = n;
        for (int i = 0; i < n; ++i)
            deformation_project.calculation_cameras[std::size_t(i)].calibration_data_file =
                std::string("c") + std::to_string(i + 1) + ".dat";
    }
    // Slots count from 0 and file names from 1: ok(0) speaks of "c1.dat".
    int ok(int slot) const {
        return deformation_project.calculation_cameras[std::size_t(slot)].calibration_data_ok;
    }
};

TEST_F(calibration_files, the_text_is_sixteen_formats_and_reads_back_in_single_precision) {
    EXPECT_EQ(calibration_data_text(ruzure_test::sample_calibration()), sample_text);
    ASSERT_TRUE(
        write_calibration_data_file(project.at("c1.dat"), ruzure_test::sample_calibration()));
    EXPECT_EQ(varnok_test::read_file(project.at("c1.dat")), sample_text);
    use(1);
    ASSERT_TRUE(read_calibration_data_files());
    // A reference into the global state, so the checks after the second read below see the new
    // values without fetching the slot again.
    const calculation_camera_slot &s = deformation_project.calculation_cameras[0];
    EXPECT_EQ(ok(0), 1);
    EXPECT_EQ(s.calibration_model, sample_model());
    EXPECT_EQ(s.distort_yesno, 1);
    EXPECT_EQ(s.calibration_version, "3.0");
    EXPECT_TRUE(script.messages().empty());

    // Seven significant digits are written; the reader keeps six.
    calibration_data d = ruzure_test::sample_calibration();
    // 1.2345678 is written as 1.234568e+00 and read as 1.23457; -9.8765432e-5 is written as
    // -9.876543e-05 and read as -9.87654e-5.
    d.ax[0] = 1.2345678;
    d.ay[7] = -9.8765432e-5;
    ASSERT_TRUE(write_calibration_data_file(project.at("c1.dat"), d));
    EXPECT_NE(varnok_test::read_file(project.at("c1.dat")).find("a0x=1.234568e+00\n"),
              std::string::npos);
    ASSERT_TRUE(read_calibration_data_files());
    // An exact comparison: 1.234568f and 1.23457f are different floats, so a reader keeping the
    // seventh digit would fail here.
    EXPECT_EQ(s.calibration_model[model_x], 1.23457f);
    EXPECT_EQ(s.calibration_model[model_y + 7], -9.87654e-5f);
}

TEST_F(calibration_files, comma_decimals_and_a_file_without_errors_read_like_the_written_one) {
    // The cut falls before the blank line, so this text ends right after distort_yesno; the second
    // file is cut after the blank line and keeps it.
    std::string comma = sample_text.substr(0, sample_text.find("\n[errors]"));
    // The replacement starts at the section name, which leaves "version=3.0" in the head with its
    // point.
    std::replace(comma.begin() + std::ptrdiff_t(comma.find("[calibration]")), comma.end(), '.',
                 ',');
    project.text("c1.dat", comma);
    project.text("c2.dat", sample_text.substr(0, sample_text.find("[errors]")));
    use(2);
    ASSERT_TRUE(read_calibration_data_files());
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(ok(slot), 1) << slot;
        EXPECT_EQ(deformation_project.calculation_cameras[std::size_t(slot)].calibration_model,
                  sample_model());
    }
}

// The wrong file sits between two good ones. The first camera keeps its data, and the third,
// though its file is good, is not reached.
TEST_F(calibration_files, a_wrong_value_ends_the_reading_and_later_cameras_stay_without_data) {
    struct wrong_case {
        const char *name;
        std::string from, to; // replaced in the sample's text
        const char *message;
    };
    // The cases differ in kind: a key taken out, text that parses to nan, and 1e300, which exceeds
    // the largest float (about 3.4e38). 3e30 would fit a float, so its refusal shows a tighter
    // bound on d0.
    const wrong_case cases[] = {
        {"d1 missing", "d1=-2.500000e-06\n", "", "Wrong d1 value"},
        {"a0x missing", "a0x=5.000000e-01\n", "", "Wrong a0x value"},
        {"a3y not a number", "a3y=-1.000000e+00", "a3y=nan", "Wrong a3y value"},
        {"a5x beyond a float", "a5x=5.500000e+00", "a5x=1e300", "Wrong a5x value"},
        {"a7x beyond a float, negative", "a7x=7.500000e+00", "a7x=-1e300", "Wrong a7x value"},
        {"d0 above 1e30", "d0=1.500000e-03", "d0=3e30", "Wrong d0 value"},
        {"distort_yesno missing", "distort_yesno=1\n", "", "Wrong Distort_YesNo value"},
        {"distort_yesno nan", "distort_yesno=1", "distort_yesno=nan", "Wrong Distort_YesNo value"},
        {"distort_yesno huge", "distort_yesno=1", "distort_yesno=1e300",
         "Wrong Distort_YesNo value"},
        {"distort_yesno beyond an int", "distort_yesno=1", "distort_yesno=-1e300",
         "Wrong Distort_YesNo value"},
    };
    for (const wrong_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The shown messages pile up across the rounds; cleared, the list can be compared whole,
        // which also proves that one message came and no second.
        script->clear_shown();
        std::string text = sample_text;
        // If the text to replace is not found, the position is npos and replace throws, so a
        // misspelt case cannot pass as an unchanged file.
        text.replace(text.find(c.from), c.from.size(), c.to);
        project.calibration("c1.dat");
        project.text("c2.dat", text);
        project.calibration("c3.dat");
        use(3);
        EXPECT_FALSE(read_calibration_data_files());
        EXPECT_EQ(script.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(ok(0), 1);
        EXPECT_EQ(ok(1), 0);
        EXPECT_EQ(ok(2), 0);
    }
}

// Unlike a wrong value, an absent file does not end the loop: the second camera is read, yet the
// result is still false.
TEST_F(calibration_files, a_missing_file_is_reported_and_the_next_camera_read) {
    project.calibration("c2.dat");
    use(2);
    EXPECT_FALSE(read_calibration_data_files());
    EXPECT_EQ(script.messages(),
              std::vector<std::string>{"File Error :  " + project.at("c1.dat") + "   Not Found!"});
    EXPECT_EQ(ok(0), 0);
    EXPECT_EQ(ok(1), 1);
}

TEST_F(calibration_files, a_file_that_cannot_be_written_keeps_the_previous_one) {
    project.calibration("c1.dat");
    {
        // Even an all-zero result cannot fit in 100: its sixteen coefficient lines alone take 17
        // characters each, 272 together.
        ruzure_test::file_size_limit limit(100);
        // The data differ from those in the file, so a replaced or cut file would show in the
        // comparison below.
        EXPECT_FALSE(write_calibration_data_file(project.at("c1.dat"), calibration_data{}));
    }
    EXPECT_EQ(varnok_test::read_file(project.at("c1.dat")), sample_text);
    // The other way to fail: the folder does not exist, so there is no earlier file to keep.
    EXPECT_FALSE(write_calibration_data_file("/no/such/c1.dat", calibration_data{}));
}

} // namespace
