/*
 * Operates the project sheet as a user would, by tab changes, typed text and menu command ids, and
 * compares the shared project record, the controls and the written files. While shown, the sheet
 * is bound to the record from get_kel_data() and marks it active; closing it releases the record
 * and drops the pages. Typed text stays in the page's controls until a command stores it, so the
 * order of typing, tab changes and commands matters. Answers to message boxes and file dialogs are
 * queued in script before the command that opens them.
 */
#include "kel/kel_data_sheet.h"
#include "kel/project_api.h"
#include "kel/project_file.h"
#include "kel/project_xml.h"
#include "sheet_fixture.h"
#include "varnok_test/log_capture.h"

#include "api/path_utils.h"
#include "ui/menu.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using project_fixture::xml_view;

class Kel_DataSheet : public sheet_fixture::sheet_test {
protected:
    static std::string caption() { return sheet().get_active_page()->page_title(); }
};

TEST_F(Kel_DataSheet, shows_the_project_once_and_closes_with_exit_or_the_close_box) {
    qor::kelData& k = get_kel_data();
    k.file = dir / "p.kel";
    // The first argument is the page to start on, and -1 selects the first one. The second asks
    // for that page alone, as the later call with (2, true, false) shows by its count of 1.
    EXPECT_TRUE(kel_property_sheet(-1, false, false));
    EXPECT_TRUE(sheet().created());
    EXPECT_EQ(sheet().window_text(), "Project Features");
    EXPECT_EQ(sheet().record(), &k);
    EXPECT_EQ(sheet().get_page_count(), 6);
    EXPECT_EQ(caption(), "Test Features");
    EXPECT_TRUE(k.active);
    EXPECT_TRUE(kel_project_is_opened());
    EXPECT_FALSE(kel_project_is_not_active());
    EXPECT_FALSE(kel_project_is_available());
    EXPECT_FALSE(kel_project_is_available_and_opened());

    // Shown already: the sheet stays as it is.
    sheet().user_tab(3);
    ui::property_page* shown = sheet().get_active_page();
    // The call reports success but ignores its arguments: page 5 is not selected, the six pages
    // remain and the sheet stays editable.
    EXPECT_TRUE(api_edit_kel_project(5, true, true));
    EXPECT_EQ(sheet().get_page_count(), 6);
    EXPECT_EQ(sheet().get_active_page(), shown);
    EXPECT_FALSE(sheet().is_read_only());

    sheet().user_command(34023); // Exit
    EXPECT_FALSE(sheet().created());
    EXPECT_FALSE(k.active);
    EXPECT_EQ(sheet().record(), nullptr);
    EXPECT_EQ(sheet().get_page_count(), 0);
    // After closing, page() gives null for each index, so a caller has to test the pointer before
    // using it.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sheet().page(i), nullptr);
    EXPECT_TRUE(kel_project_is_available());

    EXPECT_TRUE(kel_property_sheet(5, false, false));
    EXPECT_EQ(caption(), " Resultant Files");
    EXPECT_EQ(sheet().get_active_index(), 5);
    sheet().user_close(); // the close box
    EXPECT_FALSE(sheet().created());
    EXPECT_FALSE(k.active);

    EXPECT_TRUE(kel_property_sheet(2, true, false));
    ASSERT_EQ(sheet().get_page_count(), 1);
    EXPECT_EQ(caption(), "P Sens Files");
    sheet().user_close();

    EXPECT_TRUE(kel_property_sheet(9, false, false)); // no such page: the first
    EXPECT_EQ(caption(), "Test Features");
    sheet().user_close();

    // A single page that does not exist shows nothing and leaves the sheet free.
    EXPECT_FALSE(kel_property_sheet(6, true, false));
    EXPECT_FALSE(sheet().created());
    EXPECT_FALSE(k.active);
    EXPECT_TRUE(kel_property_sheet(0, true, false));
    EXPECT_TRUE(sheet().created());
}

