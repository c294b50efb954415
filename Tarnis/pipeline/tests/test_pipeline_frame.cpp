// The pipeline's frame: paint mode detection, output cards, the project
// images' list flag and the state's reset.
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/core/quiet_mode.h"
#include "pipeline_fixtures.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tarnis;
using tarnis_test::add_images;

class Tarnis_PipelineFrame : public tarnis_test::pipeline_test {};

const std::vector<const char *> four_sources = {wind_off_sens, wind_on_sens, wind_off_refe,
                                                wind_on_refe};

// What the user does in the paint type dialog.
using user_fn = void (*)(ui::dialog_entry &);
// clang-format off
void press_ok(ui::dialog_entry &d) { d.ok(); }
// Control 2008 selects the T type: with "0" stored, clicking it and pressing OK gives Tsingle.
void choose_t(ui::dialog_entry &d) { d.click(2008).ok(); }
// Here and in t_then_close_box the click is on the choice opposite to the stored type, so the case
// would fail if a dismissed dialog still took the selection.
void p_then_cancel(ui::dialog_entry &d) { d.click(2007).cancel(); }
void t_then_close_box(ui::dialog_entry &d) { d.click(2008).close(); }
void close_box(ui::dialog_entry &d) { d.close(); }
// clang-format on

struct detection_case {
    const char *what;
    std::vector<const char *> images;
    const char *stored_type; // null: nothing stored
    user_fn user;            // null: no dialog expected
    // Stored "0" leads to single and "1" to Tsingle; "2" is unknown and gives an empty mode plus
    // the message. With four sources the mode is double and the stored "1" is passed over.
    const char *mode;
    bool unknown_message;
};

// In this order: the first finds nothing stored.
// clang-format off
const detection_case detection_cases[] = {
    {"sensitive only, OK", {wind_off_sens, wind_on_sens}, nullptr, press_ok, "single", false},
    {"four sources", four_sources, "1", nullptr, "double", false},
    {"a reference image is not enough", {wind_off_sens, wind_on_sens, wind_on_refe}, "1",
     press_ok, "Tsingle", false},
    {"T chosen", {wind_off_sens, wind_on_sens}, "0", choose_t, "Tsingle", false},
    {"Cancel keeps the stored type", {wind_off_sens, wind_on_sens}, "1", p_then_cancel,
     "Tsingle", false},
    {"close box keeps the stored type", {wind_off_sens, wind_on_sens}, "0", t_then_close_box,
     "single", false},
    {"unknown stored type", {wind_off_sens, wind_on_sens}, "2", press_ok, "", true},
    {"unknown type closed", {wind_on_sens, wind_off_sens}, "2", close_box, "", true},
};
// clang-format on

TEST_F(Tarnis_PipelineFrame, paint_mode_detection) {
    for (const detection_case &c : detection_cases) {
        SCOPED_TRACE(c.what);
        // The script serves all cases of the test, so what earlier ones showed must go before the
        // comparison below.
        script->clear_shown();
        // The stored type outlives a case. A null entry relies on no earlier case having set it,
        // so it has to stay first in the table.
        if (c.stored_type)
            qor::reg_set_string("PTselect", "m_type", c.stored_type);
        qor::imagesList list;
        for (const char *name : c.images)
            add_images(list, {name});
        // The answer has to be scripted before the call, since the dialog opens and returns within
        // it.
        if (c.user)
            c.user(script->dialog("SingleLayer Paint Type"));

        EXPECT_EQ(bconvert_detect_paint_mode(list), c.mode);

        // Dialogs go in by name and messages by text, in one list, so the comparison covers their
        // order and would also catch a dialog opened for four sources.
        std::vector<std::string> shown;
        for (const auto &r : script.shown())
            shown.push_back(r.kind == ui::shown_kind::dialog ? r.name : r.text);
        std::vector<std::string> expected;
        if (c.user)
            expected.push_back("SingleLayer Paint Type");
        if (c.unknown_message)
            expected.push_back("Unknown Paint Type. Processing is Canceled");
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(list.count(), int(c.images.size())); // the project stays
    }
}

