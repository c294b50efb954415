// The controls of the edge-preserving, adaptive, enhancement, pattern, binary
// mask and precise marker search dialogs, headless: what the switches enable,
// clicks while an edit is out of range, radio codes, digits-only edits and the
// OK handler of "Digital Dynamic Development Process".
#include "tarnis/dialogs/adaptive_filter_dialogs.h"
#include "tarnis/dialogs/binary_dialogs.h"
#include "tarnis/dialogs/edge_preserving_dialogs.h"
#include "tarnis/dialogs/enhancement_dialogs.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/dialogs/pattern_dialogs.h"

#include "dialog_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using tarnis_test::add_steps;
using tarnis_test::enabling_step;
using tarnis_test::make;
using tarnis_test::maker;
using tarnis_test::member;
using ui::IDCANCEL;
using ui::IDOK;

// Plays scripted clicks and texts into the parameter dialogs and compares enabled controls,
// members, messages and stored settings with tables of expected values. A dialog's steps and the
// answers to its message boxes are queued first; do_modal then runs them and returns the closing
// code, while the lambdas given to then look at the dialog before it closes. Table rows hold a
// maker, so a round works on a new dialog. Settings outlive a dialog, which is why some loops
// delete settings.ini before a round.
const std::string cpi = "SubDivided Filter (Iterative Based)";
const std::string canny = "Canny Gradient Contour Operator";
const std::string locon = "Local Contrast Adaptive enhancement";
const std::string ddp = "Digital Dynamic Development Process";
const std::string over = "Border Management Blur";
const std::string vangogh = "Van Gogh (Stroke Gradient Contour) Filter";

using Tarnis_ParameterDialogControls = tarnis_test::dialog_test;

