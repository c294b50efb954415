// The chart's 3-D options, Field Variable and Vectors run headless over a
// loaded document: what each shows at first, how typed sizes meet the
// sliders, what reaches the view or the drawing, and what is stored.
#include "orvex_fixture.h"

#include "orvex/body_pictures.h"
#include "orvex/dlg_options_chart.h"
#include "orvex/dlg_options_function.h"
#include "orvex/dlg_spectrum_options.h"
#include "orvex/dlg_vectors_field.h"
#include "orvex/resources.h"
#include "orvex/truncated_int.h"

#include "api/settings.h"
#include "ui/data_exchange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <set>

namespace {

using C = dlgOptionsChart;
using F = dlgOptionsFunction;
using W = dlgVectorsField;

// The chart dialog works on the view of a loaded document with "Cp" drawn. It is a member so that
// the scripted callbacks can look at its fields and controls while it is open.
struct Orvex_OptionDialogs : orvex_test::app_fixture {
    void SetUp() override {
        app_fixture::SetUp();
        ASSERT_TRUE(doc->on_open_document(grid("one.xyz", {0, 10})));
        doc->field_draw.active_function = "Cp";
        doc->field_draw.rebuild();
        chart.view = view;
    }
    bool stored(const std::string &section, const std::string &key) {
        // The fallback "none" marks a key that was not written, so a key holding that very text
        // would count as absent.
        return read_string_setting(section, key, "none") != "none";
    }
    const ui::control &control(ui::dialog &d, int id) {
        const ui::control *c = d.item(id);
        if (!c)
            ADD_FAILURE() << "no control " << id;
        static const ui::control none(nullptr, ui::static_text(0, ""));
        return c ? *c : none;
    }
    // The sizes and the positions of the chart's two sliders.
    void expect_sizes(double scale, int size_pos, double arrow, int arrow_pos) {
        // Sizes are real numbers while slider positions are whole, so the two are given
        // separately: 0.5 goes with position 0, and 2.7 with position 2 until the slider pulls it
        // down.
        EXPECT_EQ(chart.normal_scale, scale);
        EXPECT_EQ(control(chart, C::IDC_SIZE_SLIDER).pos(), size_pos);
        EXPECT_EQ(chart.arrow_size, arrow);
        EXPECT_EQ(control(chart, C::IDC_ARROW_SLIDER).pos(), arrow_pos);
    }
    dlgOptionsChart chart;
};

// Leaving an entry applies the typed size to the view, and the repaint that follows brings it to
// the slider's whole position. Thus 2.7 ends as 2 and 7.9 as 7, and -2 ends as 0, while 0.5 stays
// as typed with the slider at 0. All of this reaches the view at once; Escape merely keeps it out
// of the stored settings.
TEST_F(Orvex_OptionDialogs, typed_chart_sizes_snap_to_the_sliders_and_escape_writes_nothing) {
    script->dialog("Chart 3D_Options")
        .then([&](ui::window &) {
            const ui::control &size = control(chart, C::IDC_SIZE_SLIDER);
            const ui::control &arrow = control(chart, C::IDC_ARROW_SLIDER);
            EXPECT_EQ(size.range_min(), 0);
            EXPECT_EQ(size.range_max(), 100);
            EXPECT_EQ(size.tic_freq(), 10);
            EXPECT_EQ(arrow.range_max(), 10);
            expect_sizes(0.5, 0, 3, 3);
        })
        .set(C::IDC_NORMAL_SCALE, "-2")
        .focus(C::IDC_ONLY_VISIBLE)
        .then([&](ui::window &) { expect_sizes(0, 0, 3, 3); })
        .slide(C::IDC_SIZE_SLIDER, 0)
        .then([&](ui::window &) { EXPECT_EQ(chart.normal_scale, 0); })
        .set(C::IDC_NORMAL_SCALE, "2.7")
        .then([&](ui::window &) {
            // Calling the handler directly shows the moment between applying and repainting: the
            // view already has 2.7 while the slider stands at 2. The next step runs after the
            // repaint and finds 2 everywhere.
            chart.user_focus(C::IDC_ONLY_VISIBLE);
            expect_sizes(2.7, 2, 3, 3); // the slider not yet repainted
            EXPECT_EQ(view->graph_size, 2.7);
        })
        .then([&](ui::window &) {
            expect_sizes(2, 2, 3, 3);
            EXPECT_EQ(view->graph_size, 2);
            EXPECT_EQ(chart.get_item_text(C::IDC_NORMAL_SCALE), "2");
        })
        .set(C::IDC_NORMAL_SCALE, "0.5")
        .focus(C::IDC_ONLY_VISIBLE)
        .then([&](ui::window &) { expect_sizes(0.5, 0, 3, 3); })
        .click(C::IDC_VECTORS)
        .set(C::IDC_ARROW_SIZE, "7.9")
        .focus(C::IDC_ONLY_VISIBLE)
        .then([&](ui::window &) { expect_sizes(0.5, 0, 7, 7); })
        .set(C::IDC_SCALE_SLIDER_END, "20")
        .focus(C::IDC_ONLY_VISIBLE)
        .then([&](ui::window &) { EXPECT_EQ(control(chart, C::IDC_SIZE_SLIDER).range_max(), 20); })
        .escape();
    EXPECT_EQ(chart.do_modal(), ui::IDCANCEL);
    // The keys are looked for after Escape, although sizes and a slider end were changed while the
    // dialog was open.
    for (const char *key : {"NormalScale", "ArrowSize", "MaxSliderScale", "MaxSliderArrow"})
        EXPECT_FALSE(stored("ChartOptions", key)) << key;
    EXPECT_EQ(view->arrow_size, 7) << "what was applied stays";
}

TEST_F(Orvex_OptionDialogs, chart_takes_the_stored_sizes_and_close_writes_the_four_keys) {
    // 2.5 lies between two slider positions, so it opens as 2, and 2 is what OK writes back.
    write_double_setting("ChartOptions", "NormalScale", 2.5);
    write_int_setting("ChartOptions", "MaxSliderArrow", 20);
    // Set to the opposite of what the dialog holds, so the check at the end shows that the
    // dialog's value reaches the view.
    view->cut_line = false;
    script->dialog("Chart 3D_Options")
        .then([&](ui::window &) {
            expect_sizes(2, 2, 3, 3);
            EXPECT_EQ(control(chart, C::IDC_ARROW_SLIDER).range_max(), 20);
        })
        .ok();
    EXPECT_EQ(chart.do_modal(), ui::IDOK);
    EXPECT_EQ(read_double_setting("ChartOptions", "NormalScale", -1), 2);
    // This key and the scale slider's end were not stored beforehand; OK writes the defaults 3 and
    // 100. Reading with -1 as the fallback would show a key that was left out.
    EXPECT_EQ(read_double_setting("ChartOptions", "ArrowSize", -1), 3);
    EXPECT_EQ(read_int_setting("ChartOptions", "MaxSliderScale", -1), 100);
    EXPECT_EQ(read_int_setting("ChartOptions", "MaxSliderArrow", -1), 20);
    EXPECT_TRUE(view->cut_line);
    EXPECT_TRUE(view->only_visible);
    EXPECT_FALSE(view->vectors);
    EXPECT_EQ(view->graph_size, 2);
}

TEST_F(Orvex_OptionDialogs, unchecking_vectors_disables_the_arrow_controls_and_keeps_the_flag) {
    const int arrow_ids[] = {C::IDC_ARROWS, C::IDC_ARROW_SIZE, C::IDC_ARROW_SLIDER_END,
                             C::IDC_ARROWS_LABEL};
    // The four controls have to change together, so one helper checks them all and names the id
    // that differs.
    auto arrows_enabled = [&](bool on) {
        for (int id : arrow_ids)
            EXPECT_EQ(chart.is_item_enabled(id), on) << id;
    };
    script->dialog("Chart 3D_Options")
        .then([&](ui::window &) {
            arrows_enabled(false);
            EXPECT_FALSE(chart.is_item_enabled(C::IDC_FUNCTION)) << "no section";
        })
        .click(C::IDC_VECTORS)
        .then([&](ui::window &) {
            arrows_enabled(true);
            EXPECT_TRUE(view->vectors);
            EXPECT_TRUE(view->arrows);
        })
        .click(C::IDC_VECTORS)
        .then([&](ui::window &) {
            arrows_enabled(false);
            // The arrow flag survives while its controls are disabled, so checking the vectors
            // again brings the arrows back as they were. The view keeps its own copy of the flag
            // too.
            EXPECT_EQ(chart.arrows, 1);
            EXPECT_FALSE(view->vectors);
            EXPECT_TRUE(view->arrows);
        })
        .click(C::IDC_VECTORS)
        .set(C::IDC_ARROW_SIZE, "60")
        .focus(C::IDC_ONLY_VISIBLE)
        .escape();
    // 60 is outside the accepted 0 .. 50 and the slider ends at 10, so the value that finally
    // reaches the dialog and the view is 10.
    chart.do_modal();
    // Refused with the framework's message and taken as typed all the same,
    // until the slider's repaint puts it at the slider's end.
    ASSERT_FALSE(script.messages().empty());
    EXPECT_EQ(script.messages()[0], ui::text_number_between(0, 50));
    EXPECT_EQ(chart.arrow_size, 10);
    EXPECT_EQ(view->arrow_size, 10);
}

TEST_F(Orvex_OptionDialogs, chart_lists_the_first_polylines_functions_and_sets_the_graph_function) {
    qor::FieldPolyline line;
    // "cp" differs from "Cp" just in case and is not listed a second time. The function box is
    // enabled because the drawing now has a section polyline.
    line.names = {"Cp", "Mach", "cp"};
    doc->field_draw.section_polylines.push_back(line);
    view->chart_function = "Gone";
    script->dialog("Chart 3D_Options")
        .then([&](ui::window &) {
            const ui::control &combo = control(chart, C::IDC_FUNCTION);
            EXPECT_TRUE(combo.enabled());
            ASSERT_EQ(combo.count(), 2) << "names once, case aside";
            EXPECT_EQ(combo.item_text(combo.cur_sel()), "Cp") << "the first for a missing name";
        })
        .select(C::IDC_FUNCTION, "Mach")
        .escape();
    chart.do_modal();
    // The choice was followed by Escape, so it must have reached the view when it was made.
    EXPECT_EQ(view->chart_function, "Mach");
}

TEST_F(Orvex_OptionDialogs, palette_options_refuse_illegal_limits_and_take_legal_ones) {
    view->chart_palette.set_range(0, 1);
    // A copy taken before the dialogs run, so the refused limits can be checked against the exact
    // earlier state, scale included.
    const palette before = view->chart_palette;
    // Two dialogs are scripted because the button opens the second from inside the first. The
    // Escape for the outer one comes after the inner one has closed.
    script->dialog("Chart 3D_Options").click(C::IDC_PALETTE_OPTIONS).escape();
    script->dialog("Fashion")
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<dlgSpectrunOptions &>(w);
            // The limits offered come from the palette, 0 .. 1, while data_maximum comes from the
            // drawn function; the 15 shows that the two are not mixed up.
            EXPECT_EQ(d.F_min, 0);
            EXPECT_EQ(d.F_max, 1);
            EXPECT_EQ(d.data_maximum, 15) << "the drawn function's range";
            EXPECT_EQ(d.Axes, 1);
            EXPECT_EQ(d.FunctionName, 1);
        })
        .set(dlgSpectrunOptions::IDC_F_MIN, "5")
        .set(dlgSpectrunOptions::IDC_F_MAX, "2")
        .ok();
    chart.do_modal();
    // A minimum of 5 above a maximum of 2 is refused after OK with a message that repeats both
    // numbers, and the palette stays untouched.
    EXPECT_EQ(script.messages(),
              std::vector<std::string>{"Function limits are illegal!\nF_min=5\nF_max=2"});
    EXPECT_EQ(view->chart_palette.minimum, before.minimum);
    EXPECT_EQ(view->chart_palette.maximum, before.maximum);
    EXPECT_EQ(view->chart_palette.scale, before.scale);

    script->dialog("Chart 3D_Options").click(C::IDC_PALETTE_OPTIONS).escape();
    script->dialog("Fashion")
        .set(dlgSpectrunOptions::IDC_F_MIN, "1")
        .set(dlgSpectrunOptions::IDC_F_MAX, "4")
        .ok();
    chart.do_modal();
    EXPECT_EQ(view->chart_palette.minimum, 1);
    EXPECT_EQ(view->chart_palette.maximum, 4);
}

