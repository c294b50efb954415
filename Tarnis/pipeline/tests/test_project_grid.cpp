// The project's grid record: loading, completeness, the prepared grid and the
// saving, over field formats installed for the test.
#include "tarnis/pipeline/project_grid.h"

#include "api/generic_error.h"
#include "api/field_selection.h"
#include "api/path_utils.h"
#include "daxo/field_io.h"
#include "kel/project_file.h"
#include "pipeline_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

// "grd": the file holds the number of blocks (each a flat 2 x 2 grid at the
// height of its number) and 1 when block 0 brings selection flags {1, 0, 1, 0}.
void read_grd(const std::string &path, master_t &master, qor::ambient_flow<double> &,
              qor::mesh_features<double> &) {
    std::ifstream in(path);
    // Both stay at zero when the file cannot be opened, so such a file reads as a grid without
    // blocks.
    int blocks = 0, selection = 0;
    in >> blocks >> selection;
    for (int k = 0; k < blocks; ++k) {
        // The next free index comes from the master itself, so blocks are appended after those
        // already there, while the height follows k. Node n sits at (n % 2, n / 2), so n = 3 gives
        // (1, 1).
        const int b = master.blocks_number();
        master.set_nodes_number(b, 4);
        for (int n = 0; n < 4; ++n)
            master.nodes[b].data[n] = V(n % 2, n / 2, k);
        master.set_topology(b, new qor::StructMesh(2, 2));
    }
    // Only block 0 gets flags, even with several blocks, which leaves the rest of the field for
    // the code under test to fill in.
    if (selection) {
        auto *flags = master.add_bool_field();
        flags->set_name("$_selection");
        flags->set_block(0, 4);
        for (int n = 0; n < 4; ++n)
            flags->blocks[0].data[n] = n % 2 == 0;
    }
}

void throw_on_read(const std::string &, master_t &, qor::ambient_flow<double> &,
                   qor::mesh_features<double> &) {
    // Raised before the master is touched, so a test sees a plain reading failure that must travel
    // up through the loader.
    qor::raise<qor::FileError>("test_reader", 1);
}

// Kept at namespace scope because write_dat is a free function with no access to the fixture. It
// outlives a single test, hence the clearing in SetUp.
std::vector<std::string> written;
void write_dat(const std::string &path, master_t &master, qor::ambient_flow<double> &,
               qor::mesh_features<double> &, int, bool) {
    // The path is noted before the file is created, so the list shows which name was asked for
    // even if the stream could not be opened.
    written.push_back(path);
    std::ofstream(path) << master.blocks_number();
}

class Tarnis_ProjectGrid : public tarnis_test::pipeline_test {
  protected:
    void SetUp() override {
        pipeline_test::SetUp();
        using tarnis_test::grid_format;
        // A null reader or writer makes a format one-way: "grd" and "bad" can only be loaded,
        // "dat" can only be saved. The extension of the file name picks between them.
        qor::install_3dio_formats({grid_format("grd", read_grd, nullptr),
                                   grid_format("bad", throw_on_read, nullptr),
                                   grid_format("dat", nullptr, write_dat)});
        written.clear();
    }

    // A text markers file with n markers.
    std::string markers_file(const std::string &name, int n) {
        // With n = 2 the lines are "10 20 0 0 1" and "11 21 0 0 1". With n = 0 the file exists but
        // is empty, which loads as a set of size 0 and not as an absent set.
        const std::string path = home / name;
        std::ofstream out(path);
        for (int k = 0; k < n; ++k)
            out << 10 + k << ' ' << 20 + k << " 0 0 1\n";
        return path;
    }
    std::string text_file(const std::string &name, const std::string &text) {
        const std::string path = home / name;
        std::ofstream(path) << text;
        return path;
    }
    // Only fills in the project's names and writes the files behind them; nothing is loaded yet. A
    // test that needs another reader or an absent file overrides the name afterwards.
    void project(int mesh_markers, int image_markers, const std::string &grid) {
        qor::kelStr &kel = get_kel();
        kel.mesh_mark_file = markers_file("mesh.mpt", mesh_markers);
        kel.image_mark_file = markers_file("image.mpt", image_markers);
        kel.mesh_file = text_file("grid.grd", grid);
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        // Dialogs and other records of the script are skipped, and the texts keep the order in
        // which they were shown.
        for (const auto &r : script.shown())
            if (r.kind == ui::shown_kind::message)
                out.push_back(r.text);
        return out;
    }
};

// Tells an absent set (-1) from one that is present but empty (0), which the expected columns
// below rely on.
int size_of(const qor::markersArray *m) {
    return m ? m->size() : -1;
}