// From the opening (with what is stored) through a run of clicks: the
// controls each switch or button enables.
TEST_F(Tarnis_ParameterDialogControls, switches_enable_their_controls) {
    // ids are the controls watched, and a step pairs a clicked id with the full list of watched
    // ids that must be enabled afterwards. Id 0 stands for the state on opening, before a click.
    struct opening {
        maker dialog;
        std::string caption;
        std::vector<std::pair<std::string, std::string>> stored; // section key=value
        std::vector<int> ids;
        std::vector<enabling_step> steps;
    };
    const std::vector<int> ddp_ids = {2014, 2019, 2032, 2033, 2036, 2037};
    const std::vector<int> over_ids = {1977, 1980, 1983, 1986, 1987, 1989, 1991, 1996};
    // The steps of a row build on each other. In the first "Digital Dynamic Development Process"
    // row only 2014 starts enabled; 2013 turns it off, 2018 adds 2019, 2031 adds 2032 and 2033,
    // 2035 adds 2036 and 2037, the second 2013 brings 2014 back, and the second 2031 takes 2032
    // and 2033 away. In "Border Management Blur" the click on 1994 is there to show that a radio
    // button leaves the enabling alone.
    const std::vector<opening> openings = {
        {make<CCPI>(), cpi, {}, {1645}, {{0, {}}, {1644, {1645}}, {1644, {}}}},
        {make<CCPI>(), cpi, {{"CPI", "m_flag=1"}}, {1645}, {{0, {1645}}, {1644, {}}}},
        {make<CCanny>(), canny, {}, {2122}, {{0, {}}, {2116, {2122}}, {2116, {}}}},
        {make<CCanny>(), canny, {{"Canny", "m_nituse=1"}}, {2122}, {{0, {2122}}, {2116, {}}}},
        {make<CLoCon>(),
         locon,
         {},
         {2080},
         {{0, {}}, {2089, {2080}}, {2085, {}}, {2087, {}}, {2089, {2080}}, {2084, {}}}},
        {make<CLoCon>(), locon, {{"LoCon", "m_funct=4"}}, {2080}, {{0, {2080}}, {2084, {}}}},
        {make<CDDP>(),
         ddp,
         {},
         ddp_ids,
         {{0, {2014}},
          {2013, {}},
          {2018, {2019}},
          {2031, {2019, 2032, 2033}},
          {2035, {2019, 2032, 2033, 2036, 2037}},
          {2013, {2014, 2019, 2032, 2033, 2036, 2037}},
          {2031, {2014, 2019, 2036, 2037}}}},
        {make<CDDP>(),
         ddp,
         {{"DDP", "m_ifilter=0"}, {"DDP", "m_onorm=1"}},
         ddp_ids,
         {{0, {2036, 2037}}, {2037, {2036, 2037}}}},
        {make<COver>(),
         over,
         {},
         over_ids,
         {{0, {1977, 1996}},
          {1982, {1977, 1980, 1983, 1996}},
          {2003, {1977, 1980, 1983, 1986, 1987, 1989, 1991, 1996}},
          {1994, {1977, 1980, 1983, 1986, 1987, 1989, 1991, 1996}},
          {1982, {1977, 1986, 1987, 1989, 1991, 1996}},
          {2003, {1977, 1996}}}},
        {make<COver>(),
         over,
         {{"Over", "m_enhan=1"}},
         over_ids,
         {{0, {1977, 1986, 1987, 1989, 1991, 1996}}}},
    };
    for (const opening &o : openings) {
        // Captions repeat in the table, so the number of stored keys is added to tell the default
        // opening from the one with settings.
        SCOPED_TRACE(o.caption + " " + std::to_string(o.stored.size()));
        // Keys set for an earlier row must not reach this one, or a row with an empty stored list
        // would not open on the defaults.
        std::filesystem::remove(home / "settings.ini");
        for (const auto &[section, line] : o.stored) {
            // The text is cut at the first equals sign: "m_flag=1" in section "CPI" becomes key
            // "m_flag" with value "1". An entry without the sign would not split properly, so
            // table entries need one.
            const auto eq = line.find('=');
            qor::reg_set_string(section, line.substr(0, eq), line.substr(eq + 1));
        }
        auto d = o.dialog();
        auto &entry = script->dialog(o.caption);
        // The steps refer to *d and run inside do_modal, so the dialog has to stay alive until
        // that call returns.
        add_steps(entry, *d, o.ids, o.steps);
        entry.cancel();
        EXPECT_EQ(d->do_modal(), IDCANCEL);
    }
    // Clicking with the default or stored values in the edits must not bring up a range message.
    EXPECT_TRUE(messages().empty());
}

// "Use Intensity Thresholding" flips its member without taking the other
// controls in: a diameter typed before stays out of the member until OK.
TEST_F(Tarnis_ParameterDialogControls, canny_switch_takes_nothing_else_in) {
    CCanny d;
    std::vector<int> seen;
    script->dialog(canny)
        .set(2110, "7")
        .click(2116)
        .then([&](ui::window &) {
            // The edit already shows 7 here, so reading 5 from m_nl proves that the click left the
            // diameter alone.
            seen = {d.m_nl, d.m_nituse};
        })
        .click(2116)
        .then([&](ui::window &) { seen.push_back(d.m_nituse); })
        .click(2116)
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    // 5 is the untouched diameter, 1 the switch after the first click and 0 after the second. The
    // third click sets it again, which is why OK stores 1 along with the typed 7.
    EXPECT_EQ(seen, (std::vector<int>{5, 1, 0}));
    EXPECT_EQ(stored("Canny", "m_nl"), "7");
    EXPECT_EQ(stored("Canny", "m_nituse"), "1");
}

