// The assembled field viewer writing the loads and correcting by the pressure
// ports from a script, headless.
#include "orvex_fixture.h"
#include "tools/airdyn_dlg.h"
#include "tools/loads.h"
#include "tools/pressure_port.h"

#include "api/marker_files.h"

#include "daxo/plugins.h"
#include "varnok_test/program_run.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(Tools_Program, a_script_writes_the_loads_file_then_corrects_by_the_pressure_ports) {
    qor::register_plugins("*.3dio", nullptr); // to read the files back
    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    program.add_module(varnok_test::bin_dir + "/Tools.3zari");
    const std::string files = program.root / "files";
    std::filesystem::create_directories(files);
    orvex_test::write_grid(files + "/grid.xyz", {1});
    // Four ports on nodes of the 3 x 2 block ("Cp" = 1 + node index), each
    // reading half a unit above the paint.
    qor::markersArray ports;
    for (int n : {0, 2, 3, 5})
        ports.add({double(n % 3), double(n / 3), 0, 1.5 + n, true, n + 1});
    ports.x_present = ports.y_present = ports.z_present = ports.f_present = true;
    ports.function_name = "Cp";
    write_markers_file(files + "/ports.mrk", ports);

    // The markers file goes to the dialog as typed, so by its full path.
    const std::string loads_steps = "file grid.xyz\n"
                                    "menu File/Open...\n"
                                    "dialog Field Variable\n"
                                    "  click 1063\n"
                                    "  select 1061 Cp\n"
                                    "  ok\n"
                                    "menu Options/Field Variable ...\n"
                                    "dialog Distributed Loads\n"
                                    "  set 4037 2\n"
                                    "  set 4015 0.25\n"
                                    "  click 4049\n"
                                    "  cancel\n"
                                    "file loads\n"
                                    "menu Tools/Distributed Loads...\n";
    const std::string ports_steps = "  set 4054 0.5\n"
                                    "  set 4055 0\n"
                                    "  ok\n"
                                    "dialog Dialog\n"
                                    "  click 1404\n"
                                    "file report\n"
                                    "menu Tools/Pressure Ports...\n"
                                    "file corrected.xyz\n"
                                    "menu File/Save As...\n";
    varnok_test::write_file(files + "/run.txt", loads_steps + "dialog Pressure ports parameters\n" +
                                                    "  set 4057 " + files + "/ports.mrk\n" +
                                                    ports_steps);
    const varnok_test::run_result r =
        varnok_test::run(program, {"--script", files + "/run.txt"}, true);
    ASSERT_EQ(r.status, 0) << r.err;

    // The file equals the text of the same computation made here.
    qor::field_data<double> data;
    ASSERT_TRUE(read_field(data, files + "/grid.xyz"));
    qor::get_field_data().families[qor::base_family_name()].shown = true;
    tools::airdyn_par par;
    par.mach = 2, par.focus_x = 0.25;
    tools::load_results closed, body;
    ASSERT_TRUE(tools::integrate_loads(data.master, par, true, closed));
    ASSERT_TRUE(tools::integrate_loads(data.master, par, false, body));
    EXPECT_EQ(varnok_test::read_file(files + "/loads.ady"), tools::ady_text(par, closed, body));

    // Every port reads 0.5 above the paint, so order 0 lifts the whole
    // function by 0.5; the saved field keeps "Cp" and holds "Cp_pp".
    qor::field_data<double> saved;
    ASSERT_TRUE(read_field(saved, files + "/corrected.xyz"));
    EXPECT_EQ(orvex_test::values_of(saved.master, 0), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    const std::vector<double> corrected = orvex_test::values_of(saved.master, 0, "Cp_pp");
    ASSERT_EQ(corrected.size(), 6u);
    for (int n = 0; n < 6; ++n)
        EXPECT_NEAR(corrected[size_t(n)], 1.5 + n, 1e-6) << "node " << n;

    // The report holds the lines of the same run made here.
    data.master.compute_normals();
    qor::markersArray read_back;
    read_markers_file(files + "/ports.mrk", read_back, 0);
    tools::pport_results results;
    ASSERT_TRUE(tools::pressure_port_correction(data.master, "Cp", read_back, 0, 0.5, true, "Cp_pp",
                                                results, false));
    std::string report;
    for (const std::string &line : tools::report_lines(results))
        report += line + "\n";
    EXPECT_EQ(varnok_test::read_file(files + "/report.txt"), report);

    // The bar's lines over the four ports.
    for (const char *line : {"progress 25%", "progress 50%", "progress 75%"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
}

} // namespace
