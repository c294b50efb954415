/*
 * Checks the data set that holds two masters, the families, ambient and feature values, marker
 * arrays and the view: its defaults, what a reset restores, which pointers it deletes, and that
 * modules loaded at run time reach the same process-wide object. Deletions are seen through a
 * counter raised by the destructor of a marker subclass; the tests share it, so each one that
 * reads it sets it to 0 first. The last test loads two modules with dlopen and compares the
 * addresses they return with the one the program sees.
 */
#include "api/field_data.h"
#include "api/field_selection.h"
#include "api/image.h"
#include "api/markers.h"
#include "daxo/field_data.h"
#include "modules/module_records.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using data_t = qor::field_data<double>;

// Counts how often marker arrays are deleted.
int markers_deleted = 0;
// Deletion goes through a pointer to the base type, so the count rises only because the base
// destructor is virtual, which the override confirms at compile time.
struct counted_markers : qor::markersArray {
    ~counted_markers() override { ++markers_deleted; }
};

// The diagonal of a 4 by 4 matrix in 16 consecutive doubles sits at 0, 5, 10 and 15, the indices
// divisible by 5. This holds for row-major and column-major storage alike.
void expect_identity(const double* m) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0) << i;
}

TEST(Api_FieldData, a_new_data_set_is_empty_with_defaults) {
    data_t d;
    EXPECT_EQ(d.path, "");
    EXPECT_EQ(d.function_name, "");
    EXPECT_EQ(d.master.blocks_number(), 0);
    EXPECT_TRUE(d.master.fields.empty());
    EXPECT_EQ(d.second_master.blocks_number(), 0);
    EXPECT_TRUE(d.families.empty());
    EXPECT_EQ(d.ambient.PressureUnit, "Pa");
    EXPECT_EQ(d.ambient.Pressure, 1.0);
    EXPECT_EQ(d.ambient.Mach, 0);
    EXPECT_EQ(d.ambient.Alpha, 0);
    EXPECT_EQ(d.ambient.Beta, 0);
    EXPECT_EQ(d.features.LengthUnit, "m");
    EXPECT_EQ(d.features.SpecificLength, 1.0);
    EXPECT_EQ(d.features.SpecificSquare, 1.0);
    EXPECT_EQ(d.features.AverageChord, 1.0);
    EXPECT_EQ(d.features.Focus, qor::xyzVec<double>(0, 0, 0));
    EXPECT_EQ(d.mesh_markers, nullptr);
    EXPECT_EQ(d.resected_markers, nullptr);
    EXPECT_EQ(d.image_markers, nullptr);
    EXPECT_EQ(d.base_mesh_markers, nullptr);
    EXPECT_EQ(d.resected_image, nullptr);

    const auto& v = d.view;
    EXPECT_EQ(v.model_center, qor::xyzVec<double>(0, 0, 0));
    EXPECT_EQ(v.model_radius, 0);
    EXPECT_EQ(v.aspect, 1.0);
    EXPECT_EQ(v.z_near, 0.1);
    EXPECT_EQ(v.z_far, 10.0);
    EXPECT_EQ(v.y_angle_of_view, 30);
    EXPECT_EQ(v.projection, 1);
    EXPECT_EQ(v.x_scroll, 0);
    EXPECT_EQ(v.y_scroll, 0);
    EXPECT_EQ(v.xy_scale, 1);
    EXPECT_EQ(v.first_translate, qor::xyzVec<double>(0, 0, 0));
    expect_identity(v.matrix);
}

