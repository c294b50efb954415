// "Field Filtering" alone and driven by Edit > "Filter...": its defaults,
// checks and results, and the values the next opening starts from.
#include "orvex_fixture.h"

#include "orvex/dlg_edit_filter.h"
#include "orvex/resources.h"

#include "ui/data_exchange.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using D = dlgEditFilter;
// Radians in one degree, as acos(-1) is pi.
const double degree = std::acos(-1.0) / 180;

// The script's steps are queued first and run inside do_modal(), so each block of steps has to
// stand before its call. One dialog object is opened three times and keeps its values in between.
// The cosine and the across-blocks flag are derived from the typed angle and the check box when
// the dialog is left by OK or by View Template.
TEST(Orvex_FilterDialog, defaults_and_what_ok_and_view_template_derive) {
    varnok_test::ui_script script;
    D d;
    EXPECT_EQ(d.angleDeg, 10.0);
    EXPECT_EQ(d.maxNeighbours, 10);
    EXPECT_EQ(d.radius, 1.0);
    EXPECT_EQ(d.functionMax, 1e50);
    EXPECT_EQ(d.functionMin, -1e50);
    EXPECT_EQ(d.acrossBlocksCheck, 0);
    EXPECT_EQ(d.method, 0);
    script->dialog("Field Filtering")
        .then([&](ui::window &) {
            EXPECT_EQ(d.get_checked_radio_button(D::IDC_FLAT, D::IDC_GAUSS), D::IDC_FLAT);
            EXPECT_EQ(d.get_item_text(D::IDC_ANGLE_MAX), "10");
            EXPECT_EQ(d.get_item_text(D::IDC_FUNCTION_MAX), "1e+50");
            EXPECT_EQ(d.is_dlg_button_checked(D::IDC_BOUNDARIES), 0);
        })
        .ok();
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(d.cosAngle, std::cos(10 * degree));
    EXPECT_FALSE(d.acrossBlocks);

    script->dialog("Field Filtering")
        .set(D::IDC_ANGLE_MAX, "60")
        .check(D::IDC_BOUNDARIES, 1)
        .click(D::IDC_GAUSS)
        .click(D::IDC_VIEW_TEMPLATE);
    // View Template closes the dialog with its own id as the result, and the derived values are
    // worked out just as for OK.
    EXPECT_EQ(d.do_modal(), D::IDC_VIEW_TEMPLATE);
    EXPECT_EQ(d.cosAngle, std::cos(60 * degree));
    EXPECT_TRUE(d.acrossBlocks);
    EXPECT_EQ(d.method, 1);

    // A method that is neither checks no radio; a click counts even on Cancel.
    d.method = 2;
    // It starts at -1 because 0 is the answer for "none checked"; a callback that did not run
    // would otherwise pass.
    int checked = -1;
    script->dialog("Field Filtering")
        .then(
            [&](ui::window &) { checked = d.get_checked_radio_button(D::IDC_FLAT, D::IDC_GAUSS); })
        .click(D::IDC_FLAT)
        .cancel();
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(d.method, 0);
}

TEST(Orvex_FilterDialog, out_of_range_entries_keep_the_dialog_open) {
    const struct {
        int id;
        const char *text;
        std::string message;
    } cases[] = {
        {D::IDC_ANGLE_MAX, "91", "Please enter a number between 0 and 90."},
        {D::IDC_N_MAX, "0", ui::text_integer_between(1, 10000000)},
        {D::IDC_R_MAX, "-1", ui::text_number_between(0, 1e9)},
    };
    // Each bad entry is tried through OK and then View Template. Both must refuse it with the same
    // message and leave the dialog open for the Cancel that ends it, hence two equal messages.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        varnok_test::ui_script script;
        D d;
        script->dialog("Field Filtering")
            .set(c.id, c.text)
            .ok()
            .click(D::IDC_VIEW_TEMPLATE)
            .cancel();
        EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
        EXPECT_EQ(script.messages(), (std::vector<std::string>{c.message, c.message}));
    }
    EXPECT_EQ(ui::text_number_between(0, 90), "Please enter a number between 0 and 90.");
}

