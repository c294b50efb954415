/*
 * Takes flow conditions and paint calibrations through INI-style files in a temporary folder and
 * compares fields and file text with exact expectations. A read records the layout it met in
 * flow_file_version or paint_file_version, and a later write consults that global to choose
 * sections, key names and the version line, so what lands on disk depends on the calls made
 * before. The fixture therefore resets this state on both sides of a test. Other cases cover unit
 * conversion in memory, unknown versions, absent files, and writes that fail with qor::FileError.
 */
#include "kel/flow_paint_files.h"
#include "kel/kel_globals.h"
#include "varnok_test/temp_folder.h"

#include "api/generic_error.h"
#include "api/path_utils.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;

class Kel_FlowPaint : public ::testing::Test {
protected:
    // The layout globals outlive a test, and a version left by one read would steer the next
    // write. The paint version is cleared by hand beside clear_kel(); for flow, clear_kel() is
    // enough to bring a write back to the newest layout, as the first test shows.
    void SetUp() override {
        clear_kel();
        paint_file_version.clear();
    }
    // The same reset runs afterwards, so other tests in this process do not inherit a layout from
    // here.
    void TearDown() override { SetUp(); }
    // googletest builds a new fixture object for each test, so file names cannot collide between
    // tests.
    temp_folder dir;
};

TEST_F(Kel_FlowPaint, flow_of_layout_20_is_written_back_in_20) {
    std::string path = dir / "old.kel";
    // There is no version key here, and that absence is what makes the read report "2.0". The
    // numbers mix "0.5" and "2,5" because both decimal signs have to be read.
    write_file(path, "[Flow Features]\nMach=0.5\nAlpha=2,5\nBeta=-1\nPressure Unit=bar\n"
                     "Reference Pressure=1.01\nStatic Pressure=0.7\nDynamic Pressure=0.1\n"
                     "Temperature Unit=C\nReference Temperature=20\nStatic Temperature=15.5\n");
    qor::flowFeatures f;
    read_flow_features(path, f);
    EXPECT_EQ(flow_file_version, "2.0");
    EXPECT_EQ(f.mach, 0.5);
    EXPECT_EQ(f.alpha, 2.5);
    EXPECT_EQ(f.beta, -1.0);
    EXPECT_EQ(f.p_unit, "bar");
    EXPECT_EQ(f.wind_off_p, 1.01);
    EXPECT_EQ(f.static_p, 0.7);
    EXPECT_EQ(f.dynamic_p, 0.1);
    EXPECT_EQ(f.t_unit, "C");
    EXPECT_EQ(f.wind_off_t, 20.0);
    EXPECT_EQ(f.wind_on_t, 15.5);

    f.wind_on_t = 16.25;
    // The write follows the layout left by the read, so no version line is added. Numbers come out
    // with a decimal comma whatever sign was read: 1.01 returns as 1,01, and the changed 16.25 as
    // 16,25.
    write_flow_features(path, f);
    EXPECT_EQ(read_file(path),
              "[Flow Features]\nMach=0,5\nAlpha=2,5\nBeta=-1\nPressure Unit=bar\n"
              "Reference Pressure=1,01\nStatic Pressure=0,7\nDynamic Pressure=0,1\n"
              "Temperature Unit=C\nReference Temperature=20\nStatic Temperature=16,25\n");

    // A new project after that read is written in the newest layout.
    clear_kel();
    std::string fresh = dir / "new.kel";
    // No read has happened since the reset, so the write itself settles the layout and leaves
    // "2.51" in flow_file_version. Default features give zeros with Pa and K.
    write_flow_features(fresh, qor::flowFeatures());
    EXPECT_EQ(flow_file_version, "2.51");
    EXPECT_EQ(read_file(fresh), "[head]\nversion=2.51\n[test_point]\nmach=0\nalpha=0\nbeta=0\n"
                                "default_pressure_unit=Pa\nwind_off_pressure=0\n"
                                "static_pressure=0\ndynamic_pressure=0\n"
                                "default_temperature_unit=K\nwind_off_temperature=0\n"
                                "wind_on_temperature=0\n");
}

