#include "tarnis/pipeline/automatic_convert.h"

#include "tarnis/dialogs/scenario_dialog.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"
#include "api/settings.h"
#include "pipeline_fixtures.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using tarnis::Pipeline;
using tarnis_test::add_images;

// The dialog is scripted and counted under this name, so it must match the one the scenario dialog
// is shown with.
const std::string scenario = "Automatic Convert Scenario";
const char *const section = "ConvertBin_01";

// The stored keys of the scenario boxes, by step word.
const std::vector<std::string> step_words = {
    "Dark",      "Flat",  "Automarq", "Revise", "FillUpMark",  "Filter", "BackGround", "Distortion",
    "Alignment", "Resim", "Convert",  "FGThin", "FinalFilter", "Corr",   "Resection"};

// Unchecked steps keep their line, and the frozen clock makes each time 0. The tests compare the
// whole text, so a change of wording, line order or the blank line before the total shows up.
const std::string empty_report = "Dark subtraction: 0 seconds\n"
                                 "Flat Field Correction: 0 seconds\n"
                                 "Automark: 0 seconds\n"
                                 "Revise markers: 0 seconds\n"
                                 "Fillup markers: 0 seconds\n"
                                 "Filter: 0 seconds\n"
                                 "Background: 0 seconds\n"
                                 "Distortion: 0 seconds\n"
                                 "Alignment: 0 seconds\n"
                                 "ResectImages: 0 seconds\n"
                                 "Convert: 0 seconds\n"
                                 "FGThinning: 0 seconds\n"
                                 "Final Filtering: 0 seconds\n"
                                 "Correction in situ: 0 seconds\n"
                                 "Resection: 0 seconds\n\n"
                                 "Computational time: 0 seconds";

