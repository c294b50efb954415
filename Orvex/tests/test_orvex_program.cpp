// The field viewer started as the user starts it, from an assembled program
// folder with the field format plug-ins and the test operations: where the
// operations load from, "Orvex --script FILE" and the command line.
#include "orvex_fixture.h"

#include "orvex/field_filter.h"

#include "api/settings.h"
#include "varnok_test/png_picture.h"
#include "varnok_test/program_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using varnok_test::run_result;

// The README's example script of the field viewer: the indented block after
// the paragraph that begins with its command.
std::string readme_example() {
    // Reads line by line in three states: before the paragraph, between its first line and the
    // block, and inside the block. An indented line earlier in the README is passed over because
    // found is still false.
    std::ifstream in(VARNOK_README);
    std::string line, text;
    bool found = false;
    while (std::getline(in, line)) {
        // The test is on the beginning of the line. Four blanks are cut from each line of the
        // block and deeper indentation stays, so "      ok" becomes "  ok", as the steps of a
        // dialog need. The first line without the indentation, even an empty one, ends the block.
        if (line.rfind("`Orvex --script", 0) == 0)
            found = true;
        else if (found && line.rfind("    ", 0) == 0)
            text += line.substr(4) + "\n";
        else if (found && !text.empty())
            break;
    }
    // The text is empty when the paragraph or its block is not found, so the caller has to check
    // it before running it.
    return text;
}

// Each test gets its own program folder, runs the program there as a separate process and judges
// it by exit status, error output and the files it leaves. The members are built in order: program
// must come before files, which takes its path from it.
struct Orvex_Program : testing::Test {
    // The formats are also registered in the test process, because the tests themselves write
    // input fields and read the saved ones.
    static void SetUpTestSuite() { qor::register_plugins("*.3dio", nullptr); }

    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    std::string files = program.root / "files";

    Orvex_Program() {
        program.add_module(orvex_test::test_modules + "/orvex_ops.3zari");
        // The decoy is a module that must not be loaded; the first test looks for its name in the
        // collection file.
        program.add_module(std::string(VARNOK_BUILD_DIR) + "/tests/orvex-decoy/orvex_decoy.3zari",
                           true);
        fs::create_directories(files);
        // Two blocks of 3 x 2 nodes lie in the same place, with values 0 to 5 and 10 to 15. The
        // picking tests depend on that overlap.
        orvex_test::write_grid(files + "/grid.xyz", {0, 10});
    }

    // The script lies beside the grid and is named relative to the start folder,
    // so its own relative paths must be taken from its folder. No --headless:
    // the script alone runs without a display.
    run_result run_script(const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before the program starts.
        std::ofstream(files + "/run.txt") << text;
        return varnok_test::run(program, {"--script", "../files/run.txt"}, true);
    }
};

TEST_F(Orvex_Program, operations_load_from_the_program_folder_never_the_current_one) {
    // A script holding just a comment is enough: starting the program already loads the operations
    // and writes the collection.
    const run_result r = run_script("# nothing to do\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string collection = varnok_test::read_file(program.bin + "/Orvex.col");
    // The brackets around the name match a whole entry and not a part of a longer name.
    EXPECT_NE(collection.find(">tools3d.chm<"), std::string::npos) << collection;
    EXPECT_NE(collection.find(">kel3d.chm<"), std::string::npos);
    EXPECT_EQ(collection.find("decoy"), std::string::npos);
}

TEST_F(Orvex_Program, a_script_opens_a_grid_runs_an_operation_and_saves_the_result) {
    // The file answer stands before the menu step because Open asks for it as soon as it runs; the
    // relative names are taken from the script's folder.
    const run_result r = run_script("file grid.xyz\n"
                                    "menu File/Open...\n"
                                    "menu Tools/Add One\n"
                                    "save out.xyz\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // This text in the error output would tell of a dialog that found no answer in the script.
    EXPECT_EQ(r.err.find("not scripted"), std::string::npos) << r.err;
    // One is added to each value of both blocks: 0 to 5 become 1 to 6, and 10 to 15 become 11 to
    // 16.
    EXPECT_EQ(orvex_test::file_values(files + "/out.xyz"),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}));
}

