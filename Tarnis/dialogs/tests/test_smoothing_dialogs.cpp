// The smoothing and noise-filter dialogs, headless: templates, first values,
// range ends, radio codes and the rules of "Ranged Filters".
#include "tarnis/dialogs/smoothing_dialogs.h"

#include "dialog_checks.h"
#include "ui/data_exchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using tarnis_test::controls_of;
using ui::IDCANCEL;
using ui::IDOK;

using tarnis_test::make;
using tarnis_test::maker;
using tarnis_test::template_case;

// Adds nothing of its own: the tests take script, stored and nothing_stored from the base, and the
// class gives the suite its name.
class Tarnis_SmoothingDialogs : public tarnis_test::dialog_test {};

TEST_F(Tarnis_SmoothingDialogs, templates) {
    // The number after the radio buttons counts the whole group, not the buttons listed: 1650 to
    // 1668 makes 19 and 1671 to 1686 makes 16, though only a few of each are named here. Limits
    // inside the labels are compared as plain text; what an edit accepts is tested in range_ends,
    // where the Median diameter takes 299 and refuses 300.
    const std::vector<template_case> cases = {
        {make<CGauss>(),
         306,
         "Gaussian Filter",
         {{1427, "Filter Diameter (1-999)"}, {1424, "Iterations Number(1-999)"}},
         {},
         0,
         {1427, 1424},
         {}},
        {make<CMedian>(),
         305,
         "Median Filter Parameters",
         {{1427, "Filter Diameter (3-999)"}, {1424, "Iterations Number(1-999)"}},
         {},
         0,
         {1427, 1424},
         {}},
        {make<CFF>(),
         325,
         "Flat Round Filter Parameters",
         {{1513, "Filter Diameter (3 - 99)"}, {1514, "Iterations Number (1- 99)"}}},
        {make<CD3Filter>(),
         328,
         "3D Round Gaussian Filter",
         {{1527, "Filter Diameter (1 - 999)"},
          {1529, "Filter Height"},
          {1519, "MIN", "Image Intensity MIN/MAX"},
          {1521, "MAX", "Image Intensity MIN/MAX"},
          {1424, "Iterations Number (1-999)"}},
         {},
         0,
         {},
         {1519, 1521}},
        {make<CAuto_Wiener_filter>(),
         342,
         "Adaptive Wiener Filter",
         {{1624, "Filter Diameter (3 - 999)"}, {1626, "Scale Coefficient (0.001 - 1000.)"}}},
        {make<CSpeckle>(),
         344,
         "Speckle-Cell Structure Removing Filter",
         {{1634, "Filter Diameter (3-99)"}, {1637, "Iterations Number (1-99)"}}},
        {make<CCrimmins>(),
         346,
         "Morphological Speckle Removal by Crimmins",
         {{1647, "Iterations Number (1-99)"}}},
        {make<CRanged_Filters>(),
         339,
         "Ranged Filters",
         {{1604, "Iterations Number (1-999)"},
          {1588, "MAX", "Image"},
          {1589, "MIN", "Image"},
          {1593, "MAX", "User Defined"},
          {1594, "MIN", "User Defined"},
          {1603, "Filter Diameter (3-999)"},
          {1610, "Threshold (~0.001-1000.)"}},
         {{1599, "Wiener", "Filter Type"},
          {1600, "Gauss", "Filter Type"},
          {1601, "Median", "Filter Type"},
          {1608, "3D Fast", "Filter Type"}},
         4,
         {},
         {1588, 1589}},
        {make<Cs3x3iter>(),
         347,
         "3x3 Iterative Filters Set",
         {{1669, "Iterations Number (1-99)"}},
         {{1650, "Smoothing", "Filter Type"},
          {1653, "Sobel West", "Filter Type"},
          {1659, "Laplace Diagonal Cross", "Filter Type"},
          {1665, "Thin Edge Enhance Normal", "Filter Type"},
          {1668, "Thin Laplace Square Diagonal", "Filter Type"}},
         19},
        {make<Cmorph>(),
         348,
         "Morphological Filters Set",
         {{1687, "Filter Diameter (3-99)"}},
         {{1671, "Dilation", "Filter Type"},
          {1678, "D-E,Q Gradient", "Filter Type"},
          {1684, "Black TopHat", "Filter Type"},
          {1686, "Close-Open Filter", "Filter Type"}},
         16},
    };
    for (const template_case &c : cases)
        tarnis_test::check_template(c);
}

