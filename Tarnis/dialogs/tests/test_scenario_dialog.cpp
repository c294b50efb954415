// "Automatic Convert Scenario", headless: the boxes after a fresh load, the
// field calculation's hold on its follow-up steps, the resection data, Cancel
// storing, and the step buttons through nested dialogs.
#include "tarnis/dialogs/scenario_dialog.h"

#include "pipeline_fixtures.h"
#include "tarnis/dialogs/resection_dialog.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using tarnis::Pipeline;
using ui::IDCANCEL;
using ui::IDOK;
using step = CConvertBin_01::step;

const std::string scenario = "Automatic Convert Scenario";
const int boxes[] = {1545, 1546, 1547, 1548, 1549, 1551, 1557, 1553,
                     2195, 1555, 1559, 2171, 1561, 2199, 1563, 2192};

class Tarnis_ScenarioDialog : public tarnis_test::pipeline_test {
  protected:
    // The resection data complete, so that "Resect Output Fields" may stay on.
    void resection_data() {
        // This reference leads to the shared field data, so the setup must come before the dialog
        // opens. One marker in each array and three nodes are enough for box 1563 to stay checked
        // in fresh_load.
        qor::field_data<double> &data = qor::get_field_data();
        data.mesh_markers = new qor::markersArray;
        data.mesh_markers->add_xy(1, 1, true, 1);
        data.image_markers = new qor::markersArray;
        data.image_markers->add_xy(1, 1, true, 1);
        data.master.set_nodes_number(0, 3);
    }
    // As the automatic convert does: every step on but "Resect Images".
    static void steps_on() {
        // Written straight into the shared Pipeline. Resim is left alone, which is why fresh_load
        // expects m_CB01_Resim=0.
        tarnis::convert_step_flags &f = Pipeline.ConvertStepFlags;
        f.Alignment = f.BackGround = f.Automarq = f.Convert = f.Dark = f.Distortion = true;
        f.FillUpMark = f.Filter = f.FinalFilter = f.Flat = f.Resection = f.Revise = true;
        f.FGThin = f.Corr = true;
    }
};

// Maps each box to its check state and whether it is enabled, so that two moments can be compared
// with a single expectation.
std::map<int, std::pair<int, bool>> boxes_of(const ui::dialog &d) {
    std::map<int, std::pair<int, bool>> out;
    for (int id : boxes)
        out[id] = {d.is_dlg_button_checked(id), d.is_item_enabled(id)};
    return out;
}

TEST_F(Tarnis_ScenarioDialog, fresh_load) {
    resection_data();
    steps_on();
    Pipeline.ConvertStepFlags.Dark = false; // the owner's unavailable step
    CConvertBin_01 d;
    // The cleared flag and the missing availability go together: box 1545 is expected both
    // unchecked and disabled, whereas a step that is merely off stays enabled.
    d.m_step_available[step::Dark] = false;
    std::map<int, std::pair<int, bool>> shown;
    // Starts at -1 so that the 0 expected below can only have come from the dialog.
    int focus = -1;
    script->dialog(scenario).then([&](ui::window &) {
        shown = boxes_of(d);
        focus = d.focus_item();
    });
    EXPECT_EQ(d.do_modal(), IDOK);
    std::map<int, std::pair<int, bool>> expected;
    // Every box is first assumed checked and enabled, then the three exceptions are written over
    // it: 2195 and 2192 are off but usable, and 1545 is neither.
    for (int id : boxes)
        expected[id] = {1, true};
    expected[2195] = {0, true};
    expected[2192] = {0, true};
    expected[1545] = {0, false};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(focus, 0);
    EXPECT_EQ(d.m_CB01_ModMark, 0);

    // The sixteen keys in their order.
    EXPECT_EQ(stored_lines("ConvertBin_01"),
              (std::vector<std::string>{"m_CB01_Alignment=1", "m_CB01_BackGround=1",
                                        "m_CB01_Automarq=1", "m_CB01_Convert=1", "m_CB01_Dark=0",
                                        "m_CB01_Distortion=1", "m_CB01_FillUpMark=1",
                                        "m_CB01_Filter=1", "m_CB01_FinalFilter=1", "m_CB01_Flat=1",
                                        "m_CB01_Resection=1", "m_CB01_Revise=1", "m_CB01_FGThin=1",
                                        "m_CB01_Resim=0", "m_CB01_ModMark=0", "m_CB01_Corr=1"}));
}

// With an empty store the markers are never replaced by default.
TEST_F(Tarnis_ScenarioDialog, mended_modify_starts_off) {
    CConvertBin_01 d;
    // Only the settings are read here; no dialog opens, so no click or control can have changed
    // the value.
    d.get_settings();
    EXPECT_EQ(d.m_CB01_ModMark, 0);
}

