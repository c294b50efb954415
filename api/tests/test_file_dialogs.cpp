/*
 * Checks the file dialogs without a user. request() returns the dialog description that would be
 * shown, so filters, names and indexes can be compared directly. The tests that run a dialog first
 * queue an answer in the script, then call the chooser, and an observer records the descriptions
 * shown. The observer, the installed formats and the owner window are shared beyond one dialog, so
 * the tests set them back when they are done.
 */
#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "daxo/format_managers.h"
#include "modules/module_records.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using strings = std::vector<std::string>;
using varnok_test::temp_folder;

// The expected text is a row of label and pattern pairs closed by one more bar, so an empty list
// leaves just "|". The combined "Available Files" entry comes only with two or more types, and not
// in modes 0 and 5.
TEST(Api_FileDialogs, filter_texts) {
    struct filter_case {
        int mode;
        strings descriptions, extensions;
        std::string expected;
    } cases[] = {
        {2, {"Raw", "Packed"}, {"raw", "pk"},
         "Available Files (*.raw;*.pk)|*.raw;*.pk|Raw Files (*.raw)|*.raw|Packed Files (*.pk)|*.pk||"},
        {3, {"Raw", "Packed"}, {"raw", "pk"},
         "Available Files (*.raw;*.pk)|*.raw;*.pk|Raw Files (*.raw)|*.raw|Packed Files (*.pk)|*.pk||"},
        {0, {"Raw", "Packed"}, {"raw", "pk"}, "Raw Files (*.raw)|*.raw|Packed Files (*.pk)|*.pk||"},
        {5, {"Raw", "Packed"}, {"raw", "pk"}, "Raw Files (*.raw)|*.raw|Packed Files (*.pk)|*.pk||"},
        {2, {"Raw"}, {"raw"}, "Raw Files (*.raw)|*.raw||"},
        {2, {}, {}, "|"},
    };
    for (const auto& c : cases) {
        file_dialog d(c.mode, c.descriptions, c.extensions);
        ui::file_dialog shown = d.request("");
        // The dialog holds parsed entries, so the expected text goes through the parser before the
        // comparison; file_filter_text is compared as plain text.
        std::vector<ui::filter_entry> expected = ui::parse_filter(c.expected);
        EXPECT_EQ(shown.filters, expected) << c.expected;
        bool all_types = c.mode != 0 && c.mode != 5;
        EXPECT_EQ(file_filter_text(c.descriptions, c.extensions, all_types), c.expected);
    }
    EXPECT_EQ(file_filter_text({"Markers"}, {"mrk"}, true), "Markers Files (*.mrk)|*.mrk||");
}

TEST(Api_FileDialogs, preselection_initial_name_and_default_extension) {
    file_dialog d(2);
    d.add_type("Raw", "raw");
    d.add_type("Packed", "pk");
    ui::file_dialog r = d.request("C:\\data\\run7.PK");
    // Indexes count from 1: Available is 1, Raw 2 and Packed 3. The extension PK matches "pk"
    // whatever its case, but default_ext keeps the spelling of the path.
    EXPECT_EQ(r.filter_index, 3); // the all-types entry comes first
    EXPECT_EQ(r.initial_name, "run7");
    EXPECT_EQ(r.default_ext, "PK");
    EXPECT_EQ(d.request("").initial_name, "*");
    EXPECT_EQ(d.request("*.pk").initial_name, "*.pk");
    // No type has the extension tif, so the first entry is selected.
    EXPECT_EQ(d.request("x.tif").filter_index, 1);

    // Mode 0 has no combined entry, so the two types are entries 1 and 2, and both match "pk".
    file_dialog save(0);
    save.add_type("Packed", "pk");
    save.add_type("Packed too", "PK");
    EXPECT_EQ(save.request("a.pk").filter_index, 2); // the last match wins
    EXPECT_EQ(save.request("a.pk").title, "Save As");
    EXPECT_FALSE(save.request("a.pk").open);
}

// Members are destroyed in reverse order, so keep_cwd goes before the folder tmp does.
struct Api_FileDialogRuns : testing::Test {
    varnok_test::ui_script script;
    temp_folder tmp;
    varnok_test::current_folder_guard keep_cwd;
};

