// The stored values of the edge-preserving, adaptive, enhancement, pattern,
// binary mask and precise marker search dialogs: number texts, last-used
// values against stored keys, values passed through, Cancel, and the use
// without a window.
#include "tarnis/dialogs/adaptive_filter_dialogs.h"
#include "tarnis/dialogs/binary_dialogs.h"
#include "tarnis/dialogs/edge_preserving_dialogs.h"
#include "tarnis/dialogs/enhancement_dialogs.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/dialogs/pattern_dialogs.h"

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
using ui::IDCANCEL;
using ui::IDOK;

class Tarnis_ParameterDialogSettings : public tarnis_test::dialog_test {
  protected:
    // The two edits of "Binary Mending (Linear Connectivity)" as it opens.
    std::vector<std::string> mending_texts(CMending &d) {
        std::vector<std::string> shown;
        script->dialog("Binary Mending (Linear Connectivity)")
            .then([&](ui::window &) {
                shown = {d.get_item_text(1580), d.get_item_text(1579)};
            })
            .ok();
        EXPECT_EQ(d.do_modal(), IDOK);
        return shown;
    }
};

// Numbers travel as text with a decimal comma; a point reads as well, and a
// text that does not parse leaves the member as it was (default or last-used).
TEST_F(Tarnis_ParameterDialogSettings, numbers_travel_with_a_decimal_comma) {
    struct loaded {
        std::string section, key, text;
        std::function<double()> load; // a new dialog's member after get_settings
        double expected;
    };
    const auto msam_bt = [] {
        CMSAM d;
        d.get_settings();
        return double(d.m_bt);
    };
    const auto kuw_nl = [] {
        CKuw d;
        d.get_settings();
        return double(d.m_nl);
    };
    const auto rs = [] {
        CR_sigma_filter d;
        d.get_settings();
        return d.m_Rs;
    };
    const auto radius = [] {
        CThickening d;
        d.get_settings();
        return double(d.m_Thickening_radius);
    };
    const std::vector<loaded> cases = {
        {"MSAM", "m_bt", "0,25", msam_bt, double(0.25f)},
        {"MSAM", "m_bt", "0.25", msam_bt, double(0.25f)},
        {"MSAM", "m_bt", "abc", msam_bt, double(0.6f)},
        {"Kuw", "m_nl", "7", kuw_nl, 7},
        {"Kuw", "m_nl", "abc", kuw_nl, 3},
        {"R_sigma_filter", "m_Rs", "0,5", rs, 0.5},
        {"R_sigma_filter", "m_Rs", "0.5", rs, 0.5},
        {"R_sigma_filter", "m_Rs", "abc", rs, 1.0},
        {"Thickening", "m_Thickening_radius", "abc", radius, 4.5},
        {"Thickening", "m_Thickening_radius", "6,5", radius, 6.5},
    };
    CThickening::statics.m_Thickening_radius = 4.5f;
    for (const loaded &c : cases) {
        SCOPED_TRACE(c.section + " " + c.key + " " + c.text);
        qor::reg_set_string(c.section, c.key, c.text);
        EXPECT_EQ(c.load(), c.expected);
    }

    // Floats with six significant digits, the double with sixteen.
    CMSAM msam;
    msam.m_alpha = 0.5f;
    msam.m_beta = 1.0f / 3;
    msam.write_settings();
    EXPECT_EQ(stored("MSAM", "m_alpha"), "0,5");
    EXPECT_EQ(stored("MSAM", "m_beta"), "0,333333");
    CR_sigma_filter third;
    third.m_Rs = 1.0 / 3;
    third.write_settings();
    EXPECT_EQ(stored("R_sigma_filter", "m_Rs"), "0,3333333333333333");
    CR_sigma_filter back;
    back.get_settings();
    EXPECT_EQ(back.m_Rs, 1.0 / 3);
}

