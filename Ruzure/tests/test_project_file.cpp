// Reading the ".imd" project file into the state.
#include "ruzure/project_file.h"

#include "ruzure/ruzure_api.h"
#include "ruzure_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace ruzure;

// The file keys a section must have, each with a value, to count as complete: six for a
// calibration camera and eight for a calculation camera. camera_name is left out because a section
// counts without it.
const char *const calibration_files[] = {"camera_file",           "mesh_mark_file",
                                         "image_mark_file",       "calibration_map",
                                         "calibration_mark_file", "calibration_data_file"};
const char *const calculation_files[] = {
    "camera_file",        "mesh_mark_file", "image_mark_file",   "wind_off_map",
    "wind_off_mark_file", "wind_on_map",    "wind_on_mark_file", "calibration_data_file"};

// A section with every file key; `skip` names one left out.
std::string section(const std::string &header, bool calibration, const std::string &skip = "",
                    const std::string &name = "cam") {
    // Each value is built from its section and key, for example
    // "calibration_camera1_camera_file.x", so a value read into the wrong field or slot shows at
    // once. An empty name leaves the camera_name line out altogether.
    std::string s = "[" + header + "]\n";
    if (!name.empty())
        s += "camera_name=" + name + "\n";
    const auto add = [&](const char *key) {
        // An empty skip equals no key, so by default the section is complete.
        if (key != skip)
            s += std::string(key) + "=" + header + "_" + key + ".x\n";
    };
    if (calibration)
        for (const char *k : calibration_files)
            add(k);
    else
        for (const char *k : calculation_files)
            add(k);
    return s;
}

// Both ends are included: 1 to 10 writes ten sections.
std::string sections(const std::string &stem, int from, int to, bool calibration) {
    std::string s;
    for (int n = from; n <= to; ++n)
        s += section(stem + std::to_string(n), calibration);
    return s;
}

TEST(Ruzure_ProjectFile, counts_the_complete_sections_numbered_from_one) {
    struct count_case {
        const char *name;
        std::string text;
        int calibration;
        int calculation;
    };
    // Counting starts at section 1 and stops at the first one that is absent or incomplete. So a
    // complete second section after an incomplete first counts as 0, sections 1, 2, 4 and 5 count
    // as 2, and ten complete ones count as 9. The two kinds are counted apart from each other.
    const count_case cases[] = {
        {"first incomplete, second complete",
         section("calibration_camera1", true, "calibration_map") +
             section("calibration_camera2", true),
         0, 0},
        {"nine complete and a tenth", sections("calibration_camera", 1, 10, true), 9, 0},
        {"a gap after the second",
         sections("calculation_camera", 1, 2, false) + sections("calculation_camera", 4, 5, false),
         0, 2},
        {"camera_name is not needed",
         section("calibration_camera1", true, "", "") +
             section("calculation_camera1", false, "", ""),
         1, 1},
        {"an empty file key makes it incomplete",
         section("calculation_camera1", false) + "[calculation_camera2]\ncamera_file=\n", 0, 1},
        {"names in any case",
         "[Calibration_Camera1]\nCAMERA_FILE=a\nMesh_Mark_File=b\nimage_mark_file=c\n"
         "Calibration_Map=d\ncalibration_MARK_file=e\nCalibration_Data_File=f\n",
         1, 0},
        {"both tables",
         sections("calibration_camera", 1, 3, true) + sections("calculation_camera", 1, 4, false),
         3, 4},
    };
    for (const count_case &c : cases) {
        SCOPED_TRACE(c.name);
        ruzure_test::reset_state();
        varnok_test::temp_folder dir;
        varnok_test::write_file(dir / "p.imd", c.text);
        // The result is true as soon as either kind has one complete section; the sum is taken
        // before the comparison.
        EXPECT_EQ(read_deformation_project(dir / "p.imd"), c.calibration + c.calculation > 0);
        EXPECT_EQ(deformation_project.calibration_camera_count, c.calibration);
        EXPECT_EQ(deformation_project.calculation_camera_count, c.calculation);
    }
}

TEST(Ruzure_ProjectFile, reads_the_test_texts_the_names_and_the_deformation_file) {
    ruzure_test::reset_state();
    varnok_test::temp_folder dir;
    // [TEST_POINT] is in capitals on purpose of the check that section names are found in any
    // case. The numbers are kept as texts, so "0,8" must come back with its comma and not as 0.8.
    varnok_test::write_file(dir / "p.imd",
                            "[test]\ntest_id=T7\nmodel_id=wing 3\n[TEST_POINT]\nmach=0,8\n"
                            "alpha=2.5\nbeta=-1\ndefault_length_unit=mm\n" +
                                section("calibration_camera1", true, "", "left") +
                                section("calculation_camera1", false, "", "right") +
                                "[deformation]\ndeformation_data_file=out.dat\n");
    ASSERT_TRUE(read_deformation_project(dir / "p.imd"));
    const deformation_project_state &p = deformation_project;
    EXPECT_EQ(p.test_id, "T7");
    EXPECT_EQ(p.model_id, "wing 3");
    EXPECT_EQ(p.mach, "0,8");
    EXPECT_EQ(p.alpha, "2.5");
    EXPECT_EQ(p.beta, "-1");
    EXPECT_EQ(p.default_length_unit, "mm");
    EXPECT_EQ(p.deformation_data_file, "out.dat");
    const calibration_camera_slot &c = p.calibration_cameras[0];
    EXPECT_EQ(c.camera_name, "left");
    EXPECT_EQ(c.camera_file, "calibration_camera1_camera_file.x");
    EXPECT_EQ(c.calibration_data_file, "calibration_camera1_calibration_data_file.x");
    const calculation_camera_slot &d = p.calculation_cameras[0];
    EXPECT_EQ(d.camera_name, "right");
    EXPECT_EQ(d.wind_on_mark_file, "calculation_camera1_wind_on_mark_file.x");
}

