/*
 * Tests how the project's grid and its marker sets are read and how the grid is written back.
 * Reading empties the data, prefers the field file over the mesh, adds internal fields and then
 * loads the markers; writing skips a grid that has nothing of the user's in it. A boolean argument
 * decides whether the user is told or asked, so the tests run calls with both values and count the
 * dialogs.
 */
#include "kel/project_field.h"
#include "project_fixture.h"
#include "project_images_fixture.h"
#include "varnok_test/ui_script.h"

#include "api/marker_files.h"
#include "daxo/field_io.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace project_images_fixture;
using varnok_test::write_file;

class Kel_ProjectField : public project_fixture::project_test {
protected:
    void SetUp() override {
        project_test::SetUp();
        install_grid_format();
        // The file stays empty, since the installed test format delivers the grid itself.
        write_file(dir / "mesh.tgrid", "");
    }
    void TearDown() override {
        qor::install_3dio_formats({});
        project_test::TearDown();
    }
    // Keeps only message boxes, because the script records file dialogs in the same list.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& r : script.shown())
            if (r.kind == ui::shown_kind::message)
                out.push_back(r.text);
        return out;
    }

    varnok_test::ui_script script;
    qor::field_data<double> data;
};

TEST_F(Kel_ProjectField, an_unreadable_field_falls_back_to_the_mesh) {
    qor::kelData& k = get_kel_data();
    k.field_3d_file = dir / "absent.tgrid";
    k.mesh_file = dir / "mesh.tgrid";
    k.wind_on_mesh_file = dir / "mesh.tgrid";
    // Old contents of each kind, markers, path and a hidden family, so that anything surviving the
    // read is noticed.
    data.mesh_markers = new qor::markersArray;
    data.path = "old";
    data.families["wing"].shown = false;
    read_kel_field(data, false);

    EXPECT_EQ(data.path, k.mesh_file);
    auto& master = data.master;
    ASSERT_EQ(master.blocks_number(), 2);
    EXPECT_EQ(data.families.count("wing"), 0u); // the data was emptied first
    // Must come before the lookups below, because the index operator would insert a missing family
    // and hide the error.
    ASSERT_EQ(data.families.count("*Base*"), 1u);
    EXPECT_TRUE(data.families["*Base*"].shown);
    EXPECT_EQ(data.families["*Base*"].name, "*Base*");
    const int normals = master.field_index("$_N");
    const int selection = master.field_index("$_selection");
    // The index is used to fetch the field next, so a negative one has to stop the test here.
    ASSERT_GE(normals, 0);
    ASSERT_GE(selection, 0);
    auto* flags = static_cast<qor::Field<bool, qor::xyzVec<double>>*>(master.field_at(selection));
    for (int b = 0; b < 2; ++b) {
        EXPECT_TRUE(master.field_at(normals)->has_data(b));
        ASSERT_TRUE(flags->has_data(b));
        // Each of the four values in a block must start as not selected.
        for (int n = 0; n < 4; ++n)
            EXPECT_FALSE(flags->blocks[b].data[n]);
    }
    EXPECT_EQ(data.second_master.blocks_number(), 2);
    EXPECT_EQ(data.features.LengthUnit, "mm");
    EXPECT_EQ(data.mesh_markers, nullptr); // no marker files: silently none
    EXPECT_TRUE(messages().empty());

    // A readable field file is taken and named.
    k.field_3d_file = dir / "mesh.tgrid";
    // A name that does not exist: since the field file can be read, the mesh must not replace it
    // and the path stays that of the field.
    k.mesh_file = dir / "never.read";
    read_kel_field(data, false);
    EXPECT_EQ(data.path, k.field_3d_file);
    EXPECT_EQ(data.master.blocks_number(), 2);
}