// Data, markers and camera geometry return to their defaults, while projection, aspect, both
// scrolls and xy_scale keep the values set here.
TEST(Api_FieldData, reset_empties_and_keeps_the_view_settings) {
    data_t d;
    d.path = "model.xyz";
    d.function_name = "Cp";
    d.master.set_nodes_number(1, 3);
    d.master.add_double_field()->set_name("Cp");
    d.second_master.set_nodes_number(0, 2);
    d.second_master.add_double_field();
    d.ambient.PressureUnit = "bar";
    d.ambient.Mach = 0.8;
    d.features.LengthUnit = "mm";
    d.features.Focus = qor::xyzVec<double>(1, 2, 3);
    d.families["wing"].shown = false;
    // The bare subscript inserts an entry, so the map holds two families before the reset. The
    // later check for an empty map shows that the base family is not spared.
    d.families[qor::base_family_name()];

    // A reference, so the checks after the reset read the live view and not a copy taken before
    // it.
    auto& v = d.view;
    v.projection = 0;
    v.aspect = 2.0;
    v.x_scroll = 5;
    v.y_scroll = -3;
    v.xy_scale = 0.25;
    v.model_center = qor::xyzVec<double>(1, 1, 1);
    v.model_radius = 4;
    v.z_near = 0.5;
    v.z_far = 99;
    v.y_angle_of_view = 45;
    v.first_translate = qor::xyzVec<double>(0, 0, -9);
    // Elements 12 and 1 are both 0 in an identity matrix, so either one left over would fail
    // expect_identity.
    v.matrix[12] = 7;
    v.matrix[1] = 0.5;

    markers_deleted = 0;
    // The data set takes over these four pointers, so they must come from new and must not be
    // deleted here.
    d.mesh_markers = new counted_markers;
    d.resected_markers = new counted_markers;
    d.image_markers = new counted_markers;
    d.base_mesh_markers = new counted_markers;
    qor::image resected; // belongs to its owner, not to the data set
    d.resected_image = &resected;

    d.reset();
    EXPECT_EQ(markers_deleted, 4);
    EXPECT_EQ(d.mesh_markers, nullptr);
    EXPECT_EQ(d.resected_markers, nullptr);
    EXPECT_EQ(d.image_markers, nullptr);
    EXPECT_EQ(d.base_mesh_markers, nullptr);
    EXPECT_EQ(d.resected_image, nullptr);
    // The second reset finds null pointers; a count still at 4 shows that nothing is deleted
    // twice.
    d.reset();
    EXPECT_EQ(markers_deleted, 4);

    EXPECT_EQ(d.path, "");
    EXPECT_EQ(d.function_name, "");
    EXPECT_EQ(d.master.blocks_number(), 0);
    EXPECT_TRUE(d.master.fields.empty());
    EXPECT_EQ(d.second_master.blocks_number(), 0);
    EXPECT_TRUE(d.second_master.fields.empty());
    EXPECT_TRUE(d.families.empty());
    EXPECT_EQ(d.ambient.PressureUnit, "Pa");
    EXPECT_EQ(d.ambient.Mach, 0);
    EXPECT_EQ(d.features.LengthUnit, "m");
    EXPECT_EQ(d.features.Focus, qor::xyzVec<double>(0, 0, 0));

    EXPECT_EQ(v.projection, 0);
    EXPECT_EQ(v.aspect, 2.0);
    EXPECT_EQ(v.x_scroll, 5);
    EXPECT_EQ(v.y_scroll, -3);
    EXPECT_EQ(v.xy_scale, 0.25);
    EXPECT_EQ(v.model_center, qor::xyzVec<double>(0, 0, 0));
    EXPECT_EQ(v.model_radius, 0);
    EXPECT_EQ(v.z_near, 0.1);
    EXPECT_EQ(v.z_far, 10.0);
    EXPECT_EQ(v.y_angle_of_view, 30);
    EXPECT_EQ(v.first_translate, qor::xyzVec<double>(0, 0, 0));
    expect_identity(v.matrix);
}

TEST(Api_FieldData, destruction_deletes_owned_markers_only) {
    markers_deleted = 0;
    // Lives on the stack and outside the inner scope, so it outlasts the data set. A destructor
    // that deleted it would free memory that never came from new.
    qor::image resected;
    {
        data_t d;
        d.mesh_markers = new counted_markers;
        d.base_mesh_markers = new counted_markers;
        d.resected_image = &resected;
    }
    // Two of the four marker pointers were left null, so this also covers destruction with unset
    // pointers.
    EXPECT_EQ(markers_deleted, 2);
}

