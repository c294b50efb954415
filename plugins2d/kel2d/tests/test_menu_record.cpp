// The sixteen records of the plug-in and the tests that enable them.
#include "kel2d/menu_record.h"
#include "kel2d/project_commands.h"

#include "daxo/record_predicates.h"
#include "kel/kel_globals.h"
#include "kel/project_api.h"
#include "kel2d_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using action_fn = void (*)(qor::imagesList &);
using enable_fn = bool (*)(const qor::imagesList &);

// One expected record. The texts of a separator are "" and not null, because they are compared
// with strings and the name is also appended to the trace text.
struct record_case {
    const char *group;
    const char *name; // "" for a separator
    const char *description;
    // Null for a separator, which has nothing to run.
    action_fn action;
    enable_fn enabled;
    const char *page; // "" for a separator
};

const char *const kel = "KEL Processing";

// The expected menu, written out by hand instead of taken from the plug-in's own table, so that a
// changed text, function or position there shows up as a difference. An intended change of the
// menu therefore has to be made in both places.
const record_case records[] = {
    {kel, "", "", nullptr, never, ""},
    {kel, "Manage Project...", "Manage KEL Project", kel2d::new_project,
     kel2d::project_is_available, "manage_kel_project.htm"},
    {kel, "View Project...", "View KEL Project", kel2d::view_project, kel_project_has_image,
     "view_kel_project.htm"},
    {kel, "", "", nullptr, never, ""},
    {kel, "Open Project and Data...", "Open KEL Project", kel2d::open_data,
     kel2d::no_project_run_active, "open_kel_data.htm"},
    {kel, "Close Project and Data", "Close KEL Project", kel2d::close_data, kel_project_has_image,
     "close_kel_data.htm"},
    {kel, "Save Results", "Save Results", kel2d::save_data, kel_project_has_image,
     "save_kel_data.htm"},
    {kel, "", "", nullptr, never, ""},
    {kel, "Resect Current Image...", "Resection", kel2d::resect_current_image,
     kel2d::project_has_image_and_mesh, "resect_image.htm"},
    {kel, "Resect Test Data...", "Resection", kel2d::resect_test_data,
     kel2d::project_has_image_and_mesh, "resect_test_data.htm"},
    {kel, "", "", nullptr, never, ""},
    {kel, "Current Image Processing$Filter/Threshold...", "Filter", kel2d::filter_current_image,
     image_is_present, "filter_image.htm"},
    {kel, "Current Image Processing$Fast Automark...", "Automarking", kel2d::automark_current_image,
     image_is_present, "automark_image.htm"},
    {kel, "Current Image Processing$Image Features...", "Image Features", kel2d::image_features,
     image_is_present, "image_features.htm"},
    {"Tools", "", "", nullptr, never, ""},
    {"Tools", "Image Features...", "Image Features", kel2d::image_features, image_is_present,
     "image_features.htm"},
};

// Compares position by position, so two swapped entries fail even when both are correct in
// themselves. The size is asserted first because the loop indexes the block by the expected table.
TEST(Kel2d_MenuRecord, sixteen_records_in_menu_order) {
    plg2dapi_plug_info block;
    ASSERT_EQ(kel2d::build_menu_record(block), &block);
    EXPECT_EQ(block.plugin_name, "2DARE Plugin kel2d");
    ASSERT_EQ(block.formats.size(), std::size(records));
    for (size_t i = 0; i < std::size(records); ++i) {
        const record_case &c = records[i];
        const plg2dapiFormatInfo &r = block.formats[i];
        SCOPED_TRACE(std::to_string(i) + " " + c.name);
        EXPECT_EQ(r.group, c.group);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.description, c.description);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.enabled, c.enabled);
        EXPECT_EQ(r.draw, simulate);
        // An empty name marks the separator, and its help file and topic must then be empty too; a
        // command's topic is the help file, "::/html/" and its page.
        const bool separator = *c.name == '\0';
        EXPECT_EQ(r.help_file, separator ? "" : "kel2d.chm");
        EXPECT_EQ(r.help_topic,
                  separator ? std::string() : std::string("kel2d.chm::/html/") + c.page);
    }
}

