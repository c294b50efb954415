// The gradient, transform and enhancement dialogs, headless: radio codes,
// storing without exchanged fields, range ends and exchange orders, and the
// enabling rules that read the fields first.
#include "tarnis/dialogs/transform_dialogs.h"

#include "dialog_checks.h"
#include "ui/data_exchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using tarnis_test::make;
using tarnis_test::maker;
using tarnis_test::member;
using ui::IDCANCEL;
using ui::IDOK;

class Tarnis_TransformDialogs : public tarnis_test::dialog_test {};

TEST_F(Tarnis_TransformDialogs, radio_codes) {
    using tarnis_test::consecutive;
    // The action group runs first and ends on "DeInterlace", which OK stores,
    // so that the method buttons are enabled when their group runs.
    const tarnis_test::radio_group_case groups[] = {
        {make<Cs3x3grad>(), "Simple (3x3) Gradients", consecutive(1690, 1698), 1690, 1698,
         member<Cs3x3grad>(&Cs3x3grad::m_kind)},
        {make<CWhiten>(), "Whitening / Soft Focus Effect", consecutive(1749, 1750, 0), 1749, 1750,
         member<CWhiten>(&CWhiten::m_kind)},
        {make<CDIP1>(), "Space-Variant Image Enhancement", consecutive(1966, 1969), 1966, 1969,
         member<CDIP1>(&CDIP1::kind)},
        {make<CDeInterlace>(),
         "Interlace/DeInterlace Image",
         {{1734, 1}, {1735, 0}},
         1734,
         1735,
         member<CDeInterlace>(&CDeInterlace::action)},
        {make<CDeInterlace>(),
         "Interlace/DeInterlace Image",
         {{1737, 1}, {1738, 2}},
         1737,
         1738,
         member<CDeInterlace>(&CDeInterlace::no)},
        {make<CDeInterlace>(), "Interlace/DeInterlace Image", consecutive(1740, 1745, -1), 1740,
         1745, member<CDeInterlace>(&CDeInterlace::aela)},
    };
    for (const auto &g : groups)
        tarnis_test::check_radio_group(script, g);
}

// Neither dialog exchanges a field, yet OK stores the codes and Cancel does not.
TEST_F(Tarnis_TransformDialogs, codes_stored_on_ok_only) {
    Cs3x3grad cancelled;
    script->dialog("Simple (3x3) Gradients").click(1694).cancel();
    EXPECT_EQ(cancelled.do_modal(), IDCANCEL);
    EXPECT_TRUE(nothing_stored());

    Cs3x3grad grad;
    script->dialog("Simple (3x3) Gradients").click(1694).ok();
    EXPECT_EQ(grad.do_modal(), IDOK);
    EXPECT_EQ(stored("s3x3grad", "m_kind"), "5");

    CDeInterlace de;
    script->dialog("Interlace/DeInterlace Image").click(1735).click(1738).click(1744).ok();
    EXPECT_EQ(de.do_modal(), IDOK);
    CDeInterlace again;
    script->dialog("Interlace/DeInterlace Image").click(1734).click(1737).cancel();
    EXPECT_EQ(again.do_modal(), IDCANCEL);
    EXPECT_EQ(stored("DeInterlace", "action"), "0");
    EXPECT_EQ(stored("DeInterlace", "no"), "2");
    EXPECT_EQ(stored("DeInterlace", "aela"), "3");
}

