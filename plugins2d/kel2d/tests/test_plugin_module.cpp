// The module as the image program loads it, after the image-processing
// plug-in as the program's name order gives: its record, its menus in the
// program's menu bar, its help topics and its own grid. Records are found by
// their texts, since other plug-ins may load before it.
#include "pictra/main_frame.h"
#include "pictra/resources.h"

#include "api/file_dialogs.h"
#include "daxo/field_data.h"
#include "daxo/plugins.h"
#include "kel/kel_globals.h"
#include "kel/project_xml.h"
#include "kel2d_fixtures.h"
#include "orvex/html_help.h"
#include "ui/command.h"
#include "ui/menu.h"
#include "ui/script_file.h"
#include "varnok_test/menu_lines.h"
#include "varnok_test/plugin_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kel2d_test::command_of;
using strings = std::vector<std::string>;

const char *const kel = "KEL Processing";

// The order of the two calls is the order of loading. Both the plain test and the fixture below
// call this, so each can run without the other.
void load_modules() {
    qor::register_plugins("Tarnis.2dare", VARNOK_BIN_DIR);
    qor::register_plugins("kel2d.2dare", VARNOK_BIN_DIR);
}

// The menu's lines without their command identifiers.
strings without_ids(const ui::menu *m) {
    // Identifiers depend on which plug-ins were loaded before, so they are cut off before
    // comparing. Only a line that starts with a digit loses its first word: "123 Fast Automark..."
    // becomes "Fast Automark...", while "-" and "}" have no space and stay as they are.
    strings out = varnok_test::lines_of(m);
    for (std::string &line : out) {
        const size_t space = line.find(' ');
        if (space != std::string::npos && line[0] >= '0' && line[0] <= '9')
            line.erase(0, space + 1);
    }
    return out;
}

// Checks the record obtained through the module's exported function, and then that the host knows
// each of its commands.
TEST(Kel2d_PluginModule, loaded_by_the_host) {
    load_modules();
    plg2dapi_plug_info *info = varnok_test::checked_record<plg2dapi_plug_info>(
        "kel2d", "2dare", "GetInfo2DAPI", "2DARE Plugin ");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->formats.size(), 16u);
    const auto separators =
        std::count_if(info->formats.begin(), info->formats.end(),
                      [](const plg2dapiFormatInfo &r) { return r.name.empty(); });
    // Four in "KEL Processing" and the one that precedes the report in "Tools".
    EXPECT_EQ(separators, 5);
    // The host holds the same records.
    for (const plg2dapiFormatInfo &r : info->formats) {
        if (!r.name.empty()) {
            // command_of answers 0 when the host has no record with these texts.
            EXPECT_NE(command_of(r.group, r.name), 0) << r.name;
        }
    }
}

// Adds the loaded modules and the program's resources to the project fixture, for tests that
// create a main frame.
struct Kel2d_ProgramMenus : kel2d_test::project_test {
    static void SetUpTestSuite() {
        // This static function hides the one of the base class, so the base has to be called
        // explicitly or the IMP format plug-in would not be loaded.
        kel2d_test::project_test::SetUpTestSuite();
        load_modules();
        pictra::load_resources();
    }
    varnok_test::temp_folder program_folder;
    qor::Plug2DAPI &host = *qor::get_2dare();
};

// Builds the real main frame and reads its menu bar, so it covers what the host makes of the
// records: the place of the new menu, the submenu and the addition to an existing menu.
TEST_F(Kel2d_ProgramMenus, kel_processing_before_help_and_the_report_in_tools) {
    MainFrame frame(program_folder.path() + "/");
    ASSERT_TRUE(frame.load_frame());
    ui::menu &bar = *frame.get_menu();
    const strings titles = varnok_test::titles_of(bar);
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles.back(), "&Help");
    // The plug-in's menu goes in front of "&Help", which stays last.
    EXPECT_EQ(titles[titles.size() - 2], kel);
    // The three names with '$' give a single submenu, shown between "{" and "}", whose items carry
    // only the part after the '$'.
    EXPECT_EQ(
        without_ids(bar.get_sub_menu(int(titles.size()) - 2)),
        (strings{"# Manage Project...", "# View Project...", "-", "# Open Project and Data...",
                 "# Close Project and Data", "# Save Results", "-", "# Resect Current Image...",
                 "# Resect Test Data...", "-", "# Current Image Processing {",
                 "Filter/Threshold...", "Fast Automark...", "Image Features...", "}"}));

    // The bar's title has the "&" of its shortcut key, while the record's group is plain "Tools";
    // the host still has to join the two.
    const auto tools = std::find(titles.begin(), titles.end(), "&Tools");
    ASSERT_NE(tools, titles.end());
    const strings tools_lines = without_ids(bar.get_sub_menu(int(tools - titles.begin())));
    ASSERT_GE(tools_lines.size(), 2u);
    // Only the end of the menu is compared, because the lines above belong to the program or to
    // other plug-ins.
    EXPECT_EQ(tools_lines[tools_lines.size() - 2], "-");
    EXPECT_EQ(tools_lines.back(), "# Image Features...");

    // The report has two commands with different texts and one shared action, so the two
    // identifiers are looked up separately.
    const int in_tools = command_of("Tools", "Image Features...");
    const int in_kel = command_of(kel, "Current Image Processing$Image Features...");
    ASSERT_TRUE(in_tools && in_kel);
    EXPECT_EQ(host.getInfo(in_tools).action, host.getInfo(in_kel).action);

    // Every command by its menu path, as scripts name it.
    plg2dapi_plug_info *info = varnok_test::checked_record<plg2dapi_plug_info>(
        "kel2d", "2dare", "GetInfo2DAPI", "2DARE Plugin ");
    ASSERT_NE(info, nullptr);
    for (const plg2dapiFormatInfo &r : info->formats) {
        if (r.name.empty())
            continue;
        std::string path = r.group + "/" + r.name;
        // Submenu levels are written with '/' in a path: "Current Image Processing$Fast
        // Automark..." becomes "KEL Processing/Current Image Processing/Fast Automark...".
        // "Filter/Threshold..." has a slash of its own, and the search must find that item all the
        // same.
        std::replace(path.begin(), path.end(), '$', '/');
        EXPECT_EQ(ui::find_menu_path(bar, path), command_of(r.group, r.name)) << path;
    }
    frame.destroy_window();
    // The frame is local to the test, so the owner window is cleared and nothing refers to it
    // afterwards.
    set_owner_window(nullptr);
}