// One dialog opened with nothing stored, and what it must show then; texts pairs a control id with
// its expected text.
struct first_use_case {
    // A factory and not an object, so that each pass of the loop builds its own fresh dialog.
    maker dialog;
    std::string caption;
    std::vector<std::pair<int, std::string>> texts;
    int checked = 0; // the checked radio button, 0 for none
};

TEST_F(Tarnis_SmoothingDialogs, first_use_shows_the_defaults) {
    const std::vector<first_use_case> cases = {
        {make<CGauss>(), "Gaussian Filter", {{1427, "3"}, {1424, "1"}}},
        {make<CMedian>(), "Median Filter Parameters", {{1427, "3"}, {1424, "1"}}},
        {make<CFF>(), "Flat Round Filter Parameters", {{1513, "3"}, {1514, "1"}}},
        {make<CD3Filter>(),
         "3D Round Gaussian Filter",
         {{1527, "3"}, {1529, "10"}, {1424, "1"}, {1519, "0"}, {1521, "0"}}},
        {make<CAuto_Wiener_filter>(), "Adaptive Wiener Filter", {{1624, "3"}, {1626, "1"}}},
        {make<CSpeckle>(), "Speckle-Cell Structure Removing Filter", {{1634, "5"}, {1637, "1"}}},
        {make<CCrimmins>(), "Morphological Speckle Removal by Crimmins", {{1647, "1"}}},
        {make<CRanged_Filters>(),
         "Ranged Filters",
         {{1604, "1"}, {1603, "3"}, {1610, "0.1"}, {1593, "0"}, {1594, "0"}},
         1600},
        {make<Cs3x3iter>(), "3x3 Iterative Filters Set", {{1669, "1"}}, 1650},
        {make<Cmorph>(), "Morphological Filters Set", {{1687, "3"}}, 1671},
    };
    for (const first_use_case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        std::vector<std::string> shown;
        // -1 tells a callback that never ran from 0, which is the valid result for a dialog with
        // no checked button.
        int checked = -1;
        script->dialog(c.caption)
            .then([&](ui::window &) {
                for (const auto &[id, text] : c.texts)
                    shown.push_back(d->get_item_text(id));
                // The span 1000 to 2000 takes in the expected buttons 1600, 1650 and 1671, so one
                // call serves each dialog in the table.
                checked = d->get_checked_radio_button(1000, 2000);
            })
            .cancel();
        EXPECT_EQ(d->do_modal(), IDCANCEL);
        // Needed before the loop, which runs over shown: if the callback never ran, shown is empty
        // and the loop would pass without comparing anything.
        ASSERT_EQ(shown.size(), c.texts.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], c.texts[i].second) << c.texts[i].first;
        EXPECT_EQ(checked, c.checked);
    }
    // The dialogs were all cancelled, so showing the defaults must not have written them to the
    // settings.
    EXPECT_TRUE(nothing_stored());
}

