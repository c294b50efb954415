// The plug-in as libDaxo loads it, and round trips through its file.
#include "api/file_dialogs.h"
#include "daxo/format_managers.h"
#include "field_fixture.h"
#include "master_outline.h"
#include "tolk/io_tolk.h"
#include "varnok_test/plugin_3dio.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace field_fixture;
using master_outline::outline;
using varnok_test::temp_folder;

// The plug-ins must be registered before the record can be looked up; the three texts are those
// GetInfo3DIO fills in.
TEST(Tolk_Io, one_record) {
    qor::register_plugins("*.3dio", nullptr);
    varnok_test::expect_one_full_format("Tolk", "xyz", "Extended Flowfield");
}

TEST(Tolk_Io, round_trip_at_six_decimals_whatever_is_asked) {
    master_t m;
    // The height has seven decimals, so it must come back rounded, as 0.123457.
    plane(m, 0, 4, 3, V(0, 0, 0.1234567), V(1, 0, 0), V(0, 1, 0));
    elements<3>(m, 1, {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)}, {{0, 1, 2}});
    // Node 3 lies diagonally across from node 0, so the order 0, 1, 3, 2 goes round the square.
    elements<4>(m, 2, {V(5, 5, 5), V(6, 5, 5), V(5, 6, 5), V(6, 6, 5)}, {{0, 1, 3, 2}});
    const int cp = add_scalar(m, "Cp"), p0 = add_scalar(m, "p0"), on = add_scalar(m, "wind on");
    for (int b = 0; b < 3; ++b) {
        std::vector<double> values;
        // The added 1e-7 is lost at six decimals: the first value of block 2, -1.9999999, comes
        // back as -2.
        for (int k = 0; k < m.nodes_number(b); ++k)
            values.push_back(0.5 * k - b + 1e-7);
        set_values(m, cp, b, values);
        set_values(m, on, b, values);
        // p0 has data in the first block only and must come back with the other two still empty,
        // shown as dashes.
        if (b == 0)
            set_values(m, p0, b, values);
    }
    // The normals are present when the file is written, but the expected outline has no field for
    // them.
    m.compute_normals();
    temp_folder dir;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    // Asks for 17 decimals in scientific notation, which the writer must ignore.
    write_tolk(dir / "f.xyz", m, flow, features, 17, true);
    EXPECT_NE(varnok_test::read_file(dir / "f.xyz").find("0.123457"), std::string::npos);
    master_t back;
    read_tolk(dir / "f.xyz", back, flow, features);
    EXPECT_EQ(outline(back),
              "S 4x3: 0,0,0.123457 1,0,0.123457 2,0,0.123457 3,0,0.123457 0,1,0.123457 "
              "1,1,0.123457 2,1,0.123457 3,1,0.123457 0,2,0.123457 1,2,0.123457 2,2,0.123457 "
              "3,2,0.123457\n"
              "E 3x1 [0 1 2]: 0,0,1 1,0,1 0,1,1\n"
              "E 4x1 [0 1 3 2]: 5,5,5 6,5,5 5,6,5 6,6,5\n"
              "Cp: 0,0.5,1,1.5,2,2.5,3,3.5,4,4.5,5,5.5 -1,-0.5,0 -2,-1.5,-1,-0.5\n"
              "p0: 0,0.5,1,1.5,2,2.5,3,3.5,4,4.5,5,5.5 - -\n"
              "wind on: 0,0.5,1,1.5,2,2.5,3,3.5,4,4.5,5,5.5 -1,-0.5,0 -2,-1.5,-1,-0.5\n");

    // One field only: the writer gives no names list, the values still come back.
    master_t one;
    plane(one, 0, 1, 1, V(), V(), V());
    set_values(one, add_scalar(one, "solo"), 0, {4});
    write_tolk(dir / "g.xyz", one, flow, features, 6, false);
    master_t again;
    read_tolk(dir / "g.xyz", again, flow, features);
    EXPECT_EQ(outline(again), "S 1x1: 0,0,0\nsolo: 4\n");
}

// The dialogs over the four field format plug-ins' records, in load order
// (others that may be loaded are left out of the comparison).
TEST(Tolk_Io, dialogs_offer_the_formats_by_their_flags) {
    qor::register_plugins("*.3dio", nullptr);
    varnok_test::ui_script script;
    temp_folder dir;
    varnok_test::current_folder_guard keep_cwd;
    std::vector<ui::file_dialog> seen;
    // Keeps a copy of each dialog shown. The observer refers to the local seen, so it is removed
    // at the end of the test.
    set_file_dialog_observer([&](const ui::file_dialog &d) { seen.push_back(d); });
    // Takes the patterns of the latest dialog in their order, less filters labelled "Available"
    // and formats outside the list.
    auto offered = [&] {
        const std::vector<std::string> ours = {"*.dat", "*.xyz", "*.scat",
                                               "*.fld", "*.apt", "*.i3d"};
        std::vector<std::string> out;
        for (const auto &f : seen.back().filters)
            if (f.label.rfind("Available", 0) != 0 &&
                std::find(ours.begin(), ours.end(), f.patterns[0]) != ours.end())
                out.push_back(f.patterns[0]);
        return out;
    };
    using strings = std::vector<std::string>;
    strings paths;
    master_t mixed;
    plane(mixed, 0, 2, 2, V(), V(1, 0, 0), V(0, 1, 0));
    elements<3>(mixed, 1, {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)}, {{0, 1, 2}});
    master_t structured;
    plane(structured, 0, 2, 2, V(), V(1, 0, 0), V(0, 1, 0));
    // Queued before the dialog opens, so that it is cancelled without a user; the same is done
    // before each call below.
    script->file_cancel();
    choose_field_file_to_write(0, mixed, paths, "", false);
    // The triangle block takes *.fld and *.apt out of the offer; both are back for the purely
    // structured master below.
    EXPECT_EQ(offered(), (strings{"*.dat", "*.scat", "*.xyz"}));
    script->file_cancel();
    choose_field_file_to_write(0, structured, paths, "", false);
    EXPECT_EQ(offered(), (strings{"*.dat", "*.fld", "*.apt", "*.scat", "*.xyz"}));
    script->file_cancel();
    choose_field_file_to_write(0, structured, paths, "", true);
    // The only change from the call before is the last argument, and with it *.apt is no longer
    // offered.
    EXPECT_EQ(offered(), (strings{"*.dat", "*.fld", "*.scat", "*.xyz"}));
    script->file_cancel();
    choose_field_files(2, paths, "", true);
    // When choosing files to read there is no master to judge by; *.i3d appears here and in none
    // of the write dialogs above.
    EXPECT_EQ(offered(), (strings{"*.dat", "*.fld", "*.i3d", "*.scat", "*.xyz"}));
    set_file_dialog_observer(nullptr);
}

} // namespace
