/*
 * Drives the pages of the project property sheet with scripted user input and compares the
 * controls with the record that get_kel_data() returns. That record is shared: a test holds a
 * reference to it, opens the sheet on a page, types or clicks through active(), and then reads the
 * same record back. Data moves from page to record when a tab is left, when a file is browsed or
 * when the exchange is called directly, and back to the controls when a page is shown. Message
 * boxes and file dialogs are answered from a queue, so script->answer or script->file has to come
 * before the action that raises them.
 */
#include "kel/project_api.h"
#include "kel/project_pages.h"
#include "project_images_fixture.h"
#include "sheet_fixture.h"

#include "daxo/field_io.h"
#include "ui/data_exchange.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class Kel_ProjectPages : public sheet_fixture::sheet_test {
protected:
    void SetUp() override {
        sheet_test::SetUp();
        // The project sits one level below dir, so names can be tested on both sides of its
        // folder: dir/tests/on.imp shows as "on.imp", while dir/a.tgrid shows as "../a.tgrid".
        fs::create_directories(dir / "tests");
        project = dir / "tests/p1.kel";
        get_kel_data().file = project;
    }
    void TearDown() override {
        // Installed formats belong to the process and not to the fixture; without this the grid
        // format of the browse test would still be there for later tests.
        qor::install_3dio_formats({});
        sheet_test::TearDown();
    }
    // Makes an empty file under dir and returns its full path. Empty is enough, because the browse
    // test compares only names and never reads the contents.
    std::string touch(const std::string& name) {
        varnok_test::write_file(dir / name, "");
        return dir / name;
    }
    std::string project;
};

TEST_F(Kel_ProjectPages, names_are_typed_relative_to_the_project_and_stored_absolute) {
    qor::kelData& k = get_kel_data();
    k.sens_files.wind_on_file = "held.imp"; // relative, as a read leaves names
    k.sens_files.wind_off_mark_file = dir / "other/m.mrk";
    ASSERT_TRUE(kel_property_sheet(2, false, false));
    // The current folder is not the project's: names still show against the project.
    EXPECT_EQ(text(1093), "held.imp");
    EXPECT_EQ(text(1094), "../other/m.mrk");
    active().user_type(1092, "run1.imp");
    sheet().user_tab(0); // hiding stores
    EXPECT_EQ(k.sens_files.wind_off_file, dir / "tests/run1.imp");
    // This name was never typed, yet it comes back absolute: the store writes the whole page and
    // not just the edited control.
    EXPECT_EQ(k.sens_files.wind_on_file, dir / "tests/held.imp");
    // An empty control has to stay an empty name; joined to the project folder it would look like
    // a chosen file.
    EXPECT_EQ(k.sens_files.wind_off_dark_file, "");
    // Set while page 2 is hidden, so only a fresh load on showing can bring it into control 1091.
    k.sens_files.wind_on_dark_file = dir / "tests/dark.imp";
    sheet().user_tab(2); // showing loads
    EXPECT_EQ(text(1092), "run1.imp");
    EXPECT_EQ(text(1091), "dark.imp");
}

TEST_F(Kel_ProjectPages, the_test_page_shows_the_project_and_stores_the_conditions) {
    qor::kelData& k = get_kel_data();
    k.test_id = "T1";
    k.flow.p_unit = "kPa";
    ASSERT_TRUE(kel_property_sheet(0, false, false));
    EXPECT_EQ(text(1084), project);
    // These controls only display values, even in a sheet that can be edited.
    for (int id : {1084, 1029, 1033})
        EXPECT_FALSE(active().is_item_enabled(id)) << id;
    EXPECT_TRUE(active().is_item_enabled(1036));
    EXPECT_EQ(text(1029), "kPa");
    active().user_type(1037, "M-2");
    active().user_type(1038, "P-3");
    active().user_type(1026, "0.75");
    active().user_type(1027, "-4");
    active().user_type(1028, "1.5");
    active().user_type(1030, "100000");
    active().user_type(1031, "90000");
    active().user_type(1032, "40000");
    active().user_type(1034, "290");
    active().user_type(1035, "300");
    sheet().user_tab(5);
    EXPECT_EQ(k.test_id, "T1");
    EXPECT_EQ(k.model_id, "M-2");
    EXPECT_EQ(k.test_point_id, "P-3");
    EXPECT_EQ(k.flow.mach, 0.75);
    EXPECT_EQ(k.flow.alpha, -4);
    EXPECT_EQ(k.flow.beta, 1.5);
    EXPECT_EQ(k.flow.wind_off_p, 100000);
    EXPECT_EQ(k.flow.static_p, 90000);
    EXPECT_EQ(k.flow.dynamic_p, 40000);
    EXPECT_EQ(k.flow.wind_off_t, 290);
    EXPECT_EQ(k.flow.wind_on_t, 300);
    // The unit and the project path are shown in disabled controls, so storing the page must leave
    // both as they were.
    EXPECT_EQ(k.flow.p_unit, "kPa");
    EXPECT_EQ(k.file, project);
}

