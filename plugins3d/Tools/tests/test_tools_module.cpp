// The module as the field viewer loads it: its records and their enable tests.
#include "tools/loads.h"
#include "tools_fixtures.h"

#include "daxo/plugins.h"
#include "varnok_test/plugin_3zari.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

namespace {

using namespace tools_test;

// Two fields that differ in one thing, the active function name, are put to each record's enable
// test; the third record is then run on the one without a name.
TEST(Tools_Module, three_records_in_the_tools_menu) {
    qor::register_plugins("Tools.3zari", VARNOK_BIN_DIR);
    plg3dapi_plug_info *info = varnok_test::checked_3zari_record("Tools");
    ASSERT_NE(info, nullptr);
    // Fatal on purpose: the loop below indexes records 0 to 2, so a shorter list must end the test
    // here.
    ASSERT_EQ(info->records.size(), 3u);
    const struct {
        const char *name, *description, *topic;
    } expected[] = {
        {"Self Illumination...", "Self Illumination", "tools3d.chm::/html/self_illumination.htm"},
        {"Pressure Ports...", "Pressure Ports", "tools3d.chm::/html/pressure_ports.htm"},
        {"Distributed Loads...", "Distributed Loads", "tools3d.chm::/html/distr_loads.htm"}};
    // Both fields hold the same 2 x 2 plane with "T" filled in, and `active` alone names a
    // function. A different answer from enabled() therefore comes from function_name, not from the
    // geometry or the values.
    qor::field_data<double> mesh, active;
    plane(mesh.master, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    fill(mesh.master, "T", 0, 1);
    plane(active.master, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    fill(active.master, "T", 0, 1);
    active.function_name = "T";
    for (size_t r = 0; r < 3; ++r) {
        const plg3dapiFormatInfo &record = info->records[r];
        EXPECT_EQ(record.group, "Tools");
        EXPECT_EQ(record.name, expected[r].name);
        EXPECT_EQ(record.description, expected[r].description);
        EXPECT_EQ(record.help_file, "tools3d.chm");
        EXPECT_EQ(record.help_topic, expected[r].topic);
        EXPECT_FALSE(record.rebuild_all());
        // Without an active function the first two records are greyed out and the loads record (r
        // == 2) stays enabled.
        EXPECT_EQ(record.enabled(mesh), r == 2) << r;
        EXPECT_TRUE(record.enabled(active));
    }

    // A mesh without a pressure function: the error box, no dialog.
    varnok_test::ui_script script;
    script->set_in_order(false);
    // The mesh carries "T" only, which is none of the accepted pressure names, so an enabled
    // record still has to refuse when it is run.
    info->records[2].action(mesh);
    // A dialog opened after the box would count as a second entry; the fatal check also guards the
    // index 0 below.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ui::shown_kind::message);
    EXPECT_EQ(script.shown()[0].text,
              "Function name must be 'Cp', 'Cp_cp', 'P', 'p', 'P/Poo' or 'P/Pcp'");
}

} // namespace