// Mended: the project used to go without a trace.
TEST_F(Tarnis_PipelineFrame, regression_absent_sensitive_image_is_logged) {
    // The project file is set and the project not yet available, so the call under test has to
    // change both.
    get_kel().file = home / "run.kel";
    make_available_kel_project(false);
    qor::imagesList list;
    add_images(list, {wind_off_sens, wind_off_refe, wind_on_refe});
    varnok_test::log_capture log;

    EXPECT_EQ(bconvert_detect_paint_mode(list), "");

    // With one of the two sensitive images missing no mode applies, and the whole list is emptied,
    // wind_off_sens and the references included.
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(empty_kel());
    EXPECT_TRUE(project_available);
    EXPECT_TRUE(script.shown().empty());
    const std::vector<std::string> warnings = log.texts(2);
    ASSERT_EQ(warnings.size(), 1u);
    // The quotes are part of the expected text, and the sensitive image that is present must not
    // be named.
    EXPECT_NE(warnings[0].find("\"wind_on_sens\""), std::string::npos);
    EXPECT_EQ(warnings[0].find("wind_off_sens"), std::string::npos);
}

TEST_F(Tarnis_PipelineFrame, empty_list_makes_the_project_available) {
    get_kel().file = home / "run.kel";
    make_available_kel_project(false);
    qor::imagesList list;
    varnok_test::log_capture log;
    EXPECT_EQ(bconvert_detect_paint_mode(list), "");
    EXPECT_FALSE(empty_kel()); // nothing to close
    EXPECT_TRUE(project_available);
    const std::vector<std::string> warnings = log.texts(2);
    ASSERT_EQ(warnings.size(), 1u);
    // Both absent names share one warning, wind_on_sens first.
    EXPECT_NE(warnings[0].find("\"wind_on_sens\", \"wind_off_sens\""), std::string::npos);
}

std::vector<std::string> names_in(const qor::imagesList &list) {
    std::vector<std::string> out;
    for (int k = 0; k < list.count(); ++k)
        out.push_back(list.at(k)->data().name);
    return out;
}

TEST_F(Tarnis_PipelineFrame, remove_output_cards_in_card_order) {
    for (bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        qor::imagesList list(recording);
        // The cards are added out of card order, so a removal walking the list from front to back
        // would record T first and fail.
        add_images(list,
                   {"T", wind_off_sens, "Cp", "Pressure", "flat_sens", "Irefe_Isens", "P_Pstat"});
        // Adding images may itself be recorded; the entries from here on belong to the removal.
        const std::size_t before = list.history().size();

        remove_output_cards(list);

        EXPECT_EQ(names_in(list), (std::vector<std::string>{wind_off_sens, "flat_sens"}));
        std::vector<std::string> recorded;
        for (std::size_t k = before; k < list.history().size(); ++k) {
            // Each removal must leave an imagesListAltered whose copy holds the removed image. The
            // ASSERT below stops the test before a null pointer is used.
            auto *altered = dynamic_cast<const qor::imagesListAltered *>(list.history()[k].get());
            ASSERT_NE(altered, nullptr);
            recorded.push_back(altered->copy->data().name);
        }
        if (recording)
            EXPECT_EQ(recorded,
                      (std::vector<std::string>{"Irefe_Isens", "Pressure", "P_Pstat", "Cp", "T"}));
        else
            EXPECT_TRUE(recorded.empty());
    }

    qor::imagesList list;
    // Pressure_x only begins like a card, so whole names must be compared. With nothing removed,
    // neither the selection nor the history may move.
    add_images(list, {wind_off_sens, wind_on_sens, "Pressure_x"});
    list.select(1);
    const std::size_t before = list.history().size();
    remove_output_cards(list);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.current_index(), 1);
    EXPECT_EQ(list.history().size(), before);
}