// A double-paint project with dark frames, flat fields and list markers; the
// step bodies record their calls and change the source images as a real step
// would.
class AutomaticConvert : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;
    // Step names in the order they were called. Tests that start several runs clear it in between.
    std::vector<std::string> calls;
    // The align and convert bodies read these two flags when they are called, so a test can still
    // change them after SetUp.
    bool align_result = true;
    bool convert_result = true;

    void SetUp() override {
        pipeline_test::SetUp();
        // Start and end of a step read the same value, which makes each duration in the report 0
        // and the text predictable.
        tarnis::set_convert_clock([] { return 5000LL; });
        Pipeline.PaintMode = "double";
        add_images(list,
                   {tarnis::wind_off_sens, tarnis::wind_on_sens, tarnis::wind_off_refe,
                    tarnis::wind_on_refe},
                   3);
        // Without these images the Dark and Flat boxes would be switched off by the run, as
        // missing_input_disables_its_box_for_later_runs shows.
        add_images(list, {tarnis::wind_off_dark_sens, tarnis::wind_on_dark_sens,
                          tarnis::wind_off_dark_refe, tarnis::wind_on_dark_refe, tarnis::flat_sens,
                          tarnis::flat_refe});
        // Gives the in situ correction its list marker. The bare list further down has none, and
        // its Corr box ends as 0.
        list.markers.add_xy(1, 1, true, 1);
        // A reference to the process-wide table: the assignments below stay in force until
        // TearDown resets them.
        tarnis::convert_step_bodies &s = tarnis::convert_steps();
        // Makes a step body that notes its name, changes the sources and succeeds. The check on
        // the flag holds in interactive runs too: only the scenario dialog is interactive, the
        // steps are called silently. The name is kept as a pointer, which is enough for string
        // literals.
        auto rec = [this](const char *name) {
            return [this, name](qor::imagesList &l, bool interactive) {
                EXPECT_FALSE(interactive);
                calls.push_back(name);
                spoil_sources(l);
                return true;
            };
        };
        s.dark = rec("dark"), s.flat = rec("flat"), s.automark = rec("automark");
        s.revise = rec("revise"), s.fill_up = rec("fill_up"), s.filter = rec("filter");
        s.background = rec("background"), s.distortion = rec("distortion");
        s.fg_thin = rec("fg_thin"), s.final_filter = rec("final_filter");
        s.correct_in_situ = rec("corr");
        s.align = [this](qor::imagesList &l, bool) {
            calls.push_back("align");
            spoil_sources(l);
            return align_result;
        };
        // Leaves the sources alone, unlike the recorders above, and only notes the call before it
        // returns the chosen result.
        s.convert = [this](qor::imagesList &, bool) {
            calls.push_back("convert");
            return convert_result;
        };
        // Notes the image name as well, because one resection step visits several images and their
        // order is checked.
        s.resect = [this](qor::image &im, bool &ask) {
            EXPECT_FALSE(ask);
            calls.push_back("resect " + im.data().name);
        };
    }
    // Without the reset the recorders, which hold a pointer to this fixture, would outlive it.
    void TearDown() override {
        tarnis::reset_convert_steps();
        tarnis::set_convert_clock({});
        pipeline_test::TearDown();
    }

    // Changes one pixel, one ROI flag and the marker list, so a restore that forgets one of them
    // can be noticed. Two calls flip the ROI flag back, but the pixel has then grown by 2 and two
    // markers were added, so the damage does not cancel out. A source that is absent is skipped.
    static void spoil_sources(qor::imagesList &l) {
        for (const char *name : {tarnis::wind_off_sens, tarnis::wind_on_sens, tarnis::wind_off_refe,
                                 tarnis::wind_on_refe})
            if (qor::image *im = tarnis::project_image(l, name)) {
                im->data()(0, 0) += 1;
                im->roi()(1, 1) = !im->roi()(1, 1);
                im->markers.add_xy(9, 9, true, 99);
            }
    }
    // Every scenario box stored as given (unnamed ones off).
    static void store_boxes(const std::map<std::string, int> &on, int modify = 0) {
        // Writes all fifteen words each time, so no box stays on from an earlier row. With only
        // {"Dark", 1} given, Dark is stored as 1 and the other fourteen as 0. A word that is not
        // in step_words is ignored without an error, so a misspelt one leaves its box off.
        for (const std::string &w : step_words)
            write_int_setting(section, "m_CB01_" + w, on.count(w) ? on.at(w) : 0);
        write_int_setting(section, "m_CB01_ModMark", modify);
    }
    // The arguments follow the order of the keys below. The usual call (0, 1, 0, 0, 0) switches on
    // m_p alone.
    static void store_cards(int ii, int p, int pp, int cp, int t) {
        const std::pair<const char *, int> keys[] = {
            {"m_ii", ii}, {"m_p", p}, {"m_pp", pp}, {"m_cp", cp}, {"m_t", t}};
        for (const auto &[k, v] : keys)
            write_int_setting("CreateCards", k, v);
    }
    // Copies the sources into images of their own, so later changes in the list do not reach them.
    // All four must be present, since the pointers are not tested. Element 0 is wind_off_sens.
    std::vector<std::unique_ptr<qor::image>> copy_sources() {
        std::vector<std::unique_ptr<qor::image>> out;
        for (const char *name : {tarnis::wind_off_sens, tarnis::wind_on_sens, tarnis::wind_off_refe,
                                 tarnis::wind_on_refe}) {
            out.push_back(std::make_unique<qor::image>());
            out.back()->assign(*tarnis::project_image(list, name));
        }
        return out;
    }
    // Walks the names in the same order as copy_sources, because the copies are matched by
    // position only.
    void expect_sources(const std::vector<std::unique_ptr<qor::image>> &before) {
        int i = 0;
        for (const char *name : {tarnis::wind_off_sens, tarnis::wind_on_sens, tarnis::wind_off_refe,
                                 tarnis::wind_on_refe}) {
            SCOPED_TRACE(name);
            tarnis_test::expect_same_image(*tarnis::project_image(list, name), *before[i++]);
        }
    }
    // Counts only dialogs with the scenario's name, so report messages do not add to the number.
    int boxes_shown() {
        int n = 0;
        for (const ui::shown_record &r : script.shown())
            n += r.kind == ui::shown_kind::dialog && r.name == scenario;
        return n;
    }
};

// Nothing is checked, so no step is called, yet the run succeeds and shows its report once, even
// though it is silent.
TEST_F(AutomaticConvert, report_with_every_box_off) {
    store_boxes({});
    store_cards(0, 1, 0, 0, 0);
    EXPECT_TRUE(bconvert_automatic_convert(list, false));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Pipeline.ConvertReport, empty_report);
    EXPECT_EQ(messages(), std::vector<std::string>{empty_report});
}

