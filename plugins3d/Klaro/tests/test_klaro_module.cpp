// The module as the field viewer loads it: its records, the faces-size dialog
// driven by the headless script, and the commands run from a script of the
// assembled program.
#include "klaro/destruct_mesh.h"
#include "klaro/dlg_edit_destruct.h"
#include "klaro_fixtures.h"
#include "orvex_fixture.h"

#include "api/settings.h"
#include "daxo/record_predicates.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/plugin_3zari.h"
#include "varnok_test/program_run.h"

#include <gtest/gtest.h>

namespace {

TEST(Klaro_Module, records_in_the_edit_menu_enabled_with_a_mesh) {
    qor::register_plugins("Klaro.3zari", VARNOK_BIN_DIR);
    plg3dapi_plug_info *info = varnok_test::checked_3zari_record("Klaro");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->records.size(), 3u);
    // The unnamed first record is held only to its group, name and topic; the loop skips the
    // remaining checks for it.
    const struct {
        const char *name, *topic;
    } expected[] = {{"", ""},
                    {"Destruct Mesh...", "klaro.chm::/html/destruct_mesh.htm"},
                    {"Redirect Normal", "klaro.chm::/html/redirect_normal.htm"}};
    // One master without blocks and one with a single grid, to see the enabled predicate answer
    // both ways.
    qor::field_data<double> empty, grid;
    orvex_test::add_block(grid.master, 3, 2, 0, 0);
    for (size_t r = 0; r < 3; ++r) {
        const plg3dapiFormatInfo &record = info->records[r];
        EXPECT_EQ(record.group, "Edit");
        EXPECT_EQ(record.name, expected[r].name);
        EXPECT_EQ(record.help_topic, expected[r].topic);
        if (r == 0)
            continue;
        // The description is the name without its dots. For "Redirect Normal" find gives npos, and
        // substr(0, npos) is the whole name.
        EXPECT_EQ(record.description, record.name.substr(0, record.name.find("...")));
        EXPECT_EQ(record.help_file, "klaro.chm");
        EXPECT_FALSE(record.enabled(empty));
        EXPECT_TRUE(record.enabled(grid));
        EXPECT_TRUE(record.rebuild_all());
    }
}

// The order of the members matters: home must exist before settings takes its path, and since
// destruction runs in reverse, the folder outlives the guard that names it.
struct Klaro_Dialog : testing::Test {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;

    // The faces size the dialog checks when it comes up: 3, 4 or 0 for none.
    int checked = -1;
    // Scripts the dialog before do_modal brings it up; callers chain their clicks and the closing
    // button after the look. The value noted in checked is the control id, 1050 or 1051, or 0 when
    // neither button is checked.
    ui::dialog_entry &look() {
        return script->dialog("Destruct Mesh").then([this](ui::window &w) {
            auto &d = static_cast<ui::dialog &>(w);
            checked = d.get_checked_radio_button(dlgEditDestruct::IDC_TRIANGLES,
                                                 dlgEditDestruct::IDC_QUADRILATERALS);
        });
    }
    // Read as text with the default "none", so that a size never stored can be told from a number.
    std::string stored() { return read_string_setting("DestructMesh", "FacesSize", "none"); }
};

TEST_F(Klaro_Dialog, checks_the_stored_size_and_stores_only_on_ok) {
    look().click(dlgEditDestruct::IDC_QUADRILATERALS).ok();
    dlgEditDestruct first;
    EXPECT_EQ(first.do_modal(), ui::IDOK);
    EXPECT_EQ(checked, dlgEditDestruct::IDC_TRIANGLES); // nothing stored yet: 3
    EXPECT_EQ(first.faces_size, 4);
    EXPECT_EQ(stored(), "4");

    // The click sets second.faces_size to 3 in memory, but Cancel does not go through on_ok, so
    // the stored 4 remains.
    script->dialog("Destruct Mesh").click(dlgEditDestruct::IDC_TRIANGLES).cancel();
    dlgEditDestruct second;
    EXPECT_EQ(second.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(stored(), "4");

    write_int_setting("DestructMesh", "FacesSize", 7);
    look().cancel();
    // A new object for each step, because the setting is read in the constructor.
    dlgEditDestruct third;
    third.do_modal();
    EXPECT_EQ(checked, 0);
}

TEST_F(Klaro_Dialog, the_command_takes_the_size_and_cancel_changes_nothing) {
    using namespace klaro_test;
    qor::field_data<double> data;
    orvex_test::add_block(data.master, 3, 2, 0, 0);
    shown_blocks shown(data.master);
    const std::string before = block_state(data.master, 0);

    // Cancel makes the command return before it reaches destruct_mesh, even though a button was
    // clicked.
    script->dialog("Destruct Mesh").click(dlgEditDestruct::IDC_QUADRILATERALS).cancel();
    klaro::destruct_mesh_command(data);
    EXPECT_EQ(block_state(data.master, 0), before);

    // A stored size neither button stands for reaches the re-meshing, which
    // refuses it before any block changes.
    write_int_setting("DestructMesh", "FacesSize", 5);
    // OK without a click keeps the 5 that was read, and on_ok stores it again. The next run
    // therefore starts from 5 too, and its click on the triangle button brings the size back to 3.
    script->dialog("Destruct Mesh").ok();
    EXPECT_TRUE(varnok_test::throws<qor::IndexError>([&] { klaro::destruct_mesh_command(data); },
                                                     "field_proc", 111, "Index error!"));
    EXPECT_EQ(block_state(data.master, 0), before);

    script->dialog("Destruct Mesh").click(dlgEditDestruct::IDC_TRIANGLES).ok();
    klaro::destruct_mesh_command(data);
    EXPECT_EQ(corners_of(data.master, 0),
              (std::vector<std::vector<int>>{{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}}));
}

TEST(Klaro_Program, a_script_re_meshes_reverses_and_saves_the_field) {
    qor::register_plugins("*.3dio", nullptr); // to read the saved file back
    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    program.add_module(varnok_test::bin_dir + "/Klaro.3zari");
    const std::string files = program.root / "files";
    std::filesystem::create_directories(files);
    orvex_test::write_grid(files + "/grid.xyz", {0, 10});
    // The answers for the dialog come before the menu line that opens it. Control 1051 is
    // IDC_QUADRILATERALS.
    varnok_test::write_file(files + "/run.txt", "file grid.xyz\n"
                                                "menu File/Open...\n"
                                                "dialog Destruct Mesh\n"
                                                "  click 1051\n"
                                                "  ok\n"
                                                "menu Edit/Destruct Mesh...\n"
                                                "menu Edit/Redirect Normal\n"
                                                "save out.xyz\n");
    const varnok_test::run_result r =
        varnok_test::run(program, {"--script", files + "/run.txt"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    qor::field_data<double> data;
    ASSERT_TRUE(read_field(data, files + "/out.xyz"));
    ASSERT_EQ(data.master.blocks_number(), 2);
    // Re-meshing gives 0, 1, 4, 3 and 1, 2, 5, 4; exchanging corners 1 and 3 then gives the lists
    // below. A block read back as structured would give an empty list.
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(klaro_test::corners_of(data.master, b),
                  (std::vector<std::vector<int>>{{0, 3, 4, 1}, {1, 4, 5, 2}}));
        EXPECT_EQ(data.master.topology(b)->size().second, 4);
    }
    // The values stay in node order because reversing corners moves no node. Redirecting the
    // structured grid before re-meshing would have mirrored each row of three.
    EXPECT_EQ(orvex_test::file_values(files + "/out.xyz"),
              (std::vector<double>{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}));
}

} // namespace