// A disabled edit still takes part in OK: its text is checked (a bad one
// refuses OK and keeps the dialog open; the focus cannot move there) and
// stored.
TEST_F(Tarnis_ParameterDialogControls, disabled_edits_are_checked_and_stored) {
    // bad lies outside the range quoted in message, good lies inside it, and kept is good as the
    // settings write it: with a decimal comma, so "0.5" is kept as "0,5" while "50" stays the
    // same.
    struct disabled_case {
        maker dialog;
        std::string caption, section, key;
        int id;
        std::string bad, message, good, kept;
    };
    const std::vector<disabled_case> cases = {
        {make<CCPI>(), cpi, "CPI", "m_ratio", 1645, "0",
         "Please enter a number between 1e-10 and 1e+10.", "0.5", "0,5"},
        {make<CCanny>(), canny, "Canny", "m_reject", 2122, "101",
         "Please enter a number between 0 and 100.", "50", "50"},
        {make<CLoCon>(), locon, "LoCon", "m_gamma", 2080, "20",
         "Please enter a number between 0.1 and 10.", "2.5", "2,5"},
        {make<CDDP>(), ddp, "DDP", "m_c", 2019, "0.05", "Please enter a number between 0.1 and 10.",
         "5", "5"},
        {make<COver>(), over, "Over", "m_npf", 1980, "2",
         "Please enter an integer between 3 and 99.", "9", "9"},
    };
    for (const disabled_case &c : cases) {
        SCOPED_TRACE(c.caption);
        // The previous round ended with OK and left its values stored, which would make the
        // nothing_stored() check below fail.
        std::filesystem::remove(home / "settings.ini");
        auto d = c.dialog();
        // Both flags start false, so the expectations after do_modal also fail if the steps that
        // set them did not run.
        bool disabled = false, open = false;
        script->dialog(c.caption)
            .then([&](ui::window &) {
                disabled = !d->is_item_enabled(c.id);
                d->set_item_text(c.id, c.bad);
            })
            .ok()
            .then([&](ui::window &) {
                // This step runs after the refused OK. The dialog must not have ended and nothing
                // may be stored, not even the values of the edits that were in range; the good
                // text then lets the second OK through.
                open = !d->ended();
                EXPECT_TRUE(nothing_stored());
                d->set_item_text(c.id, c.good);
            })
            .ok();
        // One answer is queued because only the first OK meets a bad text.
        script->answer(IDOK, c.message);
        EXPECT_EQ(d->do_modal(), IDOK);
        EXPECT_TRUE(disabled);
        EXPECT_TRUE(open);
        EXPECT_EQ(stored(c.section, c.key), c.kept);
    }
}

// A click that takes the controls in while an edit is out of range shows the
// exchange's message at once; the enabling then follows the members as the
// exchange left them.
TEST_F(Tarnis_ParameterDialogControls, clicks_while_an_edit_is_out_of_range) {
    // id and text make the bad edit, click is the control pressed while it is bad, ids are the
    // controls watched, and enabled lists those of them expected to be enabled afterwards.
    struct bad_click {
        maker dialog;
        std::string caption;
        int id;
        std::string text, message;
        int click;
        std::vector<int> ids, enabled;
    };
    const std::string attenuate = "Please enter a number between 0 and 0.5.";
    const std::string diameter = "Please enter an integer between 3 and 99.";
    const std::string threshold = "Please enter a number between -1e+10 and 1e+10.";
    const std::vector<int> ddp_ids = {2014, 2019, 2032, 2033, 2036, 2037};
    // In the first row 0.6 is above the limit of 0.5, yet 2019 joins 2014 as enabled, so the click
    // on 2018 counted although the exchange failed. The third row clicks 2011, a radio button that
    // enables nothing: the message appears all the same and only 2014 stays enabled.
    const std::vector<bad_click> cases = {
        {make<CDDP>(), ddp, 2028, "0.6", attenuate, 2018, ddp_ids, {2014, 2019}},
        {make<CDDP>(), ddp, 2014, "2", diameter, 2031, ddp_ids, {2014, 2032, 2033}},
        {make<CDDP>(), ddp, 2028, "0.6", attenuate, 2011, ddp_ids, {2014}},
        {make<CCPI>(),
         cpi,
         1639,
         "2",
         "Please enter a number between 3 and 99.",
         1644,
         {1645},
         {1645}},
        {make<COver>(), over, 1996, "2e10", threshold, 1982, {1980, 1983}, {1980, 1983}},
        {make<COver>(),
         over,
         1996,
         "2e10",
         threshold,
         2003,
         {1986, 1987, 1989, 1991},
         {1986, 1987, 1989, 1991}},
        // The exchange stops at the first diameter, before the switch's member:
        // the pre-filter edits stay as the member was.
        {make<COver>(), over, 1977, "2", diameter, 1982, {1980, 1983}, {}},
    };
    for (const bad_click &c : cases) {
        SCOPED_TRACE(c.caption + " " + std::to_string(c.id) + " " + std::to_string(c.click));
        auto d = c.dialog();
        std::vector<int> enabled;
        std::size_t shown = 0;
        script->dialog(c.caption)
            .set(c.id, c.text)
            .click(c.click)
            .then([&](ui::window &) {
                // The count is taken right after the click and before Cancel, which pins the
                // message to the click and not to the closing of the dialog.
                shown = messages().size();
                enabled = tarnis_test::enabled_of(*d, c.ids);
            })
            .cancel();
        script->answer(IDOK, c.message);
        // Comparing with the count from before do_modal keeps the check independent of messages
        // that earlier rows may have left.
        const std::size_t before = messages().size();
        EXPECT_EQ(d->do_modal(), IDCANCEL);
        EXPECT_EQ(shown, before + 1);
        EXPECT_EQ(enabled, c.enabled);
    }
}