// The steps run in the run's order, each only when checked; the resection
// rows take the images present in their own order.
TEST_F(AutomaticConvert, steps_in_order_only_when_checked) {
    // The boxes are given in a different order from the expected calls, which shows that the order
    // comes from the run. In the first row Revise, Alignment, Convert and Resection give revise,
    // align, convert and one resection of the Pressure card. In the last row Resim resects the
    // four source images instead.
    struct row {
        std::map<std::string, int> boxes;
        std::vector<std::string> expected;
    } rows[] = {
        {{{"Resection", 1}, {"Revise", 1}, {"Convert", 1}, {"Alignment", 1}},
         {"revise", "align", "convert", "resect Pressure"}},
        {{{"Corr", 1}, {"FinalFilter", 1}, {"FGThin", 1}, {"Filter", 1}, {"Flat", 1}},
         {"flat", "filter", "fg_thin", "final_filter", "corr"}},
        {{{"Resim", 1},
          {"Distortion", 1},
          {"BackGround", 1},
          {"FillUpMark", 1},
          {"Revise", 1},
          {"Automarq", 1}},
         {"automark", "revise", "fill_up", "background", "distortion", "resect wind_off_sens",
          "resect wind_on_sens", "resect wind_off_refe", "resect wind_on_refe"}},
    };
    // Gives the Resection box an output card to work on. release() hands the image over to the
    // list.
    list.add(tarnis_test::make_image(5, 4, 40, "Pressure").release(), true);
    store_cards(0, 1, 0, 0, 0);
    for (const row &r : rows) {
        calls.clear();
        // The flag lives in Pipeline and outlasts a run, so it is cleared to keep the rows
        // independent.
        Pipeline.ConvertStepFlags.distortion_done = false;
        store_boxes(r.boxes);
        EXPECT_TRUE(bconvert_automatic_convert(list, false));
        EXPECT_EQ(calls, r.expected);
    }
}

// A second run corrects the distortion again only when dark, flat or marking
// ran before it in that run.
TEST_F(AutomaticConvert, distortion_once_unless_sources_changed) {
    // The empty entry is the control case with no extra step. Each round makes a first run with
    // Distortion alone, then a second one with the extra box added.
    const std::string steps[] = {"", "Dark", "Flat", "Automarq"};
    for (const std::string &before : steps) {
        SCOPED_TRACE(before);
        Pipeline.ConvertStepFlags.distortion_done = false;
        std::map<std::string, int> boxes{{"Distortion", 1}};
        store_boxes(boxes);
        store_cards(0, 1, 0, 0, 0);
        ASSERT_TRUE(bconvert_automatic_convert(list, false));
        if (!before.empty())
            boxes[before] = 1;
        store_boxes(boxes);
        // Drops the first run's calls, so that the count below covers the second run only.
        calls.clear();
        ASSERT_TRUE(bconvert_automatic_convert(list, false));
        // For "" the second run makes no distortion call, the count is 0 and again is false. For
        // "Dark" the changed sources call for a new correction, the count is 1 and again is true.
        const bool again = std::count(calls.begin(), calls.end(), "distortion") == 1;
        EXPECT_EQ(again, !before.empty());
    }
}

// Without dark frames the Dark box stays disabled in later scenarios of the
// process, also once the project has dark frames; its stored value is 0.
TEST_F(AutomaticConvert, missing_input_disables_its_box_for_later_runs) {
    // The first list has sources only, so the run itself turns the stored 1 of Dark, Flat and Corr
    // into 0.
    qor::imagesList bare;
    add_images(bare, {tarnis::wind_off_sens, tarnis::wind_on_sens, tarnis::wind_off_refe,
                      tarnis::wind_on_refe});
    store_boxes({{"Dark", 1}, {"Flat", 1}, {"Corr", 1}, {"Convert", 1}});
    store_cards(0, 1, 0, 0, 0);
    ASSERT_TRUE(bconvert_automatic_convert(bare, false));
    EXPECT_EQ(stored(section, "m_CB01_Dark"), "0");
    EXPECT_EQ(stored(section, "m_CB01_Flat"), "0");
    EXPECT_EQ(stored(section, "m_CB01_Corr"), "0");

    // Both start as true, so the test fails if the scripted dialog never opens and the lambda does
    // not run.
    bool dark_enabled = true, dark_checked = true;
    script->dialog(scenario)
        .then([&](ui::window &w) {
            const auto &d = static_cast<ui::dialog &>(w);
            dark_enabled = d.is_item_enabled(1545);
            dark_checked = d.is_dlg_button_checked(1545) != 0;
        })
        .ok();
    calls.clear();
    // Uses the fixture's list, which does have dark frames. The box stays off all the same,
    // because its state is kept in Pipeline.ScenarioBoxEnabled and not worked out afresh from the
    // list.
    ASSERT_TRUE(bconvert_automatic_convert(list, true));
    EXPECT_FALSE(dark_enabled);
    EXPECT_FALSE(dark_checked);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "dark") == calls.end());
    EXPECT_FALSE(Pipeline.ScenarioBoxEnabled[0]);
}