// "Field Calculation" off clears and disables its four follow-ups; on again
// enables them unchecked, but an unavailable "Correction in situ" stays off.
TEST_F(Tarnis_ScenarioDialog, field_calculation_holds_its_follow_ups) {
    resection_data();
    for (bool corr_available : {true, false}) {
        SCOPED_TRACE(corr_available);
        steps_on();
        CConvertBin_01 d;
        d.m_step_available[step::Corr] = corr_available;
        std::vector<std::vector<std::pair<int, bool>>> seen;
        const auto record = [&](ui::window &) {
            std::vector<std::pair<int, bool>> four;
            // 2199 is the "Correction in situ" box and comes last, so the fourth pair of the
            // second snapshot carries corr_available.
            for (int id : {1561, 1563, 2171, 2199})
                four.emplace_back(d.is_dlg_button_checked(id), d.is_item_enabled(id));
            seen.push_back(four);
        };
        // steps_on leaves 1559 checked, so the first click turns it off and the second turns it on
        // again.
        script->dialog(scenario).click(1559).then(record).click(1559).then(record).cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        using four = std::vector<std::pair<int, bool>>;
        EXPECT_EQ(seen[0], (four{{0, false}, {0, false}, {0, false}, {0, false}}));
        EXPECT_EQ(seen[1], (four{{0, true}, {0, true}, {0, true}, {0, corr_available}}));
        // Cancel has just stored the cleared steps; without this the second pass would find them
        // in the store.
        std::filesystem::remove(home / "settings.ini");
    }
}

// Without resection data "Resect Output Fields" is cleared on opening and by
// every step-box click, and stays enabled.
TEST_F(Tarnis_ScenarioDialog, resection_data_absent_clears_resection) {
    // resection_data is deliberately not called, while the flag asks for the step, so the 0 in the
    // first snapshot is the dialog's own doing.
    steps_on();
    CConvertBin_01 d;
    std::vector<std::pair<int, bool>> seen;
    const auto record = [&](ui::window &) {
        seen.emplace_back(d.is_dlg_button_checked(1563), d.is_item_enabled(1563));
    };
    // Three moments are recorded: on opening, after trying to check 1563 itself, and after
    // clicking the unrelated box 1548.
    script->dialog(scenario).then(record).click(1563).then(record).click(1548).then(record).ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, true}, {0, true}, {0, true}}));
    EXPECT_EQ(d.m_CB01_Resection, 0);
}

TEST_F(Tarnis_ScenarioDialog, cancel_stores_the_choice) {
    steps_on();
    CConvertBin_01 d;
    // Each click flips one box: 1545 takes Dark from 1 to 0, and 2192 takes ModMark from 0 to 1.
    script->dialog(scenario).click(1545).click(2192).cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    // A new object shows what reached the store, not what the closed dialog still holds in its
    // members. Flat was not clicked and must come back as 1.
    CConvertBin_01 next;
    next.get_settings();
    EXPECT_EQ(next.m_CB01_Dark, 0);
    EXPECT_EQ(next.m_CB01_ModMark, 1);
    EXPECT_EQ(next.m_CB01_Flat, 1);
}

// Every button opens its dialog; Cancel there changes neither its settings nor
// any last-used value, and no button touches the scenario's flags.
TEST_F(Tarnis_ScenarioDialog, step_buttons_open_their_dialogs) {
    const std::pair<int, std::string> buttons[] = {
        {1570, "Auto Marker Search With Enumeration"},
        {2191, "Revise/Draw Markers"},
        {1574, "Fill Up Markers"},
        {1571, "Gaussian Filter (BConvert Source)"},
        {1572, "BackGround Select/Compensate"},
        {2196, "Resection Methods "},
        {1573, "Image Alignment"},
        {2175, "Create Cards"},
        {2174, "Gaussian Filter (BConvert Results)"},
        {2197, "Thinning"},
        {2176, "Resection Methods "},
        {2198, "Correction in situ (Field by Gages)"},
    };
    steps_on();
    for (const auto &[button, caption] : buttons) {
        SCOPED_TRACE(caption);
        CConvertBin_01 d;
        std::map<int, std::pair<int, bool>> before, after;
        // The click on the button runs the nested dialog to its end before the next step, so the
        // second snapshot shows the scenario after the nested Cancel.
        script->dialog(scenario)
            .then([&](ui::window &) { before = boxes_of(d); })
            .click(button)
            .then([&](ui::window &) { after = boxes_of(d); })
            .ok();
        script->dialog(caption)
            .click(ui::IDCANCEL);
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_EQ(before, after);
        // An unused entry would mean that the button never opened the dialog with this caption.
        EXPECT_EQ(script->remaining(), 0u);
        // Only the scenario stored anything.
        const std::string ini = varnok_test::read_file(home / "settings.ini");
        // A section begins with '[', so a count of 1 means that the cancelled dialog wrote none of
        // its own.
        EXPECT_EQ(std::count(ini.begin(), ini.end(), '['), 1) << ini;
        EXPECT_EQ(stored_lines("ConvertBin_01").size(), 16u);
        std::filesystem::remove(home / "settings.ini");
    }
    // Checked once after the loop, so a change made by any of the twelve buttons would show here.
    EXPECT_EQ(CAutomarsc::fixed_markers, 0);
    EXPECT_EQ(CAutomarq::statics.m_bmr, 3.0f);
    EXPECT_EQ(CFillMark::statics.m_diameter, 9);
    EXPECT_EQ(CBG_Dlg::statics.r1, 2);
    EXPECT_EQ(CAlignment::statics.m_nsquare, 9);
    EXPECT_EQ(CAlignment::switches.m_no_trans, 0);
}

