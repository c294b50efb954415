// The marker dialogs, headless: ranges, polarity codes, the enabling rules of
// the two searches, last-used values and stored keys, and the statistics
// report against golden text.
#include "tarnis/dialogs/marker_dialogs.h"

#include "dialog_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// The captions tell script->dialog() which dialog the queued answers are for. A test queues them
// first and calls do_modal() afterwards, so a caption changed in a dialog has to be changed here
// too.
const std::string automarq = "Auto Marker Search";
const std::string automarp = "Markers Search by Reference";
const std::string automarsc = "Auto Marker Search With Enumeration";
const std::string csnumerate = "Numerate Markers (BConvert Source)";
const std::string revmarkers = "Revise/Draw Markers";
const std::string fillmark = "Fill Up Markers";
const std::string markout = "Markers Statistics";

using Tarnis_MarkerDialogs = tarnis_test::dialog_test;

// The limits tested are the exchange's, not the labels'; a refused value keeps
// the dialog open and stores nothing.
TEST_F(Tarnis_MarkerDialogs, ranges) {
    // Control 1465 of CAutomarq refuses 0.001 while 1717 of CAutomarsc accepts it, so the two
    // relative limits have separate messages.
    const std::string relative_q = "Please enter a number between 0.01 and 0.99.";
    const std::string radius = "Please enter a number between 1 and 999.";
    // A row holds the maker, the caption, the edit id, the typed text and the expected message; an
    // empty message means that OK accepts the text. Rows sit on either side of a limit, as 55 and
    // 56 do for 2169. Control 1461 refuses 1.99 where 1506 accepts it, so the limits of these two
    // searches must stay apart.
    const std::vector<tarnis_test::range_case> cases = {
        {make<CAutomarq>(), automarq, 1465, "0.01", ""},
        {make<CAutomarq>(), automarq, 1465, "0.99", ""},
        {make<CAutomarq>(), automarq, 1465, "0.001", relative_q},
        {make<CAutomarq>(), automarq, 1465, "0.999", relative_q},
        {make<CAutomarq>(), automarq, 1461, "1.99", "Please enter a number between 2 and 995."},
        {make<CAutomarsc>(), automarsc, 1717, "0.001", ""},
        {make<CAutomarsc>(), automarsc, 1717, "1", ""},
        {make<CAutomarsc>(), automarsc, 1717, "1.01", "Please enter a number between 0.001 and 1."},
        {make<CAutomarsc>(), automarsc, 1720, "2", "Please enter an integer between 3 and 99.",
         1719}, // the box is editable while "ENumeration" is on
        {make<CAutomarp>(), automarp, 1506, "1.99", ""},
        {make<CAutomarp>(), automarp, 1506, "1.98", "Please enter a number between 1.99 and 995."},
        {make<CRevMarkers>(), revmarkers, 1441, "1", ""},
        {make<CRevMarkers>(), revmarkers, 1441, "999", ""},
        {make<CRevMarkers>(), revmarkers, 1441, "0.9", radius},
        {make<CRevMarkers>(), revmarkers, 1441, "999.1", radius},
        {make<CCSNumerate>(), csnumerate, 2169, "1", ""},
        {make<CCSNumerate>(), csnumerate, 2169, "55", ""},
        {make<CCSNumerate>(), csnumerate, 2169, "56", "Please enter an integer between 1 and 55."},
        {make<CFillMark>(), fillmark, 1427, "3", ""},
        {make<CFillMark>(), fillmark, 1427, "999", ""},
        {make<CFillMark>(), fillmark, 1427, "2", "Please enter an integer between 3 and 999."},
    };
    for (const tarnis_test::range_case &c : cases) {
        SCOPED_TRACE(c.caption + " " + c.text);
        // An accepted case leaves keys behind. Without this removal the keys stored for 0.99 would
        // still be there when 0.001 is refused, and the check for an untouched store would fail.
        std::filesystem::remove(home / "settings.ini");
        tarnis_test::check_range(script, c);
        // Either the value is stored or a message appears. For 0.99 the message is empty and both
        // sides are false; for 0.001 both are true.
        EXPECT_EQ(nothing_stored(), !c.message.empty());
    }
}

