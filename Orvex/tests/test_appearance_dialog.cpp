// The Appearance dialog over the program's drawing options: what it shows,
// what OK stores and Cancel keeps, the colour dialog's bytes, the display
// lists it rebuilds, and the frames drawn offscreen with its colours.
#include "gl_recorder.h"
#include "orvex_fixture.h"
#include "render_probe.h"

#include "orvex/colour_choice.h"
#include "orvex/dlg_options_appearance.h"
#include "orvex/field_draw.h"
#include "orvex/resources.h"
#include "orvex/scene_parts.h"

#include "api/settings.h"
#include "ui/dib.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using C = dlgOptionsAppearance;
using orvex_test::add_block;
using orvex_test::V;

// The tests loop over these to reset the store or to show that nothing was written, so a key left
// out here would go unchecked.
const char *const keys[] = {"Front",     "Back",     "File",       "BkgrRed",   "BkgrGreen",
                            "BkgrBlue",  "ModelRed", "ModelGreen", "ModelBlue", "MeshRed",
                            "MeshGreen", "MeshBlue", "FieldLight"};

// The fallback text tells a key that was never written from one stored as an empty string, as
// "File" is after OK.
std::string stored(const std::string &key) {
    return read_string_setting("Appearance", key, "absent");
}

std::array<double, 4> rgba(const RGBA &c) {
    return {c.red, c.green, c.blue, c.alpha};
}

// Indexing the map adds a default family when the name is missing, so calling this can itself
// change the shared families.
RGBA base_colour() {
    return qor::get_field_data().families[qor::base_family_name()].colour;
}

// The families, options and polygon modes are global to the process. The members copy the first
// two before the constructor's body empties the families, and the destructor puts them back, so
// the tests can run in any order. The settings guard takes its path from the folder and must be
// declared after it.
struct Orvex_Appearance : testing::Test {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;
    std::map<std::string, qor::Family> saved = qor::get_field_data().families;
    dlgOptionsAppearance saved_options = appearance_options();
    Orvex_Appearance() { qor::get_field_data().families.clear(); }
    ~Orvex_Appearance() override {
        qor::get_field_data().families = saved;
        appearance_options() = saved_options;
        // The modes are not saved beforehand; they go back to a default state.
        polygon_modes() = polygon_state();
    }
};

