// The module as the field viewer loads it: its sixteen records with their
// texts, tests and third functions, and what they enable without a project.
#include "kel3d/commands.h"
#include "kel3d/dress.h"

#include "api/image.h"

#include "daxo/plugins.h"
#include "daxo/record_predicates.h"
#include "kel/kel_globals.h"
#include "kel/project_api.h"
#include "varnok_test/plugin_3zari.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

namespace {

using action_fn = void (*)(qor::field_data<double> &);
using enable_fn = bool (*)(qor::field_data<double> &);
using third_fn = bool (*)();

// One expected menu record. The function members are compared by address with the table from
// menu_records(), while the records of the loaded module are mainly checked by their texts. The
// member third is held against rebuild_all.
struct record_case {
    const char *name; // "" for a separator
    const char *description;
    action_fn action;
    enable_fn enabled;
    third_fn third;
    const char *page;
};

// Both tables are walked by index, so the order here is part of what is tested: a record inserted
// in the menu needs its row at the same place. Counting from 0, the separators are rows 0, 3, 7
// and 14, and the two Dress Image records are 8 and 9, the positions a later test uses.
const record_case records[] = {
    {"", "", nullptr, never, yes, ""},
    {"Manage Project...", "Manage KEL Project", kel3d::new_project, kel3d::project_is_available, no,
     "manage_kel_project.htm"},
    {"View Project...", "View KEL Project", kel3d::view_project, kel_project_has_mesh, no,
     "view_kel_project.htm"},
    {"", "", nullptr, never, yes, ""},
    {"Open Project and Data...", "Open KEL Test Data", kel3d::open_data,
     kel3d::no_project_run_active, yes, "open_kel_data.htm"},
    {"Close Project and Data", "Close KEL Test Data", kel3d::close_data, kel3d::project_has_image,
     yes, "close_kel_data.htm"},
    {"Save Results", "Save Results", kel3d::save_data, kel3d::project_has_image, no,
     "save_kel_data.htm"},
    {"", "", nullptr, never, yes, ""},
    {"Dress Image$Init...", "Dress Image", kel3d::dress_init_command,
     kel3d::project_has_image_and_mesh, kel3d::dress_view_not_loaded, "dress_init.htm"},
    {"Dress Image$Realize", "Dress Image", kel3d::dress_realize_command,
     kel3d::project_has_active_image_and_mesh, no, "dress_realize.htm"},
    {"Resect Test Data...", "Resection Test Data", kel3d::resect_test_data,
     kel3d::project_has_image_and_mesh, no, "resect_test_data.htm"},
    {"Self Illumination Test Data...", "Self Illumination Test Data",
     kel3d::self_illumination_test_data, kel_project_has_field, no,
     "self_illumination_test_data.htm"},
    {"Make Field P...", "Make Field P", kel3d::make_field_p, kel_project_has_field, no,
     "make_P.htm"},
    {"Make Field T...", "Make Field T", kel3d::make_field_t, kel_project_has_field, no,
     "make_T.htm"},
    {"", "", nullptr, never, yes, ""},
    {"Field Features...", "Field Features", kel3d::field_features_command, field_is_active, no,
     "field_features.htm"},
};

TEST(Kel3d_Module, sixteen_records_in_the_kel_menu) {
    // Registration has to come first, because the record fetched next is that of the module loaded
    // from the program folder. It is null if the module did not register.
    qor::register_plugins("kel3d.3zari", VARNOK_BIN_DIR);
    plg3dapi_plug_info *info = varnok_test::checked_3zari_record("kel3d");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, "3ZARI Plugin kel3d");
    // Fatal on purpose: the loop indexes both lists with one r, so a shorter module list would be
    // read past its end.
    ASSERT_EQ(info->records.size(), std::size(records));
    int separators = 0;
    for (size_t r = 0; r < std::size(records); ++r) {
        SCOPED_TRACE(r);
        const plg3dapiFormatInfo &got = info->records[r];
        const record_case &want = records[r];
        EXPECT_EQ(got.group, "KEL Processing");
        EXPECT_EQ(got.name, want.name);
        // A separator has to have no action. Its texts and help page are not compared, and its
        // enable and third functions are checked in the second loop only.
        if (got.name.empty()) {
            ++separators;
            EXPECT_EQ(got.action, nullptr);
            continue;
        }
        EXPECT_EQ(got.description, want.description);
        EXPECT_EQ(got.help_file, "kel3d.chm");
        // The topic joins the help file, the folder inside it and the page, so Save Results
        // expects "kel3d.chm::/html/save_kel_data.htm".
        EXPECT_EQ(got.help_topic, std::string("kel3d.chm::/html/") + want.page);
        // Daxo's answers by address; the module's own Init answer by what it says.
        if (want.third == yes || want.third == no)
            EXPECT_EQ(got.rebuild_all, want.third);
        else
            EXPECT_TRUE(got.rebuild_all != yes && got.rebuild_all != no && got.rebuild_all());
    }
    EXPECT_EQ(separators, 4);
    // The module's own functions compare with the static part's only by what
    // they do; the statically linked table is checked by address.
    const std::vector<plg3dapiFormatInfo> own = kel3d::menu_records();
    // Guards the index loop below in the same way as the size check on the loaded module.
    ASSERT_EQ(own.size(), std::size(records));
    for (size_t r = 0; r < own.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(own[r].action, records[r].action);
        EXPECT_EQ(own[r].enabled, records[r].enabled);
        EXPECT_EQ(own[r].rebuild_all, records[r].third);
    }
}

