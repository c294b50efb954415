// The module as the field viewer loads it: its records, and the calculator
// run from a script of the assembled program.
#include "orvex_fixture.h"

#include "daxo/record_predicates.h"
#include "varnok_test/plugin_3zari.h"
#include "varnok_test/program_run.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Registers the built module and checks the records it hands to the viewer, then calls their
// predicates directly on two data sets.
TEST(Mervo_Module, records_in_the_tools_menu_enabled_with_a_mesh) {
    qor::register_plugins("Mervo.3zari", VARNOK_BIN_DIR);
    plg3dapi_plug_info *info = varnok_test::checked_3zari_record("Mervo");
    ASSERT_NE(info, nullptr);
    // Stops the test before the references below are bound to elements that might not exist.
    ASSERT_EQ(info->records.size(), 2u);
    const plg3dapiFormatInfo &separator = info->records[0], &record = info->records[1];
    EXPECT_EQ(separator.group, "Tools");
    // An empty name is what makes the first record a separator. It stands before the command in
    // the same menu group.
    EXPECT_EQ(separator.name, "");
    EXPECT_EQ(record.group, "Tools");
    EXPECT_EQ(record.name, "Field Calculator...");
    EXPECT_EQ(record.description, "Field Calculator");
    EXPECT_EQ(record.help_file, "mervo.chm");
    EXPECT_EQ(record.help_topic, "mervo.chm::/html/mervo.htm");
    ASSERT_NE(record.action, nullptr);
    // One data set stays without blocks and the other gets a block, so the enabling predicate is
    // seen both ways.
    qor::field_data<double> empty, grid;
    orvex_test::add_block(grid.master, 3, 2, 0, 0);
    EXPECT_FALSE(record.enabled(empty));
    EXPECT_TRUE(record.enabled(grid));
    EXPECT_FALSE(record.rebuild_all()); // nothing run yet
}

// Runs the program with a script, then reads back the file it saved and compares it with the
// formula computed here.
TEST(Mervo_Program, a_script_computes_a_formula_and_saves_it) {
    qor::register_plugins("*.3dio", nullptr); // to read the saved file back
    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    program.add_module(varnok_test::bin_dir + "/Mervo.3zari");
    const std::string files = program.root / "files";
    std::filesystem::create_directories(files);
    // Two blocks of six values. The number in braces is the first value of its block, so they hold
    // 0 to 5 and 10 to 15.
    orvex_test::write_grid(files + "/grid.xyz", {0, 10});
    // The dialog's entry stands before the menu command that opens it, because the command does
    // not return until the dialog has closed. B is left at its constant 1, so the formula gives
    // sqrt(A*A+1).
    varnok_test::write_file(files + "/run.txt", "file grid.xyz\n"
                                                "menu File/Open...\n"
                                                "dialog Field Calculator\n"
                                                "  select 3504 Cp\n"
                                                "  check 3511 0\n"
                                                "  set 3530 sqrt(A*A+B*B)\n"
                                                "  click 3528\n"
                                                "  ok\n"
                                                "menu Tools/Field Calculator...\n"
                                                "save out.xyz\n");
    const varnok_test::run_result r =
        varnok_test::run(program, {"--script", files + "/run.txt"}, true);
    // Without a clean exit there may be no file to read, so the test stops here and prints the
    // program's error output.
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> expected;
    for (double base : {0, 10})
        for (int k = 0; k < 6; ++k)
            expected.push_back(std::sqrt((base + k) * (base + k) + 1));
    const std::vector<double> saved = orvex_test::file_values(files + "/out.xyz");
    // The loop below indexes both lists by the size of one, so the sizes must agree first.
    ASSERT_EQ(saved.size(), expected.size());
    for (size_t k = 0; k < saved.size(); ++k)
        EXPECT_NEAR(saved[k], expected[k], 1e-6 * expected[k]) << k;
}

} // namespace
