// "BackGround Select/Compensate", headless: the enabling rules at opening, on
// the check boxes and on the radio buttons, stored values out of range or
// without a button, and its keys.
#include "tarnis/dialogs/background_dialog.h"

#include "dialog_checks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using ui::IDCANCEL;
using ui::IDOK;

const std::string caption = "BackGround Select/Compensate";
const int ruled[] = {1479, 1480, 1481, 1482, 1483, 1484, 1486, 1488, 1491, 1492,
                     1493, 1494, 1495, 1496, 1497, 1499, 1501, 1503, IDOK};

using Tarnis_BackgroundDialog = tarnis_test::dialog_test;

std::set<int> enabled_of(const ui::dialog &d) {
    std::set<int> out;
    for (int id : ruled)
        if (d.is_item_enabled(id))
            out.insert(id);
    return out;
}

struct state_case {
    int select, compensate, r1, r2, roi, bg;
    std::set<int> enabled;
};

// The rules over both boxes, each method and both flags: the same at opening
// and after a check-box click (which brings the state in).
TEST_F(Tarnis_BackgroundDialog, enabling_table) {
    const state_case cases[] = {
        {1, 0, 2, 1, 1, 1, {1479, 1480, 1481, 1482, 1483, 1486, IDOK}},
        {1, 0, 1, 1, 0, 1, {1479, 1480, 1482, 1483, 1484, IDOK}},
        {1, 0, 4, 1, 1, 1, {1479, 1480, 1481, 1482, 1483, 1488, IDOK}},
        {1, 0, 3, 1, 0, 1, {1479, 1480, 1482, 1483, IDOK}},
        {1, 0, 5, 1, 1, 1, {1479, 1480, 1481, 1482, 1483, IDOK}},
        {0, 1, 2, 1, 1, 1, {1491, 1492, 1493, 1494, 1495, 1496, 1497, IDOK}},
        {0, 1, 2, 2, 0, 0, {1491, 1494, 1495, IDOK}},
        {0, 1, 2, 3, 1, 0, {1491, 1492, 1494, 1495, IDOK}},
        {0, 1, 2, 4, 1, 1, {1491, 1492, 1493, 1494, 1495, 1496, 1499, IDOK}},
        {0, 1, 2, 5, 0, 1, {1491, 1493, 1494, 1495, 1496, 1501, 1503, IDOK}},
        {1, 1, 1, 6, 0, 0, {1479, 1480, 1482, 1483, 1484, 1491, 1494, 1495, IDOK}},
        {0, 0, 1, 1, 1, 1, {}},
    };
    for (const state_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.select) + std::to_string(c.compensate) +
                     std::to_string(c.r1) + std::to_string(c.r2) + std::to_string(c.roi) +
                     std::to_string(c.bg));
        for (const auto &[key, value] : {std::pair{"m_check_select", c.select},
                                         {"m_check_compensate", c.compensate},
                                         {"r1", c.r1},
                                         {"r2", c.r2}})
            qor::reg_set_string("BG_Dlg", key, std::to_string(value));
        CBG_Dlg d;
        d.m_roi_available = c.roi;
        d.m_bg_available = c.bg;
        std::vector<std::set<int>> seen;
        const auto record = [&](ui::window &) { seen.push_back(enabled_of(d)); };
        // Two clicks on a box bring it back; every rule is applied again.
        script->dialog(caption)
            .then(record)
            .then([&](ui::window &) {
                for (int id : ruled)
                    d.enable_item(id, true);
            })
            .click(1476)
            .click(1476)
            .then(record)
            .cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_EQ(seen, (std::vector<std::set<int>>{c.enabled, c.enabled}));
    }
}