// Replaces the help opener with one that records the requests, then asks for help on commands from
// both menus.
TEST_F(Kel2d_ProgramMenus, help_goes_to_the_records_topics) {
    std::vector<help_request> requests;
    set_help_opener([&](const help_request &r) {
        requests.push_back(r);
        return true;
    });
    MainFrame frame(program_folder.path() + "/");
    const struct {
        const char *group;
        const char *name;
        const char *topic;
    } cases[] = {
        {kel, "Open Project and Data...", "kel2d.chm::/html/open_kel_data.htm"},
        {kel, "Current Image Processing$Fast Automark...", "kel2d.chm::/html/automark_image.htm"},
        {"Tools", "Image Features...", "kel2d.chm::/html/image_features.htm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the count of 1 below concerns this request alone.
        requests.clear();
        // The help context of a command is its identifier added to the base, from which the frame
        // has to find the record and its topic.
        frame.win_help(ui::HID_BASE_COMMAND + command_of(c.group, c.name), ui::HELP_CONTEXT);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].topic, c.topic);
    }
    // The opener holds a reference to the local vector and must not remain installed after the
    // test.
    set_help_opener(nullptr);
}

// The module's grid, seen through its records: the resections are enabled once
// the project's grid is in it, while the process's field data stays empty.
TEST_F(Kel2d_ProgramMenus, the_module_keeps_its_own_grid) {
    // The project on disk names one image and the grid file. The project data is reset after
    // writing, so what the command opens below can come only from p.xml.
    project_images_fixture::write_imp(dir / "off.imp", "raw", 1);
    qor::kelData &k = get_kel_data();
    k.sens_files.wind_off_file = dir / "off.imp";
    k.mesh_file = dir / "mesh.tgrid";
    write_kel_data(dir / "p.xml");
    project_fixture::reset_project();

    qor::imagesList list(false);
    const int open = command_of(kel, "Open Project and Data...");
    const int close = command_of(kel, "Close Project and Data");
    const plg2dapiFormatInfo &resect = host.getInfo(command_of(kel, "Resect Current Image..."));
    const plg2dapiFormatInfo &resect_all = host.getInfo(command_of(kel, "Resect Test Data..."));
    ASSERT_TRUE(open && close);

    // The answer to the file dialog is queued first, because the command asks for the file while
    // it runs.
    script->file({dir / "p.xml"});
    host.api_fun(list, open);
    ASSERT_EQ(list.count(), 1);
    // The image is named after its role in the project, not after the file off.imp.
    EXPECT_EQ(list.at(0)->data_const().name, "wind_off_sens");
    EXPECT_TRUE(resect.enabled(list));
    EXPECT_TRUE(resect_all.enabled(list));
    EXPECT_EQ(qor::get_field_data().master.blocks_number(), 0);
    EXPECT_EQ(kel2d::plugin_grid().master.blocks_number(), 0); // the test's own copy

    // Cancelling is enough: the dialog's appearance shows that the command ran with the module's
    // grid and the list.
    script->dialog("Resect Test Data").cancel();
    host.api_fun(list, command_of(kel, "Resect Test Data..."));
    EXPECT_EQ(script.shown().back().name, "Resect Test Data");

    // Closing asks before it removes the data, and only with this answer do the list and the grid
    // become empty.
    script->answer(ui::IDYES, "All data will be removed.\n\nWould you continue?");
    host.api_fun(list, close);
    EXPECT_EQ(list.count(), 0);
    // An image and a project file name are put back, so that the grid is the only condition left
    // unfulfilled. Without them the test would be false for another reason and say nothing about
    // the grid.
    list.add(project_images_fixture::make_image("Cp").release(), false);
    get_kel_data().file = "p.kel";
    EXPECT_FALSE(resect.enabled(list)); // the grid went with the data
}

} // namespace