// A master of one block whose fields have these names.
struct named_fields {
    orvex_test::master_t master;
    // The block comes with one field, which takes the first name; a further field is added for
    // each other name. The list must not be empty, since front() is called on it.
    explicit named_fields(const std::vector<std::string> &names) {
        orvex_test::add_block(master, 3, 2, 0, 0);
        master.fields[0]->set_name(names.front());
        for (size_t k = 1; k < names.size(); ++k)
            master.add_double_field()->set_name(names[k]);
    }
};

TEST_F(Orvex_OptionDialogs, field_variable_lists_user_functions_and_follows_the_mode) {
    // Names starting with "$_" are left out, and so is a repeat that differs just in case. A given
    // name opens the field mode, even a missing one, which falls back to the first function. An
    // empty name opens the surface mode, and so does any name when no function is left to choose
    // from.
    const struct {
        std::vector<std::string> fields;
        std::string name;
        int mode;
        std::vector<std::string> items;
        std::string selected;
    } cases[] = {
        {{"Cp", "$_N", "Mach", "cp"}, "Gone", 1, {"Cp", "Mach"}, "Cp"},
        {{"Cp", "Mach"}, "Mach", 1, {"Cp", "Mach"}, "Mach"},
        {{"Cp", "Mach"}, "", 0, {"Cp", "Mach"}, "Cp"},
        {{"$_N", "$_selection"}, "$_N", 0, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\" over " + c.fields.front() + "...");
        named_fields m(c.fields);
        F dialog(m.master, c.name);
        script->dialog("Field Variable")
            .then([&](ui::window &) {
                EXPECT_EQ(dialog.mode, c.mode);
                EXPECT_EQ(dialog.is_dlg_button_checked(F::IDC_SURFACE), c.mode == 0);
                EXPECT_EQ(dialog.is_dlg_button_checked(F::IDC_FIELD), c.mode == 1);
                const ui::control &combo = control(dialog, F::IDC_FUNCTION);
                EXPECT_EQ(combo.enabled(), c.mode == 1);
                std::vector<std::string> items;
                for (int i = 0; i < combo.count(); ++i)
                    items.push_back(combo.item_text(i));
                EXPECT_EQ(items, c.items);
                EXPECT_EQ(combo.item_text(combo.cur_sel()), c.selected);
                EXPECT_EQ(dialog.is_item_visible(F::IDC_PICTURE_SURFACE), c.mode == 0);
                EXPECT_EQ(dialog.is_item_visible(F::IDC_PICTURE_FIELD), c.mode == 1);
            })
            .ok();
        EXPECT_EQ(dialog.do_modal(), ui::IDOK);
        // In surface mode the result is empty even where the disabled box still shows "Cp", as in
        // the third row.
        EXPECT_EQ(dialog.function_name, c.mode == 1 ? c.selected : "");
    }
    // "Surface" after "Field": the surface alone, whatever the combo shows.
    named_fields m({"Cp", "Mach"});
    F dialog(m.master, "Mach");
    script->dialog("Field Variable")
        .click(F::IDC_SURFACE)
        .then([&](ui::window &) {
            EXPECT_TRUE(dialog.is_item_visible(F::IDC_PICTURE_SURFACE));
            EXPECT_FALSE(dialog.is_item_visible(F::IDC_PICTURE_FIELD));
            EXPECT_FALSE(dialog.is_item_enabled(F::IDC_FUNCTION));
        })
        .ok();
    dialog.do_modal();
    EXPECT_EQ(dialog.function_name, "");
}

