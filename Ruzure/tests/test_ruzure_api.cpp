// The project state's readiness and enable tests, reset and Close Project.
#include "ruzure/ruzure_api.h"

#include "ruzure_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace ruzure;

// These tests drive the one global deformation_project directly: each resets it, writes flags,
// counts or names into it, then checks what the readiness, enable, path and close functions make
// of them. The state outlives a single test, so reset_state has to run before each test and each
// table case. The two make_ helpers raise just the flags that readiness asks for, so a test can
// start from a ready camera and spoil one flag at a time.
void make_calibration_ready(calibration_camera_slot &c) {
    c.name_ok = c.camera_ok = c.geometry_ok = c.image_markers_ok = c.map_found = 1;
}

// A calculation camera needs both wind maps and its calibration data, where a calibration camera
// needs a single map.
void make_calculation_ready(calculation_camera_slot &c) {
    c.name_ok = c.camera_ok = c.geometry_ok = c.image_markers_ok = 1;
    c.wind_off_map_found = c.wind_on_map_found = c.calibration_data_ok = 1;
}

TEST(Ruzure_Readiness, enable_tests_count_the_ready_cameras_of_the_counted_slots) {
    struct readiness_case {
        const char *name;
        int calibration_count;
        int calibration_ready; // the first so many counted slots are ready
        int calculation_count;
        int calculation_ready;
        bool calibration_on;
        bool calculation_on;
    };
    // The cases pin two thresholds: one ready camera turns calibration on, while calculation needs
    // two. Incomplete cameras do not block: 2 ready of 3 counted gives true, 1 ready of 2 gives
    // false.
    const readiness_case cases[] = {
        {"nothing open", 0, 0, 0, 0, false, false},
        {"calibration cameras all incomplete, two ready calculation cameras", 2, 0, 3, 2, false,
         true},
        {"one ready calculation camera", 0, 0, 2, 1, false, false},
        {"one ready calibration camera", 3, 1, 0, 0, true, false},
        {"nine of each, all ready", 9, 9, 9, 9, true, true},
    };
    qor::imagesList list;
    for (const readiness_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Flags from the case before would otherwise leak in. The second case leaves calculation
        // slots 0 and 1 ready, so the third, which counts 2 slots and readies 1, would find two
        // ready cameras and turn calculation on.
        ruzure_test::reset_state();
        deformation_project.calibration_camera_count = c.calibration_count;
        deformation_project.calculation_camera_count = c.calculation_count;
        for (int i = 0; i < c.calibration_ready; ++i)
            make_calibration_ready(deformation_project.calibration_cameras[std::size_t(i)]);
        for (int i = 0; i < c.calculation_ready; ++i)
            make_calculation_ready(deformation_project.calculation_cameras[std::size_t(i)]);
        EXPECT_TRUE(open_project_enabled(list));
        EXPECT_EQ(calibration_enabled(list), c.calibration_on);
        EXPECT_EQ(calculation_enabled(list), c.calculation_on);
    }
}

TEST(Ruzure_Readiness, each_flag_of_a_camera_counts_but_the_map_markers_and_data_file) {
    ruzure_test::reset_state();
    calibration_camera_slot &c = deformation_project.calibration_cameras[0];
    make_calibration_ready(c);
    c.map_markers_found = 0;
    c.calibration_data_found = 0;
    EXPECT_TRUE(calibration_camera_ready(0));
    using calibration_flag = int calibration_camera_slot::*;
    // Member pointers let one loop clear each flag in turn. Setting it back to 1 before the next
    // turn keeps a single flag at fault for each failed check.
    for (calibration_flag flag : std::initializer_list<calibration_flag>{
             &calibration_camera_slot::name_ok, &calibration_camera_slot::camera_ok,
             &calibration_camera_slot::geometry_ok, &calibration_camera_slot::image_markers_ok,
             &calibration_camera_slot::map_found}) {
        c.*flag = 0;
        EXPECT_FALSE(calibration_camera_ready(0));
        c.*flag = 1;
    }
    calculation_camera_slot &d = deformation_project.calculation_cameras[0];
    make_calculation_ready(d);
    EXPECT_TRUE(calculation_camera_ready(0));
    using calculation_flag = int calculation_camera_slot::*;
    for (calculation_flag flag : std::initializer_list<calculation_flag>{
             &calculation_camera_slot::name_ok, &calculation_camera_slot::camera_ok,
             &calculation_camera_slot::geometry_ok, &calculation_camera_slot::image_markers_ok,
             &calculation_camera_slot::wind_off_map_found,
             &calculation_camera_slot::wind_on_map_found,
             &calculation_camera_slot::calibration_data_ok}) {
        d.*flag = 0;
        EXPECT_FALSE(calculation_camera_ready(0));
        d.*flag = 2; // set means 1
        EXPECT_FALSE(calculation_camera_ready(0));
        d.*flag = 1;
    }
    // The indexes just outside 0 to camera_slots - 1 have to give false, not a read beyond the
    // array.
    EXPECT_FALSE(calculation_camera_ready(-1));
    EXPECT_FALSE(calculation_camera_ready(camera_slots));
}

