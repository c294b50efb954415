// "Image Alignment", headless: the opening an operation gives it, the refresh
// that ties the two methods together, radio clicks, stored keys, and one
// object shown several times.
#include "tarnis/dialogs/alignment_dialog.h"

#include "dialog_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using ui::IDCANCEL;
using ui::IDOK;

const std::string alignment = "Image Alignment";

// The Fenwa options' group: the box, the labels and the edits.
const std::vector<int> fenwa_group = {9008, 9101, 1460, 9102, 1462, 9103, 1464};
const std::vector<int> polynomial_controls = {1452, 1453, 1454, 1455, 1456, 1457, 1705, 1711};
const std::vector<int> fixed_buttons = {1448, 1449, 1450, 1451};

using Tarnis_AlignmentDialog = tarnis_test::dialog_test;

// What the dialog shows: texts of the edits, checks of the boxes, the
// checked button of each group.
struct view {
    std::vector<std::string> edits;
    std::vector<int> checks;
    std::vector<int> buttons;
    bool operator==(const view &) const = default;
};

view view_of(const ui::dialog &d) {
    view v;
    for (int id : {1447, 1460, 1462, 1464})
        v.edits.push_back(d.get_item_text(id));
    for (int id : {1458, 1576, 1607, 1705, 1746, 1711, 2170, 2172})
        v.checks.push_back(d.is_dlg_button_checked(id));
    v.buttons = {d.get_checked_radio_button(1454, 1457), d.get_checked_radio_button(1452, 1453),
                 d.get_checked_radio_button(1448, 1451)};
    return v;
}

bool all_enabled(const ui::dialog &d, const std::vector<int> &ids, bool on) {
    for (int id : ids)
        if (d.is_item_enabled(id) != on)
            return false;
    return true;
}

// With no stored keys, as an operation opens it (the last-used switches put
// in): OK waits for a method; any of the three enables it.
TEST_F(Tarnis_AlignmentDialog, opening_from_an_operation) {
    const view expected{{"9", "16", "8", "1"}, {1, 0, 0, 0, 0, 0, 1, 0}, {1457, 1452, 1448}};
    for (int method : {1576, 1607, 1746}) {
        SCOPED_TRACE(method);
        CAlignment d;
        d.put_in_switches();
        bool ok_before = true, ok_after = false;
        script->dialog(alignment)
            .then([&](ui::window &) {
                EXPECT_EQ(view_of(d), expected);
                EXPECT_EQ(d.focus_item(), 0);
                EXPECT_TRUE(all_enabled(d, fenwa_group, false));
                EXPECT_FALSE(d.is_item_enabled(2172));
                ok_before = d.is_item_enabled(IDOK);
            })
            .click(method)
            .then([&](ui::window &) { ok_after = d.is_item_enabled(IDOK); })
            .cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_FALSE(ok_before);
        EXPECT_TRUE(ok_after);
    }
    EXPECT_TRUE(nothing_stored());
}