// The items of a menu bar as "popup>item id", every item's state taken first.
std::vector<std::string> items_of(ui::window& w) {
    ui::menu* bar = w.get_menu();
    std::vector<std::string> out;
    if (!bar)
        return out;
    // Item states are set when a popup is about to open, so this has to run before the grayed
    // flags are read below.
    w.init_menu_popup(*bar);
    for (int i = 0; i < bar->get_menu_item_count(); ++i) {
        ui::menu* sub = bar->get_sub_menu(i);
        for (int j = 0; j < sub->get_menu_item_count(); ++j) {
            const int id = sub->get_menu_item_id(j);
            // An id of 0 marks a separator, listed as "-" without id or state.
            std::string line = bar->plain_text(i) + ">" + (id ? sub->plain_text(j) : "-");
            if (id)
                line += " " + std::to_string(id) +
                        ((sub->get_menu_state(j, ui::MF_BYPOSITION) & ui::MF_GRAYED) ? " off" : "");
            out.push_back(line);
        }
    }
    return out;
}

TEST_F(Kel_DataSheet, edits_with_the_full_menu_and_views_with_exit_only) {
    ASSERT_TRUE(kel_property_sheet(-1, false, false));
    EXPECT_EQ(items_of(sheet()),
              (std::vector<std::string>{"File>New 57600", "File>Open... 57601", "File>-",
                                        "File>Save 57603", "File>Save As... 34022", "File>-",
                                        "File>Exit 34023", "Tools>Check File Names 34024"}));
    sheet().user_close();

    api_view_kel_project();
    EXPECT_TRUE(sheet().is_read_only());
    // Viewing leaves only Exit in the menu, so Save and New are not offered for a read-only
    // project.
    EXPECT_EQ(items_of(sheet()), (std::vector<std::string>{"File>Exit 34023"}));
    sheet().user_command(34023);
    EXPECT_FALSE(sheet().created());
}

TEST_F(Kel_DataSheet, new_empties_every_page_the_next_time_it_is_shown) {
    qor::kelData& k = get_kel_data();
    k.file = dir / "p.kel";
    k.test_id = "T-1";
    k.mesh_file = dir / "mesh.tgrid";
    k.flow.mach = 2;
    // Starting on page 4 loads its mesh name into the controls before New runs. The page is then
    // hidden, which is the case where stale text could survive.
    ASSERT_TRUE(kel_property_sheet(4, false, false));
    EXPECT_EQ(text(1110), "mesh.tgrid");
    sheet().user_tab(0);
    EXPECT_EQ(text(1036), "T-1");

    sheet().user_command(57600); // New
    EXPECT_EQ(text(1036), "");
    EXPECT_EQ(text(1084), "");
    EXPECT_EQ(text(1026), "0");
    EXPECT_TRUE(empty_kel());
    EXPECT_TRUE(k.active);
    sheet().user_tab(4);
    EXPECT_EQ(text(1110), "");
    // Returning to page 4 must not carry the old "mesh.tgrid" from its controls back into the
    // emptied record.
    EXPECT_EQ(k.mesh_file, "");
}

TEST_F(Kel_DataSheet, save_stores_the_active_page_and_writes_the_project) {
    qor::kelData& k = get_kel_data();
    k.file = dir / "p.kel";
    k.version = "2.51";
    ASSERT_TRUE(kel_property_sheet(0, false, false));
    active().user_type(1036, "T-9");
    active().user_type(1026, "0.8");
    // Save first moves the active page's text into the record and then writes the file, so both
    // typed values count without a tab change.
    sheet().user_command(57603); // Save
    EXPECT_EQ(k.test_id, "T-9");
    qor::kelData written;
    qor::read_kel_strings(dir / "p.kel", written);
    EXPECT_EQ(written.test_id, "T-9");
    EXPECT_EQ(written.version, "2.51");
    EXPECT_EQ(text(1036), "T-9");

    // A write that fails reaches the dispatcher: its text is shown, the sheet stays.
    k.file = dir / "gone/p.kel";
    // The folder gone/ does not exist, so the write fails and a message box appears, which needs
    // this answer to close.
    script->answer(ui::IDOK);
    sheet().user_command(57603);
    EXPECT_TRUE(sheet().created());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ui::shown_kind::message);
    EXPECT_NE(script.shown()[0].text.find("File error!"), std::string::npos);
}