TEST_F(Kel_ProjectField, no_grid_and_no_markers_are_told_when_asked) {
    script->answer(ui::IDOK, "Mesh is absent in project");
    read_kel_field(data, true);
    EXPECT_EQ(data.master.blocks_number(), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Mesh is absent in project"});

    // With false, a missing set gives null without a message, so the count stays at 1.
    EXPECT_EQ(read_mesh_markers(false), nullptr);
    EXPECT_EQ(messages().size(), 1u);
    get_kel_data().mesh_mark_file = dir / "absent.mrk";
    // Queued without a text, so the wording is checked afterwards on the last message recorded.
    script->answer(ui::IDOK);
    EXPECT_EQ(read_mesh_markers(true), nullptr);
    EXPECT_EQ(messages().back(), "Geometry markers are absent or wrong");
    script->answer(ui::IDOK);
    EXPECT_EQ(read_base_mesh_markers(true), nullptr);
    EXPECT_EQ(messages().back(), "Base geometry markers are absent or wrong");
    script->answer(ui::IDOK);
    EXPECT_EQ(read_image_markers(true), nullptr);
    EXPECT_EQ(messages().back(),
              "Standard Image markers are absent or wrong.\nCurrent markers will be used");
}

TEST_F(Kel_ProjectField, marker_files_fill_the_three_sets) {
    qor::kelData& k = get_kel_data();
    k.mesh_file = dir / "mesh.tgrid";
    qor::markersArray m;
    m.add_full(1, 2, 3, 0, true, 1);
    m.add_full(4, 5, 6, 0, true, 2);
    write_markers_xml(dir / "geo.mrk", m);
    // One file serves all three sets, so each of them must end up with the same two markers.
    k.mesh_mark_file = k.wind_on_mesh_mark_file = k.image_mark_file = dir / "geo.mrk";
    read_kel_field(data, true);
    for (qor::markersArray* set : {data.mesh_markers, data.base_mesh_markers, data.image_markers}) {
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->size(), 2);
    }
    // The caller owns the returned array, hence the unique_ptr. It must be a new one and not the
    // array that data already holds.
    std::unique_ptr<qor::markersArray> own(read_image_markers(false));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own.get(), data.image_markers);
}

TEST_F(Kel_ProjectField, only_a_grid_with_user_fields_is_written) {
    qor::kelData& k = get_kel_data();
    k.file = dir / "run7.kel";
    k.field_3d_file = dir / "out.tgrid";
    // A file name is set, but a grid without blocks is not written.
    write_kel_field(data, true); // no blocks
    EXPECT_EQ(last_grid_written(), "");

    read_field(data, dir / "mesh.tgrid");
    data.master.erase_field(data.master.field_index("p"));
    // The prefix $_ marks an internal field. With p gone and only this one present, the grid still
    // counts as having nothing to save.
    data.master.add_double_field()->set_name("$_N");
    write_kel_field(data, true); // internal fields only
    EXPECT_EQ(last_grid_written(), "");

    // One field of the user's is enough to have the grid written.
    data.master.add_double_field()->set_name("Cp");
    write_kel_field(data, true); // a name with an extension: no question
    EXPECT_EQ(last_grid_written(), dir / "out.tgrid");
    EXPECT_TRUE(script.shown().empty());

    // Unasked, the project's name is taken, which no format writes.
    k.field_3d_file = "";
    // The name is derived from run7.kel by dropping the extension, and without one no format can
    // be chosen. It is stored before the writing fails, so the record keeps it after the
    // exception.
    EXPECT_THROW(write_kel_field(data, false), qor::FileError);
    EXPECT_EQ(k.field_3d_file, dir / "run7");

    // Cleared again, because the failed attempt left run7 here and the file dialog comes up only
    // when there is no name.
    k.field_3d_file = "";
    script->file_cancel();
    // Forgets the earlier out.tgrid, so that an empty value proves nothing was written after the
    // cancel.
    last_grid_written().clear();
    write_kel_field(data, true);
    EXPECT_EQ(k.field_3d_file, "");
    EXPECT_EQ(last_grid_written(), "");
    script->file({dir / "picked.tgrid"});
    write_kel_field(data, true);
    // The chosen name is kept in the record as well as used for the writing.
    EXPECT_EQ(k.field_3d_file, dir / "picked.tgrid");
    EXPECT_EQ(last_grid_written(), dir / "picked.tgrid");
}

} // namespace