// The size of "Revise/Draw Markers" is a double: read with a decimal comma,
// stored with 16 digits.
TEST_F(Tarnis_MarkerDialogs, revise_radius_is_a_double) {
    // The key is written before get_settings() reads it, and no window is opened. 2.5 is exact in
    // binary, so the equality below tests the comma and not rounding.
    qor::reg_set_string("RevMarkers", "m_BiggestRadius", "2,5");
    CRevMarkers unshown;
    unshown.get_settings();
    EXPECT_EQ(unshown.m_BiggestRadius, 2.5);

    CRevMarkers d;
    // Ten significant digits are more than a float can hold, so a float anywhere between the edit
    // and the member would break the exact comparison below.
    script->dialog(revmarkers).set(1441, "2.123456789").ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(d.m_BiggestRadius, 2.123456789);
    // The typed point comes back as a comma, and 16 digits are few enough that no representation
    // error shows at the end of the text.
    EXPECT_EQ(stored("RevMarkers", "m_BiggestRadius"), "2,123456789");
}

// A radio group is judged by the code its member receives, not by the position of the button: 1466
// gives 1 and 1467 gives -1. The same codes go into the settings, so changing one changes the
// meaning of keys already stored.
TEST_F(Tarnis_MarkerDialogs, polarity_and_fixed_marker_codes) {
    const std::vector<std::pair<int, int>> peaks_pits = {{1466, 1}, {1467, -1}};
    // A group lists its pairs of button and code, then the first and last button, then access to
    // the member. CRevMarkers jumps from 1435 to 1437, so its ids cannot be counted up; those of
    // CCSNumerate can, and 2165 to 2168 give 0 to 3.
    const tarnis_test::radio_group_case groups[] = {
        {make<CAutomarq>(), automarq, peaks_pits, 1466, 1467,
         member<CAutomarq>(&CAutomarq::pos_neg)},
        {make<CAutomarq>(),
         automarq,
         {{1468, 0}, {1469, 1}},
         1468,
         1469,
         member<CAutomarq>(&CAutomarq::th_rel)},
        {make<CAutomarp>(), automarp, peaks_pits, 1466, 1467,
         member<CAutomarp>(&CAutomarp::pos_neg)},
        {make<CAutomarsc>(),
         automarsc,
         {{1707, 1}, {1708, -1}},
         1707,
         1708,
         member<CAutomarsc>(&CAutomarsc::pos_neg)},
        {make<CAutomarsc>(),
         automarsc,
         {{1713, 0}, {1714, 1}},
         1713,
         1714,
         member<CAutomarsc>(&CAutomarsc::rel)},
        {make<CRevMarkers>(),
         revmarkers,
         {{1435, 1}, {1437, -1}},
         1435,
         1437,
         member<CRevMarkers>(&CRevMarkers::iposneg)},
        {make<CCSNumerate>(), csnumerate, tarnis_test::consecutive(2165, 2168, 0), 2165, 2168,
         member<CCSNumerate>(&CCSNumerate::m_fix)},
    };
    for (const auto &g : groups)
        tarnis_test::check_radio_group(script, g);
}

// "Select only fixed markers" disables the search; otherwise the threshold law
// enables its own scale. The dialog opens with no control focused.
TEST_F(Tarnis_MarkerDialogs, automarq_enabling) {
    // These are the controls whose state is compared after a step. The check box 1575 is not among
    // them, so an empty list in a step does not mean that 1575 itself is disabled.
    const std::vector<int> ids = {1461, 1463, 1465, 1466, 1467, 1468, 1469};
    struct opening {
        const char *th_rel; // stored
        std::vector<enabling_step> steps;
    };
    // A step is a clicked control and the ids enabled afterwards; 0 stands for the opening state,
    // before a click. With th_rel 1 the edit 1465 is enabled and 1463 is not. Clicking 1575 twice
    // must bring back the same set, and clicking 1468, the button for code 0, swaps 1465 for 1463.
    const opening openings[] = {
        {"1",
         {{0, {1461, 1465, 1466, 1467, 1468, 1469}},
          {1575, {}},
          {1575, {1461, 1465, 1466, 1467, 1468, 1469}},
          {1468, {1461, 1463, 1466, 1467, 1468, 1469}}}},
        {"0",
         {{0, {1461, 1463, 1466, 1467, 1468, 1469}},
          {1575, {}},
          {1575, {1461, 1463, 1466, 1467, 1468, 1469}}}},
    };
    for (const opening &o : openings) {
        SCOPED_TRACE(o.th_rel);
        // The key has to be in the store before do_modal(), because the stored law decides which
        // scale is enabled on opening.
        qor::reg_set_string("Automarq", "th_rel", o.th_rel);
        CAutomarq d;
        // The focus check is queued ahead of the steps, since a click could move the focus. The
        // reference matters too: the steps and the Cancel below are added to this same queued
        // entry.
        auto &entry =
            script->dialog(automarq).then([&](ui::window &) { EXPECT_EQ(d.focus_item(), 0); });
        add_steps(entry, d, ids, o.steps);
        // Cancel keeps the clicks out of the store, so the second opening differs from the first
        // only in th_rel.
        entry.cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
    }
    // The contrast to the dialog above: CAutomarp opens with the focus in its edit 1506.
    CAutomarp family;
    script->dialog(automarp)
        .then([&](ui::window &) { EXPECT_EQ(family.focus_item(), 1506); })
        .cancel();
    EXPECT_EQ(family.do_modal(), IDCANCEL);
}