TEST_F(Kel_DataSheet, open_reads_the_chosen_file_over_a_reset_project) {
    // A 2.0 project, and what reading it into a fresh project gives.
    qor::kelData& k = get_kel_data();
    k.file = dir / "old.kel";
    k.version = "2.0";
    k.test_id = "old";
    k.sens_files.wind_off_file = dir / "off.imp";
    k.flow.mach = 0.7;
    // The flow layout is chosen by its own global, not by k.version, so both must be set to get a
    // file that is 2.0 throughout.
    flow_file_version = "2.0"; // the flow conditions in the 2.0 layout too
    write_kel_data(k.file);
    // Searching for "ersion" finds the key in either case, "Version" or "version"; its absence
    // confirms the old layout.
    ASSERT_EQ(varnok_test::read_file(dir / "old.kel").find("ersion"), std::string::npos);
    project_fixture::reset_project();
    read_kel_data(dir / "old.kel");
    ASSERT_EQ(get_kel_data().sens_files.wind_off_file, "off.imp");
    // The reference is taken from a read into a reset project. Opening the same file through the
    // menu must give an equal view, which it would not if values of the earlier project shone
    // through.
    const auto expected = xml_view(get_kel_data());

    // A 2.51 project with names the 2.0 file does not have.
    project_fixture::reset_project();
    // Filling the record gives leftovers something to show up in.
    project_fixture::fill_xml_fields(k);
    // A reset keeps a paint's calibration test; the 2.0 file names no paint.
    for (qor::paintFeatures* p : {&k.paint, &k.T_paint}) {
        const qor::paintFeatures fresh;
        p->list_file = p->sens_camera_file = p->refe_camera_file = "";
        p->dark_sens_file = p->dark_refe_file = "";
        p->test_type = fresh.test_type;
    }
    k.file = dir / "new.kel";
    k.version = "2.51";
    k.Corr_mark_file = "corr.mrk";
    // A folder unrelated to the file, so the later check proves that Open derives dir from the
    // chosen path.
    k.dir = "/kept/";
    ASSERT_TRUE(kel_property_sheet(2, false, false));
    script->file({dir / "old.kel"});
    sheet().user_command(57601); // Open...
    EXPECT_EQ(xml_view(k), expected);
    EXPECT_EQ(k.Corr_mark_file, "");
    EXPECT_EQ(k.file, dir / "old.kel");
    EXPECT_EQ(k.dir, dir.path() + "/");
    EXPECT_EQ(k.flow.mach, 0.7);
    EXPECT_TRUE(k.active);
    EXPECT_EQ(text(1092), "off.imp"); // the active page shows the project read
    const ui::shown_record& d = script.shown().at(0);
    EXPECT_EQ(d.name, "Open");
    ASSERT_EQ(d.filters.size(), 1u);
    EXPECT_EQ(d.filters[0].label, "Flow Features Files (*.kel)");
    // The dialog proposes the current file by its bare name, without the folder.
    EXPECT_EQ(d.file_name, "new.kel");

    script->file_cancel(); // nothing changes
    sheet().user_command(57601);
    EXPECT_EQ(xml_view(k), expected);
}

TEST_F(Kel_DataSheet, save_as_keeps_the_files_that_names_point_at) {
    fs::create_directories(dir / "old");
    fs::create_directories(dir / "new");
    qor::kelData& k = get_kel_data();
    k.file = dir / "old/p.kel";
    k.version = "2.51";
    k.sens_files.wind_on_file = dir / "old/b.imp";
    k.mesh_file = dir / "old/m.tgrid"; // on a page not shown
    write_kel_data(k.file);
    project_fixture::reset_project();
    read_kel_data(dir / "old/p.kel");
    ASSERT_EQ(k.sens_files.wind_on_file, "b.imp"); // held relative after a read

    ASSERT_TRUE(kel_property_sheet(2, false, false));
    EXPECT_EQ(text(1093), "b.imp");
    // At this moment the project is still in old/, so the typed name means old/run1.imp.
    active().user_type(1092, "run1.imp"); // typed relative to the old folder
    script->file({dir / "new/p.kel"});
    // Relative names have to be resolved against the old folder before k.file changes. Done
    // afterwards, "b.imp" would mean new/b.imp, a file that does not exist. This also covers the
    // mesh name, whose page was not shown.
    sheet().user_command(34022); // Save As...
    EXPECT_EQ(k.file, dir / "new/p.kel");
    EXPECT_EQ(k.dir, dir / "new/");
    EXPECT_EQ(k.sens_files.wind_off_file, dir / "old/run1.imp");
    EXPECT_EQ(k.sens_files.wind_on_file, dir / "old/b.imp");
    EXPECT_EQ(k.mesh_file, dir / "old/m.tgrid");
    // The page is refreshed with names relative to the new folder, while the record now holds full
    // paths.
    EXPECT_EQ(text(1092), "../old/run1.imp");
    EXPECT_EQ(script.shown().at(0).name, "Save As");

    const std::string written = varnok_test::read_file(dir / "new/p.kel");
    EXPECT_NE(written.find("../old/run1.imp"), std::string::npos) << written;
    EXPECT_NE(written.find("../old/b.imp"), std::string::npos) << written;
    EXPECT_NE(written.find("../old/m.tgrid"), std::string::npos) << written;
    qor::kelStr again;
    // Reading the new file resolves "../old/run1.imp" from new/ and arrives at the same file
    // again.
    qor::read_kel_strings(dir / "new/p.kel", again);
    EXPECT_EQ(again.sens_files.wind_off_file, dir / "old/run1.imp");
    EXPECT_EQ(again.sens_files.wind_on_file, dir / "old/b.imp");
}