// Interactive runs take the snapshot and show the scenario; a cancel restores
// and returns false without a report. Silent runs do neither.
TEST_F(AutomaticConvert, interactive_snapshot_and_dialog) {
    // Three runs share one list: a silent one, one closed with OK and one cancelled. The silent
    // one comes first, because the check that no undo snapshot exists would fail after an
    // interactive run.
    store_boxes({{"Convert", 1}});
    store_cards(0, 1, 0, 0, 0);
    EXPECT_TRUE(bconvert_automatic_convert(list, false));
    EXPECT_FALSE(undo_snapshot_present(list));
    EXPECT_EQ(boxes_shown(), 0);

    script->dialog(scenario).ok();
    EXPECT_TRUE(bconvert_automatic_convert(list, true));
    EXPECT_TRUE(undo_snapshot_present(list));
    EXPECT_EQ(boxes_shown(), 1);

    // Removes the records of the two earlier runs, whose reports would otherwise make the check
    // for no messages fail.
    script->clear_shown();
    calls.clear();
    script->dialog(scenario).cancel();
    EXPECT_FALSE(bconvert_automatic_convert(list, true));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(messages().empty());
}

// In list mode the report is still stored in Pipeline.ConvertReport, but no message shows it.
TEST_F(AutomaticConvert, list_project_fills_the_report_unseen) {
    get_kel().list_mode = true;
    store_boxes({});
    store_cards(0, 1, 0, 0, 0);
    EXPECT_TRUE(bconvert_automatic_convert(list, false));
    EXPECT_EQ(Pipeline.ConvertReport, empty_report);
    EXPECT_TRUE(messages().empty());
}

// Single paint without reference regions: equal reference factors, stored
// ("," as decimal sign) for the field calculation.
TEST_F(AutomaticConvert, single_paint_takes_equal_references) {
    Pipeline.PaintMode = "single";
    qor::image *off = tarnis::project_image(list, tarnis::wind_off_sens);
    // Sets the whole ROI to true, so it has no excluded pixels that could mark a reference region.
    std::fill_n(off->roi().data, off->roi().count, true); // no regions marked
    store_boxes({});
    store_cards(0, 1, 0, 0, 0);
    EXPECT_TRUE(bconvert_automatic_convert(list, false));
    const tarnis::single_paint_reference &r = Pipeline.SinglePaintReference;
    EXPECT_EQ(r.key_unit_value, 1);
    EXPECT_EQ(r.wind_on_refe_value, 1.0f);
    EXPECT_EQ(r.wind_off_refe_value, 1.0f);
    EXPECT_FALSE(r.plane_approximation);
    // The values are stored as text, and a factor of 1.0 appears as "1" without a decimal part.
    EXPECT_EQ(stored("ForSingle", "key_unit_value"), "1");
    EXPECT_EQ(stored("ForSingle", "wind_on_refe_value"), "1");
    EXPECT_EQ(stored("ForSingle", "plane_approximation"), "0");
}

// Card choices that do not fit the paint mode: the message with the
// exclamation icon, a warning in the log, false, sources as before.
TEST_F(AutomaticConvert, card_refusals) {
    // The pressure modes refuse the T card, and the temperature mode refuses the pressure cards.
    // The second row chooses T alone and is refused just like the first, where m_p is on as well.
    struct row {
        const char *mode;
        std::array<int, 5> cards; // ii, p, pp, cp, t
        const char *text;
    } rows[] = {
        {"double", {0, 1, 0, 0, 1}, "< T > card is of no use\n\n Recheck..."},
        {"single", {0, 0, 0, 0, 1}, "< T > card is of no use\n\n Recheck..."},
        {"Tsingle", {0, 1, 1, 1, 0}, "< P >< P/Pstat >< Cp > cards are of no use\n\n Recheck..."},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.mode);
        script->clear_shown();
        calls.clear();
        Pipeline.PaintMode = r.mode;
        store_boxes({{"Filter", 1}, {"Convert", 1}});
        store_cards(r.cards[0], r.cards[1], r.cards[2], r.cards[3], r.cards[4]);
        const auto before = copy_sources();
        varnok_test::log_capture log;
        EXPECT_FALSE(bconvert_automatic_convert(list, false));
        // Exactly one window appears, so a refused run shows its message and no report.
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, r.text);
        EXPECT_TRUE(script.shown()[0].type & ui::MB_ICONEXCLAMATION);
        EXPECT_TRUE(log.contains(r.text, 2));
        // Filter and Convert are checked in each row, so an empty list proves that the refusal
        // comes before the first step.
        EXPECT_TRUE(calls.empty());
        expect_sources(before);
    }
}

