/*
 * Checks the one process-wide project record: its defaults at load, the accessors that refer into
 * it, what clear_kel resets or leaves, and which fields count as content. The tests share that
 * record, so the defaults test has to run before another test writes to it, and tests that change
 * it put it back with clear_kel or by hand. Loading and unloading the library is checked in a
 * helper process, whose printed report is compared as text.
 */
#include "kel/kel_globals.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Returns what the command prints on standard output. If popen fails, p is null, both guards skip
// it and the result is an empty string, which then fails the comparison in the caller.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[256];
    // fgets takes at most 255 characters at a time, so a longer line arrives in pieces that are
    // joined again here.
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

// First in this program: nothing has touched the globals yet.
TEST(Kel_Globals, a_freshly_loaded_library_holds_the_defaults) {
    EXPECT_TRUE(empty_kel());
    const qor::kelData& k = get_kel_data();
    EXPECT_TRUE(k.single);
    EXPECT_EQ(k.version, "");
    EXPECT_EQ(get_flow().p_unit, "Pa");
    EXPECT_EQ(get_flow().t_unit, "K");
    EXPECT_EQ(get_flow().wind_on_t, 0.0);
    // The default gamma table is not all zero: the element in row 1, column 0 starts at 1, its
    // neighbour [0][0] at 0.
    EXPECT_EQ(get_paint().gamma[1][0], 1.0); // key gamma21
    EXPECT_EQ(get_paint().gamma[0][0], 0.0);
    EXPECT_EQ(get_T_paint().tolerance_temperature, 1.0);
    EXPECT_EQ(get_T_paint().tolerance_pressure, 0.0);
    EXPECT_FALSE(get_paint().test_type);
    EXPECT_EQ(k.am_bmr, 5.0f);
    EXPECT_EQ(k.al_fcell, 16);
    EXPECT_EQ(k.pcor_diameter, 3.0f);
    EXPECT_EQ(get_sens_cam().ncx, 512);
    EXPECT_FALSE(active_kel());
    EXPECT_TRUE(project_available);
    EXPECT_EQ(flow_file_version, "");
    EXPECT_EQ(paint_file_version, "");
}

TEST(Kel_Globals, accessors_alias_one_project) {
    // Compares addresses, not values: a write through one accessor has to be visible through the
    // others, as test_id shows below.
    EXPECT_EQ(&get_kel(), static_cast<qor::kelStr*>(&get_kel_data()));
    get_kel().test_id = "T-17";
    EXPECT_EQ(get_kel_data().test_id, "T-17");
    EXPECT_EQ(&get_sens_cam(), &get_kel_data().sens_cam);
    EXPECT_EQ(&get_refe_cam(), &get_kel_data().refe_cam);
    EXPECT_EQ(&get_T_cam(), &get_kel_data().T_cam);
    EXPECT_EQ(&get_paint(), &get_kel_data().paint);
    EXPECT_EQ(&get_T_paint(), &get_kel_data().T_paint);
    EXPECT_EQ(&get_flow(), &get_kel_data().flow);
    make_available_kel_project(false);
    EXPECT_FALSE(project_available);
    // The flag is a global outside the record, so the test raises it again itself.
    make_available_kel_project(true);
    EXPECT_TRUE(project_available);
    clear_kel();
}