// The refresh and the check boxes' own rules, from stored keys and clicks.
TEST_F(Tarnis_AlignmentDialog, refresh_states) {
    using keys = std::vector<std::pair<const char *, const char *>>;
    struct state_case {
        std::string name;
        keys stored;
        std::vector<int> clicks;
        std::vector<int> enabled, disabled;
        std::vector<std::pair<int, int>> checked; // box, check
    };
    std::vector<int> polynomial_off = polynomial_controls;
    polynomial_off.insert(polynomial_off.end(), fixed_buttons.begin(), fixed_buttons.end());
    polynomial_off.push_back(1576);
    const state_case cases[] = {
        {"both methods stored",
         {{"m_no_trans", "1"}, {"m_micro", "1"}},
         {},
         {1447, 1458, IDOK},
         polynomial_off,
         {{1576, 0}, {1746, 1}}},
        {"micro checked over polynomial",
         {{"m_no_trans", "1"}},
         {1746},
         {1447, 1458, IDOK},
         polynomial_off,
         {{1576, 0}, {1746, 1}}},
        {"polynomial alone",
         {{"m_no_trans", "1"}},
         {},
         {1447, 1458, 1576, IDOK, 1452, 1457, 1705, 1711, 1448, 1451},
         {9008, 1460},
         {{1576, 1}}},
        {"markers fixed",
         {{"m_no_trans", "1"}},
         {1711},
         {1452, 1457, 1711},
         fixed_buttons,
         {{1711, 1}}},
        {"markers fixed, then not",
         {{"m_no_trans", "1"}},
         {1711, 1711},
         fixed_buttons,
         {},
         {{1711, 0}}},
        {"fixed stored without polynomial",
         {{"m_fixed", "1"}, {"m_micro", "1"}},
         {},
         {1447, 1458},
         {1711, 1448, 1452},
         {{1711, 1}}},
        {"fenwa",
         {},
         {1607},
         {9008, 9101, 1460, 9102, 1462, 9103, 1464, IDOK},
         {1447, 1458, 1452, 1448},
         {{1607, 1}}},
        {"fenwa off again", {}, {1607, 1607}, {}, {9008, 9101, 1460, IDOK}, {{1607, 0}}},
        {"polynomial unchecked", {{"m_no_trans", "1"}}, {1576}, {1576}, {1447, IDOK}, {{1576, 0}}},
    };
    for (const state_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(home / "settings.ini");
        for (const auto &[key, text] : c.stored)
            qor::reg_set_string("Alignment", key, text);
        CAlignment d;
        d.put_in_switches();
        auto &entry = script->dialog(alignment);
        for (int id : c.clicks)
            entry.click(id);
        entry
            .then([&](ui::window &) {
                for (int id : c.enabled)
                    EXPECT_TRUE(d.is_item_enabled(id)) << id;
                for (int id : c.disabled)
                    EXPECT_FALSE(d.is_item_enabled(id)) << id;
                for (const auto &[id, check] : c.checked)
                    EXPECT_EQ(d.is_dlg_button_checked(id), check) << id;
            })
            .cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
    }
    EXPECT_TRUE(messages().empty());
}

// A power code no button has checks none and goes back to the store as it is.
TEST_F(Tarnis_AlignmentDialog, power_without_a_button) {
    qor::reg_set_string("Alignment", "pnumber", "4");
    qor::reg_set_string("Alignment", "m_micro", "1");
    CAlignment d;
    int checked = -1;
    script->dialog(alignment)
        .then([&](ui::window &) { checked = d.get_checked_radio_button(1454, 1457); })
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(d.pnumber, 4);
    EXPECT_EQ(stored("Alignment", "pnumber"), "4");
}

// A radio button sets its member and checks all three groups from the
// members; it neither reads nor fills the controls.
TEST_F(Tarnis_AlignmentDialog, radio_clicks_check_every_group) {
    const std::vector<std::pair<int, int>> powers = {{1454, 0}, {1455, 3}, {1456, 6}, {1457, 10}};
    qor::reg_set_string("Alignment", "m_no_trans", "1");
    CAlignment d;
    std::vector<std::pair<int, int>> seen; // checked button, pnumber
    auto &entry = script->dialog(alignment).set(1447, "2");
    for (const auto &[id, code] : powers)
        entry.click(id).then([&](ui::window &) {
            seen.emplace_back(d.get_checked_radio_button(1454, 1457), d.pnumber);
        });
    entry
        .then([&](ui::window &) {
            d.check_radio_button(1452, 1453, 0); // the controls off their members
            d.check_dlg_button(1449, 1);
        })
        .click(1453)
        .click(1450)
        .then([&](ui::window &) {
            EXPECT_EQ(d.get_checked_radio_button(1452, 1453), 1453);
            EXPECT_EQ(d.get_checked_radio_button(1448, 1451), 1450);
            EXPECT_EQ(d.is_dlg_button_checked(1449), 0);
            EXPECT_EQ(d.get_checked_radio_button(1454, 1457), 1457);
            EXPECT_EQ(d.get_item_text(1447), "2"); // not filled
            EXPECT_EQ(d.m_nsquare, 9);             // not read
        })
        .cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_EQ(seen, powers);
    EXPECT_EQ(std::make_pair(d.rtype, d.nfixnumber), std::make_pair(2, 2));
    EXPECT_TRUE(messages().empty());
}

// The boxes that read the controls validate every edit; the handler goes on
// with the members it has, and fills the controls from them.
TEST_F(Tarnis_AlignmentDialog, clicks_that_read_validate) {
    struct read_case {
        int click, edit;
        std::string text, message;
    };
    const read_case cases[] = {
        {1576, 1447, "2", "Please enter an integer between 3 and 999."},
        {1746, 1460, "200", "Please enter an integer between 4 and 128."},
        {1458, 1447, "x", "Please enter an integer."},
    };
    for (const read_case &c : cases) {
        SCOPED_TRACE(c.click);
        CAlignment d;
        d.m_no_trans = 1; // the window is editable
        d.m_Fenwa = 1;    // and so are its options
        script->dialog(alignment).set(c.edit, c.text).click(c.click).cancel();
        script->answer(IDOK, c.message);
        EXPECT_EQ(d.do_modal(), IDCANCEL);
    }
    EXPECT_EQ(messages().size(), 3u);
}