struct Orvex_FilterCommand : orvex_test::app_fixture {
    dlgEditFilter saved; // the program's one dialog is put back after each test
    void SetUp() override {
        app_fixture::SetUp();
        // The filter dialog outlives a single test, so its values are taken before a test can
        // change them and put back in TearDown().
        copy(edit_filter(), saved);
        ASSERT_TRUE(doc->on_open_document(grid("one.xyz", {0, 10})));
        doc->field_draw.active_function = "Cp";
        doc->field_draw.rebuild();
        doc->field_draw.range_reset = true;
    }
    void TearDown() override { copy(saved, edit_filter()); }
    static void copy(const dlgEditFilter &from, dlgEditFilter &to) {
        // The assignment through the base class carries the filter parameters; the typed angle and
        // the check box state belong to the dialog and are copied separately.
        static_cast<FilterParams &>(to) = from;
        to.angleDeg = from.angleDeg;
        to.acrossBlocksCheck = from.acrossBlocksCheck;
    }
    // The values of both blocks in one list, block 0 first, so that a change in either shows in a
    // single comparison.
    std::vector<double> all_cp() {
        std::vector<double> v = orvex_test::values_of(doc->master, 0);
        for (double x : orvex_test::values_of(doc->master, 1))
            v.push_back(x);
        return v;
    }
};

// After a run the next opening starts from the data; after a Cancel from the
// values last typed.
TEST_F(Orvex_FilterCommand, next_opening_after_a_run_and_after_a_cancel) {
    const double half = doc->field_draw.half_size;
    ASSERT_GT(half, 0);
    std::string shown_radius;
    script->dialog("Field Filtering")
        .then([&](ui::window &) { shown_radius = edit_filter().get_item_text(D::IDC_R_MAX); })
        .set(D::IDC_R_MAX, "1.5")
        .set(D::IDC_FUNCTION_MAX, "12")
        .ok();
    frame().user_command(orvex::ID_EDIT_FILTER);
    // The radius offered is a tenth of the drawing's half size, not the 1.0 a new dialog holds.
    EXPECT_EQ(shown_radius, ui::format_double(0.1 * half));
    EXPECT_TRUE(undo_available);
    EXPECT_TRUE(doc->is_modified());
    EXPECT_TRUE(doc->field_draw.range_reset);

    // Filtered again by hand from the undo copy: the same values.
    orvex_test::master_t direct;
    direct.assign(doc->undo_master);
    filter_field(direct, direct.field_index("Cp"), edit_filter(), -1);
    // These values must be taken before the next line puts the directly filtered data into the
    // document, since all_cp() reads the document's own master.
    const std::vector<double> filtered = all_cp();
    doc->master.assign(direct);
    EXPECT_EQ(all_cp(), filtered);

    std::string radius, fmax, fmin;
    script->dialog("Field Filtering")
        .then([&](ui::window &) {
            radius = edit_filter().get_item_text(D::IDC_R_MAX);
            fmax = edit_filter().get_item_text(D::IDC_FUNCTION_MAX);
            fmin = edit_filter().get_item_text(D::IDC_FUNCTION_MIN);
        })
        .set(D::IDC_R_MAX, "7")
        .click(D::IDC_VIEW_TEMPLATE);
    frame().user_command(orvex::ID_EDIT_FILTER);
    // The 1.5 and 12 typed for the run are gone: the radius again comes from the half size, and
    // the function limits come from the range of the filtered field.
    EXPECT_EQ(radius, ui::format_double(0.1 * doc->field_draw.half_size));
    EXPECT_EQ(fmax, ui::format_double(doc->field_draw.function_max));
    EXPECT_EQ(fmin, ui::format_double(doc->field_draw.function_min));
    EXPECT_EQ(view->mouse_mode, MouseMode::FilterTemplate);
    // The preview's values stay; a Cancel drops what was typed before it.
    for (const char *typed : {"9", ""}) {
        // The reference keeps the same queued dialog open for further steps, so typing can be left
        // out in the second pass. The first pass sees 7, types 9 and cancels; the second sees 7
        // again, so the 9 was dropped.
        auto &entry = script->dialog("Field Filtering").then([&](ui::window &) {
            radius = edit_filter().get_item_text(D::IDC_R_MAX);
        });
        if (*typed)
            entry.set(D::IDC_R_MAX, typed);
        entry.cancel();
        frame().user_command(orvex::ID_EDIT_FILTER);
        EXPECT_EQ(radius, "7");
    }
    // Cancelling also ends the template mode that View Template had switched on.
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
}

TEST_F(Orvex_FilterCommand, a_refused_angle_filters_nothing) {
    const std::vector<double> before = all_cp();
    // The refused OK leaves the dialog open, so the script needs the Cancel to get out of it.
    script->dialog("Field Filtering").set(D::IDC_ANGLE_MAX, "91").ok().cancel();
    frame().user_command(orvex::ID_EDIT_FILTER);
    EXPECT_EQ(script.messages(),
              std::vector<std::string>{"Please enter a number between 0 and 90."});
    EXPECT_EQ(all_cp(), before);
    EXPECT_FALSE(undo_available);
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
}

} // namespace
