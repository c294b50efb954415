/*
 * Checks how values pass between a dialog's members and its controls, and how input is validated
 * on OK. Opening a dialog shows the members as text; OK reads the controls back in the order
 * do_data_exchange names them, converting and checking each in turn. The first failure raises a
 * message, puts the focus on the field at fault and leaves the dialog open, so scripts for failing
 * input add a cancel to end it. Fields, numbers, disabled edits, text limits and radio groups are
 * each run through a scripted do_modal call.
 */
#include "sample_dialogs.h"
#include "ui/common_dialogs.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using ui::IDCANCEL;
using ui::IDOK;

namespace {

// One pair of typed texts and the state expected after OK. For a refused pair the values are those
// held while the dialog is still open.
struct bitmap_case {
    const char *height;
    const char *width;
    const char *message; // empty: accepted
    int height_after;
    int width_after;
    int focus_after; // on a failure
};

TEST(Ui_DataExchange, new_bitmap_features_validates_in_declared_order) {
    // Height is handled before width, so a bad height leaves width at its initial 512. Text that
    // does not convert leaves its member alone ("abc" keeps 512), whereas a number out of range is
    // stored before it is refused (7, 9000, -3). Both bounds, 8 and 8192, are accepted, and so are
    // spaces around a number. 99999999999 does not fit an int and is reported as no integer rather
    // than clamped.
    const std::vector<bitmap_case> cases = {
        {"7", "100", "Please enter an integer between 8 and 8192.", 7, 512, 1058},
        {"8", "8192", "", 8, 8192, 0},
        {"abc", "100", "Please enter an integer.", 512, 512, 1058},
        {"100", "9000", "Please enter an integer between 8 and 8192.", 100, 9000, 1057},
        {" 64 ", "-3", "Please enter an integer between 8 and 8192.", 64, -3, 1057},
        {"99999999999", "8", "Please enter an integer.", 512, 512, 1058},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.height) + " x " + c.width);
        varnok_test::ui_script script;
        sample::new_bitmap d;
        bool open = false;
        int focus = 0, height = 0, width = 0;
        // Kept by reference so that a failing case can append more steps to the same script entry.
        auto &entry =
            script->dialog("New Bitmap Features").set(1058, c.height).set(1057, c.width).ok();
        // After a refused OK the dialog is still running. The state is captured at that point,
        // before cancel, to show what the failed OK itself wrote.
        if (*c.message) {
            entry
                .then([&](ui::window &) {
                    open = !d.ended();
                    focus = d.focus_item();
                    height = d.height;
                    width = d.width;
                })
                .cancel();
            // The text ties this reply to the message expected, and it must be queued before
            // do_modal starts.
            script->answer(IDOK, c.message);
        }
        int result = d.do_modal();
        if (*c.message) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(open);
            EXPECT_EQ(focus, c.focus_after);
            EXPECT_EQ(height, c.height_after);
            EXPECT_EQ(width, c.width_after);
            ASSERT_GE(script.shown().size(), 1u);
            EXPECT_EQ(script.shown()[0].type, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(d.height, c.height_after);
            EXPECT_EQ(d.width, c.width_after);
        }
    }
}

TEST(Ui_DataExchange, a_failure_stops_the_run_earlier_written_later_untouched) {
    varnok_test::ui_script script;
    sample::three_fields d;
    int focus = 0;
    // The run goes through 1001, 1002, 1003. It stores 5, fails on "abc" and never reaches the
    // third field, so name stays "first" although its control says "second".
    script->dialog("Three Fields")
        .set(1001, "5")
        .set(1002, "abc")
        .set(1003, "second")
        .ok()
        .then([&](ui::window &) { focus = d.focus_item(); })
        .cancel();
    script->answer(IDOK, "Please enter a number.");
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_EQ(d.count, 5);
    EXPECT_EQ(d.share, 50);
    EXPECT_EQ(d.name, "first");
    EXPECT_EQ(focus, 1002);
}

TEST(Ui_DataExchange, out_of_range_keeps_the_typed_value) {
    varnok_test::ui_script script;
    sample::three_fields d;
    // 150 converts and is stored before the check against 0 to 100 refuses it. Cancel does not
    // bring the old value back, so after a cancel the members may hold refused input.
    script->dialog("Three Fields").set(1002, "150").ok().cancel();
    script->answer(IDOK, "Please enter a number between 0 and 100.");
    d.do_modal();
    EXPECT_EQ(d.share, 150);
}

TEST(Ui_DataExchange, text_limit_is_set_on_the_control_and_checked) {
    varnok_test::ui_script script;
    sample::three_fields d;
    std::string typed;
    // Typing obeys the limit, so the 21st character, 'u', is lost. Text set by code gets past it
    // with 25 characters, which is why OK has to check the length again.
    script->dialog("Three Fields")
        .type(1003, "abcdefghijklmnopqrstu") // 21 characters
        .then([&](ui::window &) {
            typed = d.get_item_text(1003);
            d.set_item_text(1003, std::string(25, 'x')); // code is not limited
        })
        .ok()
        .cancel();
    script->answer(IDOK, "Please enter no more than 20 characters.");
    d.do_modal();
    EXPECT_EQ(typed, "abcdefghijklmnopqrst");
    // The control can still be asked for its limit after do_modal has returned.
    EXPECT_EQ(d.item(1003)->limit(), 20);
}