// "Marking": the fixed-markers flag in and out, the error report offered for
// a "double" project whose four sources carry markers, the search values
// shared with the marker search.
TEST_F(Tarnis_ScenarioDialog, marking_button) {
    struct marking_case {
        std::string mode;
        int marked; // how many of the four sources carry markers
        bool errors;
    };
    // The error report needs both conditions: the second case fails on the number of marked
    // sources, the last two on the mode.
    const marking_case cases[] = {
        {"double", 4, true}, {"double", 3, false}, {"single", 4, false}, {"", 4, false}};
    for (const marking_case &c : cases) {
        SCOPED_TRACE(c.mode + std::to_string(c.marked));
        std::filesystem::remove(home / "settings.ini"); // a stored m_fixed would win
        Pipeline.PaintMode = c.mode;
        // Each pass ends with the flag at 0 and m_bmr at 5, so both are set back; otherwise a
        // later pass could find the 5 without any copying.
        CAutomarsc::fixed_markers = 1;
        CAutomarq::statics = {};
        qor::imagesList list;
        const char *names[] = {tarnis::wind_off_sens, tarnis::wind_on_sens, tarnis::wind_off_refe,
                               tarnis::wind_on_refe};
        // The first c.marked sources get 2 and the rest 0. With 3, only wind_on_refe goes without
        // markers.
        for (int i = 0; i < 4; ++i)
            tarnis_test::add_images(list, {names[i]}, i < c.marked ? 2 : 0);
        CConvertBin_01 d;
        d.images = &list;
        bool fixed = false, errors = false;
        // The scenario is cancelled while the nested dialog ends with OK: the nested values must
        // be kept regardless of how the scenario closes.
        script->dialog(scenario).click(1570).cancel();
        script->dialog("Auto Marker Search With Enumeration")
            .then([&](ui::window &w) {
                // The scenario creates this dialog itself, so the test has no object to capture
                // and must use the window passed to the step.
                const auto &m = static_cast<ui::dialog &>(w);
                fixed = m.is_dlg_button_checked(1711) != 0;
                errors = m.is_item_enabled(1748);
            })
            .click(1711)
            .set(1709, "5")
            .ok();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_TRUE(fixed);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(CAutomarsc::fixed_markers, 0);
        EXPECT_EQ(CAutomarq::statics.m_bmr, 5.0f);
    }
}

// "Fill Up", "Back Ground" and "Alignment" copy their accepted values back.
TEST_F(Tarnis_ScenarioDialog, buttons_copy_back) {
    // The first value is m_immediate and the second m_no_trans. Box 1458 starts at 0 and is
    // clicked, box 1576 starts at 1 and is left alone, so both end as 1.
    CAlignment::switches = {0, 1};
    CConvertBin_01 d;
    bool bg_flags = false, switches_in = false;
    // The three nested entries below are queued in the order of these clicks.
    script->dialog(scenario).click(1574).click(1572).click(1573).ok();
    script->dialog("Fill Up Markers").set(1427, "11").ok();
    script->dialog("BackGround Select/Compensate")
        .then([&](ui::window &w) {
            const auto &b = static_cast<ui::dialog &>(w);
            bg_flags = b.is_item_enabled(1481);
        })
        .click(1477)
        .then([&](ui::window &w) {
            const auto &b = static_cast<ui::dialog &>(w);
            // Combined with the earlier reading, so one flag stands for all three items; 1492 and
            // 1493 are looked at only after the click on 1477.
            bg_flags = bg_flags && b.is_item_enabled(1492) && b.is_item_enabled(1493);
        })
        .set(1486, "2.5")
        .click(1495)
        .ok();
    script->dialog("Image Alignment")
        .then([&](ui::window &w) {
            const auto &a = static_cast<ui::dialog &>(w);
            switches_in = a.is_dlg_button_checked(1458) == 0 && a.is_dlg_button_checked(1576) == 1;
        })
        .set(1447, "15")
        .click(1458)
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(CFillMark::statics.m_diameter, 11);
    EXPECT_TRUE(bg_flags);
    EXPECT_EQ(CBG_Dlg::statics.m_check_compensate, 1);
    EXPECT_EQ(CBG_Dlg::statics.m_1_average, 2.5f);
    EXPECT_EQ(CBG_Dlg::statics.r2, 5);
    EXPECT_TRUE(switches_in);
    EXPECT_EQ(CAlignment::statics.m_nsquare, 15);
    EXPECT_EQ(CAlignment::switches.m_immediate, 1);
    EXPECT_EQ(CAlignment::switches.m_no_trans, 1);
}

} // namespace