// A new dialog starts from the last-used values; a stored key replaces its
// member when the dialog opens, in this process and in a later one.
TEST_F(Tarnis_ParameterDialogSettings, last_used_values_and_stored_keys) {
    using pair = std::vector<std::string>;
    {
        CMending first;
        EXPECT_EQ(mending_texts(first), (pair{"5", "5"}));
    }
    std::filesystem::remove(home / "settings.ini");
    CMending::statics = {7, 9}; // what the operation keeps after an OK
    {
        CMending d;
        EXPECT_EQ(mending_texts(d), (pair{"7", "9"}));
        EXPECT_EQ(stored_lines("Mending"), (pair{"m_Mending_maxiter=7", "m_Mending_length=9"}));
    }
    CMending::statics = {}; // a later process
    {
        CMending d;
        EXPECT_EQ(mending_texts(d), (pair{"7", "9"}));
    }
    CMending::statics = {11, 13};
    {
        CMending d;
        EXPECT_EQ(mending_texts(d), (pair{"7", "9"}));
    }
    std::filesystem::remove(home / "settings.ini");
    qor::reg_set_string("Mending", "m_Mending_length", "21");
    {
        CMending d;
        EXPECT_EQ(mending_texts(d), (pair{"11", "21"}));
    }

    // The other classes with last-used values open with them.
    struct opening {
        maker dialog;
        std::string caption;
        std::function<void()> keep; // what the operation kept after its OK
        int id;
        std::string text; // shown in edit id; empty: id is the button checked
    };
    const std::vector<opening> openings = {
        {make<CAutomark>(), "AutoMark Precise", [] { CAutomark::statics.m_hsq = 7.5f; }, 1439,
         "7.5"},
        {make<CAutomark>(), "AutoMark Precise", [] { CAutomark::statics.pos_neg = 1; }, 1429, ""},
        {make<CAutomarl>(), "Markers Search by Limited Marker's Number",
         [] { CAutomarl::statics.m_limit = 42; }, 1508, "42"},
        {make<CNoise>(), "Image Contamination by Noise Composer",
         [] { CNoise::statics.m_ratio = 0.25f; }, 1526, "0.25"},
        {make<CNoise>(), "Image Contamination by Noise Composer",
         [] { CNoise::statics.m_c_d = 12; }, 1528, "12"},
        {make<CR_sigma_filter>(), "R-Sigma Filter", [] { CR_sigma_filter::statics.m_Rs = 2.5; },
         1620, "2.5"},
        {make<CSpreading>(), "Binary 4/8 Connectivity Spreading",
         [] { CSpreading::statics.m_Spreading_connect = 8; }, 1584, ""},
        {make<CThickening>(), "Binary 4-Connectivity Filling",
         [] { CThickening::statics.m_Thickening_radius = 4.5f; }, 1577, "4.5"},
    };
    for (const opening &o : openings) {
        SCOPED_TRACE(o.caption + " " + std::to_string(o.id));
        tarnis_test::reset_statics();
        o.keep();
        auto d = o.dialog();
        std::string text;
        int checked = 0;
        script->dialog(o.caption)
            .then([&](ui::window &) {
                text = d->get_item_text(o.id);
                checked = d->is_dlg_button_checked(o.id);
            })
            .cancel();
        EXPECT_EQ(d->do_modal(), IDCANCEL);
        if (o.text.empty())
            EXPECT_EQ(checked, 1);
        else
            EXPECT_EQ(text, o.text);
    }
}

// "regime" has no control: it keeps its value through the settings. The
// section's keys of the other marker search stay as they are.
TEST_F(Tarnis_ParameterDialogSettings, automark_regime_passes_through) {
    qor::reg_set_string("Automark", "markers_shape", "1");
    qor::reg_set_string("Automark", "regime", "5");
    CAutomark unshown;
    unshown.get_settings();
    EXPECT_EQ(unshown.regime, 5);

    CAutomark d;
    script->dialog("AutoMark Precise").set(1439, "9").ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(d.regime, 5);
    EXPECT_EQ(stored_lines("Automark"),
              (std::vector<std::string>{"markers_shape=1", "regime=5", "m_is=1", "m_scale=4",
                                        "m_hsq=9", "pos_neg=-1"}));
}