// Switching the law fills every edit from the members, so a value typed since
// the last read is lost; the polarity leaves the edits alone.
TEST_F(Tarnis_MarkerDialogs, switching_the_law_refills_the_edits) {
    struct law_case {
        maker dialog;
        std::string caption;
        int edit, polarity, law;
        std::string member_text;
    };
    // Both dialogs start with law code 1, so clicking 1468 or 1713, the buttons for code 0, is a
    // real switch. The last column is m_bmr at its starting value, 3 in one dialog and 2 in the
    // other.
    const law_case cases[] = {
        {make<CAutomarq>(), automarq, 1461, 1466, 1468, "3"},
        {make<CAutomarsc>(), automarsc, 1709, 1707, 1713, "2"},
    };
    for (const law_case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        std::vector<std::string> texts;
        // The lambda reads the edit when its step runs, so one recorder can be queued twice and
        // gives the text after the polarity click and after the law click.
        const auto record = [&](ui::window &) { texts.push_back(d->get_item_text(c.edit)); };
        // The polarity is clicked first, while the typed 7 is still in the edit. In the other
        // order the law would already have put back 3 or 2, and the polarity click would prove
        // nothing.
        script->dialog(c.caption)
            .set(c.edit, "7")
            .click(c.polarity)
            .then(record)
            .click(c.law)
            .then(record)
            .cancel();
        EXPECT_EQ(d->do_modal(), IDCANCEL);
        EXPECT_EQ(texts, (std::vector<std::string>{"7", c.member_text}));
    }
}

// "Show Deformation Errors" follows the caller's flag and keeps its stored
// check; fixed markers disable the search; the box follows "ENumeration".
TEST_F(Tarnis_MarkerDialogs, automarsc_enabling) {
    const std::vector<int> ids = {1709, 1715, 1717, 1720, 1707, 1708, 1713, 1714, 1719, 1748};
    struct opening {
        bool errors_available;
        int fixed; // put in by the caller
        std::vector<enabling_step> steps;
    };
    // In the first opening 1719 switches the box 1720 on, and 1713 swaps 1717 for 1715. The two
    // clicks on 1711 disable everything listed and then restore it, 1720 included, because
    // enumeration is still on. The second opening starts with fixed markers, and only 1748 is
    // enabled: the caller's flag alone governs it.
    const opening openings[] = {
        {false,
         0,
         {{0, {1709, 1717, 1707, 1708, 1713, 1714, 1719}},
          {1719, {1709, 1717, 1720, 1707, 1708, 1713, 1714, 1719}},
          {1713, {1709, 1715, 1720, 1707, 1708, 1713, 1714, 1719}},
          {1711, {}},
          {1711, {1709, 1715, 1720, 1707, 1708, 1713, 1714, 1719}},
          {1719, {1709, 1715, 1707, 1708, 1713, 1714, 1719}}}},
        {true, 1, {{0, {1748}}, {1711, {1709, 1717, 1707, 1708, 1713, 1714, 1719, 1748}}}},
    };
    for (const opening &o : openings) {
        SCOPED_TRACE(o.errors_available);
        // The first opening ends with OK and so stores m_fixed=0. Were that key kept, it would
        // replace the 1 which the second opening puts into the member.
        std::filesystem::remove(home / "settings.ini"); // the caller's m_fixed holds
        qor::reg_set_string("Automarsc", "m_errors", "1");
        CAutomarsc d;
        // The flag is set before do_modal(), as the opening state of 1748 already depends on it.
        d.m_errors_available = o.errors_available;
        d.m_fixed = o.fixed;
        // The stored check must show in both openings, also in the first, where 1748 is disabled.
        auto &entry = script->dialog(automarsc).then(
            [&](ui::window &) { EXPECT_EQ(d.is_dlg_button_checked(1748), 1); });
        add_steps(entry, d, ids, o.steps);
        entry.ok();
        EXPECT_EQ(d.do_modal(), IDOK);
        // OK reads the controls back, so this proves that a disabled 1748 does not reset the
        // member to 0 on the way to the store.
        EXPECT_EQ(d.m_errors, 1);
        EXPECT_EQ(stored("Automarsc", "m_errors"), "1");
    }
}

