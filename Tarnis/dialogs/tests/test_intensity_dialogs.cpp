// The intensity and arithmetic dialogs, headless: templates, radio codes,
// ranges and the divide check, the enabling rules of "Cut off Intensities"
// and "Flood ROI", last-used values and stored settings.
#include "tarnis/dialogs/intensity_dialogs.h"

#include "dialog_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// Runs eight dialogs without a display, mostly through tables of cases. A test queues clicks,
// texts and checks on the script under the dialog's caption, then calls do_modal, which plays them
// in order; the members, the stored settings and the messages are compared during or after that
// call. Dialogs take their starting values from class-wide statics and from the settings store, so
// both are state that one case can leave to the next. The captions below are what the script is
// keyed by, so they have to match the templates exactly.
const std::string arithmetic = "Arithmetic Operations with Constant";
const std::string image_arith = "Image Simple Arithmetic";
const std::string cut_off = "Cut off Intensities (Clipping of Intensity Values Range)";
const std::string flood = "Flood ROI With User Defined Value";
const std::string fill_up = "Eight Connected Float Fill Up";
const std::string spread = "Spread";
const std::string contrast = "Change Image Contrast";
const std::string hpeq = "Image Histogram/Plateau Equalization";

using Tarnis_IntensityDialogs = tarnis_test::dialog_test;

TEST_F(Tarnis_IntensityDialogs, templates) {
    // The rows are filled by position, so empty braces and zeros hold the place of things a dialog
    // lacks: CCut_Off has no radio buttons, hence {} and 0 before its later lists.
    const std::vector<tarnis_test::template_case> cases = {
        {make<CArithmetic>(),
         329,
         arithmetic,
         {{1534, "Constant"},
          {1536, "MIN", "Image Intensity MIN/MAX"},
          {1537, "MAX", "Image Intensity MIN/MAX"}},
         {{1530, "Add"}, {1531, "Subtract"}, {1532, "Multiply"}, {1533, "Divide"}},
         4,
         {},
         {1536, 1537}},
        {make<CImageArith>(),
         362,
         image_arith,
         {},
         {{1829, "Add"}, {1830, "Subtract"}, {1831, "Multiply"}, {1832, "Divide"}},
         4},
        {make<CCut_Off>(),
         333,
         cut_off,
         {{1554, "MAX"}, {1556, "MIN"}, {1562, "MAX Threshold"}, {1564, "MIN Threshold"}},
         {},
         0,
         {},
         {1554, 1556},
         {{1550, "Cut Above"}, {1552, "Cut Below"}}},
        {make<CFlood>(),
         340,
         flood,
         {{1611, "MAX"}, {1614, "MIN"}, {1616, "User Defined Value"}},
         {},
         0,
         {},
         {1611, 1614},
         {{2150, "Set ON to fill BackGround"}}},
        {make<ecfillup>(),
         304,
         fill_up,
         {{1413, "Set Preferrable SCALE (Standard is 1.0)"}},
         {{1405, "North [0]"},
          {1406, "NE [1]"},
          {1407, "East [2]"},
          {1408, "SE [3]"},
          {1409, "South [4]"},
          {1410, "SW [5]"},
          {1411, "West [6]"},
          {1412, "NW [7]"}},
         8,
         {},
         {},
         {{1414, " Set ON to fill BackGround Regions"}}},
        {make<CSpread>(),
         308,
         spread,
         {{1428, "INT Range of Spread in pixels of the foreground inside the background"}},
         {},
         0,
         {1428}},
        {make<CContrast>(), 326, contrast, {{1515, "Nonlinear Contrast Value (0.01-100.0)"}}},
        {make<CHPEQ>(),
         324,
         hpeq,
         {{1512, "Histogram/Plateau Fade (0.0 - 1.0 )"}},
         {{1509, "Direct Method", "Histogram Equalization Type"},
          {1510, "Random Choice", "Histogram Equalization Type"},
          {1511, "Adaptive Method", "Histogram Equalization Type"}},
         3},
    };
    for (const auto &c : cases)
        tarnis_test::check_template(c);
    EXPECT_EQ(ecfillup().get_template().find(9101)->text,
              "Preferrable Direction if SCALE != 1  Direction 0=4, 1=5 and so on");
    const std::vector<std::pair<maker, std::string>> sections = {
        {make<CArithmetic>(), "Arithmetic"}, {make<CImageArith>(), "ImageArith"},
        {make<CCut_Off>(), "Cut_Off"},       {make<CFlood>(), "Flood"},
        {make<ecfillup>(), "ecfillup"},      {make<CSpread>(), "Spread"},
        {make<CContrast>(), "Contrast"},     {make<CHPEQ>(), "HPEQ"}};
    // The maker returns a general dialog, while section() belongs to operation_dialog. The
    // unchecked cast holds only as long as each dialog in the list derives from that class. The
    // names matter beyond this test, since they are the sections under which settings are stored.
    for (const auto &[dialog, section] : sections)
        EXPECT_EQ(static_cast<tarnis::operation_dialog &>(*dialog()).section(), section);
}

