// The parameter dialogs, headless: opening state and radio handlers, the
// stored settings of the three classes, the ranges, and the section the
// automatic search shares with the image-processing plug-in.
#include "ruzure/parameter_dialogs.h"

#include "dialog_test.h"

#include "tarnis/dialogs/marker_dialogs.h"
#include "ui/data_exchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ruzure;
using ui::IDCANCEL;
using ui::IDOK;

// The script finds a dialog by its caption, so these must equal the captions exactly.
const std::string automard = "Auto Marker Search";
const std::string revise = "Precise Calculation Of Marker Positions";
const std::string enumd = "Enumeration";

using Ruzure_ParameterDialogs = ruzure_test::dialog_test;

// What the dialog shows: edits' texts, the checked radio buttons, and which
// of the two scale edits are enabled.
struct automard_look {
    std::string radius, scale, relative;
    // A feature or law of 0 means that no button of the group is checked; otherwise the value is
    // the identifier of the checked button.
    int feature = 0, law = 0;
    bool scale_on = false, relative_on = false;

    // Reads the controls and not the members of the dialog, so it shows what a user would see. The
    // braces fill the fields in their order of declaration; swapping two fields above without
    // swapping them here would mix up the values.
    static automard_look of(const CAutomard &d) {
        return {d.get_item_text(1522),
                d.get_item_text(1527),
                d.get_item_text(1528),
                d.get_checked_radio_button(1520, 1521),
                d.get_checked_radio_button(1525, 1526),
                d.is_item_enabled(1527),
                d.is_item_enabled(1528)};
    }
    // Compares the fields one by one, so a whole look can be checked against a literal in one
    // expectation.
    bool operator==(const automard_look &) const = default;
};

TEST_F(Ruzure_ParameterDialogs, automard_opens_with_its_defaults_and_the_law_swaps_the_scales) {
    CAutomard d;
    std::vector<automard_look> seen;
    // Takes the dialog by reference and ignores the window it is handed, so each call records the
    // state at that step of the script.
    const auto look = [&](ui::window &) { seen.push_back(automard_look::of(d)); };
    script->dialog(automard)
        .then(look)
        .click(1525)
        .then(look)
        .click(1526)
        .then(look)
        .click(1520)
        .then(look)
        .cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    ASSERT_EQ(seen.size(), 4u);
    // At opening 1521 and 1526 are checked. Law 1526 goes with the relative scale, so edit 1528 is
    // enabled and edit 1527 is not; a click on 1525 swaps the two.
    EXPECT_EQ(seen[0], (automard_look{"3", "1", "0.2", 1521, 1526, false, true}));
    EXPECT_EQ(seen[1], (automard_look{"3", "1", "0.2", 1521, 1525, true, false}));
    // Going to 1525 and back restores the first look in full, texts included.
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_EQ(seen[3], (automard_look{"3", "1", "0.2", 1520, 1526, false, true}));
    // The clicks reached the members although the dialog was cancelled: 1520 set pos_neg to 1 and
    // 1526 left th_rel at 1. What Cancel holds back is the storing.
    EXPECT_EQ(d.pos_neg, 1);
    EXPECT_EQ(d.th_rel, 1);
    EXPECT_TRUE(nothing_stored()) << "Cancel stores nothing";
}

// A handler checks both groups again from the members, whichever it set.
TEST_F(Ruzure_ParameterDialogs, every_handler_checks_the_radio_buttons_from_the_members) {
    struct Case {
        std::function<void(ui::dialog &)> change; // members changed behind the controls
        int click;
        int feature, law;
    };
    // Each row changes a member silently and then clicks a button. In the first, pos_neg becomes 1
    // and the click goes to the law group, yet feature 1520 must end up checked too. In the last,
    // pos_neg is 7, which fits neither feature button, so that group ends with none checked and
    // reads 0.
    const Case cases[] = {
        {[](ui::dialog &d) { static_cast<CAutomard &>(d).pos_neg = 1; }, 1526, 1520, 1526},
        {[](ui::dialog &d) { static_cast<CAutomard &>(d).th_rel = 0; }, 1521, 1521, 1525},
        {[](ui::dialog &d) { static_cast<CAutomard &>(d).pos_neg = 7; }, 1525, 0, 1525},
    };
    for (const Case &c : cases) {
        CAutomard d;
        // Starts at -1 because 0 is a real result here, meaning no button checked; a step that did
        // not run would thus be noticed.
        int feature = -1, law = -1;
        script->dialog(automard)
            .then([&](ui::window &) { c.change(d); })
            .click(c.click)
            .then([&](ui::window &) {
                feature = d.get_checked_radio_button(1520, 1521);
                law = d.get_checked_radio_button(1525, 1526);
            })
            .cancel();
        d.do_modal();
        EXPECT_EQ(feature, c.feature) << c.click;
        EXPECT_EQ(law, c.law) << c.click;
    }
    CReviseMarkerd r;
    int feature = 0;
    // The opening state is read before the click, so 1537 is the default and pos_neg == 1 is the
    // effect of clicking 1536.
    script->dialog(revise)
        .then([&](ui::window &) { feature = r.get_checked_radio_button(1536, 1537); })
        .click(1536)
        .ok();
    EXPECT_EQ(r.do_modal(), IDOK);
    EXPECT_EQ(feature, 1537);
    EXPECT_EQ(r.pos_neg, 1);
}