// The view at 200 x 200 shows the grid's box (0 .. 2 by 0 .. 1) fitted: node
// (1, 0) of the first block lies at client pixel (100, 149). Without a current
// function the dialog's F is off, so X is edited.
TEST_F(Orvex_Program, a_script_edits_a_picked_node_through_the_point_dialog) {
    // The picture step comes first to set the view to 200 x 200, on which the pixel depends. Half
    // the height, 100 pixels, shows one unit, and the node lies half a unit below the middle, so
    // it is found about 50 pixels down from 100. The dialog's answers stand before the click, as
    // they must be waiting when they are needed.
    const run_result r = run_script("file grid.xyz\n"
                                    "menu File/Open...\n"
                                    "picture p.png 200 200\n"
                                    "menu Edit/Point...\n"
                                    "dialog Point\n"
                                    "  set 1025 1.25\n"
                                    "  ok\n"
                                    "mouse down 100 149 1\n"
                                    "mouse up 100 149 0\n"
                                    "save out.xyz\n");
    ASSERT_EQ(r.status, 0) << r.err;
    qor::field_data<double> data;
    ASSERT_TRUE(read_field(data, files + "/out.xyz"));
    ASSERT_EQ(data.master.blocks_number(), 2);
    // Nodes are stored along the first direction, so data[1] is node (1, 0), whose x was 1 before
    // the edit.
    EXPECT_EQ(data.master.nodes[0].data[1].x, 1.25);
    EXPECT_EQ(data.master.nodes[1].data[1].x, 1) << "the first block's node is nearer first";
}