struct Orvex_VectorsDialog : Orvex_OptionDialogs {
    // The command makes the dialog itself, so the callbacks reach it through the window they are
    // given instead of through a member.
    void run() { frame().user_command(orvex::ID_OPTIONS_VECTORS); }
    fieldDraw &fd() { return doc->field_draw; }
};

TEST_F(Orvex_VectorsDialog, draw_vectors_off_leaves_only_ok_and_along_normals_drops_vy_vz) {
    fd().draw_vectors = false;
    script->dialog("Vectors")
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<ui::dialog &>(w);
            // The rule is checked over the dialog's own list of controls, so a control added later
            // is covered too. Labels, pictures and group boxes are passed over because their
            // enabled state says nothing here.
            for (const auto &c : d.controls()) {
                const ui::control_kind k = c->kind();
                if (!c->visible() || k == ui::control_kind::static_text ||
                    k == ui::control_kind::picture || k == ui::control_kind::group_box)
                    continue;
                EXPECT_EQ(c->enabled(), c->id() == ui::IDOK || c->id() == W::IDC_DRAW_VECTORS)
                    << c->id();
            }
            // Of the three pictures one is visible at a time: plain with vectors off, along the
            // surface with them on, and along the normals once that option is chosen.
            EXPECT_TRUE(d.is_item_visible(W::IDC_PICTURE_PLAIN));
            EXPECT_FALSE(d.is_item_visible(W::IDC_PICTURE_ALONG_NORMALS));
            EXPECT_FALSE(d.is_item_visible(W::IDC_PICTURE_ALONG_SURFACE));
        })
        .click(W::IDC_DRAW_VECTORS)
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<ui::dialog &>(w);
            EXPECT_TRUE(d.is_item_visible(W::IDC_PICTURE_ALONG_SURFACE));
            EXPECT_FALSE(d.is_item_enabled(W::IDC_ARROW_SIZE)) << "arrows off";
            EXPECT_TRUE(fd().draw_vectors) << "applied at once";
        })
        .click(W::IDC_ALONG_NORMALS)
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<ui::dialog &>(w);
            // Along the normals a single value is enough, so the first box stays usable while the
            // other two are disabled.
            EXPECT_TRUE(d.is_item_enabled(W::IDC_VX));
            EXPECT_FALSE(d.is_item_enabled(W::IDC_VY));
            EXPECT_FALSE(d.is_item_enabled(W::IDC_VZ));
            EXPECT_TRUE(d.is_item_visible(W::IDC_PICTURE_ALONG_NORMALS));
            EXPECT_FALSE(d.is_item_visible(W::IDC_PICTURE_ALONG_SURFACE));
            EXPECT_FALSE(d.is_item_visible(W::IDC_PICTURE_PLAIN));
            EXPECT_TRUE(fd().along_normals);
        })
        .escape();
    run();
}