TEST_F(Tarnis_IntensityDialogs, radio_codes) {
    using tarnis_test::consecutive;
    // Codes follow the button order and count from 1, so 1531 gives af 2; ecfillup passes 0 as the
    // start instead, so 1410 gives direction 5.
    const tarnis_test::radio_group_case groups[] = {
        {make<CArithmetic>(), arithmetic, consecutive(1530, 1533), 1530, 1533,
         member<CArithmetic>(&CArithmetic::af), false}, // "Divide" by 0 is refused
        {make<CImageArith>(), image_arith, consecutive(1829, 1832), 1829, 1832,
         member<CImageArith>(&CImageArith::oper)},
        {make<ecfillup>(), fill_up, consecutive(1405, 1412, 0), 1405, 1412,
         member<ecfillup>(&ecfillup::direction)},
        {make<CHPEQ>(), hpeq, consecutive(1509, 1511), 1509, 1511, member<CHPEQ>(&CHPEQ::ihist)},
    };
    for (const auto &g : groups)
        tarnis_test::check_radio_group(script, g);
}

// One attempt to press OK. The clicks are played before the texts, so a radio button or box is
// already set when the values are entered.
struct entry_case {
    maker dialog;
    std::string caption;
    std::vector<int> clicks;
    std::vector<std::pair<int, std::string>> texts;
    std::string message; // empty: accepted
};