// After a run the sources are as before; "Modify" puts a non-empty primary
// marker entry in place and keeps the copy's markers for an empty one.
TEST_F(AutomaticConvert, sources_restored_with_primary_markers) {
    // Both rounds start with one primary entry filled and the others empty. With modify 0 the
    // sources must equal the copies in full. With modify 1 wind_off_sens must carry the single
    // primary marker, while the other three keep the markers of their copies.
    store_cards(0, 1, 0, 0, 0);
    for (int modify : {0, 1}) {
        SCOPED_TRACE(modify);
        store_boxes({{"Filter", 1}, {"Convert", 1}, {"Alignment", 1}}, modify);
        Pipeline.PrimaryMarkers = {};
        Pipeline.PrimaryMarkers[2].add_xy(4, 3, true, 7); // wind_off_sens
        const auto before = copy_sources();
        EXPECT_TRUE(bconvert_automatic_convert(list, false));
        if (modify) {
            // Adjusts the expected copy, not the list, so the common comparison below serves both
            // rounds.
            before[0]->markers = Pipeline.PrimaryMarkers[2];
            EXPECT_EQ(tarnis::project_image(list, tarnis::wind_off_sens)->markers.size(), 1);
        }
        expect_sources(before);
    }
}

// A failed alignment ends the run at once: Convert is checked but not called, and no report is
// shown. The filter and align bodies have both changed the sources by then, so the comparison
// tests a real restore.
TEST_F(AutomaticConvert, failed_alignment_restores_without_report) {
    align_result = false;
    store_boxes({{"Filter", 1}, {"Alignment", 1}, {"Convert", 1}});
    store_cards(0, 1, 0, 0, 0);
    const auto before = copy_sources();
    EXPECT_FALSE(bconvert_automatic_convert(list, false));
    EXPECT_EQ(calls, (std::vector<std::string>{"filter", "align"}));
    EXPECT_TRUE(messages().empty());
    // The stored report may have lines of earlier steps, but the failed step must not add its own.
    EXPECT_EQ(Pipeline.ConvertReport.find("Alignment: "), std::string::npos);
    expect_sources(before);
    // The early return must also give back the wait cursor.
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

// A refused field calculation: the remaining steps still run, the run is false.
TEST_F(AutomaticConvert, refused_field_calculation_runs_on_and_fails) {
    // Unlike a failed alignment, a false from convert does not stop the run. The final filter
    // still follows and the report appears, and only the return value tells of the failure.
    convert_result = false;
    store_boxes({{"Convert", 1}, {"FinalFilter", 1}});
    store_cards(0, 1, 0, 0, 0);
    EXPECT_FALSE(bconvert_automatic_convert(list, false));
    EXPECT_EQ(calls, (std::vector<std::string>{"convert", "final_filter"}));
    EXPECT_EQ(messages().size(), 1u); // the report
}

// A step that throws: sources, quiet_mode and the wait cursor count are back as
// they were, and the error passes on.
TEST_F(AutomaticConvert, regression_throwing_step_restores_everything) {
    // Replaces one recorder with a body that leaves three things behind before it throws: changed
    // sources, quiet_mode set and a wait cursor without its end.
    tarnis::convert_steps().background = [](qor::imagesList &l, bool) -> bool {
        spoil_sources(l);
        quiet_mode = 1;
        ui::begin_wait_cursor();
        throw qor::GenericError(__FILE__, __LINE__, "Resect Type out of range");
    };
    store_boxes({{"Filter", 1}, {"BackGround", 1}, {"Convert", 1}});
    store_cards(0, 1, 0, 0, 0);
    const auto before = copy_sources();
    // Starts the count at 1, so the check below can tell a return to the earlier count from a
    // plain reset to 0.
    ui::begin_wait_cursor();
    EXPECT_THROW(bconvert_automatic_convert(list, false), qor::GenericError);
    EXPECT_EQ(quiet_mode, 0);
    EXPECT_EQ(ui::wait_cursor_count(), 1);
    // Ends the cursor this test began itself, so the count is even again for the tests that
    // follow.
    ui::end_wait_cursor();
    expect_sources(before);
}

} // namespace
