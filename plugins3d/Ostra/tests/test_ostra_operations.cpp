// The dialogs, the import in its four modes and the export, driven by the
// headless script.
#include "avus_files.h"
#include "ostra/dlg_avus.h"
#include "ostra/dlg_export_avus.h"
#include "ostra/ostra_operations.h"

#include "daxo/format_managers.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace ostra_test;
using master_t = qor::FieldMaster<qor::xyzVec<double>>;
using scalar_field = qor::Field<double, qor::xyzVec<double>>;

// Runs the import and export dialogs and the operations behind them without a screen, and compares
// the indexed carry-over of values with the plain one. The fixture writes a grid, a solution and a
// boundary conditions file into a temporary folder for each of its tests. A test first queues the
// answers on the script, then calls the dialog or operation that uses them up, and last looks at
// the data, the files or the messages shown. The queue must follow the order in which the prompts
// appear.
struct Ostra : testing::Test {
    varnok_test::temp_folder dir;
    varnok_test::ui_script script;
    std::string grid, pix, bc;

    void SetUp() override {
        reset_solution_header();
        grid = dir / "g.grd";
        write_file(grid, unformatted_grid(two_cubes(), 4));
        pix = dir / "s.pix";
        write_file(pix, counting_pix());
        bc = dir / "w.bc";
        write_file(bc, "h1\nh2\nh3\nh4\n-2\nend\nsolid wall\na\nb\nc\n");
    }
    static void write_file(const std::string &path, const std::string &bytes) {
        varnok_test::write_file(path, bytes);
    }
    // Picks the message boxes out of everything shown since the last clear_shown, in order; file
    // dialogs and other kinds are left out. Tests that show several things clear the record first
    // to look at one step alone.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto &s : script->shown())
            if (s.kind == ui::shown_kind::message)
                out.push_back(s.text);
        return out;
    }
};

// Takes a snapshot of the enabled controls on opening, after each of the four mode buttons and
// after each change of the check box: 1 + 4 + 2 = 7 snapshots.
TEST_F(Ostra, the_import_dialog_opens_on_all_bounds_and_follows_the_mode_rule) {
    const int section[] = {1022, 1023, 1024, 1025, 1026, 1027, 1028};
    // Which controls each mode enables: section, mesh box, bc box.
    const bool rule[4][3] = {{true, false, false}, {false, true, false},
                             {false, false, true}, {false, false, false}};
    std::vector<std::array<bool, 3>> seen;
    auto record = [&](ui::window &w) {
        auto &d = static_cast<ui::dialog &>(w);
        // True only if all seven section controls are enabled, so false means that at least one is
        // disabled, not that all are.
        bool s = true;
        for (int id : section)
            s = s && d.is_item_enabled(id);
        seen.push_back({s, d.is_item_enabled(1016) && d.is_item_enabled(1017),
                        d.is_item_enabled(1018) && d.is_item_enabled(1019)});
        // Checked at each snapshot: the field path box is enabled exactly while its check box is
        // on.
        EXPECT_EQ(d.is_item_enabled(1020), d.is_dlg_button_checked(1015) == 1);
    };
    auto &entry = script->dialog("Options").then(record);
    for (int id : {1011, 1012, 1013, 1014})
        entry.click(id).then(record);
    // These last two snapshots serve the field path rule alone; their mode flags are not compared
    // below.
    entry.check(1015, 1).then(record).check(1015, 0).then(record).cancel();
    dlgAvus d;
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], (std::array<bool, 3>{false, false, false}));
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(seen[std::size_t(m) + 1], (std::array<bool, 3>{rule[m][0], rule[m][1], rule[m][2]}));
}