TEST(Ruzure_Readiness, close_project_empties_the_counts_the_names_and_the_list) {
    ruzure_test::reset_state();
    deformation_project_state &p = deformation_project;
    p.project_path = "/data/run7.imd";
    p.test_id = "T7";
    p.mach = "0.8";
    p.deformation_data_file = "run7_deformation.dat";
    p.calibration_camera_count = 2;
    p.calculation_camera_count = 3;
    for (int i = 0; i < 3; ++i) {
        make_calibration_ready(p.calibration_cameras[std::size_t(i)]);
        make_calculation_ready(p.calculation_cameras[std::size_t(i)]);
        p.calibration_cameras[std::size_t(i)].camera_name = std::string("c") + std::to_string(i);
        p.calibration_cameras[std::size_t(i)].calibration_map = "c.imp";
        p.calculation_cameras[std::size_t(i)].wind_on_mark_file = "on.mrk";
    }
    qor::imagesList list;
    list.add(new qor::image(4, 3), true);
    list.add(new qor::image(2, 2), true);
    // Without a history to begin with, the check after closing that it is empty would prove
    // nothing.
    ASSERT_FALSE(list.history().empty());

    close_deformation_project(list);
    EXPECT_EQ(p.calibration_camera_count, 0);
    EXPECT_EQ(p.calculation_camera_count, 0);
    // With both counts at 0 no slot is counted, so the enable tests give false whatever flags the
    // slots still hold.
    EXPECT_FALSE(calibration_enabled(list));
    EXPECT_FALSE(calculation_enabled(list));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.history().empty());
    EXPECT_EQ(p.test_id, "");
    EXPECT_EQ(p.mach, "");
    EXPECT_EQ(p.deformation_data_file, "");
    // These are the last counted slots, 1 of 2 and 2 of 3. Clearing must therefore run to the old
    // counts or over all slots; a loop to counts already set to 0 would leave both names.
    EXPECT_EQ(p.calibration_cameras[1].calibration_map, "");
    EXPECT_EQ(p.calculation_cameras[2].wind_on_mark_file, "");
    // Out of reach of the counts, and overwritten by the next Open Project.
    EXPECT_EQ(p.project_path, "/data/run7.imd");
    EXPECT_EQ(p.calibration_cameras[1].camera_name, "c1");
}

TEST(Ruzure_Names, names_resolve_in_the_project_folder_and_camera_names_hold_no_folder) {
    ruzure_test::reset_state();
    varnok_test::temp_folder dir;
    deformation_project.project_path = dir / "run7.imd";
    // A relative name joins the folder of project_path, an absolute one passes unchanged, and an
    // empty one stays empty instead of turning into the folder itself.
    EXPECT_EQ(project_file_path("cam1.cam"), dir / "cam1.cam");
    EXPECT_EQ(project_file_path("/elsewhere/cam1.cam"), "/elsewhere/cam1.cam");
    EXPECT_EQ(project_file_path(""), "");

    // Either kind of slash and a double dot anywhere, even inside x..y, make a name unusable, as
    // does an empty name; a blank inside is allowed.
    const struct {
        const char *name;
        bool usable;
    } names[] = {{"left", true},  {"cam 1", true}, {"", false},     {"a/b", false},
                 {"a\\b", false}, {"..", false},   {"x..y", false}, {"/left", false}};
    for (const auto &n : names)
        EXPECT_EQ(camera_name_usable(n.name), n.usable) << n.name;
}

} // namespace
