// The drawing options and the display state's bookkeeping, without a context.
#include "orvex_fixture.h"

#include "orvex/dlg_options_appearance.h"
#include "orvex/field_draw.h"

#include "api/settings.h"

#include <cfloat>
#include <gtest/gtest.h>

namespace {

using orvex_test::add_block;
using orvex_test::V;

// Families live in data shared by the whole process, so saved copies them before the constructor
// body clears them, and the destructor puts them back. VARNOK_HOME points at a temporary folder to
// keep stored settings apart from the tests; home is declared before settings because its path is
// used there.
struct Orvex_FieldDraw : testing::Test {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    std::map<std::string, qor::Family> saved = qor::get_field_data().families;
    Orvex_FieldDraw() { qor::get_field_data().families.clear(); }
    ~Orvex_FieldDraw() override { qor::get_field_data().families = saved; }
};

bool same(const RGBA& a, const RGBA& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

TEST_F(Orvex_FieldDraw, drawing_options_start_built_in_and_take_the_stored_ones) {
    dlgOptionsAppearance fresh;
    EXPECT_TRUE(same(fresh.background, {1, 1, 1, 1}) && same(fresh.model, {1, 1, 1, 1}) &&
                same(fresh.mesh, {1, 1, 1, 1}));
    EXPECT_EQ(fresh.front, 0);
    EXPECT_EQ(fresh.palette.entries.size(), 128u);

    dlgOptionsAppearance o;
    o.front = 1; // an absent key keeps what the object holds
    init_draw_options(o);
    // Colours do not follow the rule for front: with no stored key, the built-in colour replaces
    // the white that the constructor gave.
    EXPECT_TRUE(same(o.background, {0, 0.2, 0.45, 1}));
    EXPECT_TRUE(same(o.model, {0.95, 0.85, 0.45, 1}));
    EXPECT_TRUE(same(o.mesh, {0.35, 0.35, 0.35, 1}));
    EXPECT_EQ(o.front, 1);
    EXPECT_EQ(o.no_shade_field, 0);

    const std::string lut = home / "three.lut";
    varnok_test::write_file(lut, "three 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n");
    write_double_setting("Appearance", "BkgrRed", 0.999);
    write_double_setting("Appearance", "MeshBlue", 0.25);
    write_int_setting("Appearance", "Front", 2);
    write_int_setting("Appearance", "Back", 1);
    // The number stored under FieldLight goes into no_shade_field as it stands: 1 gives 1, not its
    // opposite.
    write_int_setting("Appearance", "FieldLight", 1);
    write_string_setting("Appearance", "File", lut);
    init_draw_options(o);
    EXPECT_EQ(o.background.red, 0.999);
    EXPECT_EQ(o.mesh.blue, 0.25);
    EXPECT_EQ(o.front, 2);
    EXPECT_EQ(o.back, 1);
    EXPECT_EQ(o.no_shade_field, 1);
    EXPECT_EQ(o.palette_file, lut);
    ASSERT_FALSE(o.palette.entries.empty());
    EXPECT_EQ(o.palette.entries[1].red, 0.5);

    // A broken palette file gives the default palette back.
    varnok_test::write_file(lut, "three 0\n");
    // The settings still name the same file, and o holds the three-entry palette from the previous
    // call. A size of 128 shows that a failed load replaces the old palette instead of keeping it.
    init_draw_options(o);
    EXPECT_EQ(o.palette.entries.size(), 128u);
}

TEST_F(Orvex_FieldDraw, reset_empties_the_state_and_makes_the_base_family) {
    qor::FieldMaster<V> m;
    add_block(m, 3, 2, 0, 0);
    fieldDraw draw(&m);
    draw.active_function = "Cp";
    // No function of this name exists in the field, so reset() clears it, whereas "Cp", which
    // add_block supplies, is kept.
    draw.vx_function = "gone";
    draw.draw_vectors = true;
    draw.vector_scale = 4;
    draw.section_polylines.resize(3);
    // Emptied once more so that the "*Base*" family found below can only come from reset(), not
    // from the constructor.
    qor::get_field_data().families.clear();
    draw.reset();
    EXPECT_EQ(draw.active_function, "Cp");
    EXPECT_TRUE(draw.vx_function.empty());
    EXPECT_FALSE(draw.draw_vectors);
    EXPECT_EQ(draw.vector_scale, 1);
    // The empty box is inside out, its minimum at the largest float and its maximum at the
    // negative of that, so that any ordinary point lowers the one and raises the other.
    EXPECT_EQ(draw.box_min.x, FLT_MAX);
    EXPECT_EQ(draw.box_max.z, -FLT_MAX);
    EXPECT_EQ(draw.function_min, FLT_MAX);
    EXPECT_TRUE(draw.range_reset);
    EXPECT_EQ(draw.list_count, 0);
    EXPECT_TRUE(draw.section_polylines.empty());
    const auto& families = qor::get_field_data().families;
    ASSERT_EQ(families.count("*Base*"), 1u);
    const qor::Family& base = families.at("*Base*");
    EXPECT_TRUE(base.shown);
    EXPECT_TRUE(same(base.colour, appearance_colour(true)));
    EXPECT_EQ(base.palette.entries.size(), copy_global_palette().entries.size());
}

TEST_F(Orvex_FieldDraw, rebuild_takes_the_box_and_range_of_the_visible_blocks) {
    qor::FieldMaster<V> m;
    add_block(m, 3, 2, 1, 10);        // (0, 0, 1) - (2, 1, 1), Cp 10 .. 15
    add_block(m, 5, 5, -3, -2, "tip"); // hidden until its family shows
    fieldDraw draw(&m);
    draw.active_function = "Cp";
    draw.rebuild();
    // The hidden block counts here but adds nothing to the box or range. The visible one spans 2
    // in x and 1 in y, so half_size, half the longest side, is 1.
    EXPECT_EQ(draw.list_count, 2);
    EXPECT_EQ(draw.box_min.x, 0);
    EXPECT_EQ(draw.box_max.x, 2);
    EXPECT_EQ(draw.box_centre.y, 0.5);
    EXPECT_EQ(draw.half_size, 1);
    EXPECT_EQ(draw.function_min, 10);
    EXPECT_EQ(draw.function_max, 15);
    EXPECT_EQ(m.block_family(0), "*Base*") << "an empty family name is repaired";

    // Registering the family as shown brings block 1 in. The box now spans 4 in x, so half_size
    // becomes 2; z from -3 to 1 has its centre at -1, and the smallest value drops from 10 to -2.
    qor::get_field_data().families["tip"] = qor::Family("tip", true, {0, 0, 1, 1}, 0);
    draw.rebuild();
    EXPECT_EQ(draw.half_size, 2);
    EXPECT_EQ(draw.box_centre.z, -1);
    EXPECT_EQ(draw.function_min, -2);
    EXPECT_TRUE(same(draw.surface_colour(1), {0, 0, 1, 1}));

    // Every block hidden: no box, and a range that stays.
    for (auto& [name, family] : qor::get_field_data().families)
        family.shown = false;
    draw.active_function = "absent";
    draw.rebuild();
    EXPECT_EQ(draw.list_count, 2);
    // With no visible block the starting limits remain: the centre is (1e32 - 1e32) / 2 = 0 and
    // the half size (-1e32 - 1e32) / 2 = -1e32. Code using half_size cannot take it to be
    // positive.
    EXPECT_EQ(draw.box_min.x, 1e32);
    EXPECT_EQ(draw.box_max.x, -1e32);
    EXPECT_EQ(draw.box_centre.x, 0);
    EXPECT_EQ(draw.half_size, -1e32);
    EXPECT_EQ(draw.function_min, -2);
    // A hidden family's own colour is not used, although "tip" is still registered as blue.
    EXPECT_TRUE(same(draw.surface_colour(1), appearance_colour(true)));

    qor::FieldMaster<V> empty;
    fieldDraw none(&empty);
    none.rebuild();
    EXPECT_EQ(none.list_count, 0);
}

TEST_F(Orvex_FieldDraw, family_and_appearance_accessors) {
    qor::FieldMaster<V> m;
    add_block(m, 2, 2, 0, 0, "wing");
    // This family is never registered, so block 1 shows the fallbacks: a range of 0 to 0, a
    // palette of 128 entries, and not being drawn.
    add_block(m, 2, 2, 0, 0, "nowhere");
    fieldDraw draw(&m);
    qor::Family wing("wing", true, {1, 0, 0, 1}, 0);
    wing.function_name = "Cp";
    wing.min = -1;
    wing.max = 3;
    wing.palette.entries.resize(5);
    qor::get_field_data().families["wing"] = wing;
    EXPECT_EQ(draw.family_name_of_block(0), "wing");
    EXPECT_EQ(draw.family_function_of_block(0), "Cp");
    EXPECT_EQ(draw.family_range_of_block(0), std::make_pair(-1.0, 3.0));
    EXPECT_EQ(draw.family_palette_of_block(0).entries.size(), 5u);
    EXPECT_EQ(draw.family_range_of_block(1), std::make_pair(0.0, 0.0));
    EXPECT_EQ(draw.family_palette_of_block(1).entries.size(), 128u);
    EXPECT_TRUE(draw.block_shown(0));
    EXPECT_FALSE(draw.block_shown(1));

    set_family_colour("wing", {0, 1, 0, 1});
    // An unknown name is ignored; adding an entry for it would turn an unregistered family into a
    // registered one.
    set_family_colour("nowhere", {0, 1, 0, 1});
    EXPECT_TRUE(same(draw.surface_colour(0), {0, 1, 0, 1}));
    EXPECT_EQ(qor::get_field_data().families.count("nowhere"), 0u);

    palette p;
    // Seven entries cannot be confused with the 128 of the default palette. The limits passed
    // beside it end up in the stored palette's own minimum and maximum.
    p.entries.resize(7);
    set_global_palette(p, 2, 4);
    EXPECT_EQ(copy_global_palette().entries.size(), 7u);
    EXPECT_EQ(copy_global_palette().minimum, 2);
    EXPECT_EQ(copy_global_palette().maximum, 4);
    EXPECT_TRUE(same(appearance_colour(false), appearance_options().background));
    EXPECT_EQ(field_from_family(), 0);
}

} // namespace