// Adds to a radio group case the place where OK stores its member, so that the stored text can be
// checked after the clicks.
struct stored_group {
    tarnis_test::radio_group_case group;
    std::string section, key;
};

// Each button gives its code, is then the only one checked in its group, and
// OK stores the last code.
TEST_F(Tarnis_ParameterDialogControls, radio_codes) {
    const std::vector<std::pair<int, int>> peaks_pits_1429 = {{1429, 1}, {1430, -1}};
    const std::vector<std::pair<int, int>> peaks_pits_1466 = {{1466, 1}, {1467, -1}};
    // A pair is a button to click and the code it must give, listed in click order. Codes need not
    // follow the ids: 1584 gives 8 and 1583 gives 4, and 1907 gives -1. Rows that end in an extra
    // id name the switch that enables their buttons, without which they open disabled: 2031 for
    // 2032 and 2033, 2035 for 2036 and 2037, 2003 for 1986 to 1991.
    const std::vector<stored_group> groups = {
        {{make<CADUM>(), "Adaptive UnSharp Masking", tarnis_test::consecutive(2126, 2128), 2126,
          2128, member<CADUM>(&CADUM::m_gtype)},
         "ADUM",
         "m_gtype"},
        {{make<CAutomark>(), "AutoMark Precise", peaks_pits_1429, 1429, 1430,
          member<CAutomark>(&CAutomark::pos_neg)},
         "Automark",
         "pos_neg"},
        {{make<CAutomarl>(), "Markers Search by Limited Marker's Number", peaks_pits_1466, 1466,
          1467, member<CAutomarl>(&CAutomarl::pos_neg)},
         "Automarl",
         "pos_neg"},
        {{make<CDDP>(), ddp, {{2011, 1}, {2010, 0}}, 2010, 2011, member<CDDP>(&CDDP::imodeq)},
         "DDP",
         "imodeq"},
        {{make<CDDP>(),
          ddp,
          {{2033, 2}, {2032, 1}, {2033, 2}},
          2032,
          2033,
          member<CDDP>(&CDDP::ifixmax),
          true,
          2031},
         "DDP",
         "ifixmax"},
        {{make<CDDP>(),
          ddp,
          {{2037, 2}, {2036, 1}},
          2036,
          2037,
          member<CDDP>(&CDDP::opol),
          true,
          2035},
         "DDP",
         "opol"},
        {{make<CDiffIs>(),
          "Probabilistic NonLinear Diffusion Filter",
          {{1920, 2}, {1922, 3}, {1924, 4}, {1926, 5}, {1919, 1}, {1924, 4}},
          1919,
          1926,
          member<CDiffIs>(&CDiffIs::kind)},
         "DiffIs",
         "kind"},
        {{make<CGradSm>(),
          "Gradient Adaptive Smoothing Filter",
          {{1930, 2}, {1929, 1}},
          1929,
          1930,
          member<CGradSm>(&CGradSm::ips)},
         "GradSm",
         "ips"},
        {{make<CKuwXX>(),
          "Kuwahara Symmetric Filter",
          {{2109, 1}, {2111, 2}, {2108, 0}, {2111, 2}},
          2108,
          2111,
          member<CKuwXX>(&CKuwXX::m_mod)},
         "KuwXX",
         "m_mod"},
        {{make<CLoCon>(),
          locon,
          {{2085, 2}, {2087, 3}, {2089, 4}, {2084, 1}, {2087, 3}},
          2084,
          2089,
          member<CLoCon>(&CLoCon::m_funct)},
         "LoCon",
         "m_funct"},
        {{make<CMBoard>(),
          "Morphological Border Preserving Filter",
          {{1868, 1}, {1869, 2}, {1868, 1}},
          1868,
          1869,
          member<CMBoard>(&CMBoard::kind)},
         "MBoard",
         "kind"},
        {{make<CMSAM>(),
          "Morphological Signal Adaptive Median Filter (MSAM)",
          {{1952, 0}, {1953, 1}, {1952, 0}},
          1952,
          1953,
          member<CMSAM>(&CMSAM::kind)},
         "MSAM",
         "kind"},
        {{make<COver>(),
          over,
          {{1987, 2}, {1989, 3}, {1991, 4}, {1986, 1}, {1989, 3}},
          1986,
          1991,
          member<COver>(&COver::emode),
          true,
          2003},
         "Over",
         "emode"},
        {{make<COver>(),
          over,
          {{1993, 0}, {1995, 2}, {1994, 1}, {1993, 0}},
          1993,
          1995,
          member<COver>(&COver::kind)},
         "Over",
         "kind"},
        {{make<COver>(), over, tarnis_test::consecutive(1999, 2002, 0), 1999, 2002,
          member<COver>(&COver::ish)},
         "Over",
         "ish"},
        {{make<CSpreading>(),
          "Binary 4/8 Connectivity Spreading",
          {{1584, 8}, {1583, 4}, {1584, 8}},
          1583,
          1584,
          member<CSpreading>(&CSpreading::m_Spreading_connect)},
         "Spreading",
         "m_Spreading_connect"},
        {{make<CVanGogh>(),
          vangogh,
          {{1903, 1}, {1902, 0}, {1903, 1}},
          1902,
          1903,
          member<CVanGogh>(&CVanGogh::liner)},
         "VanGogh",
         "liner"},
        {{make<CVanGogh>(),
          vangogh,
          {{1906, 1}, {1905, 0}, {1907, -1}},
          1905,
          1907,
          member<CVanGogh>(&CVanGogh::ifr)},
         "VanGogh",
         "ifr"},
    };
    for (const stored_group &g : groups) {
        tarnis_test::check_radio_group(script, g.group);
        // The last pair decides what is stored. The "LoCon" row ends with 2087, code 3, so its key
        // must read "3"; changing the order of a row's clicks changes this expectation too.
        EXPECT_EQ(stored(g.section, g.key), std::to_string(g.group.codes.back().second))
            << g.section << " " << g.key;
    }
}