using made = std::function<std::unique_ptr<tarnis::operation_dialog>()>;
// Returns a factory and not a dialog, so a row of a table can make as many fresh dialogs as its
// test needs, each owned by the caller.
template <class D> made make() {
    return [] { return std::make_unique<D>(); };
}

// One table over the three classes: a stored text as the member takes it,
// shown or unshown, and as OK writes it back.
TEST_F(Ruzure_ParameterDialogs, stored_texts_load_and_ok_writes_them_back) {
    struct Case {
        std::string caption, section, key, text;
        made dialog;
        std::function<std::string(tarnis::operation_dialog &)> member;
        std::string loaded, written;
    };
    // Turns a pointer to a float member into a reader that gives the member as text. The cast
    // holds only for rows whose factory makes a CAutomard, so the reader and the factory of a row
    // must be changed together. The pointer is captured by value because the reader outlives this
    // call.
    const auto automard_member = [](float CAutomard::*m) {
        return [m](tarnis::operation_dialog &d) {
            return ui::format_float(static_cast<CAutomard &>(d).*m);
        };
    };
    const auto revise_radius = [](tarnis::operation_dialog &d) {
        return ui::format_float(static_cast<CReviseMarkerd &>(d).m_bmr);
    };
    const auto enum_box = [](tarnis::operation_dialog &d) {
        return std::to_string(static_cast<CEnumd &>(d).m_box);
    };
    // Comma and point both load as the same number, and OK writes the comma form: "0.5" is stored
    // back as "0,5". A text that is no number, or an empty one, leaves the default of the class,
    // such as 1 for m_tresh, 5 for the radius in ReviseMarkerd and 9 for m_box; OK then stores
    // that default.
    const std::vector<Case> cases = {
        {automard, "Automarq", "m_rel", "0,5", make<CAutomard>(),
         automard_member(&CAutomard::m_rel), "0.5", "0,5"},
        {automard, "Automarq", "m_rel", "0.5", make<CAutomard>(),
         automard_member(&CAutomard::m_rel), "0.5", "0,5"},
        {automard, "Automarq", "m_tresh", "abc", make<CAutomard>(),
         automard_member(&CAutomard::m_tresh), "1", "1"},
        {revise, "ReviseMarkerd", "m_bmr", "12,5", make<CReviseMarkerd>(), revise_radius, "12.5",
         "12,5"},
        {revise, "ReviseMarkerd", "m_bmr", "", make<CReviseMarkerd>(), revise_radius, "5", "5"},
        {enumd, "Enumd", "m_box", "15", make<CEnumd>(), enum_box, "15", "15"},
        {enumd, "Enumd", "m_box", "abc", make<CEnumd>(), enum_box, "9", "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section + " " + c.key + " " + c.text);
        qor::reg_set_string(c.section, c.key, c.text);
        auto unshown = c.dialog();
        unshown->get_settings(); // a dialog never shown takes the stored values
        EXPECT_EQ(c.member(*unshown), c.loaded);

        // A second, fresh dialog, so the values it shows come from its own loading and not from
        // the get_settings() call above.
        auto d = c.dialog();
        script->dialog(c.caption).ok();
        EXPECT_EQ(d->do_modal(), IDOK);
        EXPECT_EQ(c.member(*d), c.loaded);
        EXPECT_EQ(stored(c.section, c.key), c.written);
        // OK has written every key of the section, so without this the next row would start with
        // stored values instead of defaults.
        forget_settings();
    }
}

TEST_F(Ruzure_ParameterDialogs, ok_writes_every_key_in_the_table_order) {
    struct Case {
        std::string caption, section;
        made dialog;
        std::vector<std::string> lines;
    };
    // With nothing stored beforehand, these lines are the defaults of each class. The list is
    // compared as a whole, so an additional key, a lost one or a changed order fails the test.
    const std::vector<Case> cases = {
        {automard,
         "Automarq",
         make<CAutomard>(),
         {"m_bmr=3", "m_tresh=1", "m_rel=0,2", "pos_neg=-1", "regime=1", "th_rel=1"}},
        {revise, "ReviseMarkerd", make<CReviseMarkerd>(), {"m_bmr=5", "pos_neg=-1"}},
        {enumd, "Enumd", make<CEnumd>(), {"m_box=9", "m_show=1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        script->dialog(c.caption).ok();
        EXPECT_EQ(d->do_modal(), IDOK);
        EXPECT_EQ(stored_lines(c.section), c.lines);
        forget_settings();
    }
}

TEST_F(Ruzure_ParameterDialogs, ranges_refuse_and_store_nothing) {
    const std::string box = "Please enter an integer between 3 and 99.";
    const std::string relative = "Please enter a number between 0.01 and 0.99.";
    const std::string radius = "Please enter a number between 2 and 99.";
    struct Case {
        made dialog;
        std::string caption;
        int id;
        std::string text, message; // empty: accepted
    };
    // Factories shared by the rows below; each row still gets a dialog of its own from them.
    const made automard_made = make<CAutomard>(), enumd_made = make<CEnumd>(),
               revise_made = make<CReviseMarkerd>();
    // The limits themselves are accepted: 3 and 99 pass for the box while 2 and 100 are refused,
    // and 0.01 and 0.99 pass for the relative scale while 1.0 is refused. The radius has the same
    // limits in both classes that have one.
    const std::vector<Case> cases = {
        {enumd_made, enumd, 1531, "2", box},
        {enumd_made, enumd, 1531, "100", box},
        {enumd_made, enumd, 1531, "3", ""},
        {enumd_made, enumd, 1531, "99", ""},
        {automard_made, automard, 1528, "0.01", ""},
        {automard_made, automard, 1528, "0.99", ""},
        {automard_made, automard, 1528, "1.0", relative},
        {automard_made, automard, 1522, "99", ""},
        {automard_made, automard, 1522, "500", radius},
        {automard_made, automard, 1522, "1.9", radius},
        {revise_made, revise, 1534, "2", ""},
        {revise_made, revise, 1534, "99.5", radius},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption + " " + c.text);
        auto d = c.dialog();
        // Held by reference because a refused row adds more steps to this same script entry below.
        auto &entry = script->dialog(c.caption).set(c.id, c.text).ok();
        bool open = false;
        if (!c.message.empty()) {
            // This IDOK closes the message box. The dialog itself is still open and needs the
            // cancel step added next, or do_modal() would have nothing to end it.
            script->answer(IDOK, c.message);
            entry.then([&](ui::window &) { open = !d->ended(); }).cancel();
        }
        const int result = d->do_modal();
        // A refused row ends by its cancel step, so the result tells whether the first OK went
        // through.
        EXPECT_EQ(result, c.message.empty() ? IDOK : IDCANCEL);
        EXPECT_EQ(nothing_stored(), !c.message.empty());
        EXPECT_EQ(open, !c.message.empty()) << "a refused value keeps the dialog open";
        forget_settings();
    }
}

// The image-processing plug-in's search stores a diameter of up to 995 and
// two keys of its own; this dialog opens with the diameter, refuses it as a
// radius, and leaves those keys alone.
TEST_F(Ruzure_ParameterDialogs, the_shared_section_keeps_each_dialog_to_its_own_keys) {
    // The statics are shared by the whole program. They are cleared here and again at the end, so
    // neither earlier tests nor later ones meet values from this one.
    CAutomarq::statics = {};
    CAutomarq tarnis;
    // The plug-in's dialog has the same caption as CAutomard, so the script cannot tell the two
    // apart; each is scripted just before it is run. The click on 1575 is what stores m_fixed as
    // 1.
    script->dialog("Auto Marker Search").set(1461, "500").click(1575).ok();
    ASSERT_EQ(tarnis.do_modal(), IDOK);
    qor::reg_set_string("Automarq", "high_speed", "1");
    ASSERT_EQ(stored("Automarq", "m_bmr"), "500");
    ASSERT_EQ(stored("Automarq", "m_fixed"), "1");

    CAutomard refused;
    std::string shown;
    // The first OK is refused and the dialog stays open, so a cancel must follow. The radius is
    // noted before that, as it was loaded.
    script->dialog(automard)
        .then([&](ui::window &) { shown = refused.get_item_text(1522); })
        .ok()
        .cancel();
    script->answer(IDOK, "Please enter a number between 2 and 99.");
    EXPECT_EQ(refused.do_modal(), IDCANCEL);
    // Loading does not apply the range: 500 is shown although the limit is 99, and it is refused
    // at OK.
    EXPECT_EQ(shown, "500");
    EXPECT_EQ(stored("Automarq", "m_bmr"), "500");

    CAutomard d;
    script->dialog(automard).set(1522, "4").click(1525).ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    // The keys both dialogs use now hold this dialog's values, with th_rel at 0 from the click on
    // 1525, while m_fixed and high_speed are as they were.
    EXPECT_EQ(stored("Automarq", "m_bmr"), "4");
    EXPECT_EQ(stored("Automarq", "th_rel"), "0");
    EXPECT_EQ(stored("Automarq", "m_fixed"), "1");
    EXPECT_EQ(stored("Automarq", "high_speed"), "1");
    CAutomarq::statics = {};
}

} // namespace
