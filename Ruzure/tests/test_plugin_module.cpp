// The module as the host loads it, from the program folder, through its one
// export; its operations reached by the host's command identifiers.
#include "daxo/plug2dapi.h"
#include "daxo/plugins.h"
#include "daxo/record_predicates.h"

#include "ruzure_fixtures.h"
#include "varnok_test/plugin_module.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Looks a command up by group and name, since the host hands out the identifiers when it registers
// a module. An unknown name marks the test as failed but does not stop it, and the returned 0 is
// then no usable identifier.
int id_of(const std::string &name) {
    for (const auto &[id, r] : qor::get_2dare()->commands)
        if (r.group == "3D Deformations" && r.name == name)
            return id;
    ADD_FAILURE() << "no operation " << name;
    return 0;
}

TEST(Ruzure_PluginModule, gives_its_seven_records_at_one_address) {
    qor::register_plugins("Ruzure.2dare", VARNOK_BIN_DIR);
    const qor::plugin_module *m = varnok_test::loaded_module("Ruzure", "2dare");
    // An assertion and not an expectation, because the handle is read through this pointer next.
    ASSERT_NE(m, nullptr);
    using get_info_fn = plg2dapi_plug_info *(*)();
    auto get_info = reinterpret_cast<get_info_fn>(dlsym(m->handle, "GetInfo2DAPI"));
    ASSERT_NE(get_info, nullptr);
    plg2dapi_plug_info *first = get_info();
    EXPECT_EQ(first, m->info);
    // Asking twice gives the same address, so the host and the test look at one block and not at
    // copies.
    EXPECT_EQ(get_info(), first);
    const plg2dapi_plug_info &block = *first;
    EXPECT_EQ(block.reserved, 0u);
    EXPECT_EQ(block.plugin_name, "2DARE Plugin Ruzure");

    struct record_case {
        const char *name;
        const char *description;
        const char *topic;
    };
    // The position in this table is the position in the module's block: separators at 0, 2 and 5,
    // operations at 1, 3, 4 and 6. The direct indexes at the end of the test rely on it.
    const record_case records[] = {
        {"", "", ""},
        {"Open Project", "Open project for calculation of model deformations",
         "Kestrion.chm::/html/Kestrion_open.htm"},
        {"", "", ""},
        {"Calibration...", "Specific Cameras Calibration",
         "Kestrion.chm::/html/Kestrion_calibr.htm"},
        {"Calculation...", "Calculates Deformation Vectors At Marker Points",
         "Kestrion.chm::/html/Kestrion_calcul.htm"},
        {"", "", ""},
        {"Close Project", "Close project for calculation of model deformations",
         "Kestrion.chm::/html/Kestrion_close.htm"},
    };
    // Must stop the test on a mismatch, since the loop below indexes the block by the size of this
    // table.
    ASSERT_EQ(block.formats.size(), std::size(records));
    qor::imagesList list;
    for (std::size_t i = 0; i < std::size(records); ++i) {
        SCOPED_TRACE(i + 1);
        const plg2dapiFormatInfo &r = block.formats[i];
        EXPECT_EQ(r.group, "3D Deformations");
        EXPECT_EQ(r.name, records[i].name);
        EXPECT_EQ(r.description, records[i].description);
        EXPECT_EQ(r.help_file, "Kestrion.chm");
        EXPECT_EQ(r.help_topic, records[i].topic);
        EXPECT_EQ(r.draw, &simulate);
        // A record with an empty name is a separator. It keeps the group and the help file but has
        // no action and is never enabled.
        const bool separator = r.name.empty();
        EXPECT_EQ(r.action == nullptr, separator);
        if (separator) {
            EXPECT_EQ(r.enabled, &never);
        }
    }
    EXPECT_EQ(block.formats[6].enabled, &always);
    // With an empty list a project can be opened, but calibration and calculation have nothing to
    // work on yet.
    EXPECT_TRUE(block.formats[1].enabled(list));
    EXPECT_FALSE(block.formats[3].enabled(list));
    EXPECT_FALSE(block.formats[4].enabled(list));
}

TEST(Ruzure_PluginModule, the_host_routes_open_project_and_close_project) {
    qor::register_plugins("*.2dio", nullptr);
    qor::register_plugins("Ruzure.2dare", VARNOK_BIN_DIR);
    varnok_test::ui_script script;
    ruzure_test::project_folder project;
    project.calibration_camera(1, "cal1");
    project.calculation_camera(1, "left");
    project.calculation_camera(2, "right");

    qor::Plug2DAPI &host = *qor::get_2dare();
    const int open = id_of("Open Project"), close = id_of("Close Project");
    const int calibration = id_of("Calibration..."), calculation = id_of("Calculation...");
    // Identifiers run on through the separators: calibration is two records after open, at 3
    // against 1, and close is five after it, at 6.
    EXPECT_EQ(calibration, open + 2);
    EXPECT_EQ(close, open + 5);
    qor::imagesList list;
    script->file({project.imd});
    host.api_fun(list, open);
    EXPECT_TRUE(script.messages().empty());
    // One calibration image plus a wind-off and a wind-on image for each of two calculation
    // cameras: 1 + 2 * 2 = 5.
    EXPECT_EQ(list.count(), 5);
    EXPECT_TRUE(host.getInfo(calibration).enabled(list));
    EXPECT_TRUE(host.getInfo(calculation).enabled(list));

    host.api_fun(list, close);
    // Closing through the host takes the images out and disables both operations again, so the
    // enabled state follows the project and is not fixed at loading.
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(host.getInfo(calibration).enabled(list));
    EXPECT_FALSE(host.getInfo(calculation).enabled(list));
}

} // namespace
