// The calculator and its small dialogs driven by the headless script.
#include "mervo/dlg_field_calculator.h"
#include "mervo/expression_error.h"
#include "mervo_fixtures.h"

#include "ui/data_exchange.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace mervo_test;
using D = dlgFieldCalculator;

// The no-value mark. Tests compare with it exactly, as the new field "New" is expected to hold it
// at its four nodes.
constexpr double M = -1e10;

// The text comes back through the second argument. Wrapping it lets a scripted answer be written
// in one expression and keeps the tests tied to error codes, not to wording.
std::string error_text(int code) {
    std::string t;
    expression_error_text(code, t);
    return t;
}

// Copies the list's lines in their order with repeats kept, so comparing the result checks order
// and duplicates at once.
std::vector<std::string> items(D &d, int id) {
    std::vector<std::string> out;
    for (int k = 0; k < d.item(id)->count(); ++k)
        out.push_back(d.item(id)->item_text(k));
    return out;
}

// The script entries below are used up by the do_modal calls in the order they were queued, so a
// new dialog or answer has to be inserted at the place where it will appear.
TEST(Mervo_FormulaEditor, buttons_append_and_ok_returns_a_failing_formula) {
    varnok_test::ui_script script;
    // Three clicks build "Asqrt(B)" from left to right. This lacks an operator after A, so OK
    // raises the message of error 35.
    script->dialog("Edit Formula ").click(3556).click(3563).click(3540).ok();
    script->answer(ui::IDOK, error_text(35));
    // Here the text is set as a whole and replaces what the previous run left in the same object.
    script->dialog("Edit Formula ").set(dlgFreeFormFunction::IDC_FORMULA, "sqrt(").ok();
    script->answer(ui::IDOK, error_text(2));
    // The clicks change the text on screen, but Cancel must drop it: the member still reads "B"
    // afterwards.
    script->dialog("Edit Formula ").click(3565).click(3534).click(3572).cancel();
    dlgFreeFormFunction e;
    // OK returns IDOK although the formula was reported as failing. The message is a warning, and
    // the caller receives the formula as typed.
    EXPECT_EQ(e.do_modal(), ui::IDOK);
    EXPECT_EQ(e.formula, "Asqrt(B)");
    EXPECT_EQ(e.do_modal(), ui::IDOK);
    EXPECT_EQ(e.formula, "sqrt(");
    e.formula = "B";
    EXPECT_EQ(e.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(e.formula, "B");
    // One message for each of the two failing formulas. The cancelled run adds none, so Cancel
    // does not check the text.
    EXPECT_EQ(script.messages().size(), 2u);

    // The constants are compared with exact equality, so they must be computed here to the very
    // same doubles as in the dialog. A rounded literal for pi would fail.
    const double pi = 4 * std::atan(1.0);
    // Names and values are parallel lists. The first six names stand for node data and hold 1, and
    // the seventh name, Pi, goes with the seventh value.
    EXPECT_EQ(e.formula_variables.names,
              (std::vector<std::string>{"A", "B", "C", "Xi", "Yi", "Zi", "Pi", "E", "DR", "RD"}));
    EXPECT_EQ(e.formula_variables.values,
              (std::vector<double>{1, 1, 1, 1, 1, 1, pi, std::exp(1.0), 180 / pi, pi / 180}));
    // The dialog shows a shortened number while the variable E holds the full std::exp(1.0).
    EXPECT_EQ(e.get_template().find(3574)->text, "2.71828...");

    // The lambda fills this while the dialog runs, through a captured reference, so it has to be
    // declared before do_modal and outlive it.
    std::vector<std::string> shown;
    script->dialog("Functions List").then([&](ui::window &w) {
        auto *list = static_cast<ui::dialog &>(w).item(dlgFunctionsList::IDC_LIST);
        for (int k = 0; k < list->count(); ++k)
            shown.push_back(list->item_text(k));
    });
    dlgFunctionsList().do_modal();
    // An ASSERT, because the indices 12 and 42 below would run past the end of a shorter list.
    // With 43 lines, 42 is the last one.
    ASSERT_EQ(shown.size(), 43u);
    EXPECT_EQ(shown, dlgFunctionsList::lines());
    EXPECT_EQ(shown[12], "  DR      180/Pi (radians to degrees)");
    EXPECT_EQ(shown[42], std::string(38, '_'));
}

// Holds the script and the data for one test. Script entries are queued first, and
// open_field_calculator then plays them against this data.
struct Mervo_Calculator : testing::Test {
    varnok_test::ui_script script;
    qor::field_data<double> data;
    // The formula and the rebuild flag outlive a dialog, so without this reset one test's state
    // would reach the next.
    void TearDown() override { mervo::reset_state(); }

    ui::dialog_entry &calculator() { return script->dialog("Field Calculator"); }
    // An unchecked cast, valid only inside steps of an entry made by calculator(), where the
    // window is the calculator itself.
    static D &calc(ui::window &w) { return static_cast<D &>(w); }
    // Queues the answer to one confirmation. The text must match in full: "Modify field Q" is
    // expected as "Modify field Q", a line break and " Are you sure?". The answer is Yes unless
    // told otherwise.
    void question(const std::string &text, int answer = ui::IDYES) {
        script->answer(answer, text + "\n Are you sure?");
    }
};

// Two passes over one data set with no function to calculate on. The second adds the selection
// field, which brings the coordinates into the lists but enables nothing more.
TEST_F(Mervo_Calculator, what_is_enabled_without_functions) {
    const std::vector<int> always = {D::IDC_CREATE, D::IDC_FORMULA, D::IDC_EDIT, D::IDC_HELP_LIST,
                                     ui::IDOK};
    std::vector<int> others = {D::IDC_A,
                               D::IDC_B,
                               D::IDC_C,
                               D::IDC_B_IS_CONSTANT,
                               D::IDC_C_IS_CONSTANT,
                               D::IDC_B_CONSTANT,
                               D::IDC_C_CONSTANT,
                               D::IDC_DELETE,
                               D::IDC_ASK,
                               D::IDC_EXECUTE};
    // Taken from the dialog's own table, so a button added there is covered without a change here.
    for (const auto &b : D::operation_buttons())
        others.push_back(b.id);
    plane(data.master, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    for (bool internal : {false, true}) {
        // The selection stays in the data, so the pass without it has to come first.
        if (internal)
            add_selection(data.master);
        // The entry is queued before the dialog opens, and its lambda runs inside
        // open_field_calculator below. The locals it captures by reference are still alive then.
        calculator()
            .then([&](ui::window &w) {
                D &d = calc(w);
                for (int id : always)
                    EXPECT_TRUE(d.is_item_enabled(id)) << id;
                for (int id : others)
                    EXPECT_FALSE(d.is_item_enabled(id)) << id;
                // The selection field itself is not expected in the lists, only the three
                // coordinates.
                const std::vector<std::string> expected =
                    internal
                        ? std::vector<std::string>{"X_coordinate", "Y_coordinate", "Z_coordinate"}
                        : std::vector<std::string>{};
                EXPECT_EQ(items(d, D::IDC_A), expected);
                EXPECT_EQ(items(d, D::IDC_C), expected);
                EXPECT_EQ(d.get_item_text(D::IDC_FORMULA), "A");
            })
            .ok();
        mervo::open_field_calculator(data);
    }
}

TEST_F(Mervo_Calculator, lists_by_first_block_and_once_ignoring_case) {
    // Q gets data on block 1 only, which puts it behind functions that have data on block 0.
    master_t &m = data.master = blocks(2, 2, 2, {1});
    // The indices run P 0, Q 1, late 2, cp 3. As cp has data on block 0 and late on block 1, the
    // expected list P, cp, Q, late differs from the index order.
    const int late = add_scalar(m, "late"), cp = add_scalar(m, "cp");
    set_values(m, late, 1, {1, 2, 3, 4});
    set_values(m, cp, 0, {1, 2, 3, 4});
    add_scalar(m, "P"); // a second "P" and a "p" are not listed again
    add_scalar(m, "p");
    // Indices 4 and 5 are the two functions just added. They get data on block 0, so that nothing
    // but their names keeps them out of the list.
    set_values(m, 4, 0, {0, 0, 0, 0});
    set_values(m, 5, 0, {0, 0, 0, 0});
    calculator()
        .then([&](ui::window &w) {
            D &d = calc(w);
            EXPECT_EQ(items(d, D::IDC_B),
                      (std::vector<std::string>{"P", "cp", "Q", "late", "X_coordinate",
                                                "Y_coordinate", "Z_coordinate"}));
            // The first line is chosen on opening. List B is filled but disabled, because B starts
            // as a constant.
            EXPECT_EQ(d.item(D::IDC_A)->cur_sel(), 0);
            EXPECT_TRUE(d.is_item_enabled(D::IDC_A));
            EXPECT_FALSE(d.is_item_enabled(D::IDC_B));
        })
        .ok();
    mervo::open_field_calculator(data);
}

TEST_F(Mervo_Calculator, operations_refill_and_questions_end_on_no) {
    data.master = blocks(2, 3, 2, {0, 1});
    shown_families shown(data.master);
    // A copy taken before the dialog runs, to show that a declined operation left P alone.
    const auto p0 = values_of(data.master, "P", 0);
    calculator()
        .select(D::IDC_A, "Q")
        .click(3516) // "A += B", B the constant 1
        .then([&](ui::window &w) {
            D &d = calc(w);
            // A finished operation refills the lists, which drops the choice of A and ticks both
            // constant boxes again. The next click therefore acts on an empty name until A is
            // selected anew.
            EXPECT_EQ(d.a_name, "");
            EXPECT_EQ(d.is_dlg_button_checked(D::IDC_B_IS_CONSTANT), 1);
            EXPECT_EQ(d.is_dlg_button_checked(D::IDC_C_IS_CONSTANT), 1);
        })
        .click(3516) // asks with the empty name and changes nothing
        .select(D::IDC_A, "P")
        .click(3516)          // No
        .click(D::IDC_DELETE) // No
        .click(D::IDC_CREATE) // the name, then No
        .ok();
    // The answers follow the order of the clicks above: three operations, the deletion, then the
    // creation. The name dialog stands before its question because the question contains the typed
    // name.
    question("Modify field Q");
    question("Modify field ");
    question("Modify field P", ui::IDNO);
    question("Delete field P", ui::IDNO);
    script->dialog("New field name").set(dlgNewFieldName::IDC_NAME, "R").ok();
    question("Add new field R", ui::IDNO);
    mervo::open_field_calculator(data);
    // Q was 0, -1, ..., -5 and the constant 1 was added once. A second addition would have begun
    // with 2.
    EXPECT_EQ(values_of(data.master, "Q", 0), (std::vector<double>{1, 0, -1, -2, -3, -4}));
    EXPECT_EQ(values_of(data.master, "P", 0), p0);
    EXPECT_EQ(data.master.field_index("R"), -1);
    // Creating and deleting were both declined, so just a value operation ran, and that needs no
    // full rebuild.
    EXPECT_FALSE(mervo::calculator_rebuilds_display());
}

TEST_F(Mervo_Calculator, typed_formula_executes_repeats_and_is_kept) {
    data.master = blocks(1, 2, 2, {0});
    shown_families shown(data.master);
    // With the asking box cleared no question is queued for this run. Both Execute clicks work on
    // P, since the choice of A survives Execute.
    calculator()
        .select(D::IDC_A, "P")
        .check(D::IDC_ASK, 0)
        .set(D::IDC_FORMULA, "A*2+Xi")
        .click(D::IDC_EXECUTE)
        .click(D::IDC_EXECUTE)
        .then([&](ui::window &w) { EXPECT_EQ(calc(w).a_name, "P"); })
        .set(D::IDC_FORMULA, "sqrt(")
        .click(D::IDC_EXECUTE) // refused with its text, nothing applied
        .set(D::IDC_FORMULA, "A-1")
        .ok();
    // The failing formula is reported twice, so two equal answers are needed: the click on Execute
    // first takes the focus from the box.
    script->answer(ui::IDOK, error_text(2)); // the formula box left
    script->answer(ui::IDOK, error_text(2)); // Execute's own check
    mervo::open_field_calculator(data);
    // x is 0, 1, 0, 1; P 0, 1, 2, 3; twice 2 P + x.
    EXPECT_EQ(values_of(data.master, "P", 0), (std::vector<double>{0, 7, 8, 15}));
    // "A-1" was typed but not executed. Closing with OK stores it all the same, and the next
    // opening shows it.
    EXPECT_EQ(mervo::current_formula, "A-1");
    calculator().then(
        [&](ui::window &w) { EXPECT_EQ(calc(w).get_item_text(D::IDC_FORMULA), "A-1"); });
    mervo::open_field_calculator(data);
}

TEST_F(Mervo_Calculator, create_and_delete_rebuild_the_display) {
    data.master = blocks(2, 2, 2, {1});
    // The name of the function on display. It must be cleared when that field is deleted, which is
    // checked further down.
    data.function_name = "Q";
    shown_families shown(data.master);
    calculator()
        .check(D::IDC_ASK, 0)
        .click(D::IDC_CREATE)
        .then([&](ui::window &w) { EXPECT_EQ(calc(w).a_name, "P"); })
        .click(D::IDC_CREATE) // Cancel: nothing
        .ok();
    // Two name dialogs for the two clicks on Create. The cancelled one must leave no field
    // although a name had been typed.
    script->dialog("New field name").set(dlgNewFieldName::IDC_NAME, "New").ok();
    script->dialog("New field name").set(dlgNewFieldName::IDC_NAME, "Other").cancel();
    mervo::open_field_calculator(data);
    EXPECT_TRUE(mervo::calculator_rebuilds_display());
    // A new field is filled with the no-value mark, here on block 1 with its 2 x 2 nodes.
    EXPECT_EQ(values_of(data.master, "New", 1), std::vector<double>(4, M));
    EXPECT_EQ(data.master.field_index("Other"), -1);

    // A value operation alone asks only for a partial refresh.
    calculator().check(D::IDC_ASK, 0).select(D::IDC_A, "P").click(3512).ok();
    // The run before left the flag true, so the false below shows that it is worked out anew for
    // this run.
    mervo::open_field_calculator(data);
    EXPECT_FALSE(mervo::calculator_rebuilds_display());
    EXPECT_EQ(values_of(data.master, "P", 0), std::vector<double>(4, 1));

    calculator().check(D::IDC_ASK, 0).select(D::IDC_A, "Q").click(D::IDC_DELETE).ok();
    mervo::open_field_calculator(data);
    EXPECT_TRUE(mervo::calculator_rebuilds_display());
    EXPECT_EQ(data.master.field_index("Q"), -1);
    // The deleted field was the one on display, so its name must not stay behind in the data.
    EXPECT_EQ(data.function_name, "");

    // The same button as before, but aimed at a coordinate. Moving nodes changes the geometry, so
    // a full rebuild is expected here.
    calculator().check(D::IDC_ASK, 0).select(D::IDC_A, "Z_coordinate").click(3512).ok();
    mervo::open_field_calculator(data);
    EXPECT_TRUE(mervo::calculator_rebuilds_display());
    EXPECT_EQ(z_of(data.master, 0), std::vector<double>(4, 1));
}

TEST_F(Mervo_Calculator, a_constant_that_is_no_number_keeps_the_previous_one) {
    data.master = blocks(1, 2, 2, {0});
    shown_families shown(data.master);
    // The message about the number has no queued answer, so it must not upset the queue. The test
    // looks for it among the messages at the end.
    script->set_in_order(false);
    // The text changes while the focus is elsewhere, so that the command
    // starts and goes on with the constant it had.
    calculator()
        .select(D::IDC_A, "P")
        .set(D::IDC_B_CONSTANT, "2.5")
        .focus(D::IDC_DELETE)
        .then([](ui::window &w) { calc(w).user_edit(D::IDC_B_CONSTANT, "two"); })
        .click(3512)
        .then([&](ui::window &w) {
            // The member and the text in the box must both return to 2.5, otherwise the screen
            // would show a constant that is not used.
            EXPECT_EQ(calc(w).b_constant, 2.5);
            EXPECT_EQ(calc(w).get_item_text(D::IDC_B_CONSTANT), "2.5");
        })
        .ok();
    question("Modify field P");
    mervo::open_field_calculator(data);
    // The operation ran with the earlier constant: 2.5 at all four nodes, not the initial 1.
    EXPECT_EQ(values_of(data.master, "P", 0), std::vector<double>(4, 2.5));
    // Kept in one variable so that both iterators of the search belong to the same list.
    const auto texts = script.messages();
    EXPECT_NE(std::find(texts.begin(), texts.end(), ui::text_enter_number()), texts.end());
}

} // namespace