TEST_F(Kel_FlowPaint, flow_of_layout_25) {
    std::string path = dir / "p25.kel";
    write_file(path, "[Head]\nVersion=2.5\n[Flow Features]\nWind off Pressure=3\n"
                     "Model Temperature=290\n");
    qor::flowFeatures f;
    // Preset to a value the file does not hold: a number whose key is absent must survive the
    // read.
    f.mach = 0.3;
    read_flow_features(path, f);
    EXPECT_EQ(flow_file_version, "2.5");
    EXPECT_EQ(f.mach, 0.3);
    EXPECT_EQ(f.wind_off_p, 3.0);
    EXPECT_EQ(f.wind_on_t, 290.0);
    write_flow_features(path, f);
    // Keys already in the section keep their place, and the missing ones are appended in the
    // writer's order, which is why Mach follows Model Temperature. In this layout Model
    // Temperature carries wind_on_t.
    EXPECT_EQ(read_file(path), "[Head]\nVersion=2.5\n[Flow Features]\nWind off Pressure=3\n"
                               "Model Temperature=290\nMach=0,3\nAlpha=0\nBeta=0\n"
                               "Pressure Unit=Pa\nStatic Pressure=0\nDynamic Pressure=0\n"
                               "Temperature Unit=K\nWind off Temperature=0\n");
}

TEST_F(Kel_FlowPaint, flow_of_layout_251_takes_the_old_wind_on_name_and_default_units) {
    std::string path = dir / "p.kel";
    // Only the older key name is present, so the read has to fall back to it for wind_on_t.
    write_file(path, "[head]\nversion=2.51\n[test_point]\nmodel_temperature=301,5\n"
                     "static_pressure=1.5\n");
    qor::flowFeatures f;
    // Units behave differently from numbers when their keys are absent. "bar" and "C" are replaced
    // by Pa and K, while mach keeps its 0.7, so the presets must differ from the defaults to show
    // it.
    f.p_unit = "bar";
    f.t_unit = "C";
    f.mach = 0.7;
    read_flow_features(path, f);
    EXPECT_EQ(f.wind_on_t, 301.5);
    EXPECT_EQ(f.static_p, 1.5);
    EXPECT_EQ(f.p_unit, "Pa");
    EXPECT_EQ(f.t_unit, "K");
    EXPECT_EQ(f.mach, 0.7);
    write_flow_features(path, f);
    std::string text = read_file(path);
    // The write adds the new key without removing the old one. Both then stand in the file, so the
    // read needs a fixed preference between them.
    EXPECT_NE(text.find("wind_on_temperature=301,5\n"), std::string::npos);
    EXPECT_NE(text.find("model_temperature=301,5\n"), std::string::npos); // left as it was

    // The newer name wins when both are there.
    write_file(path, "[head]\nversion=2.51\n[test_point]\nmodel_temperature=1\n"
                     "wind_on_temperature=2\n");
    // The old key comes first in the file with 1 and the new one second with 2. Getting 2 shows
    // that the newer name is preferred.
    read_flow_features(path, f);
    EXPECT_EQ(f.wind_on_t, 2.0);
}

TEST_F(Kel_FlowPaint, unknown_flow_version_reads_nothing_and_is_written_back) {
    std::string path = dir / "p3.kel";
    write_file(path, "[Head]\nVersion=3.0\n[test_point]\nmach=0,9\n");
    qor::flowFeatures f;
    // Differs from the 0,9 in the file, so a value taken from the unknown layout would be noticed.
    f.mach = 0.2;
    ::testing::internal::CaptureStderr();
    read_flow_features(path, f);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unknown file version\n");
    EXPECT_EQ(f.mach, 0.2);
    // The version is recorded although nothing was read under it, and the next write puts the same
    // text back instead of relabelling the file as 2.51.
    EXPECT_EQ(flow_file_version, "3.0");
    write_flow_features(path, f);
    // A result of 0 from find means the file starts with this text; the rest is not compared. The
    // existing [Head] is reused for the lower-case version key, so names match without regard to
    // case, and the keys that follow are those of layout 2.51.
    EXPECT_EQ(read_file(path).find("[Head]\nversion=3.0\n[test_point]\nmach=0,2\nalpha=0\n"), 0u);
}

TEST_F(Kel_FlowPaint, flow_units_are_converted_with_their_values) {
    qor::flowFeatures f;
    f.wind_off_p = 100000;
    f.static_p = 50000;
    f.dynamic_p = 200000;
    f.wind_off_t = 273.16;
    f.wind_on_t = 293.16;
    // The fields start in the default Pa and K. Pressures are divided by 100000, so 50000 becomes
    // 0.5, and temperatures drop by 273.16, so 293.16 becomes 20.
    f.adjust_units("bar", "C");
    EXPECT_DOUBLE_EQ(f.wind_off_p, 1.0);
    EXPECT_DOUBLE_EQ(f.static_p, 0.5);
    EXPECT_DOUBLE_EQ(f.dynamic_p, 2.0);
    // Subtracting the offset can leave a tiny remainder, and around zero EXPECT_DOUBLE_EQ would
    // allow almost none, hence the absolute bound.
    EXPECT_NEAR(f.wind_off_t, 0.0, 1e-12);
    EXPECT_NEAR(f.wind_on_t, 20.0, 1e-12);
    EXPECT_EQ(f.p_unit, "bar");
    EXPECT_EQ(f.t_unit, "C");
}

