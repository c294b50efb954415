// "Field Quick Filtering" and the view's Quick Filter command around it.
#include "orvex_fixture.h"

#include "orvex/dlg_edit_quick_filter.h"
#include "orvex/resources.h"

#include "ui/data_exchange.h"
#include "ui/frame.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using C = dlgEditQuickFilter;

// Drives the quick filter dialog through a script, first alone and then through the view's command
// on a loaded document. A test queues the steps for a caption before it opens the dialog, and
// do_modal or the command then plays them, so anything to be seen while the dialog is open is
// copied out in a then step. The tests that use edit_quick_filter() share one dialog object whose
// values last for the whole run, so they put its parameters back.
struct Orvex_QuickFilterDialog : testing::Test {
    varnok_test::ui_script script;
};

TEST_F(Orvex_QuickFilterDialog, shows_its_controls_with_the_defaults) {
    dlgEditQuickFilter d;
    const ui::dialog_template &t = d.get_template();
    EXPECT_EQ(t.id, 239);
    EXPECT_EQ(t.caption, "Field Quick Filtering");
    const std::vector<std::pair<int, std::string>> edits = {
        {1355, "D&x"}, {1356, "D&y"},          {1357, "Mi&n"},
        {1358, "M&ax"}, {1359, "&Darning (%)"}, {1360, "&Count"}};
    for (const auto &[id, label] : edits) {
        ASSERT_NE(t.find(id), nullptr) << id;
        EXPECT_EQ(t.find(id)->label, label);
    }
    ASSERT_NE(t.find(1361), nullptr);
    EXPECT_EQ(t.find(1361)->text, "Method");
    EXPECT_EQ(t.find(1155)->text, "&Flat");
    EXPECT_EQ(t.find(1156)->text, "&Gauss");
    EXPECT_EQ(t.find(1156)->group, 1361);
    std::vector<std::string> shown;
    int radio = -1;
    script->dialog("Field Quick Filtering")
        .then([&](ui::window &) {
            // Read while the dialog is open, in the order of the edits table, which is also the
            // order of the texts expected below.
            for (const auto &e : edits)
                shown.push_back(d.get_item_text(e.first));
            radio = d.get_checked_radio_button(1155, 1156);
        })
        .ok();
    ASSERT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "2", "-1000000", "1000000", "0", "1"}));
    EXPECT_EQ(radio, 1155);
    EXPECT_EQ(d.windowX, 2);
    EXPECT_EQ(d.minValue, -1e6);
    EXPECT_EQ(d.method, 0);
}