// Tries both sides of each limit: 2 and 1000 are accepted, 1 and 1001 are not.
TEST_F(Ostra, the_resolution_is_checked_and_empty_path_boxes_insist_only_on_import) {
    for (const auto &[n, accepted] : std::vector<std::pair<std::string, bool>>{
             {"1", false}, {"1001", false}, {"2", true}, {"1000", true}}) {
        SCOPED_TRACE(n);
        auto &entry = script->dialog("Options").click(1011).set(1028, n).ok();
        // A refused OK leaves the dialog open, so the script needs a cancel to end it, and
        // do_modal then returns IDCANCEL.
        if (!accepted)
            entry.cancel();
        dlgAvus d;
        EXPECT_EQ(d.do_modal(), accepted ? ui::IDOK : ui::IDCANCEL);
        if (accepted)
            EXPECT_EQ(d.resolution, std::stoi(n));
    }
    // Drops whatever the loop above has shown, so that the next comparison sees the messages of
    // the focus change only.
    script->clear_shown();
    // Moving the focus away from the empty path box 1018 is what brings up the message; the same
    // move in the export dialog further down must stay silent.
    script->dialog("Options").click(1013).focus(1018).focus(1011).cancel();
    script->answer(ui::IDOK, "Insert name, please");
    dlgAvus import;
    import.do_modal();
    EXPECT_EQ(messages(), (std::vector<std::string>{"Insert name, please"}));
    script->clear_shown();
    script->dialog("Options").focus(1022).focus(1020).cancel();
    dlgExportAvus exporting;
    exporting.do_modal();
    EXPECT_TRUE(messages().empty());
}

TEST_F(Ostra, the_bc_browse_offers_all_files_first) {
    script->dialog("Options").click(1013).click(1019).cancel();
    // Answers the file dialog opened by the click on 1019; its filters are recorded even though no
    // file is picked.
    script->file_cancel();
    dlgAvus d;
    d.do_modal();
    const ui::shown_record *file = nullptr;
    for (const auto &s : script->shown())
        if (s.kind == ui::shown_kind::file)
            file = &s;
    ASSERT_NE(file, nullptr);
    ASSERT_GE(file->filters.size(), 3u);
    EXPECT_EQ(file->filters[0].label, "Available Files (*.bc;*.cbc)");
}

// After each way out, by Cancel or by answering No, the master must still have no blocks.
TEST_F(Ostra, import_cancel_and_the_questions_of_missing_files) {
    master_t master;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    script->dialog("Options").cancel();
    avus_import(grid, master, flow, features);
    EXPECT_EQ(master.blocks_number(), 0);

    // A wrong bc file, Yes: the dialog comes back as it was left; then No.
    int mode_seen = -1;
    script->dialog("Options").click(1013).set(1018, dir / "none.bc").ok();
    script->answer(ui::IDYES, "Boudary Conditions file wrong or absent");
    script->dialog("Options").then([&](ui::window &w) {
        mode_seen = static_cast<ui::dialog &>(w).get_checked_radio_button(1011, 1014);
    }).ok();
    script->answer(ui::IDNO, "Boudary Conditions file wrong or absent");
    // Uses up four queued answers: OK with a missing file, Yes, OK again with the same path, then
    // No, which ends the import.
    avus_import(grid, master, flow, features);
    EXPECT_EQ(mode_seen, 1013);
    EXPECT_EQ(master.blocks_number(), 0);

    // The grid itself is good here; the missing field file alone is enough, after No, to keep the
    // geometry out too.
    script->dialog("Options").check(1015, 1).set(1020, dir / "none.pix").ok();
    script->answer(ui::IDNO, "Field file wrong or absent");
    avus_import(grid, master, flow, features);
    EXPECT_EQ(master.blocks_number(), 0);
}