TEST_F(Kel_FlowPaint, paint_of_layout_25_round_trips_in_calibr) {
    std::string path = dir / "p25.clb";
    // In a key such as Gamma32 the first digit gives the first index and the second digit the
    // second, each less one: gamma[2][1]. The tolerance_pressure line is planted as a key that
    // this layout does not use.
    write_file(path, "[Head]\nVersion=2.5\n[Calibr]\nGamma11=0,25\nGamma21=2\nGamma32=1.5\n"
                     "Pressure Unit=bar\nNormalizing Pressure=1\nTemperature Unit=C\n"
                     "Normalizing Temperature=20\ntolerance_pressure=9\n");
    qor::paintFeatures p;
    read_paint_file(path, p);
    EXPECT_EQ(paint_file_version, "2.5");
    EXPECT_EQ(p.gamma[0][0], 0.25);
    EXPECT_EQ(p.gamma[1][0], 2.0);
    EXPECT_EQ(p.gamma[2][1], 1.5);
    EXPECT_EQ(p.default_pressure_unit, "bar");
    EXPECT_EQ(p.normalizing_pressure, 1.0);
    // The key is absent, so the default stays at 100000 even though the unit read is bar. Reading
    // a unit name does not convert any value.
    EXPECT_EQ(p.minimal_pressure, 100000.0);
    EXPECT_EQ(p.tolerance_pressure, 0.0); // not in this layout
    EXPECT_EQ(p.normalizing_temperature, 20.0);
    write_paint_file(path, p);
    // The foreign tolerance_pressure=9 stays untouched in its place. Missing gammas are appended
    // with the first digit running fastest, 31 and then 12, 22, and the default limits are written
    // unconverted beside "bar".
    EXPECT_EQ(read_file(path),
              "[Head]\nVersion=2.5\n[Calibr]\nGamma11=0,25\nGamma21=2\nGamma32=1,5\n"
              "Pressure Unit=bar\nNormalizing Pressure=1\nTemperature Unit=C\n"
              "Normalizing Temperature=20\ntolerance_pressure=9\nGamma31=0\nGamma12=0\n"
              "Gamma22=0\nGamma13=0\nGamma23=0\nGamma33=0\nMinimal Pressure=100000\n"
              "Maximal Pressure=100000\nMinimal Temperature=293,16\n"
              "Maximal Temperature=293,16\n");
}

TEST_F(Kel_FlowPaint, paint_without_version_is_written_in_251_beside_the_old_section) {
    std::string path = dir / "old.clb";
    std::string old = "[Calibration]\nGamma11=1,5\nGamma21=1.5\nPressure Unit=psi\n"
                      "Maximal Temperature=300\n";
    write_file(path, old);
    qor::paintFeatures p;
    // The old layout has no key for this tolerance, so the preset has to pass through the read and
    // reach the new section.
    p.tolerance_temperature = 2.0;
    read_paint_file(path, p);
    EXPECT_EQ(paint_file_version, "2.0");
    EXPECT_EQ(p.gamma[0][0], 1.5);
    EXPECT_EQ(p.gamma[1][0], 1.5);
    EXPECT_EQ(p.default_pressure_unit, "psi");
    EXPECT_EQ(p.default_temperature_unit, "K");
    EXPECT_EQ(p.maximal_temperature, 300.0);
    EXPECT_EQ(p.tolerance_temperature, 2.0);
    // Paint differs from flow here: a file read as "2.0" is not written back in its own layout.
    // The old [Calibration] text stays as it was, and complete 2.51 sections are added after it.
    write_paint_file(path, p);
    EXPECT_EQ(read_file(path), old + "[head]\nversion=2.51\n[paint]\ngamma11=1,5\ngamma21=1,5\n"
                                     "gamma31=0\ngamma12=0\ngamma22=0\ngamma32=0\ngamma13=0\n"
                                     "gamma23=0\ngamma33=0\ndefault_pressure_unit=psi\n"
                                     "normalizing_pressure=100000\nminimal_pressure=100000\n"
                                     "maximal_pressure=100000\ntolerance_pressure=0\n"
                                     "default_temperature_unit=K\n"
                                     "normalizing_temperature=293,16\n"
                                     "minimal_temperature=293,16\nmaximal_temperature=300\n"
                                     "tolerance_temperature=2\n");
    qor::paintFeatures back;
    // This read meets the version line that the write added, so it reports 2.51 and can return the
    // tolerance of 2, which the old section does not hold.
    read_paint_file(path, back);
    EXPECT_EQ(paint_file_version, "2.51");
    EXPECT_EQ(back.maximal_temperature, 300.0);
    EXPECT_EQ(back.tolerance_temperature, 2.0);
}