TEST_F(Orvex_VectorsDialog, typed_numbers_are_rounded_and_ok_copies_them_back) {
    fd().draw_vectors = true;
    script->dialog("Vectors")
        .set(W::IDC_SCALE, "1.23456789")
        .set(W::IDC_SPACING, "12.3456")
        .focus(W::IDC_DRAW_VECTORS)
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<W &>(w);
            // Rounding happens when the focus leaves the entries: 1.23456789 becomes 1.23457 and
            // 12.3456 becomes 12.35. The entry's text is rewritten to match, and the scale reaches
            // the drawing before OK.
            EXPECT_EQ(d.scale, 1.23457);
            EXPECT_EQ(d.spacing, 12.35);
            EXPECT_EQ(d.get_item_text(W::IDC_SCALE), "1.23457");
            EXPECT_EQ(fd().vector_scale, 1.23457);
        })
        .select(W::IDC_VX, "Cp")
        .ok();
    run();
    EXPECT_EQ(fd().vector_spacing, 12.35);
    EXPECT_EQ(fd().vx_function, "Cp");
    // OK also writes the settings; the fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(read_int_setting("Vectors", "AlongLocalNormal", -1), 0);
    EXPECT_EQ(read_double_setting("Vectors", "VectorsRed", -1), 1);
}