TEST_F(Tarnis_SmoothingDialogs, range_ends) {
    const std::string median = "Median Filter Parameters", gauss = "Gaussian Filter";
    // The last field is the expected message, empty where the text is accepted. Limits are
    // inclusive: 1000 iterations pass and 1001 are refused. Text that is no number at all, such as
    // "abc", gets a message without a range, and "an integer" or "a number" in it tells which kind
    // of value the field takes. The Morphological diameter is of the second kind, with 2.99 as its
    // lower limit, so 3 passes and 2.98 does not.
    const std::vector<tarnis_test::range_case> cases = {
        {make<CMedian>(), median, 1427, "300", "Please enter an integer between 3 and 299."},
        {make<CMedian>(), median, 1427, "299", ""},
        {make<CMedian>(), median, 1427, "2", "Please enter an integer between 3 and 299."},
        {make<CFF>(), "Flat Round Filter Parameters", 1513, "500", ""},
        {make<CGauss>(), gauss, 1424, "1000", ""},
        {make<CGauss>(), gauss, 1424, "1001", "Please enter an integer between 1 and 1000."},
        {make<CMedian>(), median, 1424, "1000", ""},
        {make<CMedian>(), median, 1424, "1001", "Please enter an integer between 1 and 1000."},
        {make<CGauss>(), gauss, 1427, "0", "Please enter an integer between 1 and 999."},
        {make<CD3Filter>(), "3D Round Gaussian Filter", 1527, "1", ""},
        {make<CAuto_Wiener_filter>(), "Adaptive Wiener Filter", 1624, "1", ""},
        {make<CAuto_Wiener_filter>(), "Adaptive Wiener Filter", 1626, "0",
         "Please enter a number between 1e-06 and 1e+06."},
        {make<Cmorph>(), "Morphological Filters Set", 1687, "3", ""},
        {make<Cmorph>(), "Morphological Filters Set", 1687, "2.98",
         "Please enter a number between 2.99 and 99.01."},
        {make<CSpeckle>(), "Speckle-Cell Structure Removing Filter", 1637, "100",
         "Please enter an integer between 1 and 99."},
        {make<CGauss>(), gauss, 1427, "abc", "Please enter an integer."},
        {make<CSpeckle>(), "Speckle-Cell Structure Removing Filter", 1634, "abc",
         "Please enter a number."},
    };
    for (const tarnis_test::range_case &c : cases) {
        // Several cases share a caption, so the id and the typed text are needed to tell which one
        // failed.
        SCOPED_TRACE(c.caption + " " + std::to_string(c.id) + " " + c.text);
        tarnis_test::check_range(script, c);
    }
}

// The controls but the four type buttons, with the enabled flags of the two
// edits the rules switch left out: what a type click must not change.
std::vector<tarnis_test::control_state> untouched_by_type(const ui::dialog &d) {
    std::vector<tarnis_test::control_state> out;
    // Each state is a copy, so clearing a flag below changes only the list returned and not the
    // dialog.
    for (auto state : controls_of(d)) {
        // In the control_state tuple, field 0 is the control id and field 3 the enabled flag.
        const int id = std::get<0>(state);
        if (id == 1599 || id == 1600 || id == 1601 || id == 1608)
            continue;
        // Only the flag is levelled. The rest of the state of these two edits stays in the
        // comparison, so a type click that changed their text would still be noticed.
        if (id == 1604 || id == 1610)
            std::get<3>(state) = false;
        out.push_back(state);
    }
    return out;
}

// After opening and after each type click: the code, its one button checked,
// the threshold only for Wiener and 3D Fast, iterations for all but Wiener.
TEST_F(Tarnis_SmoothingDialogs, ranged_filters_type_clicks) {
    // One click and the state expected after it. The steps run in a single opening, so each starts
    // from what the one before left behind.
    struct step {
        int click; // 0: the opening
        int code;
        bool threshold_on;
        bool iterations_on;
    };
    // The dialog opens on Gauss, code 2. The order makes both edits change in both directions:
    // 1599 turns the threshold on and the iterations off, 1601 reverses both, 1608 has both on,
    // and the last two steps go through Gauss back to Wiener.
    const std::vector<step> steps = {{0, 2, false, true},    {1599, 1, true, false},
                                     {1601, 3, false, true}, {1608, 4, true, true},
                                     {1600, 2, false, true}, {1599, 1, true, false}};
    // Ordered by code, so the button for a code is buttons[code - 1]: code 4 gives 1608. The ids
    // are not consecutive, so the code cannot be had by subtracting 1599.
    const int buttons[] = {1599, 1600, 1601, 1608};
    CRanged_Filters d;
    // A single scripted opening; the loop only appends clicks and checks to it, and they run in
    // this order inside do_modal.
    auto &entry = script->dialog("Ranged Filters");
    std::vector<tarnis_test::control_state> opened;
    for (const step &s : steps) {
        if (s.click != 0)
            entry.click(s.click);
        // The callbacks run after the loop has ended, so each takes its own copy of s. opened is
        // shared by reference, because the first callback fills it and the later ones compare with
        // it.
        entry.then([&, s](ui::window &) {
            SCOPED_TRACE(s.click);
            if (s.click == 0)
                opened = untouched_by_type(d);
            EXPECT_EQ(untouched_by_type(d), opened);
            EXPECT_EQ(d.m_Ranged_Filters_kind, s.code);
            // Counted button by button, because get_checked_radio_button returns a single id and
            // would not show that a second button is checked too.
            int checked = 0;
            for (int id : buttons)
                checked += d.is_dlg_button_checked(id);
            EXPECT_EQ(checked, 1);
            EXPECT_EQ(d.get_checked_radio_button(1599, 1608), buttons[s.code - 1]);
            EXPECT_EQ(d.is_item_enabled(1610), s.threshold_on);
            EXPECT_EQ(d.is_item_enabled(1604), s.iterations_on);
        });
    }
    entry.cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_TRUE(nothing_stored());
}