TEST_F(Kel_FlowPaint, calibration_test_section_of_layout_251) {
    std::string path = dir / "t.clb";
    qor::paintFeatures p;
    p.list_file = "cal.lst";
    p.sens_camera_file = "s.cam";
    p.dark_refe_file = "dr.imp";
    // False is written as type=single.
    p.test_type = false;
    write_paint_file(path, p);
    EXPECT_EQ(paint_file_version, "2.51");
    std::string text = read_file(path);
    // Once the section is written, names that are empty still get their key, as refe_camera_file=
    // shows.
    EXPECT_NE(text.find("[test]\ntype=single\nlist_file=cal.lst\nsens_camera_file=s.cam\n"
                        "refe_camera_file=\ndark_sens_file=\ndark_refe_file=dr.imp\n"),
              std::string::npos);
    qor::paintFeatures back;
    // Set to the opposite of what the file says, so that EXPECT_FALSE proves the value was read.
    back.test_type = true;
    read_paint_file(path, back);
    EXPECT_FALSE(back.test_type);
    EXPECT_EQ(back.list_file, "cal.lst");
    EXPECT_EQ(back.dark_refe_file, "dr.imp");

    // "Double" keeps case, so it is no two-camera test.
    write_file(path, "[head]\nversion=2.51\n[test]\ntype=Double\n");
    back.test_type = true;
    read_paint_file(path, back);
    EXPECT_FALSE(back.test_type);

    // Without a list file there is no "test" section, and reading fills the defaults.
    std::string plain = dir / "plain.clb";
    // The list file alone decides whether the section is written: the camera and dark names are
    // still set in p, yet nothing of them reaches the file.
    p.list_file.clear();
    write_paint_file(plain, p);
    EXPECT_EQ(read_file(plain).find("[test]"), std::string::npos);
    // These presets must be overwritten. Unlike the gammas and pressures, test fields do not keep
    // their old values when the file lacks them: the type goes to true and the names become empty.
    back.test_type = false;
    back.sens_camera_file = "x.cam";
    read_paint_file(plain, back);
    EXPECT_TRUE(back.test_type);
    EXPECT_EQ(back.list_file, "");
    EXPECT_EQ(back.sens_camera_file, "");
    EXPECT_EQ(back.dark_refe_file, "");
}

TEST_F(Kel_FlowPaint, missing_paint_file_keeps_values_sets_units_and_creates_nothing) {
    qor::paintFeatures p;
    p.gamma[2][2] = 4.0;
    p.normalizing_pressure = 2.0;
    p.default_pressure_unit = "bar";
    p.default_temperature_unit = "C";
    std::string path = dir / "none.clb";
    read_paint_file(path, p);
    // A missing file looks like one without a version key, so it counts as "2.0". Numbers keep
    // their presets while the two units fall back to Pa and K, which leaves the 2.0 given for bar
    // labelled as Pa.
    EXPECT_EQ(paint_file_version, "2.0");
    EXPECT_EQ(p.gamma[2][2], 4.0);
    EXPECT_EQ(p.normalizing_pressure, 2.0);
    EXPECT_EQ(p.default_pressure_unit, "Pa");
    EXPECT_EQ(p.default_temperature_unit, "K");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Kel_FlowPaint, relative_paint_names_count_from_the_current_folder) {
    // Being a local, the guard is destroyed before the fixture's temporary folder, which is a
    // member.
    varnok_test::current_folder_guard keep;
    // The current folder belongs to the whole process. A failed change has to end the test here,
    // or rel.clb would be written wherever the process happens to run.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    qor::paintFeatures p;
    p.normalizing_pressure = 5.0;
    write_paint_file("rel.clb", p);
    ASSERT_TRUE(std::filesystem::exists(dir / "rel.clb"));
    qor::paintFeatures back;
    read_paint_file("rel.clb", back);
    EXPECT_EQ(back.normalizing_pressure, 5.0);

    // Nothing for an empty name, but the layout to write is settled.
    paint_file_version.clear();
    // The version was cleared just before, so the "2.51" can only come from this call, even though
    // there is no file to write.
    write_paint_file("", p);
    EXPECT_EQ(paint_file_version, "2.51");
    // An empty name leaves the version alone, in contrast to a name whose file is missing, which
    // sets "2.0".
    read_paint_file("", back);
    EXPECT_EQ(paint_file_version, "2.51");
}

