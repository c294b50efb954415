// Runs under Xvfb: the calculator and the formula editor laid out through
// their FLTK widgets, their pictures saved.
#include "mervo/dlg_field_calculator.h"
#include "mervo/mervo_state.h"
#include "shown_checks.h"

#include "field_fixture.h"

#include <gtest/gtest.h>

namespace {

// Bundles what the callback needs behind one pointer. The test fills the dialog and the name, and
// drive puts the look in before it closes the dialog.
template <class Dialog> struct run {
    Dialog *d = nullptr;
    const char *name = "";
    tarnis_test::shown_look look;
};

// The pointer loses its type on the way, so the Dialog given here must be the one of the run
// object that is passed. The look is taken before OK is pressed, while the widgets are still on
// screen.
template <class Dialog> void drive(void *data) {
    auto *r = static_cast<run<Dialog> *>(data);
    r->look = tarnis_test::look_at(*r->d, r->name);
    ui::fltk::widget(*r->d, ui::IDOK)->do_callback();
}

TEST(Mervo_Shown, calculator_and_formula_editor_with_fltk) {
    tarnis_test::shown_home shown;
    qor::field_data<double> data;
    field_fixture::plane(data.master, 0, 2, 2, field_fixture::V(0, 0, 0), field_fixture::V(1, 0, 0),
                         field_fixture::V(0, 1, 0));
    field_fixture::add_scalar(data.master, "Cp");
    field_fixture::set_values(data.master, 0, 0, {1, 2, 3, 4});
    {
        // The braces end each dialog's life before the next begins, and before ui::stop at the
        // end.
        dlgFieldCalculator d(data);
        run<dlgFieldCalculator> r{&d, "mervo_field_calculator", {}};
        tarnis_test::expect_shown_ok(d, drive<dlgFieldCalculator>, r);
    }
    {
        dlgFreeFormFunction d;
        d.formula = "sqrt(A*A+B*B)";
        run<dlgFreeFormFunction> r{&d, "mervo_free_form_function", {}};
        tarnis_test::expect_shown_ok(d, drive<dlgFreeFormFunction>, r);
        // The formula must come back unchanged after passing through the real text widget.
        EXPECT_EQ(d.formula, "sqrt(A*A+B*B)");
    }
    mervo::reset_state();
    ui::stop();
}

} // namespace