TEST_F(Orvex_VectorsDialog, a_colour_chosen_then_escape_reaches_the_drawing_not_the_store) {
    fd().draw_vectors = true;
    // Each part is scaled by 255: 0.999 gives 254.745, cut to 254; 2 gives 510, whose low 8 bits
    // are 254; 1e300 does not fit an int and gives 0.
    fd().vectors_colour = {0.999, 2, 1e300, 1};
    script->dialog("Vectors").click(W::IDC_COLOR).escape();
    // The answer for the colour dialog that the button opens. Divided by 255 it becomes 1, 0 and
    // 0.2 in the drawing.
    script->color(ui::rgb(255, 0, 51));
    run();
    ASSERT_EQ(script.shown().size(), 2u);
    // The colour dialog is entry 0 of the two shown, although it was opened from within Vectors.
    EXPECT_EQ(script.shown()[0].initial_color, ui::rgb(254, 254, 0))
        << "truncated to the low 8 bits, 0 for a value outside int";
    EXPECT_EQ(fd().vectors_colour.red, 1);
    EXPECT_EQ(fd().vectors_colour.green, 0);
    EXPECT_EQ(fd().vectors_colour.blue, 0.2);
    // The chosen colour stays in the drawing, but Escape keeps it out of the settings.
    EXPECT_FALSE(stored("Vectors", "VectorsRed"));
}