TEST_F(Api_FileDialogRuns, selections_come_back_as_full_paths_and_cancel_keeps_the_caller_values) {
    varnok_test::write_file(tmp / "a.pk", "");
    varnok_test::write_file(tmp / "b.pk", "");
    file_dialog d(2);
    d.add_type("Packed", "pk");
    // The old entry shows whether a successful run replaces the list: "kept" must be gone
    // afterwards. The selections stay in the order given, b before a.
    strings paths{"kept"};
    script->file({tmp / "b.pk", tmp / "a.pk"});
    ASSERT_TRUE(d.run(paths, ""));
    EXPECT_EQ(paths, (strings{tmp / "b.pk", tmp / "a.pk"}));
    script->file({tmp / "a.pk"});
    ASSERT_TRUE(d.run(paths, ""));
    EXPECT_EQ(paths, (strings{tmp / "a.pk"}));
    script->file_cancel();
    EXPECT_FALSE(d.run(paths, ""));
    EXPECT_EQ(paths, (strings{tmp / "a.pk"}));

    std::string path = "before";
    script->file_cancel();
    EXPECT_FALSE(choose_file(true, "Markers", "mrk", path));
    EXPECT_EQ(path, "before");
}

TEST_F(Api_FileDialogRuns, choose_file_of_types_opens_in_a_folder_with_an_empty_name) {
    std::vector<ui::file_dialog> seen;
    set_file_dialog_observer([&](const ui::file_dialog& d) { seen.push_back(d); });
    // The path is a folder, so it becomes the initial folder and the name stays empty, unlike the
    // "*" that request("") gives.
    std::string path = tmp.path();
    script->file_cancel();
    choose_file_of_types(true, {"Project", "Old"}, {"kel", "pk"}, path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].initial_dir, tmp.path());
    EXPECT_EQ(seen[0].initial_name, "");
    EXPECT_EQ(seen[0].filters.front().label, "Available Files (*.kel;*.pk)");
    EXPECT_EQ(seen[0].filter_index, 1);

    // The name has 604 characters and no such file is created; the script only returns it. It must
    // come back uncut.
    std::string long_name = tmp / (std::string(600, 'n') + ".kel");
    path = long_name;
    script->file({long_name});
    ASSERT_TRUE(choose_file(false, "Project", "kel", path));
    EXPECT_EQ(path, long_name);
    EXPECT_EQ(seen.back().default_ext, "kel");
    set_file_dialog_observer(nullptr);
}

TEST(Api_FileDialogs, split_multiselect_joins_folder_and_names) {
    // The lengths are given because the strings contain zero characters, at which a plain
    // conversion would stop; the 20 includes the zero that ends the literal. A folder is joined to
    // each name after it, while a lone entry is already a full path. The second call adds to out
    // without clearing it.
    strings out;
    split_multiselect(std::string("/data\0a.imp\0b.imp\0\0", 20), out);
    split_multiselect(std::string("/data/one.imp\0\0", 15), out);
    EXPECT_EQ(out, (strings{"/data/a.imp", "/data/b.imp", "/data/one.imp"}));
}

struct Api_FormatDialogs : Api_FileDialogRuns {
    std::vector<ui::file_dialog> seen;
    Api_FormatDialogs() {
        // The observer holds this, so the destructor has to take it off before the fixture goes.
        set_file_dialog_observer([this](const ui::file_dialog& d) { seen.push_back(d); });
        qor::install_2dio_formats({"IMP", "imp", "SPE", "spe"}, {"IMP", "imp"});
        // Read against the lists expected below, the first flag goes with field values, the second
        // with unstructured blocks, the third with structured blocks and the fourth with writing.
        // So asc, with the fourth false, is offered for reading only.
        plg3dFormatInfo dat{true, true, true, true, true, "dat", "TecPlot"};
        plg3dFormatInfo wrl{false, true, false, true, true, "wrl", "VRML V1.0&2.0"};
        plg3dFormatInfo fld{true, false, true, true, true, "fld", "Flowfield"};
        plg3dFormatInfo i3d{true, false, true, false, true, "i3d", "Geometry&Field"};
        plg3dFormatInfo asc{false, true, false, false, true, "asc", "Medusa"};
        qor::install_3dio_formats({dat, wrl, fld, i3d, asc});
    }
    ~Api_FormatDialogs() {
        set_file_dialog_observer(nullptr);
        qor::install_2dio_formats({}, {});
        qor::install_3dio_formats({});
    }
    // Gives the first pattern of each entry in the last dialog shown, without the combined entry.
    // At least one dialog must have been recorded, as back() needs an element.
    strings offered() {
        strings out;
        for (const auto& f : seen.back().filters)
            if (f.label.rfind("Available", 0) != 0)
                out.push_back(f.patterns[0]);
        return out;
    }
};