TEST_F(Tarnis_ProjectGrid, load_project_grid) {
    const std::string no_geometry = "Geometry markers are absent or wrong";
    const std::string no_standard =
        "Standard Image markers are absent or wrong.\nCurrent markers will be used";
    struct Case {
        const char *what;
        int mesh_markers;
        int image_markers;
        const char *grid;
        bool list_mode;
        bool loaded;
        std::vector<std::string> messages;
        // After: geometry and image markers (-1: none), blocks.
        int mesh_after, image_after, blocks_after;
    };
    // The expected sizes reveal the loading order: geometry markers, then image markers, then the
    // grid. An empty geometry set stops the load with no image set (-1), and an empty image set
    // stops it with no blocks. The list flag silences the geometry message but not the one about
    // image markers.
    const Case cases[] = {
        {"empty geometry markers", 0, 2, "2 0", false, false, {no_geometry}, 0, -1, 0},
        {"empty geometry markers, test-point list", 0, 2, "2 0", true, false, {}, 0, -1, 0},
        {"no standard markers", 3, 0, "2 0", false, false, {no_standard}, 3, 0, 0},
        {"no standard markers, test-point list", 3, 0, "2 0", true, false, {no_standard}, 3, 0, 0},
        {"grid without blocks", 3, 2, "0 0", false, false, {}, 3, 2, 0},
        {"complete", 3, 2, "2 0", false, true, {}, 3, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The script keeps its records across the loop, so without this the messages of earlier
        // rows would be counted again.
        script->clear_shown();
        // Whatever the record held before goes first.
        qor::field_data<double> &data = qor::get_field_data();
        // A stale image marker and a five-node block are planted on purpose. The rows with empty
        // geometry markers expect -1 and 0 afterwards, which holds only if the load drops old
        // contents before it gives up.
        data.reset();
        data.image_markers = new qor::markersArray;
        data.image_markers->add_xy(1, 1, true, 1);
        data.master.set_nodes_number(0, 5);
        project(c.mesh_markers, c.image_markers, c.grid);
        get_kel().list_mode = c.list_mode;

        EXPECT_EQ(load_project_grid(), c.loaded);

        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(size_of(data.mesh_markers), c.mesh_after);
        EXPECT_EQ(size_of(data.image_markers), c.image_after);
        EXPECT_EQ(data.master.blocks_number(), c.blocks_after);
        // The completeness check must agree with the load's own result in each row, including
        // those that stop halfway.
        EXPECT_EQ(resection_data_absent(), !c.loaded);
    }
}

TEST_F(Tarnis_ProjectGrid, reading_errors_pass) {
    project(3, 2, "2 0");
    // The text is the same as in a good grid file; only the extension differs, and it selects the
    // reader that throws.
    get_kel().mesh_file = text_file("grid.bad", "2 0");
    EXPECT_THROW(load_project_grid(), qor::GenericError);

    project(3, 2, "2 0");
    get_kel().image_mark_file = home / "absent.mpt";
    EXPECT_THROW(load_project_grid(), qor::GenericError);
    // Covers both failures above: the errors reach the caller as exceptions and no message is
    // shown on the way.
    EXPECT_TRUE(messages().empty());
}

TEST_F(Tarnis_ProjectGrid, read_project_grid_prepares_the_grid) {
    for (bool file_selection : {false, true}) {
        SCOPED_TRACE(file_selection ? "selection from the file" : "no selection in the file");
        qor::get_field_data().reset();
        // Zero markers on both sides, because reading the grid alone does not depend on them.
        project(0, 0, file_selection ? "2 1" : "2 0");

        ASSERT_TRUE(read_project_grid());

        master_t &m = qor::get_field_data().master;
        ASSERT_EQ(m.blocks_number(), 2);
        // The cast gives null both for an absent field and for one of another value type, so the
        // assertion guards the accesses below in either case.
        auto *normals = dynamic_cast<qor::Field<V, V> *>(m.find_field("$_N"));
        ASSERT_NE(normals, nullptr);
        for (int b = 0; b < 2; ++b)
            for (int n = 0; n < 4; ++n) {
                // The blocks lie flat in x and y, so a unit normal has z of 1 or -1; the absolute
                // value accepts either orientation.
                const V &v = normals->blocks[b].data[n];
                EXPECT_NEAR(std::abs(v.z), 1.0, 1e-12);
            }
        auto *flags = dynamic_cast<qor::Field<bool, V> *>(m.find_field("$_selection"));
        ASSERT_NE(flags, nullptr);
        std::vector<bool> block0(flags->blocks[0].data, flags->blocks[0].data + 4);
        std::vector<bool> block1(flags->blocks[1].data, flags->blocks[1].data + 4);
        // The same pattern read_grd writes for block 0. Block 1 has no flags in the file, so it
        // must come out all false in both passes.
        const std::vector<bool> from_file = {true, false, true, false};
        EXPECT_EQ(block0, file_selection ? from_file : std::vector<bool>(4, false));
        EXPECT_EQ(block1, std::vector<bool>(4, false));
        // Mended: the blocks are visible to the resection after the reset.
        EXPECT_TRUE(qor::block_is_visible(0, m));
        EXPECT_TRUE(qor::block_is_visible(1, m));
    }
    qor::get_field_data().reset();
    project(0, 0, "0 0");
    // Without blocks the preparation must not start, hence no normals or selection field either.
    EXPECT_FALSE(read_project_grid());
    EXPECT_EQ(qor::get_field_data().master.fields.size(), 0u);
}

TEST_F(Tarnis_ProjectGrid, resection_data_absent_and_geometry_markers) {
    struct Case {
        const char *what;
        int mesh_markers; // -1: no set
        int image_markers;
        int blocks;
        bool absent;
    };
    const Case cases[] = {
        {"no mesh markers", -1, 2, 1, true},  {"empty mesh markers", 0, 2, 1, true},
        {"no image markers", 3, -1, 1, true}, {"empty image markers", 3, 0, 1, true},
        {"no blocks", 3, 2, 0, true},         {"complete", 3, 2, 1, false},
    };
    // The return type is spelled out because the two returns, nullptr and a markersArray pointer,
    // would otherwise deduce different types.
    auto markers = [](int n) -> qor::markersArray * {
        if (n < 0)
            return nullptr;
        auto *m = new qor::markersArray;
        for (int k = 0; k < n; ++k)
            m->add_xy(k, k, true, k + 1);
        return m;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qor::field_data<double> &data = qor::get_field_data();
        data.reset();
        data.mesh_markers = markers(c.mesh_markers);
        data.image_markers = markers(c.image_markers);
        if (c.blocks)
            data.master.set_nodes_number(0, 3);
        EXPECT_EQ(resection_data_absent(), c.absent);
        // Compares pointers, not contents: the record's own set is handed out, and null when there
        // is none.
        EXPECT_EQ(field_geometry_markers(), data.mesh_markers);
    }
}

TEST_F(Tarnis_ProjectGrid, save_project_grid_names_writes_and_records) {
    varnok_test::current_folder_guard keep;
    std::filesystem::create_directory(home / "tests");
    // The relative name "out/grid.dat" must therefore be resolved against the folder of the
    // project file and not against the current one.
    std::filesystem::current_path(home.path()); // not the project's folder
    const std::string kel_path = home / "tests/run7.kel";
    struct Case {
        const char *what;
        bool complete;
        bool fields; // a resection gave the grid fields after it was loaded
        const char *field_3d_file;
        std::vector<std::string> written; // also the name kept in the project
        const char *kept;
    };
    // A run that made no fields wrote the bare geometry over the saved grid's
    // fields (regression).
    const Case cases[] = {
        {"incomplete", false, true, "", {}, ""},
        {"no fields made", true, false, "", {}, ""},
        {"named after the project", true, true, "", {home / "tests/run7.dat"}, "run7.dat"},
        {"named already", true, true, "out/grid.dat", {home / "tests/out/grid.dat"},
         "out/grid.dat"},
    };
    // An output stream does not create folders, so this one has to exist before the last case
    // writes into it.
    std::filesystem::create_directory(home / "tests/out");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        written.clear();
        // Removes what an earlier case saved, so that the existence check below speaks for this
        // case alone.
        std::filesystem::remove(kel_path);
        qor::get_field_data().reset();
        get_kel_data() = qor::kelData();
        if (c.complete) {
            project(3, 2, "2 0");
            ASSERT_TRUE(load_project_grid());
            // The case before left the flag set, so false here shows that loading a grid clears
            // it. That is also why the wanted value is assigned only after the load.
            EXPECT_FALSE(tarnis::Pipeline.GridFieldsMade);
        }
        tarnis::Pipeline.GridFieldsMade = c.fields;
        get_kel().file = kel_path;
        get_kel().version = "2.51";
        get_kel().field_3d_file = c.field_3d_file;

        save_project_grid();

        EXPECT_EQ(written, c.written);
        EXPECT_EQ(get_kel().field_3d_file, c.kept);
        // The project file is written only together with the grid; a skipped save leaves no file
        // behind.
        ASSERT_EQ(std::filesystem::exists(kel_path), !c.written.empty());
        if (!c.written.empty()) {
            qor::kelStr back;
            qor::read_kel_strings(kel_path, back);
            // In memory the name stays relative to the project, but reading the project file back
            // gives the full path again, so "run7.dat" returns as the path that was written.
            EXPECT_EQ(back.field_3d_file, c.written[0]);
            EXPECT_EQ(back.mesh_file, home / "grid.grd");
        }
    }
}

} // namespace