// The method buttons follow the action: off for "Interlace", on for
// "DeInterlace", left alone for any other stored action; the chosen method
// stays checked throughout. An unknown method checks none and is kept.
TEST_F(Tarnis_TransformDialogs, deinterlace_action_switches_the_methods) {
    struct step {
        int click; // 0: the opening
        bool methods_on;
        int method_checked;
    };
    struct opening {
        const char *action;
        const char *aela;
        std::vector<step> steps;
    };
    const std::vector<opening> openings = {
        {nullptr,
         nullptr,
         {{0, false, 1740},
          {1735, true, 1740},
          {1743, true, 1743},
          {1734, false, 1743},
          {1735, true, 1743}}},
        {"5", "7", {{0, true, 0}}},
        {"1", "7", {{0, false, 0}, {1735, true, 0}}},
    };
    for (const opening &o : openings) {
        SCOPED_TRACE(o.action ? o.action : "defaults");
        if (o.action) {
            qor::reg_set_string("DeInterlace", "action", o.action);
            qor::reg_set_string("DeInterlace", "aela", o.aela);
        }
        CDeInterlace d;
        auto &entry = script->dialog("Interlace/DeInterlace Image");
        for (const step &s : o.steps) {
            if (s.click)
                entry.click(s.click);
            entry.then([&d, s](ui::window &) {
                SCOPED_TRACE(s.click);
                for (int id = 1740; id <= 1745; ++id)
                    EXPECT_EQ(d.is_item_enabled(id), s.methods_on) << id;
                EXPECT_EQ(d.get_checked_radio_button(1740, 1745), s.method_checked);
            });
        }
        entry.ok();
        EXPECT_EQ(d.do_modal(), IDOK);
        if (o.aela)
            EXPECT_EQ(stored("DeInterlace", "aela"), o.aela);
    }
    EXPECT_EQ(stored("DeInterlace", "action"), "0");
}

struct range_case {
    maker dialog;
    std::string caption;
    std::vector<std::pair<int, std::string>> texts;
    std::string message; // empty: accepted
};

TEST_F(Tarnis_TransformDialogs, range_ends) {
    const std::string steep = "Thinning of Steep Regions Using Power Law", unsharp = "UnSharp Mask",
                      whiten = "Whitening / Soft Focus Effect";
    const std::vector<range_case> cases = {
        {make<Csteep>(), steep, {{1701, "0"}}, ""},
        {make<Csteep>(), steep, {{1701, "1"}}, ""},
        {make<Csteep>(), steep, {{1701, "1.01"}}, "Please enter a number between 0 and 1."},
        {make<Csteep>(), steep, {{1703, "0.01"}, {1699, "99"}}, ""},
        {make<CUnSharp>(), unsharp, {{1724, "0"}, {1726, "0"}}, ""},
        {make<CUnSharp>(), unsharp, {{1724, "1"}, {1726, "3"}}, ""}, // no A > B test
        {make<CUnSharp>(), unsharp, {{1731, "1.5"}}, "Please enter a number between 0 and 1."},
        {make<Cmcctrans>(), "McClellan Transform", {{1753, "-99"}}, ""},
        {make<Cmcctrans>(),
         "McClellan Transform",
         {{1753, "-99.5"}},
         "Please enter a number between -99 and 99."},
        {make<CWhiten>(), whiten, {{1751, "99"}}, ""},
        {make<CWhiten>(), whiten, {{1751, "-0.1"}}, "Please enter a number between 0 and 99."},
        {make<CDIP1>(),
         "Space-Variant Image Enhancement",
         {{1974, "0.000001"}, {1976, "100"}, {1970, "33"}, {1972, "3"}},
         ""},
    };
    for (const range_case &c : cases) {
        SCOPED_TRACE(c.caption + " " + c.texts.front().second);
        auto d = c.dialog();
        auto &entry = script->dialog(c.caption);
        for (const auto &[id, text] : c.texts)
            entry.set(id, text);
        entry.ok();
        if (!c.message.empty()) {
            entry.cancel();
            script->answer(IDOK, c.message);
        }
        EXPECT_EQ(d->do_modal(), c.message.empty() ? IDOK : IDCANCEL);
    }
}