TEST_F(Api_FormatDialogs, image_lists_follow_the_mode) {
    strings paths;
    // Mode 1 must be refused before a dialog appears, which is why no answer is queued and seen
    // stays empty.
    try {
        choose_image_files(1, paths, "");
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError& e) {
        EXPECT_STREQ(e.file, "dlgFile");
        EXPECT_EQ(e.line, 450);
    }
    EXPECT_TRUE(seen.empty());
    // Modes 0 and 5 offer the second list given to install_2dio_formats, the others the first.
    struct mode_case {
        int mode;
        strings offered;
    } cases[] = {{0, {"*.imp"}}, {5, {"*.imp"}}, {2, {"*.imp", "*.spe"}}, {3, {"*.imp", "*.spe"}},
                 {4, {"*.imp", "*.spe"}}};
    for (const auto& c : cases) {
        script->file_cancel();
        choose_image_files(c.mode, paths, "");
        EXPECT_EQ(offered(), c.offered) << c.mode;
    }
    std::string path;
    script->file_cancel();
    choose_image_file(true, path);
    EXPECT_EQ(offered(), (strings{"*.imp", "*.spe"}));
}

TEST_F(Api_FormatDialogs, field_lists_follow_the_flags) {
    strings paths;
    script->file_cancel();
    choose_field_files(2, paths, "", false);
    EXPECT_EQ(offered(), (strings{"*.dat", "*.wrl", "*.fld", "*.i3d", "*.asc"}));
    script->file_cancel();
    choose_field_files(2, paths, "", true);
    EXPECT_EQ(offered(), (strings{"*.dat", "*.fld", "*.i3d"}));
    // A format must meet each demand at once: structured and unstructured together leave dat,
    // since wrl lacks the one and fld the other.
    struct write_case {
        bool structured, unstructured, values;
        strings offered;
    } cases[] = {
        {true, false, false, {"*.dat", "*.fld"}},
        {false, true, false, {"*.dat", "*.wrl"}},
        {true, true, false, {"*.dat"}},
        {true, false, true, {"*.dat", "*.fld"}},
        {false, true, true, {"*.dat"}},
    };
    for (const auto& c : cases) {
        script->file_cancel();
        choose_field_file_to_write(0, c.structured, c.unstructured, paths, "", c.values);
        EXPECT_EQ(offered(), c.offered);
    }
    qor::install_3dio_formats({});
    script->file_cancel();
    choose_field_files(2, paths, "", false);
    // Two dialogs for reading, five for writing and this one make 8.
    ASSERT_EQ(seen.size(), 8u); // still shown, with no entry
    EXPECT_TRUE(seen.back().filters.empty());
}

TEST_F(Api_FormatDialogs, the_masters_block_kinds_choose_the_write_formats) {
    qor::FieldMaster<qor::xyzVec<double>> master;
    master.resize(2);
    master.set_nodes_number(0, 4);
    master.set_topology(0, new qor::StructMesh(2, 2));
    // Block 1 has nodes but no topology yet, so its kind is unknown and the call must raise before
    // showing a dialog. With triangles added, the master has both kinds and needs a format that
    // takes both.
    master.set_nodes_number(1, 3);
    strings paths;
    EXPECT_THROW(choose_field_file_to_write(0, master, paths, "", false), qor::StateError);
    EXPECT_TRUE(seen.empty());
    master.set_topology(1, new qor::UnstructMeshElement<3>(1, 0));
    script->file_cancel();
    choose_field_file_to_write(0, master, paths, "", false);
    EXPECT_EQ(offered(), (strings{"*.dat"}));
}

TEST(Api_FileDialogs, the_owner_is_one_per_process) {
    std::string bin = VARNOK_BIN_DIR;
    // RTLD_LOCAL keeps the symbols of each library from the other, so a value set through one and
    // read through the other shows that they reach the same record.
    void* a = dlopen((bin + "/owner_a.towner").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* b = dlopen((bin + "/owner_b.towner").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(a && b);
    auto* ra = reinterpret_cast<owner_record* (*)()>(dlsym(a, "GetInfoTest"))();
    auto* rb = reinterpret_cast<owner_record* (*)()>(dlsym(b, "GetInfoTest"))();
    // A made-up address that is only compared here, never followed.
    ui::window* main = reinterpret_cast<ui::window*>(0x1234);
    ra->set(main);
    EXPECT_EQ(rb->get(), main);
    EXPECT_EQ(owner_window(), main);
    file_dialog d(2);
    EXPECT_EQ(d.owner, main);
    ra->set(nullptr);
    dlclose(a);
    dlclose(b);
}

} // namespace