// The three imports go into the same master, and each must append one block to those already
// there: 1, 2, then 3.
TEST_F(Ostra, import_of_walls_a_plate_and_a_mesh) {
    master_t master;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    script->dialog("Options").click(1013).set(1018, bc).check(1015, 1).set(1020, pix).ok();
    avus_import(grid, master, flow, features);
    EXPECT_EQ(master.blocks_number(), 1);
    EXPECT_EQ(master.fields.size(), 6u);

    // A plate through the middle of the cubes, no field file: geometry only.
    script->dialog("Options").click(1011).select(1023, "Y").set(1022, "0.5").set(1028, "3").ok();
    avus_import(grid, master, flow, features);
    ASSERT_EQ(master.blocks_number(), 2);
    EXPECT_EQ(master.nodes_number(1), 9);
    // Node 4 is the centre of the 3 by 3 plate; its y is the position typed into the dialog.
    EXPECT_EQ(master.nodes[1].data[4].y, 0.5);

    // A mesh through a stub format, with a field of its own.
    static master_t mesh;
    // Static, so that the reader lambda below can use it without a capture; it is emptied first
    // because a repeated run in the same process would find the old content.
    mesh = master_t();
    mesh.resize(1);
    mesh.set_nodes_number(0, 3);
    // The three nodes are not on one line and span the plane y = 0.5, which cuts the cubes;
    // sampling needs such a plane.
    mesh.nodes[0].data[0] = qor::xyzVec<double>(0.5, 0.5, 0);
    mesh.nodes[0].data[1] = qor::xyzVec<double>(0.5, 0.5, 1);
    mesh.nodes[0].data[2] = qor::xyzVec<double>(1.5, 0.5, 0.5);
    mesh.set_topology(0, new qor::UnstructMeshElement<3>(1, 0));
    static_cast<qor::UnstructMeshElement<3> *>(mesh.topology(0))->elements[0] = {0, 1, 2};
    mesh.add_double_field()->set_name("Own");
    static_cast<scalar_field *>(mesh.fields[0])->set_block(0, 3);
    for (int i = 0; i < 3; ++i)
        static_cast<scalar_field *>(mesh.fields[0])->blocks[0].data[i] = 40 + i;
    plg3dFormatInfo stub;
    stub.extension = "stub";
    stub.can_read = stub.unstructured = stub.values = true;
    stub.description = "Stub";
    stub.read = [](const std::string &, master_t &m, qor::ambient_flow<double> &,
                   qor::mesh_features<double> &) { m = mesh; };
    qor::install_3dio_formats({stub});
    // The content is of no matter, as the stub ignores the path and hands back the mesh built
    // above.
    write_file(dir / "m.stub", "x");
    script->dialog("Options").click(1012).set(1016, dir / "m.stub").check(1015, 1).set(1020, pix).ok();
    avus_import(grid, master, flow, features);
    // The installed formats outlive the import, so the stub is taken out before any check can end
    // the test.
    qor::install_3dio_formats({});
    ASSERT_EQ(master.blocks_number(), 3);
    auto *own = static_cast<scalar_field *>(master.find_field("Own"));
    ASSERT_NE(own, nullptr);
    // The mesh is the third block, index 2, and its node 1 carries 40 + 1.
    EXPECT_EQ(own->blocks[2].data[1], 41);
    auto *density = static_cast<scalar_field *>(master.find_field("Density"));
    ASSERT_TRUE(density->has_data(2));
    // A sampled value is a weighted mean of grid values, so it cannot leave their range; the
    // limits leave a margin of 0.1 around 1 to 12.
    EXPECT_GT(density->blocks[2].data[0], 0.9);
    EXPECT_LT(density->blocks[2].data[0], 12.1);
}

TEST_F(Ostra, the_import_entry_shows_a_file_error) {
    qor::field_data<double> data;
    // A single blank is no grid, so reading fails after the dialog has been accepted; the entry
    // must turn that into a message and leave the data empty.
    write_file(dir / "bad.grd", " ");
    script->file({dir / "bad.grd"});
    script->dialog("Options").click(1011).ok();
    script->answer(ui::IDOK, "File error!");
    testing::internal::CaptureStdout();
    import_avus_field(data);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(messages(), (std::vector<std::string>{"File error!"}));
    EXPECT_EQ(data.master.blocks_number(), 0);
}