TEST(Api_FieldData, families_insert_on_subscript_and_copy_deeply) {
    data_t d;
    qor::Family& wing = d.families["wing"];
    EXPECT_EQ(d.families.size(), 1u);
    EXPECT_TRUE(wing.shown);
    EXPECT_EQ(wing.colour.red, 0.5);
    EXPECT_EQ(wing.colour.green, 0.5);
    EXPECT_EQ(wing.colour.blue, 0.5);
    EXPECT_EQ(wing.colour.alpha, 1.0);
    EXPECT_EQ(wing.name, "");
    EXPECT_EQ(wing.value, 0);
    EXPECT_EQ(wing.mode, 0);
    EXPECT_EQ(wing.min, 0);
    EXPECT_EQ(wing.max, 0);
    EXPECT_EQ(wing.palette.entries.size(), 128u);
    wing.shown = false;
    // Subscripting an existing key must return the stored entry, so the address matches and the
    // change to shown is visible through the map.
    EXPECT_EQ(&d.families["wing"], &wing);
    EXPECT_FALSE(d.families["wing"].shown);
    EXPECT_EQ(d.families.size(), 1u);
    d.families["Tail"];
    d.families["*Base*"];
    EXPECT_EQ(d.families.begin()->first, "*Base*"); // byte order: '*' < 'T' < 'w'

    qor::Family named("fin", false, RGBA{1, 0, 0, 0.5}, 7);
    EXPECT_EQ(named.name, "fin");
    EXPECT_FALSE(named.shown);
    EXPECT_EQ(named.colour.alpha, 0.5);
    EXPECT_EQ(named.value, 7);
    EXPECT_EQ(named.function_name, "");
    EXPECT_EQ(named.palette.name, "rainbow.lut");

    named.function_name = "Cp";
    named.palette.name = "grey.lut";
    // The copy is changed in an entry, in length and in name, and the source must keep 128
    // entries, its first red and grey.lut. A shared palette would fail at least one of these.
    qor::Family copy(named);
    copy.palette.entries[0].red = 0.25;
    copy.palette.entries.pop_back();
    copy.palette.name = "other.lut";
    EXPECT_EQ(copy.function_name, "Cp");
    EXPECT_EQ(named.palette.entries.size(), 128u);
    EXPECT_EQ(named.palette.entries[0].red, 0.996078);
    EXPECT_EQ(named.palette.name, "grey.lut");
    // Starts with a default palette of 128 entries, so 127 after the assignment proves that the
    // shortened one was taken over.
    qor::Family assigned;
    assigned = copy;
    EXPECT_EQ(assigned.palette.entries.size(), 127u);

    copy.reset();
    EXPECT_EQ(copy.name, "");
    EXPECT_TRUE(copy.shown);
    EXPECT_EQ(copy.colour.red, 0.5);
    EXPECT_EQ(copy.function_name, "");
    EXPECT_EQ(copy.palette.entries.size(), 128u);
    EXPECT_EQ(copy.palette.name, "rainbow.lut");
    EXPECT_EQ(qor::base_family_name(), "*Base*");
}

// The test program holds the process data itself; two modules with their own
// copies of the core reach the same object and its families.
struct module {
    void* handle;
    // Handed out by the module's entry function, so it must not be used once the handle is closed.
    // Null if the loading or the symbol lookup failed.
    field_data_record* record;
    explicit module(const char* file) {
        // RTLD_NOW resolves symbols while loading, so a missing function fails here and not at a
        // later call. RTLD_LOCAL keeps the symbols of one module from serving the one loaded after
        // it.
        handle = dlopen((std::string(VARNOK_BIN_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
        using entry_t = field_data_record* (*)();
        // Each step depends on the one before, so a missing file or symbol ends in a null record,
        // which the test asserts on before using it.
        auto entry = handle ? reinterpret_cast<entry_t>(dlsym(handle, "GetInfoTest")) : nullptr;
        record = entry ? entry() : nullptr;
    }
    ~module() {
        if (handle)
            dlclose(handle);
    }
};

TEST(Api_FieldData, one_process_data_for_every_module) {
    module a("field_data_a.tfield"), b("field_data_b.tfield");
    ASSERT_TRUE(a.record && b.record) << dlerror();
    data_t& mine = qor::get_field_data();
    EXPECT_EQ(a.record->data(), &mine);
    EXPECT_EQ(b.record->data(), &mine);

    // The process data outlives this test, so its families are emptied at both ends: first so that
    // wing is absent, last so that later tests do not find it.
    mine.families.clear();
    EXPECT_FALSE(b.record->visible("wing"));
    // Written through module a, then read directly and through module b; a private copy in either
    // module would fail one of the reads.
    a.record->show("wing", true);
    EXPECT_TRUE(mine.families.at("wing").shown);
    EXPECT_TRUE(b.record->visible("wing"));
    a.record->show("wing", false);
    EXPECT_FALSE(b.record->visible("wing"));
    mine.families.clear();
}

} // namespace