TEST_F(Orvex_QuickFilterDialog, out_of_range_entries_keep_it_open_with_the_framework_message) {
    struct refusal {
        int id;
        const char *text;
        std::string message;
    };
    const refusal cases[] = {
        {C::IDC_DX, "1", ui::text_integer_between(2, 100)},
        {C::IDC_DY, "101", ui::text_integer_between(2, 100)},
        {C::IDC_DARNING, "101", ui::text_integer_between(0, 100)},
        {C::IDC_DARNING, "-1", ui::text_integer_between(0, 100)},
        {C::IDC_COUNT, "11", ui::text_integer_between(1, 10)},
        {C::IDC_COUNT, "0", ui::text_integer_between(1, 10)},
        {C::IDC_MIN, "low", ui::text_enter_number()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        // Forgets the messages of earlier cases, so that the comparison below sees this case's
        // message alone.
        script->clear_shown();
        dlgEditQuickFilter d;
        bool open_after = false;
        // OK is refused, so the script goes on: the then step finds the dialog still running, and
        // Cancel is needed to end it.
        script->dialog("Field Quick Filtering")
            .set(c.id, c.text)
            .ok()
            .then([&](ui::window &) { open_after = d.running(); })
            .cancel();
        EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
        EXPECT_TRUE(open_after);
        // Exactly one message is expected. For "101" in Darning it names the range 0 to 100, while
        // "low" in Min, a field of real numbers, gets the text that asks for a number.
        EXPECT_EQ(script.messages(), std::vector<std::string>{c.message});
    }
    // Values within the ranges pass.
    dlgEditQuickFilter d;
    // Count and Darning are tried at their upper limits and D&x at 100, so the upper ends belong
    // to the ranges.
    script->dialog("Field Quick Filtering")
        .set(C::IDC_DX, "100")
        .set(C::IDC_DY, "3")
        .set(C::IDC_DARNING, "100")
        .set(C::IDC_COUNT, "10")
        .set(C::IDC_MIN, "-2.5")
        .ok();
    ASSERT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(d.windowX, 100);
    EXPECT_EQ(d.windowY, 3);
    EXPECT_EQ(d.darningPercent, 100);
    EXPECT_EQ(d.passCount, 10);
    EXPECT_EQ(d.minValue, -2.5);
}

TEST_F(Orvex_QuickFilterDialog, a_method_click_counts_at_once_and_values_stay_for_the_run) {
    dlgEditQuickFilter &d = edit_quick_filter();
    EXPECT_EQ(&d, &edit_quick_filter());
    // Copies only the parameter part of the dialog, to be put back at the end.
    const QuickFilterParams before = d;
    script->dialog("Field Quick Filtering").set(C::IDC_DX, "7").click(C::IDC_GAUSS).cancel();
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    // The click writes method straight away, while the typed 7 would reach windowX only through an
    // accepted OK, so Cancel drops one and not the other.
    EXPECT_EQ(d.method, 1) << "clicked, then cancelled";
    EXPECT_EQ(d.windowX, before.windowX) << "typed, then cancelled";
    int radio = 0;
    script->dialog("Field Quick Filtering")
        .then([&](ui::window &) { radio = d.get_checked_radio_button(C::IDC_FLAT, C::IDC_GAUSS); })
        .set(C::IDC_COUNT, "3")
        .ok();
    ASSERT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(radio, C::IDC_GAUSS);
    EXPECT_EQ(edit_quick_filter().passCount, 3);
    // The assignment goes through the base type, so it replaces the parameters and leaves the
    // window part of the object alone. Without it the Gauss method and the count of 3 would reach
    // later tests.
    static_cast<QuickFilterParams &>(d) = before;
}

struct Orvex_QuickFilterCommand : orvex_test::app_fixture {
    void SetUp() override {
        // Comes first because the lines after it use the document that the base fixture provides.
        app_fixture::SetUp();
        ASSERT_TRUE(doc->on_open_document(grid("two.xyz", {0, 10})));
        doc->field_draw.active_function = "Cp";
        doc->field_draw.rebuild();
        // Cleared last among the document steps, so that a set flag later on can only come from
        // the command.
        doc->set_modified_flag(false);
        // The command uses the shared dialog, so each test starts from default parameters whatever
        // ran before.
        static_cast<QuickFilterParams &>(edit_quick_filter()) = QuickFilterParams();
    }
    void TearDown() override {
        static_cast<QuickFilterParams &>(edit_quick_filter()) = QuickFilterParams();
    }
    void run() { frame().user_command(orvex::ID_EDIT_QUICK_FILTER); }
};

TEST_F(Orvex_QuickFilterCommand, opens_on_the_shown_range_and_filters_on_ok) {
    orvex_test::master_t before = doc->master;
    doc->field_draw.function_min = 2;
    doc->field_draw.function_max = 12;
    std::string min_shown, max_shown;
    script->dialog("Field Quick Filtering")
        .then([&](ui::window &w) {
            // The command opens its own dialog, so the script reaches it through the window it is
            // handed.
            auto &d = dynamic_cast<dlgEditQuickFilter &>(w);
            min_shown = d.get_item_text(C::IDC_MIN);
            max_shown = d.get_item_text(C::IDC_MAX);
        })
        .set(C::IDC_MIN, "-100")
        .cancel();
    run();
    EXPECT_EQ(min_shown, "2");
    EXPECT_EQ(max_shown, "12");
    EXPECT_EQ(orvex_test::values_of(doc->master, 0), orvex_test::values_of(before, 0));
    EXPECT_FALSE(doc->is_modified());

    // Each opening takes the shown range again, whatever was typed before.
    doc->field_draw.function_min = 1;
    // Both limits differ from the first run's 2 and 12 and from the typed -100, so a value left
    // over from that run would show.
    doc->field_draw.function_max = 11;
    script->dialog("Field Quick Filtering")
        .then([&](ui::window &w) {
            min_shown = dynamic_cast<dlgEditQuickFilter &>(w).get_item_text(C::IDC_MIN);
        })
        .ok();
    run();
    EXPECT_EQ(min_shown, "1");
    // The expected result comes from calling the filter directly on a copy of the unfiltered
    // master, with default parameters and the shown range 1 to 11. The command has to match it
    // value for value in both blocks.
    orvex_test::master_t expected = before;
    QuickFilterParams p;
    p.minValue = 1;
    p.maxValue = 11;
    quick_filter(expected, expected.field_index("Cp"), p);
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(orvex_test::values_of(doc->master, b), orvex_test::values_of(expected, b));
        // The undo copy must hold the values from before the filter.
        EXPECT_EQ(orvex_test::values_of(doc->undo_master, b), orvex_test::values_of(before, b));
    }
    // Shows that the filter changes something in block 1; otherwise the comparisons above would
    // also hold for a command that did nothing.
    EXPECT_NE(orvex_test::values_of(doc->master, 1), orvex_test::values_of(before, 1));
    EXPECT_TRUE(doc->is_modified());
    EXPECT_TRUE(undo_available);
}

} // namespace