// A Shift-click selects the block nearest along the ray (of the two that lie
// on each other, the later), Copy and Paste append it once more.
TEST_F(Orvex_Program, a_script_selects_a_block_by_a_shift_click_and_pastes_a_copy) {
    // The last number of a mouse step holds the Windows key flags: 1 for the left button and 4 for
    // Shift. So 5 presses with Shift held, and 4 lets the button go while Shift stays down.
    const run_result r = run_script("file grid.xyz\n"
                                    "menu File/Open...\n"
                                    "picture p.png 200 200\n"
                                    "mouse down 100 149 5\n"
                                    "mouse up 100 149 4\n"
                                    "menu Edit/Copy\n"
                                    "menu Edit/Paste\n"
                                    "save out.xyz\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Three blocks of six values: the two of the grid, then 10 to 15 again. A copy of the first
    // block would have ended in 0 to 5.
    EXPECT_EQ(orvex_test::file_values(files + "/out.xyz"),
              (std::vector<double>{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14,
                                   15}));
}

// The family added in the first opening is there to be chosen in the second.
TEST_F(Orvex_Program, a_script_adds_a_family_and_finds_it_listed) {
    // Answers are queued ahead of the command that opens their dialog. The click in Families opens
    // Name, whose answers follow, and the first command 33088 uses both. The second opening
    // selects Fin, a step that cannot be done unless the name is listed.
    const run_result r = run_script("file grid.xyz\n"
                                    "menu File/Open...\n"
                                    "dialog Families\n"
                                    "  click 1334\n"
                                    "  ok\n"
                                    "dialog Name\n"
                                    "  set 1344 Fin\n"
                                    "  ok\n"
                                    "command 33088\n"
                                    "dialog Families\n"
                                    "  select 1328 Fin\n"
                                    "  ok\n"
                                    "command 33088\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("not scripted"), std::string::npos) << r.err;
}

TEST_F(Orvex_Program, the_readme_example_runs) {
    qor::field_data<double> data;
    // The example expects a wing.dat beside the script, so one is made: 3 x 2 nodes with values
    // counting up from 5, which gives the 5 to 10 checked below.
    orvex_test::add_block(data.master, 3, 2, 0, 5);
    write_field(data, files + "/wing.dat");
    const std::string example = readme_example();
    // Stops here if the README block was not found; an empty script would run without complaint
    // and the failure would show up later with no hint of its cause.
    ASSERT_NE(example.find("save wing.xyz"), std::string::npos) << example;
    const run_result r = run_script(example);
    ASSERT_EQ(r.status, 0) << r.err;
    // The name comes back from the Tecplot file in lower case.
    EXPECT_EQ(orvex_test::file_values(files + "/wing.xyz", "cp"),
              (std::vector<double>{5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(fs::is_regular_file(files + "/wing.png"));
}

TEST_F(Orvex_Program, a_failing_script_names_the_step_and_its_line_and_exits_1) {
    const struct {
        const char* text;
        const char* error;
        bool saved;
    } cases[] = {
        {"file grid.xyz\nmenu File/Open...\nmenu Tools/Foo\nsave out.xyz\n",
         "Orvex: ../files/run.txt:3: menu Tools/Foo: no menu item Tools/Foo\n", false},
        // Read whole before anything runs: the save on line 1 never happens.
        {"file grid.xyz\nmenu File/Open...\nsave out.xyz\n  ok\n",
         "Orvex: ../files/run.txt:4: ok: cannot parse the line: ok follows no open dialog\n",
         false},
        {"save out.xyz\n", "Orvex: ../files/run.txt:1: save out.xyz: ", false},
        {"file grid.xyz\nmenu File/Open...\nanswer yes\nsave out.xyz\n",
         "Orvex: ../files/run.txt:3: message box: scripted answer not used\n", true},
    };
    for (const auto& c : cases) {
        // The output of the round before must go, or its file would be taken for one saved in this
        // round.
        fs::remove(files + "/out.xyz");
        const run_result r = run_script(c.text);
        EXPECT_EQ(r.status, 1) << c.text;
        // Searched for and not compared whole, because the third case gives just the beginning of
        // its message and leaves the reason open.
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(files + "/out.xyz"), c.saved) << c.text;
    }
}

TEST_F(Orvex_Program, a_command_line_file_that_gives_nothing_ends_the_program_with_its_reason) {
    // Neither the folder nor the file exists; the message must carry the full path and the reason.
    const std::string missing = program.root / "absent/run7.xyz";
    const run_result r = varnok_test::run(program, {"--headless", missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Orvex: Cannot read " + missing + "\nThe file does not exist."),
              std::string::npos)
        << r.err;

    // The grid is readable here and the script is not, so a good file on the command line must not
    // hide the failure of the script.
    const run_result opened = varnok_test::run(
        program, {"--script", "../files/none.txt", files + "/grid.xyz"}, true);
    EXPECT_EQ(opened.status, 1) << "the script cannot be read";
    EXPECT_NE(opened.err.find("Orvex: cannot read the script ../files/none.txt"), std::string::npos)
        << opened.err;
}

} // namespace

namespace {

TEST_F(Orvex_Program, a_script_chooses_the_field_variable_turns_the_view_and_pictures_the_spectrum_bar) {
    // Each dialog's answers come before the menu step that uses them. Box 1169 is switched off and
    // on again in two openings of Fashion, so the run ends with it on. The view goes from Iso back
    // to Front before the picture is made.
    const run_result r = run_script("file grid.xyz\n"
                                    "menu File/Open...\n"
                                    "dialog Field Variable\n"
                                    "  click 1063\n"
                                    "  select 1061 Cp\n"
                                    "  ok\n"
                                    "menu Options/Field Variable ...\n"
                                    "menu View/Spectrum Bar\n"
                                    "menu View/Projection/Iso\n"
                                    "menu View/Projection/Front (XY)\n"
                                    "menu View/Rotate\n"
                                    "menu View/Zoom Fit\n"
                                    "dialog Fashion\n"
                                    "  check 1169 0\n"
                                    "  ok\n"
                                    "menu Options/Fashion...\n"
                                    "dialog Fashion\n"
                                    "  check 1169 1\n"
                                    "  ok\n"
                                    "menu Options/Fashion...\n"
                                    "picture bar.png 300 240\n"
                                    "file view.bmp\n"
                                    "menu File/Image Export...\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // "BM" are the two letters that begin a Windows bitmap file.
    EXPECT_EQ(varnok_test::read_file(files + "/view.bmp").substr(0, 2), "BM");
    const varnok_test::png_picture p(files + "/bar.png");
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.width(), 300);
    // The big bar's strip: x 233 .. 251, bands of 200 / 128 pixels from y 10 up.
    palette rainbow;
    // Bands near both ends and between them, so that a strip turned upside down or stretched would
    // show wrong colours.
    for (int band : {3, 40, 90, 124}) {
        const RGBA& c = rainbow.entries[size_t(band)];
        // The bar counts from the bottom and the picture from the top, row 239 being the last.
        // Band 3 has its middle at 10 + 3.5 * 1.5625 = 15.47, cut to 15, so y is 224; the 0.5
        // keeps the sample away from the edges of the band.
        const int y = 239 - int(10 + (band + 0.5) * 200 / 128.0);
        // Column 242 is the middle of the strip from 233 to 251, clear of its borders.
        const ui::colorref got = p.at(242, y);
        SCOPED_TRACE(testing::Message() << "band " << band << " y " << y);
        // The palette holds its parts as 0 to 1 and the picture as 0 to 255, so they are scaled,
        // with a few steps left for rounding.
        EXPECT_NEAR(ui::get_r(got), 255 * c.red, 4);
        EXPECT_NEAR(ui::get_g(got), 255 * c.green, 4);
        EXPECT_NEAR(ui::get_b(got), 255 * c.blue, 4);
    }
}

} // namespace

namespace {

// The view placed by hand, the background chosen red in Appearance, the
// viewport dialog, then the picture: every step as the user takes it.
TEST_F(Orvex_Program, a_script_moves_the_view_by_hand_and_paints_the_background_red) {
    // The colour answer stands after the Appearance block but before the menu step, because the
    // click on 1071 inside that dialog asks for it. The last picture step gives no size, so the
    // checks below take theirs from the picture itself.
    const run_result r = run_script("file grid.xyz\n"
                                    "menu File/Open...\n"
                                    "dialog Manual Viewing\n"
                                    "  tab 1\n"
                                    "  mouse down 214 124\n" // "X +" of Scroll / Zoom
                                    "  ok\n"
                                    "menu View/Manual...\n"
                                    "dialog Appearance\n"
                                    "  click 1071\n"
                                    "  ok\n"
                                    "color 255 0 0\n"
                                    "menu Options/Appearance...\n"
                                    "command 32820\n"
                                    "picture p.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Points the settings of the test process at the home folder of the program that has just run;
    // without it the two reads below would look elsewhere. The guard has to live until they are
    // done.
    varnok_test::env_guard home{"VARNOK_HOME", program.home.c_str()};
    // The parts are stored as fractions, so the full red of 255 reads back as "1".
    EXPECT_EQ(read_string_setting("Appearance", "BkgrRed", "absent"), "1");
    EXPECT_EQ(read_string_setting("Appearance", "BkgrGreen", "absent"), "0");
    const varnok_test::png_picture p(files + "/p.png");
    ASSERT_TRUE(p.ok());
    ASSERT_GT(p.width(), 10);
    // The last column and row are one less than the size, as pixels count from 0.
    const int w = p.width() - 1, h = p.height() - 1;
    // The corners are sampled because the fitted grid lies around the middle and leaves them to
    // the background.
    for (const ui::point c : {ui::point{0, 0}, ui::point{w, 0}, ui::point{0, h}, ui::point{w, h}})
        EXPECT_EQ(p.at(c.x, c.y), ui::rgb(255, 0, 0)) << c.x << "," << c.y;
}

} // namespace

namespace {

// The field filter from a script: the saved values are those of the filter
// called directly with the dialog's values.
TEST_F(Orvex_Program, a_script_filters_the_field_variable_with_four_neighbours) {
    qor::field_data<double> data;
    // The grid has 30 x 30 nodes, which makes the 900 values filled in below.
    orvex_test::add_block(data.master, 30, 30, 0, 0);
    auto* cp = static_cast<orvex_test::scalar_field*>(data.master.fields[0]);
    // A sine wave with a sawtooth of 0 to 6 on top gives values that jump between neighbours, so
    // the filter has something to smooth at nearly all nodes.
    for (int i = 0; i < 900; ++i)
        cp->value_at(0, i) = std::sin(0.37 * i) * 10 + (i % 7);
    write_field(data, files + "/wing.dat");
    const run_result r = run_script("file wing.dat\n"
                                    "menu File/Open...\n"
                                    "dialog Field Variable\n"
                                    "  click 1063\n"
                                    "  select 1061 cp\n"
                                    "  ok\n"
                                    "menu Options/Field Variable ...\n"
                                    "dialog Field Filtering\n"
                                    "  set 1151 4\n"
                                    "  ok\n"
                                    "menu Edit/Filter...\n"
                                    "save out.xyz\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Orvex: progress 100%"), std::string::npos) << r.err;

    qor::field_data<double> direct;
    // Read back from wing.dat and not taken from data, so that both sides start from the same
    // values as they came through the file.
    ASSERT_TRUE(read_field(direct, files + "/wing.dat"));
    const std::vector<double> before = orvex_test::values_of(direct.master, 0, "cp");
    // The normals are made before filtering, since here no document does it after reading.
    direct.master.compute_normals();
    FilterParams p;
    // The same 4 that the script sets in control 1151; the other parameters have to match what the
    // dialog offers unchanged.
    p.maxNeighbours = 4;
    // This is 1.45. With a spacing of 1 between nodes it reaches a diagonal neighbour at 1.414 but
    // not the next node in a row at 2.
    p.radius = 0.1 * 14.5; // half the 29 units of the grid's side
    // The limits span the whole range of values in the block. They must be taken before
    // filter_field runs, as it changes the field in place.
    p.functionMin = *std::min_element(before.begin(), before.end());
    p.functionMax = *std::max_element(before.begin(), before.end());
    // Ten degrees are turned into radians with acos(-1) as pi; the cosine is about 0.985.
    p.cosAngle = std::cos(10 * (std::acos(-1.0) / 180));
    filter_field(direct.master, direct.master.field_index("cp"), p, -1);
    const std::vector<double> expected = orvex_test::values_of(direct.master, 0, "cp");
    const std::vector<double> saved = orvex_test::file_values(files + "/out.xyz", "cp");
    // Asserted because the loop below reads both lists with one index.
    ASSERT_EQ(saved.size(), expected.size());
    int changed = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        // The saved values have been through a file once more, so they are compared with a small
        // tolerance and not for equality.
        EXPECT_NEAR(saved[i], expected[i], 1e-5) << i;
        changed += std::fabs(expected[i] - before[i]) > 1e-3;
    }
    // More than 800 of the 900 values must have moved; otherwise the comparison would also hold
    // for a filter that did nothing on both sides.
    EXPECT_GT(changed, 800) << "the filter changed the values";
}

} // namespace