// Every field made bad, then OK after OK: each names the next field in the
// exchange order (focus and message) until the last one is mended.
TEST_F(Tarnis_TransformDialogs, exchange_orders) {
    struct bad_field {
        int id;
        const char *bad;
        const char *good;
        std::string message;
    };
    struct order_case {
        maker dialog;
        std::string caption;
        std::vector<int> first_clicks; // enable every field
        std::vector<bad_field> order;
    };
    const std::string above_zero = "Please enter a number between 0 and 1e+06.";
    const std::vector<order_case> cases = {
        {make<Csteep>(),
         "Thinning of Steep Regions Using Power Law",
         {},
         {{1699, "2", "3", "Please enter an integer between 3 and 99."},
          {1703, "0", "8", "Please enter a number between 0.01 and 100."},
          {1701, "-1", "0.5", "Please enter a number between 0 and 1."}}},
        {make<CUnSharp>(),
         "UnSharp Mask",
         {},
         {{1724, "-1", "6", above_zero},
          {1726, "-1", "2", above_zero},
          {1731, "2", "0.5", "Please enter a number between 0 and 1."},
          {1722, "100", "7", "Please enter an integer between 3 and 99."},
          {1729, "-1", "0", above_zero}}},
        {make<CDIP1>(),
         "Space-Variant Image Enhancement",
         {1969, 1975},
         {{1970, "4", "5", "Please enter an integer between 5 and 33."},
          {1972, "34", "33", "Please enter an integer between 3 and 33."},
          {1974, "0", "1", "Please enter a number between 1e-06 and 1e+06."},
          {1976, "101", "50", "Please enter a number between 0 and 100."}}},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        std::vector<int> named;
        auto &entry = script->dialog(c.caption);
        for (int id : c.first_clicks)
            entry.click(id);
        for (const bad_field &f : c.order)
            entry.set(f.id, f.bad);
        for (const bad_field &f : c.order) {
            entry.ok().then([&, f](ui::window &) {
                named.push_back(d->focus_item());
                d->set_item_text(f.id, f.good);
            });
            script->answer(IDOK, f.message);
        }
        entry.ok();
        EXPECT_EQ(d->do_modal(), IDOK);
        std::vector<int> expected;
        for (const bad_field &f : c.order)
            expected.push_back(f.id);
        EXPECT_EQ(named, expected);
    }
}