TEST_F(Kel_FlowPaint, paint_units_convert_the_temperature_tolerance_as_a_difference) {
    qor::paintFeatures p;
    // The tolerance of 1 K must remain 1 degree. Shifting it like a temperature would give 1 -
    // 273.16 = -272.16, whereas the normalizing 293.16 does shift to 20. A lower-case "c" is
    // accepted and stored as typed.
    p.adjust_units("bar", "c");
    EXPECT_DOUBLE_EQ(p.normalizing_pressure, 1.0);
    EXPECT_DOUBLE_EQ(p.tolerance_pressure, 0.0);
    EXPECT_NEAR(p.normalizing_temperature, 20.0, 1e-12);
    EXPECT_NEAR(p.minimal_temperature, 20.0, 1e-12);
    EXPECT_NEAR(p.tolerance_temperature, 1.0, 1e-12);
    EXPECT_EQ(p.default_pressure_unit, "bar");
    EXPECT_EQ(p.default_temperature_unit, "c");
}

TEST_F(Kel_FlowPaint, unknown_paint_version_reads_nothing) {
    std::string path = dir / "v9.clb";
    write_file(path, "[head]\nversion=9\n[paint]\ngamma11=3\n");
    qor::paintFeatures p;
    ::testing::internal::CaptureStderr();
    read_paint_file(path, p);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unknown file version\n");
    // The unknown version is remembered while gamma11=3 is ignored, the same split as for flow
    // files.
    EXPECT_EQ(paint_file_version, "9");
    EXPECT_EQ(p.gamma[0][0], 0.0);
}

TEST_F(Kel_FlowPaint, a_key_that_cannot_be_written_stops_the_save) {
    // The parent folders do not exist, so the file cannot be created and the first key already
    // fails.
    std::string nowhere = dir / "no/such/file";
    for (const char* version : {"2.0", "2.5", "2.51"}) {
        // Setting the global directly selects the layout to write without a read beforehand, so
        // the failure is tried in each of the three.
        flow_file_version = version;
        try {
            write_flow_features(nowhere, qor::flowFeatures());
            // ADD_FAILURE records the problem and lets the loop go on, so one layout that fails to
            // throw does not hide the others.
            ADD_FAILURE() << version << ": no error";
        } catch (const qor::FileError& e) {
            EXPECT_EQ(e.line, 520) << version;
            // Here what is a data member holding text, not a function as in std::exception.
            EXPECT_STREQ(e.what, "File error!");
        }
    }
    // "2.0" is not in this list because a paint file of that version is written in the 2.51 layout
    // anyway.
    for (const char* version : {"2.5", "2.51"}) {
        paint_file_version = version;
        try {
            write_paint_file(nowhere, qor::paintFeatures());
            ADD_FAILURE() << version << ": no error";
        } catch (const qor::FileError& e) {
            EXPECT_EQ(e.line, 640) << version;
            EXPECT_STREQ(e.file, "kelStr");
        }
    }
}

TEST_F(Kel_FlowPaint, writing_read_only_files_fails_and_leaves_them) {
    // Permission bits do not stop root from writing, so under root the expected errors would not
    // come and the test would fail for no reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    std::string clb = dir / "ro.clb";
    std::string kel = dir / "ro.kel";
    write_file(clb, "[head]\nversion=2.51\n[paint]\ngamma11=1\n");
    write_file(kel, "[head]\nversion=2.51\n");
    chmod(clb.c_str(), 0444);
    chmod(kel.c_str(), 0444);
    qor::paintFeatures p;
    try {
        write_paint_file(clb, p);
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError& e) {
        EXPECT_STREQ(e.what, "File error!");
        EXPECT_STREQ(e.file, "kelStr");
        EXPECT_EQ(e.code, 4);
    }
    EXPECT_THROW(write_flow_features(kel, qor::flowFeatures()), qor::FileError);
    // The contents are compared as well as the error: a failed save must not have truncated or
    // partly rewritten the file.
    EXPECT_EQ(read_file(clb), "[head]\nversion=2.51\n[paint]\ngamma11=1\n");
    EXPECT_EQ(read_file(kel), "[head]\nversion=2.51\n");
}

} // namespace