TEST_F(Orvex_VectorsDialog, a_stored_along_normal_applies_at_once_and_each_apply_resets_extents) {
    write_int_setting("Vectors", "AlongLocalNormal", 1);
    // A reset puts the minima at +m and the maxima at -m, an inside-out range that the first
    // ordinary value replaces on both sides.
    const double m = 3.4028234663852886e38;
    auto expect_reset = [&] {
        EXPECT_EQ(fd().box_min.x, m);
        EXPECT_EQ(fd().box_min.z, m);
        EXPECT_EQ(fd().box_max.y, -m);
        EXPECT_EQ(fd().function_min, m);
        EXPECT_EQ(fd().function_max, -m);
        EXPECT_TRUE(fd().range_reset);
    };
    script->dialog("Vectors")
        .then([&](ui::window &) {
            EXPECT_TRUE(fd().along_normals);
            expect_reset();
            // The rebuild fills the ranges from the data again. Without it the check after the
            // click would still see the first reset and prove nothing.
            fd().rebuild();
            EXPECT_NE(fd().function_max, -m);
        })
        .click(W::IDC_DRAW_VECTORS)
        .then([&](ui::window &) { expect_reset(); })
        .escape();
    run();
    EXPECT_TRUE(fd().along_normals) << "kept after Esc";
}