TEST(Ruzure_ProjectFile, no_complete_section_reads_as_no_project) {
    // An empty file, one without cameras, one with an incomplete camera, and bytes that are no
    // project at all. The escape \x02 ends before the g, which is no hexadecimal digit.
    for (const char *text :
         {"", "[test]\ntest_id=T\n", "[calibration_camera1]\ncamera_file=a\n", "\x01\x02garbage"}) {
        ruzure_test::reset_state();
        // Set after the reset, so the zeros below prove that a failed reading clears the old count
        // and does not merely leave it as found.
        deformation_project.calibration_camera_count = 4; // a former project
        varnok_test::temp_folder dir;
        varnok_test::write_file(dir / "p.imd", text);
        EXPECT_FALSE(read_deformation_project(dir / "p.imd")) << text;
        EXPECT_EQ(deformation_project.calibration_camera_count, 0);
        EXPECT_EQ(deformation_project.calculation_camera_count, 0);
    }
    varnok_test::temp_folder dir;
    EXPECT_FALSE(read_deformation_project(dir / "missing.imd"));
    EXPECT_FALSE(read_deformation_project(dir.path())); // a folder
}

TEST(Ruzure_ProjectFile, one_section_reads_into_its_slot_whatever_its_values) {
    ruzure_test::reset_state();
    varnok_test::temp_folder dir;
    varnok_test::write_file(dir / "p.imd", section("calculation_camera4", false, "wind_on_map"));
    // The result is false because wind_on_map is absent, yet the other values are stored in slot
    // 3. A false result therefore does not mean that the slot is untouched.
    EXPECT_FALSE(read_calculation_camera_section(dir / "p.imd", "calculation_camera4", 3));
    EXPECT_EQ(deformation_project.calculation_cameras[3].wind_off_map,
              "calculation_camera4_wind_off_map.x");
    EXPECT_EQ(deformation_project.calculation_cameras[3].wind_on_map, "");
    // Slot 10 lies beyond the nine that are counted, and the section has no calibration_map
    // either, so this must give false.
    EXPECT_FALSE(read_calibration_camera_section(dir / "p.imd", "calculation_camera4", 10));
}

// Hostile files: a value of a megabyte, ten thousand sections, names with
// folders. Read without harm; only nine sections of each kind count.
TEST(Ruzure_ProjectFile, hostile_files_are_read_without_harm) {
    ruzure_test::reset_state();
    varnok_test::temp_folder dir;
    const std::string huge(1 << 20, 'a');
    // The section header appears twice, first with the long name and then with the file keys. The
    // reading takes values from both parts: the files make the section complete, and the name
    // comes from the first part.
    varnok_test::write_file(dir / "huge.imd", "[calibration_camera1]\ncamera_name=" + huge + "\n" +
                                                  section("calibration_camera1", true, "", ""));
    ASSERT_TRUE(read_deformation_project(dir / "huge.imd"));
    // 1 << 20 is 1048576 characters, and the whole length must arrive without being cut.
    EXPECT_EQ(deformation_project.calibration_cameras[0].camera_name.size(), huge.size());

    std::string many;
    for (int n = 1; n <= 10000; ++n)
        many += std::string("[calculation_camera") + std::to_string(n) + "]\ncamera_file=c\n";
    // The nine complete sections come first. The added text repeats their headers with camera_file
    // alone and goes on to 10000, so the count must neither drop through the repeats nor pass
    // nine.
    varnok_test::write_file(dir / "many.imd", sections("calculation_camera", 1, 9, false) + many);
    ASSERT_TRUE(read_deformation_project(dir / "many.imd"));
    EXPECT_EQ(deformation_project.calculation_camera_count, 9);

    varnok_test::write_file(dir / "names.imd",
                            section("calibration_camera1", true, "", "../../etc/x"));
    ASSERT_TRUE(read_deformation_project(dir / "names.imd"));
    // The reading itself accepts a name with folders and keeps it as written; refusing it is left
    // to camera_name_usable(), so code that builds a file name from camera_name has to ask that
    // first.
    EXPECT_FALSE(camera_name_usable(deformation_project.calibration_cameras[0].camera_name));
}

} // namespace