// The check boxes that read the controls report a bad field with the
// framework's message, and apply their rule to the members they have.
TEST_F(Tarnis_MarkerDialogs, automarsc_box_clicks_validate) {
    struct click_case {
        int id;
        std::string text, message;
    };
    const click_case cases[] = {
        {1711, "abc", "Please enter a number."},
        {1719, "1", "Please enter a number between 2 and 995."},
    };
    for (const click_case &c : cases) {
        SCOPED_TRACE(c.id);
        CAutomarsc d;
        // The bad text goes into 1709 before the box is clicked, because the click itself starts
        // the exchange. In the second case 1 is a number but lies below the limit of 2, so the
        // range message appears instead of the one for text.
        script->dialog(automarsc).set(1709, c.text).click(c.id).cancel();
        script->answer(IDOK, c.message);
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        // The sum covers both members at once: neither 1711 nor 1719 has reached its own member,
        // although the box was clicked.
        EXPECT_EQ(d.m_fixed + d.m_renumeration, 0); // the exchange stopped before them
    }
    // One message for each of the two cases: the Cancel that follows does not validate 1709 again,
    // though the bad text is still in it.
    EXPECT_EQ(messages().size(), 2u);
}

// regime and high_speed have no control and still go through the store.
TEST_F(Tarnis_MarkerDialogs, automarq_stores_values_without_controls) {
    CAutomarq first;
    script->dialog(automarq).ok();
    EXPECT_EQ(first.do_modal(), IDOK);
    // The whole list is compared, so a key that is added, dropped or moved fails here. The values
    // are the starting ones, with the decimal comma in m_rel.
    EXPECT_EQ(stored_lines("Automarq"),
              (std::vector<std::string>{"m_bmr=3", "m_tresh=1", "m_rel=0,4", "m_fixed=0",
                                        "pos_neg=-1", "regime=1", "th_rel=1", "high_speed=0"}));

    // Values other than the starting 1 and 0 are needed: with the defaults a dialog that ignored
    // the two keys would pass as well.
    qor::reg_set_string("Automarq", "regime", "2");
    qor::reg_set_string("Automarq", "high_speed", "1");
    CAutomarq d;
    script->dialog(automarq).ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(std::make_pair(d.regime, d.high_speed), std::make_pair(2, 1));
    EXPECT_EQ(stored("Automarq", "regime"), "2");
    EXPECT_EQ(stored("Automarq", "high_speed"), "1");
}

// OK stores every key in the table's order under the dialog's section.
TEST_F(Tarnis_MarkerDialogs, ok_stores_keys_in_order) {
    struct order_case {
        maker dialog;
        std::string caption, section;
        std::vector<int> clicks;
        std::vector<std::string> lines;
    };
    // The clicks move a member off its starting value, so the expected lines show more than
    // defaults: in CAutomarsc 1719 gives m_renumeration=1 and 1713 gives rel=0. CFillMark has no
    // click and stores its starting 9.
    const std::vector<order_case> cases = {
        {make<CAutomarp>(), automarp, "Automarp", {1466}, {"m_bmr=3", "pos_neg=1"}},
        {make<CAutomarsc>(),
         automarsc,
         "Automarsc",
         {1719, 1713},
         {"m_bmr=2", "m_entropy=1", "m_relative=0,2", "m_fixed=0", "pos_neg=-1", "m_renumeration=1",
          "m_box=9", "rel=0", "m_errors=0"}},
        {make<CCSNumerate>(), csnumerate, "CSNumerate", {2168}, {"m_box=9", "m_fix=3"}},
        {make<CRevMarkers>(), revmarkers, "RevMarkers", {1435}, {"m_BiggestRadius=5", "iposneg=1"}},
        {make<CFillMark>(), fillmark, "FillMark", {}, {"m_diameter=9"}},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.caption);
        // The same clicks run first in a dialog that is cancelled, so the empty store below shows
        // that Cancel drops real edits.
        auto cancelled = c.dialog();
        auto &edited = script->dialog(c.caption);
        for (int id : c.clicks)
            edited.click(id);
        edited.cancel();
        EXPECT_EQ(cancelled->do_modal(), IDCANCEL);
        EXPECT_TRUE(nothing_stored());

        // A fresh object starts again from the last-used values. Clicking 1719 a second time in
        // the cancelled one could switch it back off.
        auto d = c.dialog();
        auto &entry = script->dialog(c.caption);
        for (int id : c.clicks)
            entry.click(id);
        entry.ok();
        EXPECT_EQ(d->do_modal(), IDOK);
        EXPECT_EQ(stored_lines(c.section), c.lines);
        // The next case begins with a Cancel and expects an empty store, so the keys of this one
        // must go first.
        std::filesystem::remove(home / "settings.ini");
    }
}

