// The Select and Point dialogs of the Edit menu.
#include "orvex/dlg_edit_point.h"
#include "orvex/dlg_edit_select.h"

#include "api/settings.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

namespace {

// Runs the Select and Point dialogs by script and compares what they show, what stays in their
// members and, for Select, what reaches the settings store. The fixture points VARNOK_HOME at a
// temporary folder, so settings are read and written there. The folder is declared before the
// guard because the guard's initial value is the folder's path, and members are built in the order
// of declaration. Point needs no store, so its tests use a script of their own.
class Orvex_EditSelect : public testing::Test {
  protected:
    varnok_test::temp_folder home;
    varnok_test::env_guard env{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;

    // Gives "absent" for a key that isn't in the store, which tells a missing key from a stored
    // value.
    static std::string stored(const std::string &key) {
        return read_string_setting("Select", key, "absent");
    }
};

TEST_F(Orvex_EditSelect, settings_follow_ok_and_cancel_keeps_the_clicked_shape) {
    struct select_case {
        const char *what;
        const char *stored_shape; // null: nothing stored
        int click;                // 0: none
        bool ok;
        int shown_radio;
        std::string shape_after, visible_after; // stored after the run
        int member_shape;
    };
    // A clicked shape goes into the member at once, but the store is written on OK only: after the
    // line is clicked and cancelled the member holds 1 and the store has nothing new. A stored 7
    // matches no radio button, so none is checked, and OK writes the 7 back unchanged.
    const select_case cases[] = {
        {"empty store", nullptr, 0, true, dlgEditSelect::IDC_POINTER, "0", "1", 0},
        {"rectangle clicked, OK", nullptr, 1056, true, dlgEditSelect::IDC_POINTER, "2", "1", 2},
        {"line clicked, Cancel", nullptr, 1055, false, dlgEditSelect::IDC_POINTER, "absent",
         "absent", 1},
        {"stored 3", "3", 0, true, 1057, "3", "1", 3},
        {"stored 7 checks no radio", "7", 0, true, 0, "7", "1", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, so both keys are overwritten each time. The text "no key"
        // stands for a missing value; the dialog then starts with shape 0 and the visible box
        // checked, and the checks below turn the text back into "absent".
        write_string_setting("Select", "Shape", c.stored_shape ? c.stored_shape : "no key");
        write_string_setting("Select", "SelectVisible", "no key");
        dlgEditSelect d;
        int radio = -1, visible = -1;
        // This step is queued ahead of any click, so it records what the dialog shows on opening.
        // That is why the rectangle case still expects the pointer button.
        auto &entry = script->dialog("Select").then([&](ui::window &) {
            radio = d.get_checked_radio_button(1054, 1057);
            visible = d.is_dlg_button_checked(1058);
        });
        if (c.click)
            entry.click(c.click);
        if (c.ok)
            entry.ok();
        else
            entry.cancel();
        const int result = d.do_modal();
        EXPECT_EQ(result, c.ok ? ui::IDOK : ui::IDCANCEL);
        EXPECT_EQ(radio, c.shown_radio);
        EXPECT_EQ(visible, 1);
        EXPECT_EQ(d.shape, c.member_shape);
        const std::string shape = stored("Shape"), visible_text = stored("SelectVisible");
        EXPECT_EQ(shape == "no key" ? "absent" : shape, c.shape_after);
        EXPECT_EQ(visible_text == "no key" ? "absent" : visible_text, c.visible_after);
    }
}

TEST_F(Orvex_EditSelect, the_one_dialog_shows_again_with_what_was_stored) {
    // The same object is returned each time, so the second opening below could show either its
    // members or the store; both hold shape 3 and visible 0 by then.
    dlgEditSelect &d = edit_select();
    EXPECT_EQ(&d, &edit_select());
    script->dialog("Select").check(1058, 0).click(1057).ok();
    ASSERT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(stored("SelectVisible"), "0");
    EXPECT_EQ(stored("Shape"), "3");
    int radio = 0, visible = -1;
    script->dialog("Select")
        .then([&](ui::window &) {
            radio = d.get_checked_radio_button(1054, 1057);
            visible = d.is_dlg_button_checked(1058);
        })
        .cancel();
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(radio, 1057);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(d.selectVisible, 0);
}

TEST(Orvex_EditPoint, values_are_exchanged_on_ok_only_and_f_follows_the_function) {
    varnok_test::ui_script script;
    struct point_case {
        const char *what;
        int has_function;
        const char *x_text; // null: left
        int button;         // IDOK, IDCANCEL or the View button
        double x_after, f_after;
    };
    // F is typed as 7 wherever there is a function. OK carries 2.5 and 7 into the members, while
    // View and Cancel end the dialog with 1.25 and 3 left as they were.
    const point_case cases[] = {
        {"OK exchanges", 1, "2.5", ui::IDOK, 2.5, 7.0},
        {"View ends without exchanging", 1, "2.5", dlgEditPoint::IDC_VIEW, 1.25, 3.0},
        {"Cancel", 1, "2.5", ui::IDCANCEL, 1.25, 3.0},
        {"no function: F disabled", 0, nullptr, ui::IDOK, 1.25, 3.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dlgEditPoint d;
        EXPECT_EQ(d.pickedBlock, -1);
        EXPECT_EQ(d.pickedNode, -1);
        d.x = 1.25;
        d.functionValue = 3.0;
        d.hasFunction = c.has_function;
        // Starts as true, so the case without a function passes only if the step really ran and
        // found F disabled.
        bool f_enabled = true;
        std::string shown_x;
        auto &entry = script->dialog("Point").then([&](ui::window &) {
            f_enabled = d.is_item_enabled(dlgEditPoint::IDC_F);
            shown_x = d.get_item_text(dlgEditPoint::IDC_X);
        });
        if (c.x_text)
            entry.set(dlgEditPoint::IDC_X, c.x_text);
        if (c.has_function)
            entry.set(dlgEditPoint::IDC_F, "7");
        if (c.button == ui::IDOK)
            entry.ok();
        else if (c.button == ui::IDCANCEL)
            entry.cancel();
        else
            entry.click(c.button);
        // The result of do_modal is the id of the button that ended it, for View as well.
        EXPECT_EQ(d.do_modal(), c.button);
        EXPECT_EQ(f_enabled, c.has_function == 1);
        EXPECT_EQ(shown_x, "1.25");
        EXPECT_EQ(d.x, c.x_after);
        EXPECT_EQ(d.functionValue, c.f_after);
    }
}

TEST(Orvex_EditPoint, a_coordinate_that_is_no_number_keeps_the_dialog_open) {
    varnok_test::ui_script script;
    dlgEditPoint &d = edit_point();
    bool open_after_ok = false;
    script->dialog("Point")
        .set(dlgEditPoint::IDC_X, "abc")
        .ok()
        .then([&](ui::window &) { open_after_ok = d.running() && !d.ended(); })
        .cancel();
    // Answers the message box that the refused OK brings up; the box has to carry this text.
    script->answer(ui::IDOK, "Please enter a number.");
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    EXPECT_TRUE(open_after_ok);
    // The refused text never reaches the member, which keeps its starting value.
    EXPECT_EQ(d.x, 0.0);
}

} // namespace