// A disabled field still takes part: with Wiener chosen, bad iterations refuse OK.
TEST_F(Tarnis_SmoothingDialogs, ranged_filters_disabled_field_validated_and_stored) {
    CRanged_Filters d;
    script->dialog("Ranged Filters")
        .click(1599)
        .then([&](ui::window &) {
            // Makes sure the edit is really disabled; otherwise the refusal that follows would
            // prove nothing about disabled fields.
            ASSERT_FALSE(d.is_item_enabled(1604));
            // 0 is below the lower limit of 1. set_item_text changes the text although the edit is
            // disabled.
            d.set_item_text(1604, "0");
        })
        .ok()
        .then([&](ui::window &) { d.set_item_text(1604, "17"); })
        .ok();
    // Answers the message that the first OK brings up. The dialog stays open after it, so the
    // script can put in 17 and the second OK closes it.
    script->answer(IDOK, "Please enter an integer between 1 and 999.");
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(stored("Ranged_Filters", "m_Ranged_Filters_iter"), "17");
    EXPECT_EQ(stored("Ranged_Filters", "m_Ranged_Filters_kind"), "1");

    CRanged_Filters gauss;
    // The scripted set does not get through to the disabled edit, unlike set_item_text above: the
    // value stored below is still the first one, 0.1, written with a decimal comma, and not 5.
    script->dialog("Ranged Filters").click(1600).set(1610, "5").ok(); // threshold disabled
    EXPECT_EQ(gauss.do_modal(), IDOK);
    EXPECT_FALSE(gauss.is_item_enabled(1610));
    EXPECT_EQ(stored("Ranged_Filters", "m_Ranged_Filters_thr"), "0,1");
}

// The operation puts the image's range into both pairs; from the second
// opening on, the stored user pair replaces its own.
TEST_F(Tarnis_SmoothingDialogs, ranged_filters_image_and_user_pairs) {
    // One opening with the image's range, what the user types, and the four texts expected before
    // typing. The typed values are either both given or both null, since only the maximum is
    // tested for null.
    struct opening {
        float image_min, image_max;
        const char *user_max_typed;
        const char *user_min_typed;
        std::vector<std::string> shown; // 1588, 1589, 1593, 1594
    };
    // The first opening has nothing stored, so both pairs show 8.5 and -2; then 5 and 1 are typed
    // and OK stores them. The second brings 12 and -4: the image pair shows these, while the user
    // pair shows 5 and 1.
    const std::vector<opening> openings = {
        {-2.0f, 8.5f, "5", "1", {"8.5", "-2", "8.5", "-2"}},
        {-4.0f, 12.0f, nullptr, nullptr, {"12", "-4", "5", "1"}},
    };
    for (const opening &o : openings) {
        // A new object for each opening, so the 5 and 1 of the second can come only from the
        // settings.
        CRanged_Filters d;
        d.m_image_min = d.m_Ranged_Filters_min_value = o.image_min;
        d.m_image_max = d.m_Ranged_Filters_max_value = o.image_max;
        std::vector<std::string> shown;
        auto &entry = script->dialog("Ranged Filters").then([&](ui::window &) {
            // The maximum comes before the minimum in each pair, the same order as in the expected
            // texts.
            for (int id : {1588, 1589, 1593, 1594})
                shown.push_back(d.get_item_text(id));
        });
        if (o.user_max_typed)
            entry.set(1593, o.user_max_typed).set(1594, o.user_min_typed);
        entry.ok();
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_EQ(shown, o.shown);
    }
}