// A radio click applies every rule but OK's; a box click brings OK's back, and
// both boxes off leave OK without effect.
TEST_F(Tarnis_BackgroundDialog, radio_click_leaves_ok_alone) {
    CBG_Dlg d;
    std::vector<bool> ok;
    const auto record = [&](ui::window &) { ok.push_back(d.is_item_enabled(IDOK)); };
    script->dialog(caption)
        .then([&](ui::window &) { d.enable_item(IDOK, false); })
        .click(1482)
        .then(record)
        .then([&](ui::window &) {
            EXPECT_EQ(enabled_of(d), (std::set<int>{1479, 1480, 1481, 1482, 1483, 1488}));
        })
        .click(1477)
        .then(record)
        .click(1476)
        .click(1477)
        .then(record)
        .ok()
        .cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_EQ(ok, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(d.r1, 4);
    EXPECT_TRUE(nothing_stored());
}

// Stored values: a method whose button is disabled stays checked and passes
// on; a method without a button checks none and disables the group's edits;
// a value out of range blocks OK even while its method is not chosen.
TEST_F(Tarnis_BackgroundDialog, stored_values) {
    qor::reg_set_string("BG_Dlg", "r1", "3");
    {
        CBG_Dlg d;
        d.m_roi_available = 0;
        script->dialog(caption)
            .then([&](ui::window &) {
                EXPECT_EQ(d.get_checked_radio_button(1479, 1483), 1481);
                EXPECT_FALSE(d.is_item_enabled(1481));
            })
            .ok();
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_EQ(d.r1, 3);
    }
    qor::reg_set_string("BG_Dlg", "r1", "7");
    {
        CBG_Dlg d;
        script->dialog(caption)
            .then([&](ui::window &) {
                EXPECT_EQ(d.get_checked_radio_button(1479, 1483), 0);
                for (int id : {1484, 1486, 1488})
                    EXPECT_FALSE(d.is_item_enabled(id)) << id;
            })
            .ok();
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_EQ(stored("BG_Dlg", "r1"), "7");
    }
    qor::reg_set_string("BG_Dlg", "m_2_2side", "2000");
    {
        CBG_Dlg d;
        script->dialog(caption).ok().click(1477).click(1494).set(1499, "1000").ok();
        script->answer(IDOK, "Please enter an integer between 0 and 1000.");
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_EQ(messages().size(), 3u); // OK and both clicks read the edit
        EXPECT_EQ(d.m_2_2side, 1000);
    }
}

TEST_F(Tarnis_BackgroundDialog, ranges) {
    using tarnis_test::range_case;
    const auto bg = tarnis_test::make<CBG_Dlg>();
    const range_case cases[] = {
        {bg, caption, 1486, "0", ""},
        {bg, caption, 1486, "100", ""},
        {bg, caption, 1486, "100.5", "Please enter a number between 0 and 100."},
        {bg, caption, 1488, "1.01", "Please enter a number between 0 and 1.", 1482},
        {bg, caption, 1486, "-0.5", "Please enter a number between 0 and 100."},
    };
    for (const range_case &c : cases) {
        SCOPED_TRACE(c.text);
        tarnis_test::check_range(script, c);
    }
}

// OK stores the eleven keys in their order, floats with a decimal comma;
// Cancel stores none. The last-used values are the constructor's start.
TEST_F(Tarnis_BackgroundDialog, ok_and_cancel) {
    CBG_Dlg cancelled;
    script->dialog(caption).click(1477).set(1486, "2.5").cancel();
    EXPECT_EQ(cancelled.do_modal(), IDCANCEL);
    EXPECT_TRUE(nothing_stored());

    CBG_Dlg::statics.m_2_value = 1.5f;
    CBG_Dlg d;
    script->dialog(caption).click(1477).click(1480).set(1486, "2.5").ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(stored_lines("BG_Dlg"),
              (std::vector<std::string>{"r1=2", "r2=1", "m_check_compensate=1", "m_check_select=1",
                                        "m_1_average=2,5", "m_1_relative=0,5", "m_1_threshold=0",
                                        "m_2_2side=50", "m_2_4side_indent=10", "m_2_value=1,5",
                                        "m_2_4side_width=20"}));
}

} // namespace
