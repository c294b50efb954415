// The assembled field viewer writing the loads from a script, headless.
#include "orvex_fixture.h"
#include "tools/airdyn_dlg.h"
#include "tools/loads.h"

#include "daxo/plugins.h"
#include "varnok_test/program_run.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The program runs as a separate process on a script, then the same loads are computed in this
// process and the two texts are compared whole. A change in either the dialog's path or the text
// format shows up here.
TEST(Tools_Program, a_script_writes_the_loads_file) {
    qor::register_plugins("*.3dio", nullptr); // to read the files back
    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    program.add_module(varnok_test::bin_dir + "/Tools.3zari");
    const std::string files = program.root / "files";
    std::filesystem::create_directories(files);
    orvex_test::write_grid(files + "/grid.xyz", {1});

    // Answers come before the menu command that asks for them: the file name before File/Open, the
    // dialog steps and the output name before Distributed Loads. The values 2 and 0.25 set here
    // have to match par.mach and par.focus_x below, or the texts differ.
    varnok_test::write_file(files + "/run.txt", "file grid.xyz\n"
                                                "menu File/Open...\n"
                                                "dialog Distributed Loads\n"
                                                "  set 4037 2\n"
                                                "  set 4015 0.25\n"
                                                "  click 4049\n"
                                                "  cancel\n"
                                                "file loads\n"
                                                "menu Tools/Distributed Loads...\n");
    const varnok_test::run_result r =
        varnok_test::run(program, {"--script", files + "/run.txt"}, true);
    // Fatal, with the program's error text shown, since without a finished run there is no loads
    // file to compare.
    ASSERT_EQ(r.status, 0) << r.err;

    // The file equals the text of the same computation made here.
    qor::field_data<double> data;
    ASSERT_TRUE(read_field(data, files + "/grid.xyz"));
    // The base family is marked shown before the two integrations are made in this process.
    qor::get_field_data().families[qor::base_family_name()].shown = true;
    tools::airdyn_par par;
    par.mach = 2, par.focus_x = 0.25;
    tools::load_results closed, body;
    // The flag picks the result: true fills the closed loads, false those of the body alone, and
    // ady_text needs both.
    ASSERT_TRUE(tools::integrate_loads(data.master, par, true, closed));
    ASSERT_TRUE(tools::integrate_loads(data.master, par, false, body));
    // The script gave the name as "loads"; the file is looked for with the extension .ady added.
    EXPECT_EQ(varnok_test::read_file(files + "/loads.ady"), tools::ady_text(par, closed, body));
}

} // namespace