TEST_F(Orvex_VectorsDialog, a_master_without_user_functions_gives_no_names_and_no_vectors) {
    // With the "$_" prefix the document's field no longer counts as a user function, so all three
    // boxes stay empty and the "Cp" set below names nothing.
    doc->master.fields[0]->set_name("$_Cp");
    fd().draw_vectors = fd().draw_arrows = true;
    fd().vx_function = "Cp";
    script->dialog("Vectors")
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<ui::dialog &>(w);
            for (int id : {W::IDC_VX, W::IDC_VY, W::IDC_VZ})
                EXPECT_EQ(d.item(id)->count(), 0) << id;
        })
        .escape();
    W(*view, doc->master).do_modal(); // the command is disabled then
    // Both flags were on and a function was named before the dialog opened; with nothing to choose
    // from, the dialog clears all three.
    EXPECT_FALSE(fd().draw_vectors);
    EXPECT_FALSE(fd().draw_arrows);
    EXPECT_EQ(fd().vx_function, "");
}

TEST(Orvex_TruncatedInt, nan_and_values_outside_int_give_zero) {
    const double inf = std::numeric_limits<double>::infinity();
    // The limits apply after the fraction is cut off: 2147483647.9 still fits as 2147483647, while
    // 2147483648.0 is the first value above that gives 0. The lowest int is written as a
    // subtraction because 2147483648 is not an int literal.
    const struct {
        double v;
        int n;
    } cases[] = {{2.9, 2},
                 {-2.9, -2},
                 {2147483647.9, 2147483647},
                 {-2147483648.9, -2147483647 - 1},
                 {2147483648.0, 0},
                 {-2147483649.0, 0},
                 {std::nan(""), 0},
                 {inf, 0},
                 {-inf, 0},
                 {1e300, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(truncated_int(c.v), c.n) << c.v;
}

// Pixel classes of the body pictures, loose enough for smoothed edges.
bool is_vector(ui::colorref c) {
    // Strong blue with weak red and green. The margins let in edge pixels that were partly blended
    // with what lies behind them.
    return ui::get_b(c) > 150 && ui::get_r(c) < 110 && ui::get_g(c) < 110;
}
bool is_white(ui::colorref c) {
    return c == ui::rgb(255, 255, 255);
}

// The hue in eighths of the colour circle.
int hue_sector(ui::colorref c) {
    const double r = ui::get_r(c), g = ui::get_g(c), b = ui::get_b(c);
    // The hue angle from the three channels: red gives 0 degrees, green 120 and blue -120. Adding
    // 360 keeps the angle positive before the division by 45, and the remainder folds full turns
    // back, so red is sector 0, green 2 and blue 5. A grey has no hue and also lands in sector 0.
    const double degrees =
        std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / std::numbers::pi;
    return int(std::floor((degrees + 360) / 45)) % 8;
}

// The picture is drawn once, when the object is built, on a square of 96 x 96 pixels; afterwards
// it is just read.
struct body_image {
    explicit body_image(orvex::body_picture kind) : dc(side, side) {
        orvex::draw_body_picture(dc, {0, 0, side, side}, kind);
    }
    ui::colorref at(int x, int y) const { return dc.get_pixel(x, y); }
    static constexpr int side = 96;
    ui::image_dc dc;
};

TEST(Orvex_BodyPictures, each_variant_draws_the_shared_body_and_its_own_marks) {
    using K = orvex::body_picture;
    const body_image plain(K::plain), field(K::field), normals(K::along_normals),
        surface(K::along_surface);
    const int n = body_image::side;
    // Pixels more than `reach` away from the plain body.
    auto far_from_body = [&](int x, int y, int reach) {
        // Looks through a square of 2 * reach + 1 pixels a side, cut off at the picture's edges.
        // The outermost ring of pixels does not count as body, so marks along the border cannot
        // make a point seem near it.
        for (int v = std::max(0, y - reach); v <= std::min(n - 1, y + reach); ++v)
            for (int u = std::max(0, x - reach); u <= std::min(n - 1, x + reach); ++u)
                if (!is_white(plain.at(u, v)) && u > 0 && v > 0 && u < n - 1 && v < n - 1)
                    return false;
        return true;
    };
    int body = 0, body_changed = 0, plain_vectors = 0, normal_far = 0, surface_far = 0;
    int normal_vectors = 0, surface_vectors = 0, vectors_differ = 0;
    std::set<int> hues;
    for (int y = 1; y < n - 1; ++y)
        for (int x = 1; x < n - 1; ++x) {
            const ui::colorref p = plain.at(x, y);
            plain_vectors += is_vector(p);
            // Exact equality with the body's fill colour takes its inside and leaves out blended
            // edge pixels. The same pixel is then read from the field picture, which works because
            // both variants draw the body in the same place.
            if (p == ui::rgb(60, 170, 70)) {
                ++body;
                const ui::colorref f = field.at(x, y);
                body_changed += f != p;
                hues.insert(hue_sector(f));
            }
            const bool nv = is_vector(normals.at(x, y)), sv = is_vector(surface.at(x, y));
            normal_vectors += nv;
            surface_vectors += sv;
            // Counts pixels that are a vector in one picture but not in the other, so two variants
            // drawing the same arrows would fail.
            vectors_differ += nv != sv;
            if (nv || sv) {
                // Far means that nothing of the plain body lies within 8 pixels in any direction,
                // that is in a square of 17 by 17.
                const bool far = far_from_body(x, y, 8);
                normal_far += nv && far;
                surface_far += sv && far;
            }
        }
    // The counts are printed because the limits below are rough; the numbers show how close a
    // picture comes to them.
    std::printf("body %d px, field hues %zu, vector px normals %d (far %d) surface %d (far %d)\n",
                body, hues.size(), normal_vectors, normal_far, surface_vectors, surface_far);
    // 96 * 96 / 10 is 921 pixels. This also gives the later share of changed pixels a body to be
    // measured against.
    EXPECT_GT(body, n * n / 10) << "a body of fair size";
    EXPECT_EQ(plain_vectors, 0);
    EXPECT_GT(body_changed, body * 9 / 10) << "the field colours the body";
    EXPECT_GE(hues.size(), 5u) << "rainbow, not one colour";
    EXPECT_GT(normal_vectors, 40);
    EXPECT_GT(surface_vectors, 40);
    EXPECT_GT(vectors_differ, 40);
    EXPECT_GT(normal_far, 10) << "normals stand off the body";
    // Together with the line above this tells the two vector pictures apart by where their arrows
    // reach, not just by their pixel counts.
    EXPECT_EQ(surface_far, 0) << "surface vectors stay on it";
}

TEST_F(Orvex_OptionDialogs, field_variable_paints_the_picture_its_mode_shows) {
    named_fields m({"Cp", "Mach"});
    // A name from the list opens the dialog in field mode, so the field picture is read first and
    // the surface picture after the click.
    F dialog(m.master, "Mach");
    // Distinct colours inside the control's frame.
    auto colours_in = [&](int id) {
        const ui::rect f = control(dialog, id).frame();
        // The image reaches from the dialog's origin to the frame's far corner, because the dialog
        // paints in its own coordinates and the pixels are read at the frame's place. At least one
        // pixel a side avoids an empty image.
        ui::image_dc dc(std::max(1, f.right), std::max(1, f.bottom));
        dialog.on_paint(dc);
        std::set<ui::colorref> seen;
        for (int y = f.top; y < f.bottom; ++y)
            for (int x = f.left; x < f.right; ++x)
                seen.insert(dc.get_pixel(x, y));
        return seen.size();
    };
    size_t field = 0, surface = 0;
    script->dialog("Field Variable")
        .then([&](ui::window &) { field = colours_in(F::IDC_PICTURE_FIELD); })
        .click(F::IDC_SURFACE)
        .then([&](ui::window &) { surface = colours_in(F::IDC_PICTURE_SURFACE); })
        .ok();
    dialog.do_modal();
    EXPECT_GT(surface, 2u);
    // The surface picture has a few flat colours; the margin of 20 calls for the many shades of
    // the field picture and not merely a different drawing.
    EXPECT_GT(field, surface + 20) << "the rainbow body";
}

} // namespace