// The viewer's values at the grid's boundary nodes, fourth nodes of quads
// included; an empty field path makes a whole file of zeros elsewhere.
TEST_F(Ostra, export_carries_the_function_onto_the_boundary_nodes) {
    qor::field_data<double> data;
    master_t &m = data.master;
    m.resize(1);
    m.set_nodes_number(0, 12);
    // The type needs its namespace here because the fixture's string member of the same name hides
    // it.
    const ostra_test::grid g = two_cubes();
    for (int k = 0; k < 12; ++k) {
        const auto &p = g.nodes[std::size_t(k)];
        // Viewer nodes run in reverse order and lie 4e-6 off in x and y, so the export can match
        // them by position within a tolerance, but not by index or exact equality.
        m.nodes[0].data[11 - k] = qor::xyzVec<double>(p.x + 4e-6, p.y - 4e-6, p.z);
    }
    m.add_double_field()->set_name("Pressure");
    static_cast<scalar_field *>(m.fields[0])->set_block(0, 12);
    for (int i = 0; i < 12; ++i)
        static_cast<scalar_field *>(m.fields[0])->blocks[0].data[i] = 100 + i;
    data.function_name = "Pressure";

    // The first pass has no field file and the second starts from the pix; the function must
    // replace the pressure in both, while the other variables stay zero or keep the file's values.
    for (const std::string &field : {std::string(), pix}) {
        SCOPED_TRACE(field);
        const std::string out = dir / (field.empty() ? "zeros.pix" : "from_file.pix");
        script->dialog("Options").set(1022, grid).set(1020, field).ok();
        script->file({out});
        testing::internal::CaptureStdout();
        export_field_to_avus(data);
        solution_variables back;
        qor::ambient_flow<double> flow;
        read_avus_solution(out, 12, back, flow);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_EQ(back.size(), 6u);
        std::vector<float> expected;
        // Grid node k sits at viewer index 12 - k, whose value is 100 + 12 - k: 111 for node 1 and
        // 100 for node 12. Floats hold these exactly, so the lists are compared for equality.
        for (int k = 1; k <= 12; ++k)
            expected.push_back(float(100 + 12 - k));
        EXPECT_EQ(back.at("Pressure"), expected);
        // Entry 3 is node 4, whose U in the pix is 4.1.
        EXPECT_EQ(back.at("U")[3], field.empty() ? 0.0f : 4.1f) << printed;
    }

    // Cancelled save: nothing written, nothing shown.
    script->clear_shown();
    script->dialog("Options").set(1022, grid).ok();
    script->file_cancel();
    testing::internal::CaptureStdout();
    export_field_to_avus(data);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists(dir / "never.pix"));
    EXPECT_TRUE(messages().empty());

    script->dialog("Options").set(1022, dir / "none.grd").ok();
    script->answer(ui::IDNO, "Grid file wrong or absent");
    export_field_to_avus(data);
}

// Random viewer nodes, some within the tolerance of grid nodes and repeated
// across blocks: the indexed carry-over equals the plain one.
TEST(Ostra_Carry, the_indexed_carry_over_equals_the_plain_one) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    // Entry 0 is a filler, since grid nodes count from 1; the random picks below therefore use 1 +
    // rng() % 300.
    avus_nodes nodes(1);
    for (int k = 0; k < 300; ++k)
        nodes.push_back({u(rng), u(rng), u(rng)});
    master_t m;
    m.resize(3);
    m.add_double_field()->set_name("F");
    auto *f = static_cast<scalar_field *>(m.fields[0]);
    for (int b = 0; b < 3; ++b) {
        const int n = 101 + 37 * b;
        m.set_nodes_number(b, n);
        // Block 1 has nodes but no values, so both searches must pass over it.
        if (b != 1)
            f->set_block(b, n);
        for (int i = 0; i < n; ++i) {
            const auto &g = nodes[1 + rng() % 300];
            // One of five shifts, from -12e-6 to 12e-6 in steps of 6e-6, so nodes fall on both
            // sides of the tolerance.
            const double d = (int(rng() % 5) - 2) * 6e-6;
            m.nodes[b].data[i] = qor::xyzVec<double>(g.x + d, g.y - d, g.z + 0.5 * d);
            if (b != 1)
                f->blocks[b].data[i] = rng() % 1000;
        }
    }
    std::vector<std::int32_t> listed;
    for (int k = 1; k <= 300; k += 2)
        listed.push_back(k);
    // Carried values run from 0 to 999, so an entry still at -1 was not reached.
    std::vector<float> a(300, -1), b(300, -1);
    carry_values(listed, nodes, m, 0, a);
    carry_values_plain(listed, nodes, m, 0, b);
    EXPECT_EQ(a, b);
    // Guards against an empty comparison: two untouched lists would be equal as well.
    EXPECT_GT(std::count_if(a.begin(), a.end(), [](float v) { return v >= 0; }), 50);
}

} // namespace