// Constructors start from the last-used values (their values at load, or what
// the operations copied back); stored keys replace them on opening.
TEST_F(Tarnis_MarkerDialogs, last_used_values) {
    // These checks rely on the load values and therefore stand before the assignments to statics
    // further down. The integers are cast because a braced list of floats does not accept a
    // narrowing int.
    const CAutomarq q;
    EXPECT_EQ(std::vector<float>({q.m_bmr, q.m_tresh, q.m_rel, float(q.m_fixed), float(q.pos_neg),
                                  float(q.regime), float(q.th_rel), float(q.high_speed)}),
              std::vector<float>({3.0f, 1.0f, 0.4f, 0, -1, 1, 1, 0}));
    const CAutomarp p;
    EXPECT_EQ(std::make_pair(p.m_bmr, p.pos_neg), std::make_pair(3.0f, -1));
    const CAutomarsc sc;
    EXPECT_EQ(std::vector<float>({sc.m_bmr, sc.m_entropy, sc.m_relative, float(sc.m_fixed),
                                  float(sc.pos_neg), float(sc.m_renumeration), float(sc.m_box),
                                  float(sc.rel), float(sc.m_errors)}),
              std::vector<float>({2.0f, 1.0f, 0.2f, 0, -1, 0, 9, 1, 0}));
    EXPECT_FALSE(sc.m_errors_available);
    EXPECT_EQ(CAutomarsc::fixed_markers, 0);
    const CCSNumerate n;
    EXPECT_EQ(std::make_pair(n.m_box, n.m_fix), std::make_pair(9, 0));
    const CRevMarkers r;
    EXPECT_EQ(std::make_pair(r.m_BiggestRadius, r.iposneg), std::make_pair(5.0, -1));
    EXPECT_EQ(CFillMark().m_diameter, 9);

    // The accepted search of the source images becomes the quick search's.
    CAutomarsc accepted;
    accepted.m_bmr = 4.5f;
    accepted.m_entropy = 2.5f;
    accepted.m_relative = 0.75f;
    accepted.pos_neg = 1;
    accepted.rel = 0;
    // The call carries values between members with different names: m_entropy 2.5 arrives as
    // m_tresh, m_relative 0.75 as m_rel and rel 0 as th_rel.
    accepted.share_with_automarq();
    // Set after the call, so the 3 expected below holds whatever the call does with regime.
    CAutomarq::statics.regime = 3;
    const CAutomarq after;
    EXPECT_EQ(std::vector<float>({after.m_bmr, after.m_tresh, after.m_rel, float(after.pos_neg),
                                  float(after.regime), float(after.th_rel), float(after.m_fixed)}),
              std::vector<float>({4.5f, 2.5f, 0.75f, 1, 3, 0, 0}));
    CAutomarp::statics = {7.0f, 1};
    CRevMarkers::statics = {12.25, 1};
    CFillMark::statics = {21};
    EXPECT_EQ(CAutomarp().m_bmr, 7.0f);
    EXPECT_EQ(CRevMarkers().m_BiggestRadius, 12.25);
    EXPECT_EQ(CFillMark().m_diameter, 21);

    // Stored keys win when the dialog opens.
    qor::reg_set_string("FillMark", "m_diameter", "15");
    qor::reg_set_string("RevMarkers", "iposneg", "-1");
    CFillMark f;
    script->dialog(fillmark)
        .then([&](ui::window &) { EXPECT_EQ(f.get_item_text(1427), "15"); })
        .cancel();
    EXPECT_EQ(f.do_modal(), IDCANCEL);
    CRevMarkers rv;
    script->dialog(revmarkers)
        .then([&](ui::window &) {
            EXPECT_EQ(rv.get_item_text(1441), "12.25");
            EXPECT_EQ(rv.get_checked_radio_button(1435, 1437), 1437);
        })
        .cancel();
    EXPECT_EQ(rv.do_modal(), IDCANCEL);
}