// Cancel after edits and clicks stores nothing; the next opening shows what
// the last OK stored.
TEST_F(Tarnis_ParameterDialogSettings, cancel_after_edits_stores_nothing) {
    struct cancelled {
        maker dialog;
        std::string caption, section;
        int id;
        std::string accepted, edited;
        int click; // a switch or radio button clicked before Cancel
    };
    const std::vector<cancelled> cases = {
        {make<CKuwXX>(), "Kuwahara Symmetric Filter", "KuwXX", 2101, "7", "9", 2111},
        {make<CR_sigma_filter>(), "R-Sigma Filter", "R_sigma_filter", 1620, "2.5", "3.5", 0},
        {make<COver>(), "Border Management Blur", "Over", 1996, "-4.5", "8", 1982},
        {make<CDDP>(), "Digital Dynamic Development Process", "DDP", 2026, "2", "3", 2031},
        {make<CSpreading>(), "Binary 4/8 Connectivity Spreading", "Spreading", 1586, "12", "40",
         1584},
    };
    for (const cancelled &c : cases) {
        SCOPED_TRACE(c.caption);
        auto first = c.dialog();
        script->dialog(c.caption).set(c.id, c.accepted).ok();
        EXPECT_EQ(first->do_modal(), IDOK);
        const std::vector<std::string> lines = stored_lines(c.section);

        auto second = c.dialog();
        auto &entry = script->dialog(c.caption).set(c.id, c.edited);
        if (c.click)
            entry.click(c.click);
        entry.cancel();
        EXPECT_EQ(second->do_modal(), IDCANCEL);
        EXPECT_EQ(stored_lines(c.section), lines);

        auto third = c.dialog();
        std::string shown;
        script->dialog(c.caption)
            .then([&](ui::window &) { shown = third->get_item_text(c.id); })
            .cancel();
        EXPECT_EQ(third->do_modal(), IDCANCEL);
        EXPECT_EQ(shown, c.accepted);
    }
}

// The operations' use without a window: the range check and the settings work
// with no backend started.
TEST_F(Tarnis_ParameterDialogSettings, unshown_check_and_settings) {
    ui::stop();
    CMSAM msam;
    msam.m_pepper = -1e30f; // the pulse values have no range
    msam.m_salt = 1e30f;
    msam.m_nl = 2;
    EXPECT_EQ(msam.check_ranges(), "Please enter an integer between 3 and 69.");
    msam.m_nl = 69;
    msam.m_bt = 1;
    EXPECT_EQ(msam.check_ranges(), "Please enter a number between 0.01 and 0.99.");
    msam.m_bt = 0.99f;
    EXPECT_EQ(msam.check_ranges(), "");

    CNoise noise;
    noise.m_c_d = 7;
    noise.m_ratio = 0.75f;
    noise.write_settings();
    CAutomark automark;
    automark.m_hsq = 12.5f;
    automark.pos_neg = 1;
    automark.write_settings();
    CSoftFocus soft;
    EXPECT_EQ(soft.check_ranges(), "Please enter an integer between 3 and 999.");
    soft.m_diameter = 5;
    soft.write_settings();

    CNoise noise_back;
    noise_back.get_settings();
    EXPECT_EQ(noise_back.m_c_d, 7);
    EXPECT_EQ(noise_back.m_ratio, 0.75f);
    CAutomark automark_back;
    automark_back.get_settings();
    EXPECT_EQ(automark_back.m_hsq, 12.5f);
    EXPECT_EQ(automark_back.pos_neg, 1);
    EXPECT_EQ(automark_back.regime, 1);
    CSoftFocus soft_back;
    soft_back.get_settings();
    EXPECT_EQ(soft_back.m_diameter, 5);
    EXPECT_EQ(soft_back.check_ranges(), "");
    EXPECT_FALSE(ui::started());
}

} // namespace