// Disables the height edit before the base class does its own start-up, and passes on the base
// result.
class disabled_height : public sample::new_bitmap {
  public:
    bool on_init_dialog() override {
        enable_item(1058, false);
        return new_bitmap::on_init_dialog();
    }
};

TEST(Ui_DataExchange, a_disabled_edit_is_exchanged_and_validated) {
    varnok_test::ui_script script;
    disabled_height d;
    // The invalid 7 comes from the member and not from typing. OK still refuses it, so disabling a
    // control does not take it out of validation.
    d.height = 7;
    script->dialog("New Bitmap Features").ok().cancel();
    script->answer(IDOK, "Please enter an integer between 8 and 8192.");
    EXPECT_EQ(d.do_modal(), IDCANCEL);
}

// Passes an int, a float and a double through the same text call, so the type of the member
// decides how many digits are shown.
class numbers_dialog : public ui::dialog {
  public:
    int i = -42;
    float f = 1.0f / 3.0f;
    double g = 1.0 / 3.0;
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            1,
            "Numbers",
            "MS Sans Serif",
            8,
            {ui::edit(1, "int"), ui::edit(2, "float"), ui::edit(3, "double"), ui::ok_button()}};
        return t;
    }
    numbers_dialog() : dialog(tmpl()) {}
    void do_data_exchange(ui::data_exchange &dx) override {
        dx.text(1, i);
        dx.text(2, f);
        dx.text(3, g);
    }
};

TEST(Ui_DataExchange, numbers_show_with_their_precision) {
    varnok_test::ui_script script;
    numbers_dialog d;
    std::vector<std::string> texts;
    // The script gives neither ok nor cancel, and do_modal is still expected to return IDOK.
    script->dialog("Numbers").then([&](ui::window &) {
        for (int id : {1, 2, 3})
            texts.push_back(d.get_item_text(id));
    });
    EXPECT_EQ(d.do_modal(), IDOK);
    // A float is shown with 6 significant digits and a double with 15.
    EXPECT_EQ(texts, (std::vector<std::string>{"-42", "0.333333", "0.333333333333333"}));
    // OK replaces the member with the value of its text, so the float loses digits even though
    // nobody edited it.
    EXPECT_EQ(d.f, 0.333333f); // read back from the text shown
}

// The radio group of the diffusion filter: ids with gaps, codes by position.
class radio_dialog : public ui::dialog {
  public:
    int kind = 0;
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            2,
            "Diffusion",
            "MS Sans Serif",
            8,
            {ui::group_box(1918, "Kind"), ui::radio(1919, "Gauss", 1918),
             ui::radio(1920, "Lorentz", 1918), ui::static_text(1921, "nonlinear", 1918),
             ui::radio(1922, "Probabilistic", 1918), ui::radio(1924, "Invert Gradient", 1918),
             ui::radio(1926, "Reversive Gradient", 1918), ui::group_box(1598, "Filter Type"),
             ui::radio(1599, "Wiener", 1598), ui::radio(1600, "Gauss", 1598),
             ui::radio(1601, "Median", 1598), ui::radio(1603, "Extra", 1598),
             ui::check_box(1605, "Keep", 1598), ui::radio(1608, "3D Fast", 1598), ui::ok_button()}};
        return t;
    }
    radio_dialog() : dialog(tmpl()) {}
    void do_data_exchange(ui::data_exchange &dx) override {
        // The member holds the position in this list and not the id: 1922 is stored as 2. The
        // static text 1921 lies between the radios and is left out, so it takes no position.
        dx.radio({1919, 1920, 1922, 1924, 1926}, kind);
    }
};

TEST(Ui_DataExchange, radio_group_over_an_explicit_id_list) {
    // Must match the list in do_data_exchange, since k is compared with the position found there.
    const int ids[] = {1919, 1920, 1922, 1924, 1926};
    for (int k = 0; k < 5; ++k) {
        varnok_test::ui_script script;
        radio_dialog d;
        script->dialog("Diffusion").click(ids[k]).ok();
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_EQ(d.kind, k);
        for (int j = 0; j < 5; ++j) // automatic radios: one checked in the group
            EXPECT_EQ(d.is_dlg_button_checked(ids[j]), j == k ? 1 : 0);
    }
}

TEST(Ui_DataExchange, a_value_matching_no_radio_checks_none_and_check_radio_spares_check_boxes) {
    varnok_test::ui_script script;
    radio_dialog d;
    // Valid positions are 0 to 4, so 7 selects nothing and the query for the checked radio returns
    // 0.
    d.kind = 7;
    int checked = -1, keep = -1;
    std::vector<int> group;
    script->dialog("Diffusion")
        .then([&](ui::window &) {
            checked = d.get_checked_radio_button(1919, 1926);
            d.check_dlg_button(1605, 1);
            d.check_dlg_button(1599, 1);
            // The range 1599 to 1608 includes the check box 1605, which must keep its mark. Among
            // the radios, 1599 loses its mark and 1603 gains one.
            d.check_radio_button(1599, 1608, 1603);
            keep = d.is_dlg_button_checked(1605);
            for (int id : {1599, 1600, 1601, 1603, 1608})
                group.push_back(d.is_dlg_button_checked(id));
        })
        .cancel();
    d.do_modal();
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(keep, 1);
    EXPECT_EQ(group, (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(d.kind, 7); // cancel: the value is used unchanged
}

} // namespace