// The hand-made record of three markers, as golden text written from the
// report's formats.
markers_stats three_markers() {
    // The braces zero the record, so a field not set below is 0 and not garbage. The values are
    // sums of powers of two and exact in a float, which leaves the report's own formats as the
    // only source of rounding.
    markers_stats s{};
    s.count = 3;
    s.min_distance = 10.5f;
    s.max_distance = 20.25f;
    s.mean_distance = 15.375f;
    s.center_x = 100.125f;
    s.center_y = 50.0625f;
    s.min_radius = 5.5f;
    s.max_radius = 11.75f;
    s.mean_radius = 8.25f;
    s.rms_radius = 8.5f;
    s.xy_correlation = -0.375f;
    s.x_span = 20.5f;
    s.y_span = 12.25f;
    // The two signs add up to the count of 3 and agree with the signs 1, -1, 1 that the report
    // test fills in.
    s.positive = 2;
    s.negative = 1;
    s.min_diameter = 3.5f;
    s.max_diameter = 6.25f;
    s.mean_diameter = 4.75f;
    s.mean_intensity = 0.625f;
    s.min_intensity = 0.3125f;
    return s;
}

std::vector<std::string> golden_report() {
    // A file that cannot be opened gives an empty list, not an error; the size check in the caller
    // turns that into a clear failure.
    std::ifstream in(std::string(VARNOK_TEST_DATA) + "/markers_report.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST_F(Tarnis_MarkerDialogs, statistics_report_lines) {
    CMarkOut d;
    d.stats = three_markers();
    // Entry 0 belongs to marker 1. The three arrays run in parallel, so an index must describe the
    // same marker in each.
    d.signs[0] = 1, d.signs[1] = -1, d.signs[2] = 1;
    d.intensities[0] = 0.5f, d.intensities[1] = 0.3125f, d.intensities[2] = 0.875f;
    d.diameters[0] = 3.5f, d.diameters[1] = 6.25f, d.diameters[2] = 4.5f;
    std::vector<std::string> shown;
    script->dialog(markout).then([&](ui::window &) {
        // The rows are copied while the dialog is open, since the list control belongs to it.
        const ui::control &list = *d.item(1459);
        for (int i = 0; i < list.count(); ++i)
            shown.push_back(list.item_text(i));
    });
    EXPECT_EQ(d.do_modal(), IDOK);
    const std::vector<std::string> golden = golden_report();
    // 28 rows of header and one for each of the 3 markers make 31.
    ASSERT_EQ(golden.size(), 31u);
    EXPECT_EQ(shown, golden);
    EXPECT_TRUE(nothing_stored());
}

// A count beyond the arrays lists the first 200 markers; a cleared record
// lists none.
TEST_F(Tarnis_MarkerDialogs, statistics_report_marker_lines) {
    constexpr std::size_t header = 28;
    CMarkOut d;
    EXPECT_EQ(d.lines(tarnis::report_target::list).size(), header);
    // The count row still reports 250, while the marker rows stop at 200, giving 28 + 200 = 228
    // lines.
    d.stats.count = 250;
    d.signs.fill(-1);
    d.intensities.fill(1.0f);
    d.diameters.fill(995.0f);
    const std::vector<std::string> lines = d.lines(tarnis::report_target::list);
    // This one is an assertion because the next lines index the vector and call back(), which an
    // empty vector does not allow.
    ASSERT_EQ(lines.size(), header + 200);
    EXPECT_EQ(lines[1], " Number of All Markers                             250");
    EXPECT_EQ(lines.back(), " Marker # 200   Sign -1   Intensity 1.000   Diameter 995.00");
    // A negative count must behave like zero. Taken as an unsigned size it would become a huge
    // number of rows.
    d.stats.count = -1;
    EXPECT_EQ(d.lines(tarnis::report_target::list).size(), header);
}

} // namespace