TEST_F(Kel_ProjectPages, a_failing_check_stops_the_exchange_at_its_control) {
    struct row {
        int page, id;
        // An empty message marks a row whose text is accepted; the checks below branch on it.
        std::string text, message;
    };
    const row rows[] = {
        {0, 1037, std::string(21, 'm'), "Please enter no more than 20 characters."},
        {0, 1026, "13", "Please enter a number between 0 and 12."},
        {0, 1034, "-1", "Please enter a number between 0 and 1e+06."},
        {2, 1093, std::string(257, 'n'), "Please enter no more than 256 characters."},
        {5, 1131, "x", ""}, // passes: no check
    };
    for (const row& r : rows) {
        // Rows share the one record, so each starts from a cleared one. Otherwise the "never
        // reached" checks could meet values left by the row before.
        project_fixture::reset_project();
        qor::kelData& k = get_kel_data();
        k.file = project;
        ASSERT_TRUE(kel_property_sheet(r.page, false, false));
        ui::dialog& page = active();
        // A control before the failing one, then the failing one, then one after.
        const int before = r.page == 0 ? 1036 : r.id - 1, after = r.page == 0 ? 1035 : r.id + 1;
        page.user_type(before, "1");
        page.user_edit(r.id, r.text); // pasted: typing stops at the limit
        page.user_type(after, "2");
        if (!r.message.empty())
            script->answer(ui::IDOK, r.message);
        bool stored = sheet().exchange_active_page(true);
        EXPECT_EQ(stored, r.message.empty()) << r.id;
        if (r.page == 0) {
            EXPECT_EQ(k.test_id, "1");
            EXPECT_EQ(k.flow.wind_on_t, 0) << r.id; // never reached
        } else if (r.page == 2) {
            EXPECT_EQ(k.sens_files.wind_off_file, dir / "tests/1");
            EXPECT_EQ(k.sens_files.wind_off_mark_file, ""); // never reached
        }
        if (!r.message.empty()) {
            EXPECT_EQ(page.focus_item(), r.id);
            // A second answer is needed because the tab change below runs the same check again and
            // raises the same box.
            script->answer(ui::IDOK, r.message);
        }
        // Leaving the page is refused while the check fails.
        sheet().user_tab(r.page == 0 ? 1 : 0);
        // A refused row stays on its page. The accepted row starts on page 5 and lands on page 0.
        EXPECT_EQ(sheet().get_active_index(), r.message.empty() ? (r.page == 0 ? 1 : 0) : r.page);
        sheet().destroy_window();
    }
}

TEST_F(Kel_ProjectPages, a_mach_number_goes_straight_into_the_flow_record) {
    qor::kelData& k = get_kel_data();
    ASSERT_TRUE(kel_property_sheet(0, false, false));
    active().user_type(1036, "B");
    active().user_type(1026, "13");
    active().user_type(1027, "5");
    script->answer(ui::IDOK, "Please enter a number between 0 and 12.");
    EXPECT_FALSE(static_cast<dlgTestFeatures&>(active()).update_data(true));
    EXPECT_EQ(k.test_id, "B"); // the page's own stores run all the same
    // The number is refused but is already in the record, whereas alpha, exchanged after it, keeps
    // its 0 although 5 was typed.
    EXPECT_EQ(k.flow.mach, 13);
    EXPECT_EQ(k.flow.alpha, 0);
}

TEST_F(Kel_ProjectPages, cancel_puts_back_what_the_page_copied) {
    qor::kelData& k = get_kel_data();
    k.test_id = "T1";
    k.flow.mach = 0.5;
    k.T_files.wind_off_file = dir / "tests/a.imp";
    k.T_files.wind_on_ROI_file = dir / "tests/roi.roi";
    k.Cp_file = dir / "tests/cp.imp";
    k.field_3d_file = dir / "tests/f.tgrid";
    ASSERT_TRUE(kel_property_sheet(0, false, false));
    active().user_type(1036, "T2");
    active().user_type(1026, "0.9");
    sheet().user_tab(3);
    active().user_type(1092, "b.imp");
    sheet().user_tab(4);
    active().user_type(1113, "g.tgrid");
    sheet().user_tab(5);
    active().user_edit(1133, "");
    // Leaving page 5 is what stores the emptied name, so this step must precede the checks on the
    // record.
    sheet().user_tab(0);
    // Changed behind the sheet's back, through no control. Cancel must still restore it, which
    // shows that page 3 puts back the whole group of names and not just the one typed.
    k.T_files.wind_on_ROI_file = "changed.roi";
    EXPECT_EQ(k.test_id, "T2");
    EXPECT_EQ(k.T_files.wind_off_file, dir / "tests/b.imp");
    EXPECT_EQ(k.field_3d_file, dir / "tests/g.tgrid");
    EXPECT_EQ(k.Cp_file, "");
    // Pages 1 and 2 were never shown, so cancelling them must not disturb the record either.
    for (int i = 0; i < 6; ++i)
        sheet().page(i)->on_cancel();
    EXPECT_EQ(k.test_id, "T1");
    EXPECT_EQ(k.flow.mach, 0.5);
    EXPECT_EQ(k.T_files.wind_off_file, dir / "tests/a.imp");
    EXPECT_EQ(k.T_files.wind_on_ROI_file, dir / "tests/roi.roi"); // the whole camera's files
    EXPECT_EQ(k.field_3d_file, dir / "tests/f.tgrid");
    EXPECT_EQ(k.Cp_file, dir / "tests/cp.imp");
}