// Spoils a finished block in every part (reserved value, name, number of records) and builds it
// again. The result must equal the copy taken before.
TEST(Kel2d_MenuRecord, each_call_rebuilds_the_same_records_in_place) {
    plg2dapi_plug_info block;
    kel2d::build_menu_record(block);
    const std::vector<plg2dapiFormatInfo> first = block.formats;
    // Shrinking to 3 records keeps the capacity, and the rebuilt 16 fit into it without a new
    // allocation. An unchanged capacity therefore shows that the storage was reused; assigning a
    // new vector could change it.
    const size_t capacity = block.formats.capacity();
    block.reserved = 7;
    block.plugin_name = "changed";
    block.formats.resize(3);

    kel2d::build_menu_record(block);
    EXPECT_EQ(block.reserved, 0u);
    EXPECT_EQ(block.plugin_name, "2DARE Plugin kel2d");
    EXPECT_EQ(block.formats.capacity(), capacity);
    ASSERT_EQ(block.formats.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        const plg2dapiFormatInfo &a = first[i], &b = block.formats[i];
        EXPECT_TRUE(a.group == b.group && a.name == b.name && a.description == b.description &&
                    a.action == b.action && a.enabled == b.enabled && a.draw == b.draw &&
                    a.help_file == b.help_file && a.help_topic == b.help_topic)
            << i;
    }
}

class Kel2d_EnableTests : public kel2d_test::project_test {};

// Asks the enable test of every command in each combination of project state, list and grid,
// through the records and not by calling the functions by name.
TEST_F(Kel2d_EnableTests, project_state_list_and_grid) {
    plg2dapi_plug_info block;
    kel2d::build_menu_record(block);
    // These point into block.formats and hold only as long as the block is not rebuilt or resized,
    // so it is built once, before the rows.
    std::vector<const plg2dapiFormatInfo *> commands;
    for (const plg2dapiFormatInfo &r : block.formats)
        if (!r.name.empty())
            commands.push_back(&r);
    // The 16 records less 5 separators; the answers in each row are in this order.
    ASSERT_EQ(commands.size(), 11u);

    struct row {
        const char *what;
        bool open, available, active, image, mesh;
        // Manage, View, Open, Close, Save, the two resections, the four of the
        // current image
        bool answers[11];
    };
    // Read across, the rows show what each command depends on. Manage needs an available project
    // and no active run, while Open needs only the latter: with the project taken they answer 0
    // and 1. View, Close and Save need an opened project and an image, so an empty list disables
    // them. The resections need the grid as well, which is the only difference between "open with
    // data" and "open, no grid". The last four look at the list alone and stay enabled during a
    // run.
    const row rows[] = {
        {"nothing open", 0, 1, 0, 0, 0, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"no project, an image", 0, 1, 0, 1, 1, {1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"the project taken", 0, 0, 0, 0, 0, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a run active", 0, 1, 1, 1, 0, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"open, empty list", 1, 1, 0, 0, 1, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"open with data", 1, 0, 0, 1, 1, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"open, no grid", 1, 0, 0, 1, 0, {0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1}},
        {"open during a run", 1, 0, 1, 1, 1, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        qor::kelData &k = get_kel_data();
        // An empty file name stands for no opened project; the name is only a state here, and no
        // such file is read.
        k.file = r.open ? "p.kel" : "";
        k.active = r.active;
        project_available = r.available;
        qor::imagesList list(false);
        if (r.image)
            list.add(project_images_fixture::make_image("Cp").release(), false);
        // The grid outlives the row, so it is emptied first. Otherwise "the project taken", which
        // has no mesh, would still hold the blocks read for "no project, an image" before it.
        kel2d::plugin_grid().reset();
        if (r.mesh)
            read_grid(kel2d::plugin_grid());
        for (size_t i = 0; i < commands.size(); ++i)
            EXPECT_EQ(commands[i]->enabled(list), r.answers[i]) << commands[i]->name;
    }
    // The last row leaves a run active in the global project data, so the flag is put back for
    // whatever follows.
    get_kel_data().active = false;
}

} // namespace