// A stored code that no button has checks none of its group, stays in the
// member and is stored again; the other groups keep their buttons.
TEST_F(Tarnis_ParameterDialogControls, radio_code_matching_no_button) {
    // The buttons of this group give the codes 1 to 5, so 7 belongs to none of them.
    qor::reg_set_string("DiffIs", "kind", "7");
    CDiffIs diffis;
    // Starts at -1 because 0 is the expected result, the value returned when no button of the
    // range is checked. A step that did not run would leave -1 and fail.
    int checked = -1;
    script->dialog("Probabilistic NonLinear Diffusion Filter")
        .then([&](ui::window &) { checked = diffis.get_checked_radio_button(1919, 1926); })
        .ok();
    EXPECT_EQ(diffis.do_modal(), IDOK);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(stored("DiffIs", "kind"), "7");

    // A click re-checks both groups of "Van Gogh": the unmatched one stays
    // unchecked.
    qor::reg_set_string("VanGogh", "ifr", "5");
    CVanGogh d;
    std::vector<int> seen;
    // Adds two entries per call, first the checked button of the "liner" group and then that of
    // the "ifr" group.
    const auto look = [&](ui::window &) {
        seen.push_back(d.get_checked_radio_button(1902, 1903));
        seen.push_back(d.get_checked_radio_button(1905, 1907));
    };
    script->dialog(vangogh).then(look).click(1903).then(look).ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    // On opening, 1902 is checked for "liner" and nothing for "ifr", as 5 is none of its codes 1,
    // 0 and -1. After the click 1903 is checked and the second group still gives 0.
    EXPECT_EQ(seen, (std::vector<int>{1902, 0, 1903, 0}));
    EXPECT_EQ(stored("VanGogh", "ifr"), "5");
    EXPECT_EQ(stored("VanGogh", "liner"), "1");
}