// Each button gives its code and is then the only one checked.
TEST_F(Tarnis_SmoothingDialogs, radio_codes) {
    // Each reader casts the dialog to the type that the factory in its own row makes; the two must
    // be changed together, or the static_cast is invalid.
    const tarnis_test::radio_group_case groups[] = {
        {make<Cs3x3iter>(), "3x3 Iterative Filters Set", tarnis_test::consecutive(1650, 1668), 1650,
         1668, [](ui::dialog &d) { return static_cast<Cs3x3iter &>(d).m_kind; }},
        {make<Cmorph>(), "Morphological Filters Set", tarnis_test::consecutive(1671, 1686), 1671,
         1686, [](ui::dialog &d) { return static_cast<Cmorph &>(d).m_kind; }},
    };
    for (const auto &g : groups)
        tarnis_test::check_radio_group(script, g);
}

// A stored code that matches no button checks none and is stored unchanged.
TEST_F(Tarnis_SmoothingDialogs, radio_code_matching_no_button) {
    // Code n belongs to button 1649 + n, so 7 checks 1656. Codes 0 and 20 would be 1649 and 1669,
    // just outside the group of 1650 to 1668, and therefore check nothing.
    const std::vector<std::pair<std::string, int>> cases = {{"0", 0}, {"20", 0}, {"7", 1656}};
    for (const auto &[text, checked] : cases) {
        SCOPED_TRACE(text);
        // Written before the dialog opens, since opening is when the stored code is taken over.
        qor::reg_set_string("s3x3iter", "m_kind", text);
        Cs3x3iter d;
        int shown = -1;
        script->dialog("3x3 Iterative Filters Set")
            .then([&](ui::window &) { shown = d.get_checked_radio_button(1650, 1668); })
            .ok();
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_EQ(shown, checked);
        // OK must hand back the loaded code even with no button checked; falling back to 0 or to
        // the first button would lose 20.
        EXPECT_EQ(d.m_kind, std::stoi(text));
        EXPECT_EQ(stored("s3x3iter", "m_kind"), text);
    }
}

// The handlers the dialogs map and leave empty change nothing.
TEST_F(Tarnis_SmoothingDialogs, empty_handlers) {
    using members_of = std::function<std::vector<float>(ui::dialog &)>;
    // The readers return all values as float, so that one function type serves dialogs with int
    // and float members alike. The small whole numbers used here convert exactly.
    const members_of median = [](ui::dialog &d) {
        auto &m = static_cast<CMedian &>(d);
        return std::vector<float>{float(m.m_diameter), float(m.m_iter)};
    };
    const members_of d3 = [](ui::dialog &d) {
        auto &m = static_cast<CD3Filter &>(d);
        return std::vector<float>{m.m_rl, m.m_rlev, float(m.m_iter), m.m_image_min, m.m_image_max};
    };
    const members_of gauss = [](ui::dialog &d) {
        auto &m = static_cast<CGauss &>(d);
        return std::vector<float>{float(m.m_diameter), float(m.m_iter)};
    };
    // One event sent to one control. members must be the reader for the type that dialog makes,
    // because it casts without checking.
    struct handler_case {
        maker dialog;
        std::string caption;
        members_of members;
        ui::event e;
        int id;
    };
    const std::vector<handler_case> cases = {
        {make<CMedian>(), "Median Filter Parameters", median, ui::event::change, 1427},
        {make<CMedian>(), "Median Filter Parameters", median, ui::event::change, 1424},
        {make<CD3Filter>(), "3D Round Gaussian Filter", d3, ui::event::change, 1424},
        {make<CD3Filter>(), "3D Round Gaussian Filter", d3, ui::event::change, 1527},
        {make<CD3Filter>(), "3D Round Gaussian Filter", d3, ui::event::change, 1529},
        {make<CGauss>(), "Gaussian Filter", gauss, ui::event::clicked, 1425},
    };
    for (const handler_case &c : cases) {
        SCOPED_TRACE(c.caption + " " + std::to_string(c.id));
        auto d = c.dialog();
        script->dialog(c.caption)
            .then([&](ui::window &) {
                // Both snapshots are taken before the event: the controls show a change on the
                // screen side, the members one in the dialog's own values.
                const auto controls = controls_of(*d);
                const auto members = c.members(*d);
                // Without this check, an event that no handler is mapped for would pass too, as it
                // also changes nothing.
                EXPECT_TRUE(d->notify(c.e, c.id)); // mapped
                EXPECT_EQ(controls_of(*d), controls);
                EXPECT_EQ(c.members(*d), members);
            })
            .cancel();
        EXPECT_EQ(d->do_modal(), IDCANCEL);
    }
    EXPECT_TRUE(nothing_stored());
}

} // namespace