// Range ends and the divide check: a refused value keeps the dialog open and
// stores nothing.
TEST_F(Tarnis_IntensityDialogs, ranges_and_divide_check) {
    const std::string constant_range = "Please enter a number between -1e+10 and 1e+10.";
    const std::string too_small = "Constant is too close to 0 for Divide\n\nEnter another value";
    // Range ends count as inside: 1e10 passes and 1.1e10 is refused. The divide check goes by
    // magnitude, so -9e-11 is refused although it is negative, while 1e-10 just passes; with
    // "Multiply" a 0 is accepted. The last two rows put the max threshold below the min threshold,
    // which passes while no more than one box is on.
    const std::vector<entry_case> cases = {
        {make<CArithmetic>(), arithmetic, {}, {{1534, "1e10"}}, ""},
        {make<CArithmetic>(), arithmetic, {}, {{1534, "-1e10"}}, ""},
        {make<CArithmetic>(), arithmetic, {}, {{1534, "1.1e10"}}, constant_range},
        {make<CArithmetic>(), arithmetic, {}, {{1534, "-1.1e10"}}, constant_range},
        {make<CArithmetic>(), arithmetic, {1533}, {{1534, "0"}}, too_small},
        {make<CArithmetic>(), arithmetic, {1533}, {{1534, "-9e-11"}}, too_small},
        {make<CArithmetic>(), arithmetic, {1533}, {{1534, "2"}}, ""},
        {make<CArithmetic>(), arithmetic, {1533}, {{1534, "1e-10"}}, ""},
        {make<CArithmetic>(), arithmetic, {1532}, {{1534, "0"}}, ""},
        {make<ecfillup>(), fill_up, {}, {{1413, "1e-6"}}, ""},
        {make<ecfillup>(), fill_up, {}, {{1413, "1e6"}}, ""},
        {make<ecfillup>(),
         fill_up,
         {},
         {{1413, "9e-7"}},
         "Please enter a number between 1e-06 and 1e+06."},
        {make<CSpread>(), spread, {}, {{1428, "0"}}, ""},
        {make<CSpread>(), spread, {}, {{1428, "1024"}}, ""},
        {make<CSpread>(),
         spread,
         {},
         {{1428, "1025"}},
         "Please enter an integer between 0 and 1024."},
        {make<CContrast>(), contrast, {}, {{1515, "0.01"}}, ""},
        {make<CContrast>(), contrast, {}, {{1515, "100"}}, ""},
        {make<CContrast>(),
         contrast,
         {},
         {{1515, "0.009"}},
         "Please enter a number between 0.01 and 100."},
        {make<CHPEQ>(), hpeq, {}, {{1512, "0"}}, ""},
        {make<CHPEQ>(), hpeq, {}, {{1512, "1"}}, ""},
        {make<CHPEQ>(), hpeq, {}, {{1512, "1.01"}}, "Please enter a number between 0 and 1."},
        {make<CCut_Off>(), cut_off, {1552}, {{1562, "-5"}, {1564, "5"}}, ""}, // both off
        {make<CCut_Off>(), cut_off, {}, {{1562, "-5"}, {1564, "5"}}, ""},     // below alone
    };
    for (const entry_case &c : cases) {
        // front() needs at least one text, so a new row must not leave that list empty.
        SCOPED_TRACE(c.caption + " " + c.texts.front().second);
        // An earlier accepted case may have stored its values; removing the file keeps them from
        // reaching this case's opening and its nothing_stored check.
        std::filesystem::remove(home / "settings.ini");
        const bool accepted = c.message.empty();
        auto d = c.dialog();
        bool open = false;
        auto &entry = script->dialog(c.caption);
        for (int id : c.clicks)
            entry.click(id);
        for (const auto &[id, text] : c.texts)
            entry.set(id, text);
        entry.ok();
        // The refused OK must leave the dialog running, so a further step notes that it hasn't
        // ended and Cancel then closes it. The message box needs its own queued answer. In
        // accepted cases this step isn't added and open stays false.
        if (!accepted) {
            entry.then([&](ui::window &) { open = !d->ended(); }).cancel();
            script->answer(IDOK, c.message);
        }
        // IDCANCEL for a refused value shows that it was the later Cancel, and not the OK, that
        // ended the dialog.
        EXPECT_EQ(d->do_modal(), accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(open, !accepted);
        if (!accepted) {
            EXPECT_TRUE(nothing_stored());
        }
    }
}

// The digits-only edit takes no "-".
TEST_F(Tarnis_IntensityDialogs, spread_takes_digits_only) {
    CSpread d;
    // The "-" is dropped and both digits stay, so the result is 25 rather than -25 or a range
    // message.
    script->dialog(spread).type(1428, "-25").ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(d.m_spread, 25);
}

// The operation's display values as the disabled edits show them; an image
// without processed pixels gives 1e30 and -1e30.
TEST_F(Tarnis_IntensityDialogs, display_values) {
    CArithmetic d;
    d.m_image_min = 1e30f;
    d.m_image_max = -1e30f;
    script->dialog(arithmetic)
        .then([&](ui::window &) {
            EXPECT_EQ(d.get_item_text(1536), "1e+30");
            EXPECT_EQ(d.get_item_text(1537), "-1e+30");
            EXPECT_FALSE(d.is_item_enabled(1536));
            EXPECT_FALSE(d.is_item_enabled(1537));
        })
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    // OK stores the dialog's settings, but the image's minimum is only displayed and must not
    // become a key.
    EXPECT_EQ(stored("Arithmetic", "m_image_min"), "absent");

    // "Cut off Intensities" reads back what its opening showed; the others keep
    // their members as they were.
    CCut_Off c;
    // The edit shows six significant digits, so 12.345678 becomes "12.3457", and reading that text
    // back leaves the shorter value in the member. -2.25 fits and comes back unchanged.
    c.m_image_max = 12.345678f;
    c.m_image_min = -2.25f;
    script->dialog(cut_off)
        .then([&](ui::window &) {
            EXPECT_EQ(c.get_item_text(1554), "12.3457");
            EXPECT_EQ(c.get_item_text(1556), "-2.25");
            EXPECT_EQ(c.m_image_max, 12.3457f);
        })
        .cancel();
    EXPECT_EQ(c.do_modal(), IDCANCEL);
    CFlood f;
    f.m_image_max = 12.345678f;
    script->dialog(flood)
        .then([&](ui::window &) { EXPECT_EQ(f.m_image_max, 12.345678f); })
        .cancel();
    EXPECT_EQ(f.do_modal(), IDCANCEL);
}

// Each threshold is editable exactly while its box is on, after opening and
// after each click; a click reads the controls first (its message for a bad
// number).
TEST_F(Tarnis_IntensityDialogs, cut_off_enabling) {
    // The state expected after one click. The two flags stand for the edits 1562 and 1564 and also
    // for m_key_max and m_key_min, which must agree with them.
    struct step {
        int click; // 0: the opening
        bool max_on, min_on;
    };
    struct opening {
        const char *key_max, *key_min; // null: the defaults
        std::vector<step> steps;
    };
    // By default only the lower threshold is on. Clicking 1550 flips the upper one and 1552 the
    // lower one, so the five steps go through all four combinations and end where they began. The
    // defaults come first because nothing in the loop clears the store once the second opening has
    // written to it.
    const opening openings[] = {
        {nullptr,
         nullptr,
         {{0, false, true},
          {1550, true, true},
          {1552, true, false},
          {1550, false, false},
          {1552, false, true}}},
        {"1", "0", {{0, true, false}, {1552, true, true}}},
    };
    for (const opening &o : openings) {
        SCOPED_TRACE(o.key_max ? "stored" : "defaults");
        if (o.key_max) {
            // Both keys have to be in the store before the dialog opens, as its first step already
            // expects their values.
            qor::reg_set_string("Cut_Off", "m_key_max", o.key_max);
            qor::reg_set_string("Cut_Off", "m_key_min", o.key_min);
        }
        CCut_Off d;
        auto &entry = script->dialog(cut_off);
        for (const step &s : o.steps) {
            if (s.click)
                entry.click(s.click);
            // The step runs later, inside do_modal, so it keeps its own copy of s; d is taken by
            // reference because its members must be read as they are at that moment.
            entry.then([&d, s](ui::window &) {
                SCOPED_TRACE(s.click);
                EXPECT_EQ(d.is_item_enabled(1562), s.max_on);
                EXPECT_EQ(d.is_item_enabled(1564), s.min_on);
                EXPECT_EQ(d.m_key_max, int(s.max_on));
                EXPECT_EQ(d.m_key_min, int(s.min_on));
            });
        }
        entry.cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
    }

    // The upper box starts on, so the click turns it off. Reading the controls then stops at "abc"
    // with a message, yet m_key_max is already 0 and the edit must follow it.
    qor::reg_set_string("Cut_Off", "m_key_max", "1");
    CCut_Off d;
    script->dialog(cut_off)
        .set(1562, "abc")
        .click(1550)
        .then([&](ui::window &) {
            EXPECT_EQ(d.m_key_max, 0); // read before the bad field
            EXPECT_FALSE(d.is_item_enabled(1562));
        })
        .cancel();
    // Queued before do_modal, since the message appears while that call is running.
    script->answer(IDOK, "Please enter a number.");
    EXPECT_EQ(d.do_modal(), IDCANCEL);
}

// The box starts off unless the store holds m_bg = 1; a click flips m_bg and
// the value edit without reading the controls.
TEST_F(Tarnis_IntensityDialogs, flood_enabling) {
    struct opening {
        const char *stored_bg; // null: none
        int checked;
        std::vector<bool> value_on; // on opening, then after each of three clicks
    };
    // The edit is on exactly while the box is off, so each row alternates from its opening state.
    // The row without a stored value has to come first, because the loop never removes m_bg from
    // the store again.
    const opening openings[] = {
        {nullptr, 0, {true, false, true, false}},
        {"0", 0, {true, false, true, false}},
        {"1", 1, {false, true, false, true}},
    };
    for (const opening &o : openings) {
        SCOPED_TRACE(o.stored_bg ? o.stored_bg : "none");
        if (o.stored_bg)
            qor::reg_set_string("Flood", "m_bg", o.stored_bg);
        CFlood d;
        std::vector<bool> value_on;
        std::vector<int> bg;
        // Runs once on opening and once after each of the three clicks, giving four entries in
        // value_on and bg that belong together by index.
        const auto record = [&](ui::window &) {
            value_on.push_back(d.is_item_enabled(1616));
            bg.push_back(d.m_bg);
        };
        auto &entry = script->dialog(flood).then(record).then(
            [&](ui::window &) { EXPECT_EQ(d.is_dlg_button_checked(2150), o.checked); });
        // A text that would bring up a message if a click read the controls. The empty message
        // list at the end and m_Value still at 0 show that no click did.
        entry.set(1616, "not a number");
        for (int k = 0; k < 3; ++k)
            entry.click(2150).then(record);
        entry.cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_EQ(value_on, o.value_on);
        // m_bg must be the opposite of the edit's state at every recorded moment, not just at the
        // end.
        for (std::size_t k = 0; k < bg.size(); ++k)
            EXPECT_EQ(bg[k], value_on[k] ? 0 : 1) << k;
        EXPECT_EQ(d.m_Value, 0.0f); // never read
    }
    EXPECT_TRUE(messages().empty());
}

// Each constructor starts from the last-used values, but "Image Arithmetic"
// always from "Add" and "Flood ROI" always with the box off.
TEST_F(Tarnis_IntensityDialogs, constructors_take_the_last_used_values) {
    // The statics are filled by position: for CCut_Off the max key, the min key, then the max and
    // min thresholds. CFlood's hold the value alone, which is why m_bg is expected to be 0 below
    // whatever was used last.
    CArithmetic::statics = {2.5f, 3};
    CCut_Off::statics = {1, 0, 50.0f, -5.0f};
    CFlood::statics = {7.5f};
    ecfillup::statics = {0.5f, 6, 1};
    CSpread::statics = {99};
    CContrast::statics = {2.0f};
    CHPEQ::statics = {0.25f, 3};
    const CArithmetic a;
    EXPECT_EQ(std::make_pair(a.m_constant, a.af), std::make_pair(2.5f, 3));
    const CCut_Off c;
    // The whole numbers are turned into floats so that one comparison covers all the members;
    // values this small convert exactly.
    EXPECT_EQ(std::vector<float>(
                  {float(c.m_key_max), float(c.m_key_min), c.m_Cut_Max_Value, c.m_Cut_Min_Value}),
              std::vector<float>({1, 0, 50, -5}));
    const CFlood f;
    EXPECT_EQ(f.m_Value, 7.5f);
    EXPECT_EQ(f.m_bg, 0);
    const ecfillup e;
    EXPECT_EQ(std::vector<float>({e.m_scale, float(e.direction), float(e.bg_fill_flag)}),
              std::vector<float>({0.5f, 6, 1}));
    EXPECT_EQ(CSpread().m_spread, 99);
    EXPECT_EQ(CContrast().m_contrast, 2.0f);
    const CHPEQ h;
    EXPECT_EQ(std::make_pair(h.m_fade, h.ihist), std::make_pair(0.25f, 3));
    EXPECT_EQ(CImageArith().oper, 1);
}

// "Image Arithmetic" opens with "Add" unless the store holds another code.
TEST_F(Tarnis_IntensityDialogs, image_arith_opens_with_the_stored_code) {
    // Codes count from 1, so a stored "3" checks 1829 + 2 = 1831. The case without a stored code
    // goes first, before the loop writes one.
    const std::vector<std::pair<const char *, int>> cases = {{nullptr, 1829}, {"3", 1831}};
    for (const auto &[text, checked] : cases) {
        if (text)
            qor::reg_set_string("ImageArith", "oper", text);
        CImageArith d;
        int shown = 0;
        script->dialog(image_arith)
            .then([&](ui::window &) { shown = d.get_checked_radio_button(1829, 1832); })
            .cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_EQ(shown, checked);
    }
}

// OK stores every key under the dialog's section (floats with a decimal
// comma) and a new dialog shows them; Cancel stores nothing and leaves the
// last-used values.
TEST_F(Tarnis_IntensityDialogs, settings_round_trip) {
    // One dialog's edits, the lines they must leave in the settings file and what a later opening
    // must show. The same clicks and texts are played twice, first ending in Cancel and then in
    // OK.
    struct settings_case {
        maker dialog;
        std::string caption, section;
        std::vector<int> clicks;
        std::vector<std::pair<int, std::string>> texts;
        std::vector<std::pair<std::string, std::string>> keys; // in the stored order
        std::vector<std::pair<int, std::string>> shown_again;
        int checked_again = 0; // the radio button checked on the second opening, 0: none
    };
    // The expected keys follow from the clicks. For CCut_Off the lower box is on by default and
    // 1550 adds the upper one, so both keys are "1"; for ecfillup, 1410 is the sixth button
    // counted from 0, hence direction 5, and 1414 turns bg_fill_flag on. A typed "-2.5" is stored
    // as "-2,5" and shown again with a point.
    const std::vector<settings_case> cases = {
        {make<CArithmetic>(),
         arithmetic,
         "Arithmetic",
         {1531},
         {{1534, "-2.5"}},
         {{"m_constant", "-2,5"}, {"af", "2"}},
         {{1534, "-2.5"}},
         1531},
        {make<CImageArith>(), image_arith, "ImageArith", {1832}, {}, {{"oper", "4"}}, {}, 1832},
        {make<CCut_Off>(),
         cut_off,
         "Cut_Off",
         {1550},
         {{1562, "900.5"}, {1564, "0.25"}},
         {{"m_key_min", "1"},
          {"m_key_max", "1"},
          {"m_Cut_Max_Value", "900,5"},
          {"m_Cut_Min_Value", "0,25"}},
         {{1562, "900.5"}, {1564, "0.25"}}},
        {make<CFlood>(),
         flood,
         "Flood",
         {},
         {{1616, "3.75"}},
         {{"m_Value", "3,75"}, {"m_bg", "0"}},
         {{1616, "3.75"}}},
        {make<ecfillup>(),
         fill_up,
         "ecfillup",
         {1410, 1414},
         {{1413, "0.125"}},
         {{"m_scale", "0,125"}, {"direction", "5"}, {"bg_fill_flag", "1"}},
         {{1413, "0.125"}},
         1410},
        {make<CSpread>(),
         spread,
         "Spread",
         {},
         {{1428, "17"}},
         {{"m_spread", "17"}},
         {{1428, "17"}}},
        {make<CContrast>(),
         contrast,
         "Contrast",
         {},
         {{1515, "0.5"}},
         {{"m_contrast", "0,5"}},
         {{1515, "0.5"}}},
        {make<CHPEQ>(),
         hpeq,
         "HPEQ",
         {1511},
         {{1512, "0.75"}},
         {{"m_fade", "0,75"}, {"ihist", "3"}},
         {{1512, "0.75"}},
         1511},
    };
    for (const settings_case &c : cases) {
        SCOPED_TRACE(c.caption);
        // What an opening shows of the edited controls.
        const auto opening_view = [&](ui::dialog &d) {
            std::vector<std::string> texts;
            for (const auto &[id, text] : c.texts)
                texts.push_back(d.get_item_text(id));
            texts.push_back(std::to_string(d.get_checked_radio_button(1400, 1900)));
            return texts;
        };
        std::vector<std::string> before_cancel, after_cancel;
        auto cancelled = c.dialog();
        auto &edited = script->dialog(c.caption).then(
            [&](ui::window &) { before_cancel = opening_view(*cancelled); });
        for (int id : c.clicks)
            edited.click(id);
        for (const auto &[id, text] : c.texts)
            edited.set(id, text);
        edited.cancel();
        EXPECT_EQ(cancelled->do_modal(), IDCANCEL);
        // This can only hold if the previous case left no settings file behind, which is why each
        // case removes it at its end.
        EXPECT_TRUE(nothing_stored());

        // A fresh dialog, built after the cancelled one has closed. If Cancel had kept any edit as
        // a last-used value, this opening would differ from the first one.
        auto d = c.dialog();
        auto &entry =
            script->dialog(c.caption).then([&](ui::window &) { after_cancel = opening_view(*d); });
        for (int id : c.clicks)
            entry.click(id);
        for (const auto &[id, text] : c.texts)
            entry.set(id, text);
        entry.ok();
        EXPECT_EQ(d->do_modal(), IDOK);
        EXPECT_EQ(after_cancel, before_cancel);
        std::string section_text = varnok_test::read_file(home / "settings.ini");
        std::size_t at = section_text.find("[" + c.section + "]");
        // Stops the test if the section is missing, since the searches below need a valid place to
        // start from.
        ASSERT_NE(at, std::string::npos);
        for (const auto &[key, text] : c.keys) {
            // The newlines on both sides demand a whole line, so a longer value or key name can't
            // match. The search only goes forward, which also checks the order of the keys. at
            // moves to the start of the match and not past it, because the newline that ends one
            // line is also the one that begins the next.
            const std::size_t line = section_text.find("\n" + key + "=" + text + "\n", at);
            EXPECT_NE(line, std::string::npos) << key; // stored, after the key before it
            at = line;
        }

        // A third dialog, opened after the OK, has to show the stored values; the Cancel keeps
        // this look from storing anything.
        auto again = c.dialog();
        std::vector<std::pair<int, std::string>> shown;
        int checked = 0;
        script->dialog(c.caption)
            .then([&](ui::window &) {
                for (const auto &[id, text] : c.shown_again)
                    shown.emplace_back(id, again->get_item_text(id));
                checked = again->get_checked_radio_button(1400, 1900);
            })
            .cancel();
        EXPECT_EQ(again->do_modal(), IDCANCEL);
        EXPECT_EQ(shown, c.shown_again);
        EXPECT_EQ(checked, c.checked_again);
        std::filesystem::remove(home / "settings.ini");
    }
    // The statics outlive each dialog, so they are put back for the tests that run after this one.
    tarnis_test::reset_statics();
}

// The handlers the dialogs map and leave empty change nothing.
TEST_F(Tarnis_IntensityDialogs, empty_handlers) {
    struct handler_case {
        maker dialog;
        std::string caption;
        ui::event e;
        int id;
    };
    const handler_case cases[] = {
        {make<CContrast>(), contrast, ui::event::change, 1515},
        {make<CHPEQ>(), hpeq, ui::event::change, 1512},
        {make<ecfillup>(), fill_up, ui::event::clicked, 1414},
    };
    for (const handler_case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        script->dialog(c.caption)
            .then([&](ui::window &) {
                const auto controls = tarnis_test::controls_of(*d);
                // The handler is called directly, because a scripted click on 1414 would itself
                // change the check box. notify must still return true, which tells a mapped but
                // empty handler from one that isn't mapped, and the controls must equal the
                // snapshot taken just before.
                EXPECT_TRUE(d->notify(c.e, c.id));
                EXPECT_EQ(tarnis_test::controls_of(*d), controls);
            })
            .cancel();
        EXPECT_EQ(d->do_modal(), IDCANCEL);
    }
}

} // namespace
