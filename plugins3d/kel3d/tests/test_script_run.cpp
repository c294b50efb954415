// "Orvex --script" of the build's program folder with the plug-in: a project
// opened from the project menu, Make Field P run with its dialog answered,
// the current field reported and pictured.
#include "field_fixture.h"

#include "api/field_xml.h"
#include "kel/flow_paint_files.h"
#include "kel/kel_globals.h"
#include "kel/project_xml.h"
#include "varnok_test/png_picture.h"
#include "varnok_test/program_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace field_fixture;

TEST(Kel3d_Script, open_the_project_make_cp_and_picture_it) {
    // The program runs as a separate process, so it shares no globals with the test. Everything it
    // needs goes through files: the grid, the paint, the project and the script.
    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    program.add_module(varnok_test::bin_dir + "/kel3d.3zari");
    const std::string files = program.root / "files";
    std::filesystem::create_directories(files);

    // Two bent blocks whose wind-on intensity varies over the nodes.
    master_t m;
    for (int b = 0; b < 2; ++b) {
        // Each block has 12 x 9 = 108 nodes, the count of the value loop below. A block is 11 *
        // 0.2 = 2.2 wide and the second starts at 2.5, so they don't touch.
        plane(m, b, 12, 9, V(2.5 * b, 0, 0), V(0.2, 0, 0.01), V(0, 0.2, 0.02 * b));
    }
    const int on = add_scalar(m, "wind_on_sens"), off = add_scalar(m, "wind_off_sens");
    for (int b = 0; b < 2; ++b) {
        std::vector<double> v_on, v_off;
        for (int k = 0; k < 108; ++k) {
            // Wind-on runs from 100 to 207 in block 0 and from 150 to 257 in block 1. With
            // wind-off at 200, Cp is (200 / on - 1) / 0.5, which is largest at 100, where it gives
            // 2, the maximum looked for in the output.
            v_on.push_back(100 + k + 50 * b);
            v_off.push_back(200);
        }
        set_values(m, on, b, v_on);
        set_values(m, off, b, v_off);
    }
    write_field_xml(files + "/grid.xyz", m, qor::ambient_flow<double>(),
                    qor::mesh_features<double>(), 6, std::ios::fixed);

    // The project through the project library's own writers.
    clear_kel();
    qor::kelData &k = get_kel_data();
    k.paint.reset();
    for (auto &row : k.paint.gamma)
        for (double &g : row)
            g = 0;
    k.paint.gamma[1][0] = 1e5;
    k.paint.default_pressure_unit = "Pa";
    k.paint.default_temperature_unit = "c";
    // The project refers to the paint and the grid by path, so both names have to be set before
    // the project itself is written.
    k.paint_file = files + "/paint.pnt";
    write_paint_file(k.paint_file, k.paint);
    k.flow.p_unit = "bar";
    k.flow.wind_off_p = k.flow.static_p = 1;
    k.flow.dynamic_p = 0.5;
    k.flow.t_unit = "c";
    k.flow.wind_off_t = k.flow.wind_on_t = 20;
    k.mesh_file = files + "/grid.xyz";
    write_kel_data(files + "/test.kel");
    clear_kel();

    // The dialog block comes before the menu line that opens the dialog, so the answer is ready
    // when it appears. Item 1190 turns on the wind-off intensity field and 1009 picks the
    // function. The picture comes last, once Cp is the current field.
    std::ofstream(files + "/run.txt") << "file " << files << "/test.kel\n"
                                      << "menu KEL Processing/Open Project and Data...\n"
                                         "dialog Make Field P Options\n"
                                         "  check 1190 1\n"
                                         "  select 1009 Cp\n"
                                         "  ok\n"
                                         "menu KEL Processing/Make Field P...\n"
                                         "menu KEL Processing/Field Features...\n"
                                         "picture cp.png 320 240\n";
    const varnok_test::run_result r =
        varnok_test::run(program, {"--script", files + "/run.txt"}, true);
    // Fatal, since the picture exists only if the run got to its last line.
    ASSERT_EQ(r.status, 0) << r.err;
    // The spelling has to match the program's output letter for letter.
    EXPECT_NE(r.err.find(R"(Active Region of "Cp" Field |  | Minimun)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Maximum\t\t2 |"), std::string::npos) << r.err;
    const varnok_test::png_picture p(files + "/cp.png");
    ASSERT_TRUE(p.ok());
    // Every third pixel each way is probed. A blank or single-coloured view would give too few
    // different colours to pass.
    std::set<ui::colorref> colours;
    for (int y = 0; y < p.height(); y += 3)
        for (int x = 0; x < p.width(); x += 3)
            colours.insert(p.at(x, y));
    EXPECT_GT(colours.size(), 3u) << r.err;
    std::printf("Cp picture: %zu colours among the probes\n", colours.size());
}

} // namespace
