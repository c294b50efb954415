// The four surface format plug-ins as libDaxo loads them, beside the other
// field formats: what the dialogs offer, and files read and written by their
// extension.
#include "api/file_dialogs.h"
#include "daxo/field_io.h"
#include "daxo/format_managers.h"
#include "daxo/plugins.h"
#include "field_fixture.h"
#include "master_outline.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace field_fixture;
using master_outline::outline;
using varnok_test::temp_folder;
using strings = std::vector<std::string>;

class Surface_Formats : public testing::Test {
  protected:
    // Registers the plug-ins once for the suite, before its first test; the dialogs and the field
    // functions below depend on them.
    static void SetUpTestSuite() { qor::register_plugins("*.3dio", nullptr); }
};

TEST_F(Surface_Formats, dialogs_offer_them_by_their_flags) {
    varnok_test::ui_script script;
    temp_folder dir;
    varnok_test::current_folder_guard keep_cwd;
    std::vector<ui::file_dialog> seen;
    // The observer keeps a copy of each dialog description, so the filters can be looked at after
    // the dialog has been cancelled.
    set_file_dialog_observer([&](const ui::file_dialog &d) { seen.push_back(d); });
    // The field formats of the suite, in load order; others are left out.
    auto offered = [&] {
        const strings ours = {"*.dat",  "*.asc", "*.fld", "*.apt", "*.i3d",
                              "*.scat", "*.xyz", "*.stl", "*.wrl", "*.slp"};
        strings out;
        // Passes over the entries whose label begins with "Available" and keeps the first pattern
        // of each known format, in the order of the dialog.
        for (const auto &f : seen.back().filters)
            if (f.label.rfind("Available", 0) != 0 &&
                std::find(ours.begin(), ours.end(), f.patterns[0]) != ours.end())
                out.push_back(f.patterns[0]);
        return out;
    };
    strings paths;
    master_t surface;
    elements<3>(surface, 0, {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)}, {{0, 1, 2}});
    // Triangles and quadrilaterals are both unstructured; mixed adds a structured block, and with
    // it "*.stl", "*.wrl" and "*.slp" are no longer offered.
    elements<4>(surface, 1, {V(0, 0, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1)}, {{0, 1, 2, 3}});
    master_t mixed = surface;
    plane(mixed, 2, 2, 2, V(), V(1, 0, 0), V(0, 1, 0));
    // The answer has to be queued before the dialog opens, here and before each call below.
    script->file_cancel();
    choose_field_file_to_write(0, surface, paths, "", false);
    EXPECT_EQ(offered(), (strings{"*.dat", "*.scat", "*.xyz", "*.stl", "*.wrl", "*.slp"}));
    script->file_cancel();
    choose_field_file_to_write(0, mixed, paths, "", false);
    EXPECT_EQ(offered(), (strings{"*.dat", "*.scat", "*.xyz"}));
    script->file_cancel();
    // With true as the last argument, formats without field values drop out. On reading, "*.asc"
    // and "*.apt" go, since their records have values = false, and "*.fld" and "*.i3d" stay.
    choose_field_file_to_write(0, surface, paths, "", true);
    EXPECT_EQ(offered(), (strings{"*.dat", "*.scat", "*.xyz"}));
    script->file_cancel();
    choose_field_files(2, paths, "", false);
    EXPECT_EQ(offered(), (strings{"*.dat", "*.asc", "*.fld", "*.apt", "*.i3d", "*.scat", "*.xyz",
                                  "*.stl", "*.wrl", "*.slp"}));
    script->file_cancel();
    choose_field_files(2, paths, "", true);
    EXPECT_EQ(offered(), (strings{"*.dat", "*.fld", "*.i3d", "*.scat", "*.xyz"}));
    // The observer refers to the local vector seen, so it must be removed before that goes out of
    // scope.
    set_file_dialog_observer(nullptr);
}

TEST_F(Surface_Formats, files_go_through_their_plug_in) {
    temp_folder dir;
    qor::field_data<double> data;
    elements<3>(data.master, 0, {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)}, {{0, 1, 2}});
    // The mixed case of the extensions checks that a plug-in is found whatever their case.
    for (const char *name : {"f.WRL", "f.stl", "f.Slp"}) {
        SCOPED_TRACE(name);
        write_field(data, dir / name);
        master_t back;
        qor::mesh_features<double> features;
        EXPECT_TRUE(read_field(back, features, dir / name));
        EXPECT_EQ(outline(back), "E 3x1 [0 1 2]: 0,0,1 1,0,1 0,1,1\n");
    }
    // Written by hand, since the plug-in for "asc" has no write function.
    varnok_test::write_file(dir / "m.asc", "MODEL m\nOBJECT a\nTILE 3\n P 0 0 0 N\n P 1 0 0 N\n"
                                           " P 0 1 0 N\nENDPOL 0\nENDOBJ\nENDMOD\n");
    master_t back;
    qor::mesh_features<double> features;
    EXPECT_TRUE(read_field(back, features, dir / "m.asc"));
    EXPECT_EQ(outline(back), "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n");
    // No format writes "asc".
    EXPECT_THROW(write_field(data, dir / "w.asc"), qor::FileError);
    // The refusal must come before a file is made, so not even an empty one may be left.
    EXPECT_FALSE(std::filesystem::exists(dir / "w.asc"));
}

} // namespace