TEST_F(Kel_ProjectPages, a_browsed_file_goes_into_the_record_and_the_page_reloads) {
    project_images_fixture::install_grid_format();
    qor::kelData& k = get_kel_data();
    k.sens_files.wind_off_file = dir / "tests/old.imp";
    k.sens_files.wind_on_file = dir / "tests/on.imp";
    const std::string chosen = touch("tests/chosen.imp");
    ASSERT_TRUE(kel_property_sheet(2, false, false));
    active().user_type(1093, "typed.imp"); // not stored yet
    script->file({chosen});
    active().user_click(1102);
    EXPECT_EQ(k.sens_files.wind_off_file, chosen);
    EXPECT_EQ(text(1092), "chosen.imp");
    EXPECT_EQ(text(1093), "on.imp"); // the typing is replaced by the record's name
    EXPECT_EQ(k.sens_files.wind_on_file, dir / "tests/on.imp");
    // The dialog opens on the file the record held before: its folder, with its name filled in.
    EXPECT_EQ(script.shown().at(0).folder, dir / "tests");
    EXPECT_EQ(script.shown().at(0).file_name, "old.imp");

    script->file_cancel(); // nothing changes
    active().user_click(1104);
    EXPECT_EQ(k.sens_files.wind_off_mark_file, "");

    sheet().user_tab(4);
    const std::vector<std::string> meshes = {touch("a.tgrid"), touch("b.tgrid"), touch("c.tgrid")};
    // Three files are picked at once; the first one becomes mesh_file.
    script->file(meshes);
    active().user_click(1120);
    EXPECT_EQ(k.mesh_file, meshes[0]);
    EXPECT_EQ(text(1110), "../a.tgrid");
    const std::string marks = touch("m.apm");
    script->file({marks});
    active().user_click(1125);
    EXPECT_EQ(k.wind_on_mesh_mark_file, marks);
    const ui::shown_record& d = script.shown().back();
    ASSERT_EQ(d.filters.size(), 3u);
    EXPECT_EQ(d.filters[1].label, "Geometry Markers Files (*.mrk)");

    sheet().user_tab(5);
    const std::string mark = touch("r.mrk");
    script->file({mark});
    active().user_click(1163);
    EXPECT_EQ(k.Cp_mark_file, mark);
}

TEST_F(Kel_ProjectPages, a_read_only_sheet_disables_every_edit_and_browse_button) {
    qor::kelData& k = get_kel_data();
    k.Pressure_file = dir / "tests/p.imp";
    api_view_kel_project();
    struct page_ids {
        int page;
        std::vector<int> disabled, enabled;
    };
    std::vector<page_ids> pages = {
        {0,
         {1084, 1036, 1037, 1038, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035},
         {}},
        {1, {}, {1040}},
        {2, {}, {1040, 1041}},
        {3, {}, {1040, 1041}},
        {4, {1110, 1111, 1112, 1113, 1114, 1115, 1120, 1121, 1122, 1123, 1124, 1125}, {}},
        {5, {}, {}}};
    for (int i = 0; i < 6; ++i) {
        pages[1].disabled.push_back(1090 + i);
        pages[1].disabled.push_back(1100 + i);
    }
    // The copies are taken after the loop above has filled page 1's list; moved before it, pages 2
    // and 3 would check no disabled control at all.
    pages[2].disabled = pages[3].disabled = pages[1].disabled;
    for (int i = 0; i < 6; ++i)
        for (int base : {1130, 1140, 1150, 1160})
            pages[5].disabled.push_back(base + i);
    for (const page_ids& p : pages) {
        sheet().user_tab(p.page);
        ASSERT_EQ(sheet().get_active_index(), p.page);
        for (int id : p.disabled)
            EXPECT_FALSE(active().is_item_enabled(id)) << p.page << ": " << id;
        for (int id : p.enabled)
            EXPECT_TRUE(active().is_item_enabled(id)) << p.page << ": " << id;
    }
    // The loop ended on page 5, which holds button 1151.
    active().user_click(1151); // nothing comes up
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(k.Pressure_file, dir / "tests/p.imp");
}

} // namespace