TEST(Kel3d_Module, without_a_project_only_manage_and_open_can_be_enabled) {
    clear_kel();
    // Availability is switched on while no project data is set. That is why Manage Project can be
    // enabled while View Project, which asks for a mesh, must stay off.
    make_available_kel_project(true);
    qor::field_data<double> data;
    const std::vector<plg3dapiFormatInfo> own = kel3d::menu_records();
    for (const plg3dapiFormatInfo &r : own) {
        // Separators have no name to report, and Field Features answers to the field in data and
        // not to the project, so it gets its own checks after the loop.
        if (r.name.empty() || r.name == "Field Features...")
            continue;
        const bool may = r.name == "Manage Project..." || r.name == "Open Project and Data...";
        EXPECT_EQ(r.enabled(data), may) << r.name;
    }
    // Relies on Field Features being the last record of the menu.
    const plg3dapiFormatInfo &features = own.back();
    EXPECT_FALSE(features.enabled(data));
    data.master.add_double_field()->set_name("Cp");
    // The active field is given by name, so the name set here has to match that of the field just
    // added.
    data.function_name = "Cp";
    EXPECT_TRUE(features.enabled(data));
}

// Realize waits for an Init that closed with OK and an image.
TEST(Kel3d_Module, realize_is_enabled_only_after_init_chose_an_image) {
    // The folder is declared before the guard that points VARNOK_HOME at it, so it outlives the
    // guard when the test ends.
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;
    clear_kel();
    get_kel().file = "open.kel";
    get_refe_cam().default_length_unit = "m";
    qor::field_data<double> data;
    // The four nodes of block 0 match its 2 x 2 topology. With the image added below they meet the
    // image and mesh condition of Init.
    data.master.set_nodes_number(0, 4);
    data.master.set_topology(0, new qor::StructMesh(2, 2));
    qor::imagesList &images = kel3d::plugin_images();
    // The image list is shared by the whole plug-in, so images from another test could otherwise
    // be the ones on offer.
    images.clear();
    images.add(new qor::image(4, 3), false)->data().name = "photo";
    images.select(0);
    const std::vector<plg3dapiFormatInfo> own = kel3d::menu_records();
    // These are references into own, which must stay alive and unchanged while they are used. The
    // assertion on the name catches a shifted table before the wrong record is run.
    const plg3dapiFormatInfo &init = own[8], &realize = own[9];
    ASSERT_EQ(realize.name, "Dress Image$Realize");
    EXPECT_TRUE(init.enabled(data));
    EXPECT_FALSE(realize.enabled(data));
    // The answer is queued before the action runs, since the action opens the dialog. Cancel must
    // leave Realize disabled, which shows that opening Init is not enough.
    script->dialog("Initialize Dress Options").cancel();
    init.action(data);
    EXPECT_FALSE(realize.enabled(data));
    script->dialog("Initialize Dress Options").ok();
    init.action(data);
    EXPECT_TRUE(realize.enabled(data));
    // The list, the dress record and the project globals outlive this test, but data does not.
    // They are emptied here so that later tests don't meet its leftovers.
    images.clear();
    kel3d::dress_record() = {};
    data.resected_image = nullptr;
    clear_kel();
}

TEST(Kel3d_Module, resection_leaves_the_chosen_image) {
    qor::field_data<double> data;
    qor::image chosen(4, 3);
    // The image is a local and in no list, so the check after the call is purely on the pointer:
    // the command must neither replace nor reset it.
    data.resected_image = &chosen;
    kel3d::resect_test_data(data);
    EXPECT_EQ(data.resected_image, &chosen);
}

} // namespace