TEST_F(Kel_DataSheet, check_file_names_logs_each_absent_file_or_tells_all_is_well) {
    ASSERT_TRUE(kel_property_sheet(0, false, false));
    // With an empty project there is no name to check, and that counts as success.
    script->answer(ui::IDOK, "All Files are OK");
    sheet().user_command(34024);
    sheet().user_close();

    qor::kelData& k = get_kel_data();
    varnok_test::write_file(dir / "p.kel", "");
    varnok_test::write_file(dir / "off.imp", "");
    k.file = dir / "p.kel";
    k.refe_files.wind_off_file = dir / "off.imp";
    k.mesh_file = dir / "missing.tgrid";
    k.Cp_mark_file = dir / "missing.mrk";
    // Names the check leaves out.
    k.wind_on_mesh_file = dir / "on.tgrid";
    k.wind_on_mesh_mark_file = dir / "on.apm";
    k.T_file = dir / "t.imp";
    k.T_mark_file = dir / "t.mrk";
    k.Irefe_IT_file = dir / "it.imp";
    k.Cp_ROI_file = dir / "cp.roi";
    k.sens_files.wind_off_ROI_file = dir / "off.roi";
    ASSERT_TRUE(kel_property_sheet(0, false, false));
    // The message from the first check is dropped, so the emptiness test below concerns only the
    // second one.
    script->clear_shown();
    varnok_test::log_capture log;
    sheet().user_command(34024);
    // Absent files are reported in the log alone, without a message box. The existing off.imp
    // causes no entry of its own.
    EXPECT_TRUE(script.shown().empty());
    EXPECT_TRUE(log.contains("File " + dir / "missing.tgrid" + " not exists"));
    EXPECT_TRUE(log.contains("File " + dir / "missing.mrk" + " not exists"));
    for (const char* left_out : {"on.tgrid", "on.apm", "t.imp", "t.mrk", "it.imp", ".roi"})
        EXPECT_FALSE(log.contains(left_out)) << left_out;

    // Camera flat-field files and paint files are checked too.
    k.mesh_file.clear();
    // The earlier absent names are removed and the log is cleared, so the next check is left with
    // the flat-field and paint names added here.
    k.Cp_mark_file.clear();
    get_kel_data().T_cam.flat_file = dir / "flat.imp";
    k.T_paint_file = dir / "t.clb";
    log.clear();
    sheet().user_command(34024);
    EXPECT_TRUE(script.shown().empty());
    EXPECT_TRUE(log.contains("File " + dir / "flat.imp" + " not exists"));
    EXPECT_TRUE(log.contains("File " + dir / "t.clb" + " not exists"));
}

TEST_F(Kel_DataSheet, check_file_names_takes_names_held_relative_in_the_project_folder) {
    fs::create_directories(dir / "project");
    varnok_test::write_file(dir / "project/p.kel", "");
    varnok_test::write_file(dir / "project/off.imp", "");
    qor::kelData& k = get_kel_data();
    k.file = dir / "project/p.kel";
    k.refe_files.wind_off_file = "off.imp"; // as a read leaves it; the current folder is elsewhere
    // Only project/ contains off.imp. Looked up from the current folder it would be reported as
    // absent, and the expected "All Files are OK" would not appear.
    ASSERT_TRUE(kel_property_sheet(4, false, false));
    script->answer(ui::IDOK, "All Files are OK");
    sheet().user_command(34024);
}

} // namespace