// "Force B=A-1.0" takes B out of reach; a click reads the fields first (its
// message for a bad one) and applies the rule all the same.
TEST_F(Tarnis_TransformDialogs, unsharp_force_b) {
    qor::reg_set_string("UnSharp", "m_id1", "1");
    CUnSharp d;
    std::vector<bool> b_enabled;
    const auto record = [&](ui::window &) { b_enabled.push_back(d.is_item_enabled(1726)); };
    script->dialog("UnSharp Mask")
        .then(record)
        .click(1728)
        .then(record)
        .set(1724, "-1")
        .click(1728)
        .then(record)
        .then([&](ui::window &) {
            EXPECT_EQ(d.m_id1, 1);
            EXPECT_EQ(d.m_a, -1.0f); // read, then refused: the exchange stopped there
            EXPECT_EQ(d.focus_item(), 1724);
        })
        .cancel();
    script->answer(IDOK, "Please enter a number between 0 and 1e+06.");
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_EQ(b_enabled, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(stored("UnSharp", "m_id1"), "1");
}

// The smoothing edit follows "Smoothing", the wavelet edit the type "WaveLet".
// A bad field stops the click's exchange before the check box (last in the
// order), so the smoothing rule keeps the old flag; a type click sets its code
// before the exchange, so the wavelet rule follows it.
TEST_F(Tarnis_TransformDialogs, dip1_rules) {
    struct step {
        int click; // 0: the opening
        bool smoothing_on;
        bool wavelet_on;
    };
    const std::vector<step> steps = {{0, false, false},    {1975, true, false},
                                     {1969, true, true},   {1967, true, false},
                                     {1975, false, false}, {1968, false, false}};
    CDIP1 d;
    auto &entry = script->dialog("Space-Variant Image Enhancement");
    for (const step &s : steps) {
        if (s.click)
            entry.click(s.click);
        entry.then([&d, s](ui::window &) {
            SCOPED_TRACE(s.click);
            EXPECT_EQ(d.is_item_enabled(1972), s.smoothing_on);
            EXPECT_EQ(d.is_item_enabled(1970), s.wavelet_on);
        });
    }
    entry.set(1974, "0").click(1975).click(1969).then([&](ui::window &) {
        EXPECT_EQ(d.is_dlg_button_checked(1975), 1);
        EXPECT_EQ(d.m_sm, 0);
        EXPECT_FALSE(d.is_item_enabled(1972));
        EXPECT_EQ(d.kind, 4);
        EXPECT_TRUE(d.is_item_enabled(1970));
    });
    entry.cancel();
    script->answer(IDOK, "Please enter a number between 1e-06 and 1e+06.");
    script->answer(IDOK, "Please enter a number between 1e-06 and 1e+06.");
    EXPECT_EQ(d.do_modal(), IDCANCEL);
}

// A remembered value out of range is reported as the dialog opens; the
// dialog stays open and shows it, and OK refuses it until it is mended.
TEST_F(Tarnis_TransformDialogs, dip1_opening_reports_a_stored_value_out_of_range) {
    qor::reg_set_string("DIP1", "m_nll", "40");
    CDIP1 d;
    const std::string message = "Please enter an integer between 5 and 33.";
    script->answer(IDOK, message); // while opening
    script->dialog("Space-Variant Image Enhancement")
        .then([&](ui::window &) {
            EXPECT_FALSE(d.ended());
            EXPECT_EQ(d.get_item_text(1970), "40");
            EXPECT_FALSE(d.is_item_enabled(1970)); // the rules ran after the exchange
        })
        .ok()
        .then([&](ui::window &) { d.set_item_text(1970, "33"); }) // disabled: no typing
        .ok();
    script->answer(IDOK, message);
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(stored("DIP1", "m_nll"), "33");
}

// Stored texts with decimal commas are shown with points and stored back as
// they were, in the keys' order.
TEST_F(Tarnis_TransformDialogs, settings_round_trip_with_decimal_commas) {
    struct key_case {
        maker dialog;
        std::string caption, section;
        std::vector<std::pair<std::string, std::string>> stored_texts;
        std::vector<std::pair<int, std::string>> shown;
    };
    const std::vector<key_case> cases = {
        {make<CUnSharp>(),
         "UnSharp Mask",
         "UnSharp",
         {{"m_nl", "7"},
          {"m_a", "2,5"},
          {"m_b", "0,2"},
          {"m_id1", "1"},
          {"m_overfall", "0,75"},
          {"m_fade", "0,2"}},
         {{1722, "7"}, {1724, "2.5"}, {1726, "0.2"}, {1729, "0.75"}, {1731, "0.2"}}},
        {make<CDIP1>(),
         "Space-Variant Image Enhancement",
         "DIP1",
         {{"m_fade", "12,5"},
          {"m_nll", "9"},
          {"m_nlg", "7"},
          {"m_sm", "1"},
          {"m_scale", "0,2"},
          {"kind", "3"}},
         {{1976, "12.5"}, {1970, "9"}, {1972, "7"}, {1974, "0.2"}}},
    };
    for (const key_case &c : cases) {
        SCOPED_TRACE(c.caption);
        for (const auto &[key, text] : c.stored_texts)
            qor::reg_set_string(c.section, key, text);
        auto d = c.dialog();
        std::vector<std::pair<int, std::string>> shown;
        script->dialog(c.caption)
            .then([&](ui::window &) {
                for (const auto &[id, text] : c.shown)
                    shown.emplace_back(id, d->get_item_text(id));
            })
            .then([&](ui::window &) {
                // Clearing the store shows that OK writes every key again.
                for (const auto &[key, text] : c.stored_texts)
                    qor::reg_set_string(c.section, key, "");
            })
            .ok();
        EXPECT_EQ(d->do_modal(), IDOK);
        EXPECT_EQ(shown, c.shown);
        for (const auto &[key, text] : c.stored_texts)
            EXPECT_EQ(stored(c.section, key), text) << key;
    }
}

} // namespace