// OK stores every key in its order; Cancel stores nothing.
TEST_F(Tarnis_AlignmentDialog, ok_stores_keys_in_order) {
    CAlignment cancelled;
    script->dialog(alignment).click(1576).set(1447, "11").cancel();
    EXPECT_EQ(cancelled.do_modal(), IDCANCEL);
    EXPECT_TRUE(nothing_stored());

    CAlignment d;
    d.put_in_switches();
    script->dialog(alignment)
        .click(1576)
        .click(1455)
        .click(1453)
        .click(1451)
        .set(1447, "11")
        .click(1607)
        .set(1460, "32")
        .set(1462, "4")
        .set(1464, "2")
        .click(2170)
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(
        stored_lines("Alignment"),
        (std::vector<std::string>{"m_immediate=1", "m_no_trans=1", "m_nsquare=11", "pnumber=3",
                                  "rtype=2", "nfixnumber=3", "m_Fenwa=1", "m_macro=0", "m_micro=0",
                                  "m_fixed=0", "m_Fenwa_cellSize=32", "m_Fenwa_stepSize=4",
                                  "m_Fenwa_Iterations=2", "m_info=0", "m_keyb=0"}));
}

// The constructor takes the last-used five; the switches wait for the caller;
// stored keys replace both when the dialog opens.
TEST_F(Tarnis_AlignmentDialog, last_used_values) {
    const CAlignment at_load;
    EXPECT_EQ(
        (std::vector<int>{at_load.m_nsquare, at_load.pnumber, at_load.rtype, at_load.nfixnumber,
                          at_load.m_Fenwa, at_load.m_immediate, at_load.m_no_trans}),
        (std::vector<int>{9, 10, 1, 0, 0, 1, 1}));
    EXPECT_EQ(std::make_pair(CAlignment::switches.m_immediate, CAlignment::switches.m_no_trans),
              std::make_pair(1, 0));

    CAlignment::statics = {21, 6, 2, 3, 1};
    CAlignment::switches = {0, 1};
    CAlignment d;
    EXPECT_EQ((std::vector<int>{d.m_nsquare, d.pnumber, d.rtype, d.nfixnumber, d.m_Fenwa,
                                d.m_immediate, d.m_no_trans}),
              (std::vector<int>{21, 6, 2, 3, 1, 1, 1}));
    d.put_in_switches();
    EXPECT_EQ(std::make_pair(d.m_immediate, d.m_no_trans), std::make_pair(0, 1));

    qor::reg_set_string("Alignment", "m_nsquare", "15");
    qor::reg_set_string("Alignment", "m_immediate", "1");
    view shown;
    script->dialog(alignment).then([&](ui::window &) { shown = view_of(d); }).cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_EQ(shown.edits.front(), "15");
    EXPECT_EQ(shown.checks.front(), 1);
    EXPECT_EQ(shown.buttons, (std::vector<int>{1456, 1453, 1451}));
}

// The plug-in's one object, shown three times: each run loads the stored
// keys over the members, which otherwise stay as the last run left them.
TEST_F(Tarnis_AlignmentDialog, one_object_shown_three_times) {
    CAlignment d;
    d.put_in_switches();
    view second, third;
    // The window is editable while a method is on; each click reads it.
    script->dialog(alignment).click(1746).set(1447, "15").click(1746).click(1746).cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_EQ(std::make_pair(d.m_nsquare, d.m_micro), std::make_pair(15, 1));

    script->dialog(alignment)
        .then([&](ui::window &) { second = view_of(d); })
        .click(1453) // disabled while the micro alignment is on: no click
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(second.edits.front(), "15");
    EXPECT_EQ(second.checks[4], 1);
    EXPECT_EQ(stored("Alignment", "m_nsquare"), "15");

    qor::reg_set_string("Alignment", "m_nsquare", "25");
    qor::reg_set_string("Alignment", "m_micro", "0");
    d.m_nsquare = 5;
    script->dialog(alignment).then([&](ui::window &) { third = view_of(d); }).cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_EQ(third.edits.front(), "25");
    EXPECT_EQ(third.checks[4], 0);
    EXPECT_EQ(d.m_nsquare, 25);
}

} // namespace