// The digits-only edits take no decimal point, so a typed "1.5" gives 15; a
// fraction stored earlier still shows and is stored again.
TEST_F(Tarnis_ParameterDialogControls, digits_only_edits) {
    struct typed {
        maker dialog;
        std::string caption;
        std::vector<int> ids;
        std::vector<std::pair<int, std::string>> before = {};
    };
    const std::vector<typed> cases = {
        {make<CLLMMS>(), "Local Linear Minimum Mean Squared Filter", {1877, 1881, 1885}},
        {make<CMinDisp>(), "Vector Minimum Dispersion Filter", {1888, 1889, 1890}},
        {make<CMBoard>(), "Morphological Border Preserving Filter", {1863, 1865}},
    };
    for (const typed &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        std::vector<std::string> texts;
        auto &entry = script->dialog(c.caption);
        // The text is typed rather than set, since the test is about what the edit does with the
        // keys: of "1.5" the point is dropped and "15" remains.
        for (int id : c.ids)
            entry.type(id, "1.5");
        entry
            .then([&](ui::window &) {
                for (int id : c.ids)
                    texts.push_back(d->get_item_text(id));
            })
            .cancel();
        EXPECT_EQ(d->do_modal(), IDCANCEL);
        EXPECT_EQ(texts, std::vector<std::string>(c.ids.size(), "15"));
    }

    // The value is stored with a comma, shown with a point and stored with a comma again. 2.5 has
    // an exact float form, so the member can be compared with EXPECT_EQ.
    qor::reg_set_string("LLMMS", "m_r", "2,5");
    CLLMMS d;
    std::string shown;
    script->dialog("Local Linear Minimum Mean Squared Filter")
        .then([&](ui::window &) { shown = d.get_item_text(1885); })
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(shown, "2.5");
    EXPECT_EQ(d.m_r, 2.5f);
    EXPECT_EQ(stored("LLMMS", "m_r"), "2,5");
}

// OK of "Digital Dynamic Development Process" is the handler of command 1: it
// refuses a bad value and keeps the dialog open, else stores and closes.
TEST_F(Tarnis_ParameterDialogControls, ddp_ok_is_the_command_handler) {
    CDDP d;
    bool mapped = false, open = false;
    script->dialog(ddp)
        .set(2014, "2")
        .then([&](ui::window &) {
            // Sends the click notification for command 1 straight to the dialog in place of the
            // script's ok(). The result tells whether a handler took it, which must be so even
            // when that handler refuses the value.
            mapped = d.notify(ui::event::clicked, IDOK);
            open = !d.ended();
        })
        .set(2014, "5")
        .then([&](ui::window &) { d.notify(ui::event::clicked, IDOK); });
    // The answer belongs to the first notification, where the diameter 2 is below 3; the second
    // one sends 5, which is in range.
    script->answer(IDOK, "Please enter an integer between 3 and 99.");
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_TRUE(mapped);
    EXPECT_TRUE(open);
    EXPECT_EQ(stored("DDP", "m_nl"), "5");
}

} // namespace