TEST(Orvex_ColourByte, colour_bytes_are_made_without_undefined_conversion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double component;
        int byte;
    } cases[] = {
        {0, 0},      {1, 255},    {0.999, 254}, {0.5, 127},
        {0.2, 51},   {0.45, 114}, {2, 254},     {-1, 1},
        {-0.001, 0}, {1e6, 192},  {nan, 0},     {inf, 0},
        {-inf, 0},   {1e12, 0},   {-1e12, 0},   {std::numeric_limits<double>::max(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(colour_byte(c.component)), c.byte) << c.component;
    // The fourth component, alpha, has no place in the packed colour.
    EXPECT_EQ(colorref_of({0.999, 0.2, nan, 0.5}), ui::rgb(254, 51, 0));
}

TEST_F(Orvex_Appearance, the_dialog_shows_the_stored_modes_and_flags) {
    const struct {
        const char *what;
        const char *front, *back, *field_light; // null: nothing stored
        int front_radio, back_radio, no_shade;
    } cases[] = {
        {"empty store: Solid and Solid", nullptr, nullptr, nullptr, C::IDC_FRONT_SOLID,
         C::IDC_BACK_SOLID, 0},
        {"Both, Mesh, FieldLight 1", "2", "1", "1", C::IDC_FRONT_BOTH, C::IDC_BACK_MESH, 1},
        {"modes out of range check none", "3", "-1", "0", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, so what the previous one wrote must be overwritten. "no key"
        // is no number, and the first case expects the defaults to be used in its place.
        for (const char *key : keys)
            write_string_setting("Appearance", key, "no key");
        write_string_setting("Appearance", "Front", c.front ? c.front : "no key");
        write_string_setting("Appearance", "Back", c.back ? c.back : "no key");
        write_string_setting("Appearance", "FieldLight", c.field_light ? c.field_light : "no key");
        dlgOptionsAppearance o;
        init_draw_options(o);
        if (!c.front) {
            EXPECT_EQ(rgba(o.background), (std::array<double, 4>{0, 0.2, 0.45, 1}));
            EXPECT_EQ(rgba(o.model), (std::array<double, 4>{0.95, 0.85, 0.45, 1}));
            EXPECT_EQ(rgba(o.mesh), (std::array<double, 4>{0.35, 0.35, 0.35, 1}));
        }
        // 0 is a real answer, meaning no button is checked. Starting from -1, and from true for
        // the visibility, makes the test fail if the callback does not run.
        int front = -1, back = -1, no_shade = -1;
        bool family_visible = true;
        // The script has to be queued first, since do_modal returns only once the dialog has been
        // closed.
        script->dialog("Appearance")
            .then([&](ui::window &) {
                front = o.get_checked_radio_button(C::IDC_FRONT_SOLID, C::IDC_FRONT_BOTH);
                // The back's group ends at Mesh, as it has no Both button.
                back = o.get_checked_radio_button(C::IDC_BACK_SOLID, C::IDC_BACK_MESH);
                no_shade = o.is_dlg_button_checked(C::IDC_NO_SHADE_FIELD);
                family_visible = o.is_item_visible(C::IDC_FIELD_FROM_FAMILY);
            })
            .cancel();
        EXPECT_EQ(o.do_modal(), ui::IDCANCEL);
        EXPECT_EQ(front, c.front_radio);
        EXPECT_EQ(back, c.back_radio);
        EXPECT_EQ(no_shade, c.no_shade);
        EXPECT_FALSE(family_visible);
    }
}

// Accepting the offered colour still changes the option: 0.999 is offered as byte 254 and comes
// back as 254/255, about 0.996. OK then stores the whole set of options, including the ones not
// touched.
TEST_F(Orvex_Appearance, a_stored_component_round_trips_through_the_colour_dialog_bytes) {
    write_double_setting("Appearance", "ModelRed", 0.999);
    dlgOptionsAppearance o;
    init_draw_options(o);
    // A value other than the default of 1 shows whether the colour dialog overwrites alpha.
    o.model.alpha = 0.5;
    // The user takes what the dialog offers.
    script->dialog("Appearance").click(C::IDC_MODEL_COLOR).ok();
    script->color(ui::rgb(254, 216, 114));
    ASSERT_EQ(o.do_modal(), ui::IDOK);
    // Kept as each ends: the colour dialog before the Appearance dialog.
    ASSERT_EQ(script.shown().size(), 2u);
    ASSERT_EQ(script.shown()[0].kind, ui::shown_kind::color);
    // The green and blue parts are the model's defaults: 0.85 * 255 = 216.75 is cut to 216, and
    // 0.45 * 255 = 114.75 to 114.
    EXPECT_EQ(script.shown()[0].initial_color, ui::rgb(254, 216, 114)) << "0.999, 0.85, 0.45";
    EXPECT_EQ(o.model.red, 254.0 / 255);
    EXPECT_EQ(o.model.alpha, 0.5) << "alpha is not the dialog's";
    EXPECT_EQ(read_double_setting("Appearance", "ModelRed", 0), 254.0 / 255);
    EXPECT_EQ(read_double_setting("Appearance", "ModelGreen", 0), 216.0 / 255);
    // The default 0.2 is stored with a decimal comma.
    EXPECT_EQ(stored("BkgrGreen"), "0,2");
    EXPECT_EQ(stored("Front"), "0");
    EXPECT_EQ(stored("File"), "");
    EXPECT_EQ(stored("FieldLight"), "0");
}

// Radio buttons and colours act on the options at once, while check boxes are read on OK. Cancel
// therefore leaves the first kind changed in memory, but must not write settings, rebuild lists,
// switch polygon modes or recolour the base family.
TEST_F(Orvex_Appearance, cancel_keeps_clicks_and_colours_in_memory_and_stores_nothing) {
    qor::FieldMaster<V> m;
    add_block(m, 3, 2, 0, 0);
    orvex_test::gl_recorder rec;
    fieldDraw draw(&m);
    // This must be a reference to the shared options, because edit_appearance is given none and
    // works on those.
    dlgOptionsAppearance &o = appearance_options();
    const RGBA base = base_colour();
    script->dialog("Appearance")
        .click(C::IDC_FRONT_BOTH)
        .click(C::IDC_BACK_MESH)
        .click(C::IDC_BKGR_COLOR)
        .check(C::IDC_NO_SHADE_FIELD, 1)
        .check(C::IDC_FIELD_FROM_FAMILY, 1)
        .click(C::IDC_MODEL_COLOR)
        .cancel();
    // Colours are handed out in the order of the clicks: red goes to the background, green to the
    // model.
    script->color(ui::rgb(255, 0, 0));
    script->color(ui::rgb(0, 255, 0));
    // Forgets calls recorded while the drawing was set up, so that the lists counted below come
    // from the dialog.
    rec.clear();
    draw.edit_appearance();
    EXPECT_EQ(o.front, 2);
    EXPECT_EQ(o.back, 1);
    EXPECT_EQ(rgba(o.background), (std::array<double, 4>{1, 0, 0, 1}));
    EXPECT_EQ(rgba(o.model), (std::array<double, 4>{0, 1, 0, 1}));
    EXPECT_EQ(o.no_shade_field, 0) << "the check boxes count on OK only";
    EXPECT_EQ(o.field_from_family, 0);
    for (const char *key : keys)
        EXPECT_EQ(stored(key), "absent") << key;
    EXPECT_TRUE(rec.lists.empty());
    EXPECT_FALSE(polygon_modes().mesh_overlay);
    EXPECT_EQ(polygon_modes().back, GLenum(GL_FILL));
    EXPECT_EQ(rgba(base_colour()), rgba(base));

    // The next showing starts from what the cancelled one left.
    int front = 0;
    // No button is named for this showing, and the settings expected below are those of a dialog
    // ended with OK.
    script->dialog("Appearance").then([&](ui::window &) {
        front = o.get_checked_radio_button(C::IDC_FRONT_SOLID, C::IDC_FRONT_BOTH);
    });
    draw.edit_appearance();
    EXPECT_EQ(front, C::IDC_FRONT_BOTH);
    EXPECT_EQ(stored("Front"), "2");
    EXPECT_EQ(stored("BkgrRed"), "1");
    EXPECT_EQ(rgba(base_colour()), (std::array<double, 4>{0, 1, 0, 1}))
        << "the base family takes the model colour";
}

// A rebuild is due when the mesh overlay is switched on or off, not on each OK. The first round
// enters Both and makes one list, the second finds Both already set and makes none, and going to
// Mesh afterwards makes one again.
TEST_F(Orvex_Appearance, ok_with_both_rebuilds_the_lists_once_and_takes_the_check_box) {
    qor::FieldMaster<V> m;
    add_block(m, 3, 2, 0, 0);
    orvex_test::gl_recorder rec;
    fieldDraw draw(&m);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        script->dialog("Appearance").click(C::IDC_FRONT_BOTH).check(C::IDC_NO_SHADE_FIELD, 1).ok();
        rec.clear();
        draw.edit_appearance();
        EXPECT_EQ(rec.lists.size(), round == 0 ? 1u : 0u);
        EXPECT_TRUE(polygon_modes().mesh_overlay);
        // In Both the faces stay filled and the overlay supplies the lines; GL_LINE is for Mesh
        // alone.
        EXPECT_EQ(polygon_modes().front, GLenum(GL_FILL));
        EXPECT_EQ(appearance_options().no_shade_field, 1);
        EXPECT_EQ(stored("FieldLight"), "1");
    }
    script->dialog("Appearance").click(C::IDC_FRONT_MESH).ok();
    rec.clear();
    draw.edit_appearance();
    EXPECT_EQ(rec.lists.size(), 1u) << "leaving Both";
    EXPECT_EQ(polygon_modes().front, GLenum(GL_LINE));
}

// The view's frames with the options the dialog leaves.
struct Orvex_AppearanceFrames : orvex_test::app_fixture {
    // Copied when the fixture is constructed, before SetUp starts the program, so TearDown also
    // undoes what the start-up loads.
    dlgOptionsAppearance saved_options = appearance_options();
    void SetUp() override {
        app_fixture::SetUp();
        // The same size as the rendered picture, so the pixel positions below hold for both.
        view->place({0, 0, 200, 100});
        view_interaction() = ViewInteraction();
    }
    void TearDown() override {
        appearance_options() = saved_options;
        polygon_modes() = polygon_state();
        view_interaction() = ViewInteraction();
    }
    ui::dib picture() {
        ui::dib d;
        // render_picture returns a text, and an empty one means success.
        EXPECT_EQ(view->render_picture(200, 100, d), "");
        return d;
    }
    // The corners lie outside the drawn grid and show the clear colour. The tolerance of 1 leaves
    // room for rounding.
    void expect_corners(const ui::dib &d, orvex_test::rgb8 c) {
        for (ui::point p :
             {ui::point{1, 1}, ui::point{198, 1}, ui::point{1, 98}, ui::point{198, 98}})
            EXPECT_TRUE(orvex_test::close_to(orvex_test::pixel(d, p.x, p.y), c, 1))
                << p.x << " " << p.y << " " << orvex_test::describe(orvex_test::pixel(d, p.x, p.y));
    }
};

TEST_F(Orvex_AppearanceFrames, the_view_clears_to_the_background_and_draws_the_mesh_colour) {
    add_block(doc->master, 5, 3, 0, 0);
    doc->field_draw.reset();
    doc->UpdateField(true, false);
    // With the tripod off, its axes cannot cover a probed pixel.
    doc->field_draw.axes_tripod = false;
    // The default background of 0, 0.2, 0.45 becomes 0, 51, 114.75. The frame is expected to round
    // the last to 115, where the colour dialog's byte is cut to 114.
    expect_corners(picture(), {0, 51, 115});

    script->dialog("Appearance").click(C::IDC_BKGR_COLOR).ok();
    script->color(ui::rgb(255, 0, 0));
    frame().user_command(orvex::ID_OPTIONS_APPEARANCE);
    expect_corners(picture(), {255, 0, 0});
    EXPECT_EQ(stored("BkgrRed"), "1");

    // Lines of the mesh over the filled faces, unlit: the middle row and column.
    script->dialog("Appearance").click(C::IDC_FRONT_BOTH).ok();
    frame().user_command(orvex::ID_OPTIONS_APPEARANCE);
    doc->field_draw.axes_tripod = false;
    const ui::dib d = picture();
    const fieldDraw &fd = doc->field_draw;
    // Pixels per grid unit: the height of 100 pixels spans twice half_size, so a half_size of 2.5
    // would give 20. The box centre falls on pixel (100, 50), with y upward as in the probes.
    const double scale = 100 / (2 * fd.half_size);
    auto at = [&](double x, double y) {
        return ui::point{int(100 + (x - fd.box_centre.x) * scale),
                         int(50 + (y - fd.box_centre.y) * scale)};
    };
    // The default mesh grey: 0.35 * 255 = 89.25. Lighting would shift it, so matching within 1
    // also shows that the lines are unlit.
    const orvex_test::rgb8 mesh{89, 89, 89};
    // The points sit halfway between nodes, two on the line x = 2 and two on y = 1. The radius of
    // 1 allows for a line landing one pixel off.
    for (ui::point p : {at(2, 0.5), at(2, 1.5), at(1.5, 1), at(2.5, 1)})
        EXPECT_TRUE(orvex_test::colour_near(d, p.x, p.y, mesh, 1, 1))
            << p.x << " " << p.y << " " << orvex_test::describe(orvex_test::pixel(d, p.x, p.y));
    // The middle of the cell x 1..2, y 0..1, as far from the lines as possible. It is probed as a
    // single pixel, since a radius might reach a line.
    const ui::point face = at(1.5, 0.5);
    EXPECT_FALSE(orvex_test::colour_near(d, face.x, face.y, mesh, 0, 8)) << "a face between lines";
}

} // namespace