TEST_F(Tarnis_PipelineFrame, output_cards_exist_follows_the_mode) {
    // The mode decides which cards count: T only for Tsingle, where Pressure does not count, and
    // Irefe_Isens for Tsingle but not without a mode.
    struct Case {
        const char *mode;
        const char *card;
        bool exists;
    };
    // clang-format off
    const Case cases[] = {
        {"double", "T", false},  {"double", "Cp", true},  {"single", "P_Pstat", true},
        {"single", "T", false},  {"Tsingle", "T", true}, {"Tsingle", "Pressure", false},
        {"Tsingle", "Irefe_Isens", true}, {"", "Irefe_Isens", false}, {"Double", "Cp", false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.card);
        Pipeline.PaintMode = c.mode;
        qor::imagesList list;
        add_images(list, {wind_off_sens, c.card});
        EXPECT_EQ(output_cards_exist(list), c.exists);
        // The enable test must give the same answer as output_cards_exist in every case.
        EXPECT_EQ(output_cards_present(list), c.exists);
    }
}

TEST_F(Tarnis_PipelineFrame, set_project_images_flag_touches_only_project_names) {
    const std::vector<std::string> project = {"wind_off_refe",
                                              "wind_on_refe",
                                              "wind_off_sens",
                                              "wind_on_sens",
                                              "Irefe_Isens",
                                              "Pressure",
                                              "T",
                                              "P_Pstat",
                                              "Cp"};
    qor::imagesList list;
    for (const std::string &name : project)
        add_images(list, {name.c_str()});
    add_images(list, {"flat_sens", "wind_on_dark_sens", "cp", "Pressure.imp"});
    for (int k = 0; k < list.count(); ++k)
        list.at(k)->listed = false;

    set_project_images_flag(list, true);
    // The nine project images were added first, so k below project.size() means a project name.
    // The other four include cp and Pressure.imp, so the match depends on case and on the whole
    // name.
    for (int k = 0; k < list.count(); ++k)
        EXPECT_EQ(list.at(k)->listed, k < int(project.size())) << list.at(k)->data().name;

    set_project_images_flag(list, false);
    for (int k = 0; k < list.count(); ++k)
        EXPECT_FALSE(list.at(k)->listed);
}

// The two tests below run in this order: the first leaves state behind.
TEST_F(Tarnis_PipelineFrame, state_reset_brings_back_the_load_values) {
    Pipeline.PaintMode = "Tsingle";
    Pipeline.OutputCards = {1, 0, 1, 1, 1};
    convert_step_flags &f = Pipeline.ConvertStepFlags;
    // The comparison after the reset cannot reveal a flag missing from this list, which would
    // still hold its load value. A flag added to the struct belongs here too.
    for (bool *flag : {&f.Alignment, &f.BackGround, &f.Automarq, &f.Convert, &f.Dark, &f.Distortion,
                       &f.FillUpMark, &f.Filter, &f.FinalFilter, &f.Flat, &f.Resection, &f.Revise,
                       &f.FGThin, &f.Resim, &f.Corr, &f.distortion_done})
        *flag = true;
    // A variable outside Pipeline, yet part of what reset_pipeline_state restores.
    quiet_mode = 1;

    reset_pipeline_state();

    EXPECT_EQ(Pipeline.PaintMode, "");
    EXPECT_EQ(Pipeline.OutputCards, (std::array<int, 5>{}));
    EXPECT_TRUE(Pipeline.ConvertStepFlags == convert_step_flags{});
    EXPECT_EQ(quiet_mode, 0);

    // Nothing in this test reads these values; the next one checks that they were removed between
    // the two.
    Pipeline.PaintMode = "double";
    Pipeline.OutputCards[4] = 1;
    Pipeline.ConvertStepFlags.Dark = true;
    quiet_mode = 1;
}

// The test before ends with these four values changed, so this passes after it only if the state
// is reset between tests.
TEST_F(Tarnis_PipelineFrame, state_of_the_test_before_is_gone) {
    EXPECT_EQ(Pipeline.PaintMode, "");
    EXPECT_EQ(Pipeline.OutputCards[4], 0);
    EXPECT_FALSE(Pipeline.ConvertStepFlags.Dark);
    EXPECT_EQ(quiet_mode, 0);
}

} // namespace