TEST(Kel_Globals, clear_kel_keeps_dir_result_markers_and_calibration_test) {
    qor::kelData& k = get_kel_data();
    k.dir = "/data/tests/";
    k.file = "/data/tests/p.kel";
    k.version = "2.51";
    k.single = false;
    k.list_mode = true;
    k.sens_files.wind_on_file = "/data/on.imp";
    k.sens_files.list = {"a.imp", "b.imp"};
    k.refe_files.wind_off_ROI_file = "/data/roi.imp";
    k.T_file = "/data/T.imp";
    k.mesh_file = "/data/m.xyz";
    k.am_bmr = 9.0f;
    k.al_fcell = 3;
    // Seven different names, so that two fields swapped or overwritten by each other would show
    // up.
    const char* marks[] = {"ii.mrk", "p.mrk", "pp.mrk", "cp.mrk", "corr.mrk", "it.mrk", "t.mrk"};
    // Pointers into the global record, in the same order as marks. They stay valid across
    // clear_kel because the record is reset in place.
    std::string* mark_fields[] = {&k.Irefe_Isens_mark_file, &k.Pressure_mark_file,
                                  &k.P_Pstat_mark_file,     &k.Cp_mark_file,
                                  &k.Corr_mark_file,        &k.Irefe_IT_mark_file,
                                  &k.T_mark_file};
    for (int i = 0; i < 7; ++i)
        *mark_fields[i] = marks[i];
    k.paint.gamma[0][0] = 4.0;
    k.paint.default_pressure_unit = "bar";
    k.paint.list_file = "cal.lst";
    k.paint.dark_refe_file = "dark.imp";
    k.paint.test_type = true;
    k.flow.mach = 0.8;
    k.flow.t_unit = "C";
    k.sens_cam.focus = 1.0;
    k.active = true;

    clear_kel();

    // The record counts as empty although dir, the seven marker names and active are still set:
    // none of them is content for empty_kel.
    EXPECT_TRUE(empty_kel());
    EXPECT_EQ(k.dir, "/data/tests/");
    EXPECT_EQ(k.version, "");
    EXPECT_TRUE(k.single);
    EXPECT_FALSE(k.list_mode);
    EXPECT_EQ(k.sens_files.wind_on_file, "");
    EXPECT_TRUE(k.sens_files.list.empty());
    EXPECT_EQ(k.refe_files.wind_off_ROI_file, "");
    EXPECT_EQ(k.T_file, "");
    EXPECT_EQ(k.mesh_file, "");
    // Resetting means going back to the load-time default, not to zero: 9 becomes 5 here, and
    // al_fcell goes from 3 to 16.
    EXPECT_EQ(k.am_bmr, 5.0f);
    EXPECT_EQ(k.al_fcell, 16);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(*mark_fields[i], marks[i]);
    EXPECT_EQ(k.paint.gamma[0][0], 0.0);
    EXPECT_EQ(k.paint.default_pressure_unit, "Pa");
    // Within paint the reset is partial: gamma and the pressure unit return to their defaults,
    // while list_file, dark_refe_file and test_type keep their values.
    EXPECT_EQ(k.paint.list_file, "cal.lst");
    EXPECT_EQ(k.paint.dark_refe_file, "dark.imp");
    EXPECT_TRUE(k.paint.test_type);
    EXPECT_EQ(k.flow.mach, 0.0);
    EXPECT_EQ(k.flow.t_unit, "K");
    EXPECT_EQ(k.sens_cam.focus, 0.02);
    EXPECT_TRUE(k.active); // the property sheet owns it
    // clear_kel leaves this flag raised, so it is lowered by hand, or later tests would find an
    // active project.
    k.active = false;
}

TEST(Kel_Globals, empty_camera_files_and_result_images) {
    qor::cameraFiles f;
    EXPECT_TRUE(empty(f));
    // The two ROI files and the list do not count: with all three filled the set is still empty.
    f.wind_off_ROI_file = "roi.imp";
    f.wind_on_ROI_file = "roi2.imp";
    f.list = {"a.imp"};
    EXPECT_TRUE(empty(f));
    // Pointers to members let one loop try each field that does count.
    std::string qor::cameraFiles::*named[] = {
        &qor::cameraFiles::camera_file,       &qor::cameraFiles::wind_off_file,
        &qor::cameraFiles::wind_on_file,      &qor::cameraFiles::wind_off_dark_file,
        &qor::cameraFiles::wind_on_dark_file, &qor::cameraFiles::wind_off_mark_file,
        &qor::cameraFiles::wind_on_mark_file};
    for (auto field : named) {
        // A fresh set in each round, so exactly one field is filled and it alone must make the set
        // non-empty.
        qor::cameraFiles g;
        g.*field = "x";
        EXPECT_FALSE(empty(g));
    }

    clear_kel();
    EXPECT_TRUE(empty_resultant_images());
    get_kel().T_file = "t.imp";
    EXPECT_FALSE(empty_resultant_images());
    // Without this the T_file from above would already give the answer expected for Cp_file.
    clear_kel();
    get_kel().Cp_file = "cp.imp";
    EXPECT_FALSE(empty_resultant_images());
    clear_kel();
}

TEST(Kel_Globals, records_copy_deeply) {
    qor::kelData a;
    a.sens_files.list = {"one"};
    a.paint.gamma[2][2] = 7.0;
    // The copy is changed after it is made: its list grows to two entries and its gamma to 1,
    // while the source must keep one entry and 7.
    qor::kelData b = a;
    b.sens_files.list.push_back("two");
    b.paint.gamma[2][2] = 1.0;
    EXPECT_EQ(a.sens_files.list.size(), 1u);
    EXPECT_EQ(a.paint.gamma[2][2], 7.0);
}

// The "Plugins" slot: a library loaded into a process without one creates and
// publishes a manager and removes it at unload; one loaded after another module
// published a manager adopts that one.
TEST(Kel_Globals, plugins_slot_is_created_or_adopted_at_load) {
    // The trailing space separates the tool from the mode word that follows it.
    std::string tool = std::string(VARNOK_BUILD_DIR) + "/tests/kel_load_tool ";
    std::string lib = std::string(VARNOK_BIN_DIR) + "/libkel.so";
    EXPECT_EQ(run(tool + "fresh " + lib), "before: name 0\n"
                                          "loaded: name 1 adopted 1 manager 1 count 2\n"
                                          "unloaded: name 0\n");
    // Here the name exists before the load and outlives the unload. The count falls from 2 to 1,
    // so the library gives up its own share and leaves the manager to the other module.
    EXPECT_EQ(run(tool + "adopt " + lib), "before: name 1\n"
                                          "loaded: name 1 same 1 count 2\n"
                                          "unloaded: name 1 count 1\n");
}

} // namespace
