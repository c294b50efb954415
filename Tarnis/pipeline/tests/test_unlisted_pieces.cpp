// The pipeline pieces without a menu record: the correction by ports read
// from a marker file, the fill-up of the output cards' marker spots, the
// primary markers saved with the project, and calibration then deformation.
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/pipeline_state.h"
#include "tarnis/pipeline/unlisted_pieces.h"

#include "pipeline_fixtures.h"

#include "algorithms/core/pport_table.h"
#include "algorithms/core/pressure_ports.h"
#include "algorithms/markers/fill_up_markers.h"
#include "api/generic_error.h"
#include "api/marker_files.h"
#include "daxo/settings.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace {

using tarnis::Pipeline;

// Compares the two sizes first, then the raw bytes of the pixels. Because it is a bit comparison,
// 0.0 and -0.0 count as different and a NaN equals a NaN with the same bits, so the result must
// match exactly, without tolerance.
bool same_bits(const float_store &a, const float_store &b) {
    return a.size[0] == b.size[0] && a.size[1] == b.size[1] &&
           std::memcmp(a.data, b.data, a.count * sizeof(float)) == 0;
}

// Builds a default dialog only to read its template id; the text form is the key under which the
// script queues an answer for that dialog.
template <class Dialog> std::string id_of() {
    return std::to_string(Dialog().template_id());
}

class Tarnis_UnlistedPieces : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;
    std::string project_dir, ports_file;

    void SetUp() override {
        pipeline_test::SetUp();
        project_dir = home / "D";
        std::filesystem::create_directories(project_dir);
        std::filesystem::create_directories(home / "elsewhere");
        // The project and the ports file lie in different folders, so a report found in
        // project_dir has followed the project, not the marker file.
        get_kel().file = project_dir + "/point.kel";
        ports_file = home / "elsewhere/run7.mrk";
        qor::markersArray ports;
        ports.function_name = "Cp";
        // Ports run from (4, 3) with value 0.1 and number 1 to (19, 9) with value 0.4 and number
        // 4, all inside the 25 x 14 cards made below.
        for (int k = 0; k < 4; ++k)
            ports.add_full(4.0 + 5 * k, 3.0 + 2 * k, 0, 0.1 * (k + 1), true, k + 1);
        write_markers_xml(ports_file, ports);
    }
    // A card of smooth values with three marker spots.
    qor::image &card(const char *name, float scale = 1) {
        auto im = std::make_unique<qor::image>(25, 14);
        im->clear_values();
        im->data().name = name;
        // Without the spot the values run from 1 at (0, 0) to about 3.21 at (24, 13), and (10, 7)
        // would hold 1.85. The 50 set there therefore stands far outside the card's range, and a
        // limit of 10 can tell a filled spot from one left alone.
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 25; ++x)
                im->data()(x, y) = scale * (1 + 0.05f * x + 0.03f * y + 0.002f * x * y);
        im->data()(10, 7) = 50; // a spot the fill-up removes
        im->markers.add_xy(10, 7, true, 1);
        im->markers.add_xy(18, 4, true, 2);
        return *list.add(im.release(), true);
    }
    void accept_ppstart() { script->dialog(id_of<CPPStart>()); }
    bool exists(const std::string &path) const { return std::filesystem::exists(path); }
};

// The cards as the correction leaves them, one table in the given order.
std::vector<qor::image> corrected(const qor::imagesList &list, const std::string &ports_file,
                                  std::initializer_list<const char *> names) {
    qor::markersArray ports;
    read_markers_xml(ports_file, ports);
    // The same table is passed for every card and is not set up again in between, so a test must
    // name the cards in the order in which the step handles them.
    pport_table table;
    init_pport_table(table);
    std::vector<qor::image> out;
    for (const char *name : names) {
        // Works on a copy, so the cards in the list are still uncorrected when the step under test
        // runs on them.
        qor::image copy(*list.find_image(name));
        // Declared inside the loop, so each card starts with regime 1 and the default order.
        int regime = 1, order = ppstart_statics{}.m_order; // "Correct Field" on
        correct_by_pressure_ports(copy.data(), copy.bkgr_const(), copy.roi_mask(), ports, table,
                                  regime, order, ppstart_statics{}.m_diameter);
        out.push_back(copy);
    }
    return out;
}

TEST_F(Tarnis_UnlistedPieces, correction_by_file_follows_the_paint_mode) {
    // `corrected` gives the cards in the order of correction, which need not be the order of
    // `present`: in the double case Pressure is added first but Irefe_Isens is corrected first. A
    // null `untouched` means that no card is checked for staying as it was.
    struct mode_case {
        const char *mode;
        std::vector<const char *> present;
        std::initializer_list<const char *> corrected;
        const char *untouched;
        bool report;
    };
    // The remembered regime has to agree with the regime 1 used in corrected(), or the expected
    // pixels would come from another correction.
    qor::reg_set_string("PPStart", "m_regime", "1");
    const mode_case cases[] = {
        {"double",
         {"Pressure", "Irefe_Isens", "P_Pstat", "T"},
         {"Irefe_Isens", "Pressure", "P_Pstat"},
         "T",
         false},
        {"single", {"Irefe_Isens", "Cp"}, {"Irefe_Isens", "Cp"}, nullptr, true},
        {"Tsingle",
         {"T", "Pressure", "Irefe_Isens", "Cp"},
         {"Irefe_Isens", "T"},
         "Pressure",
         false},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The list and the project folder serve all three cases. The single case leaves a report
        // behind and the Tsingle case after it expects none, so the report must be removed along
        // with the old cards and snapshot.
        list.clear();
        list.snapshot.clear();
        std::filesystem::remove(project_dir + "/run7_CORR");
        Pipeline.PaintMode = c.mode;
        for (const char *name : c.present)
            card(name);
        // Computed before the step runs, because the step changes the cards in place.
        const auto expected = corrected(list, ports_file, c.corrected);
        const qor::image untouched = c.untouched ? *list.find_image(c.untouched) : qor::image();
        accept_ppstart();
        script->file({ports_file});
        ASSERT_TRUE(bconvert_correct_in_situ_from_file(list, true));
        std::size_t k = 0;
        for (const char *name : c.corrected)
            EXPECT_TRUE(same_bits(list.find_image(name)->data_const(), expected[k++].data_const()))
                << name;
        if (c.untouched) {
            EXPECT_TRUE(
                same_bits(list.find_image(c.untouched)->data_const(), untouched.data_const()));
        }
        // The uncorrected value at (2, 2) is 1 + 0.1 + 0.06 + 0.008 = 1.168. Without this check
        // the comparison above would also pass if the correction did nothing in both places.
        EXPECT_NE(list.find_image("Irefe_Isens")->data_const()(2, 2),
                  1 + 0.05f * 2 + 0.03f * 2 + 0.002f * 4)
            << "corrected";
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(exists(project_dir + "/run7_CORR"), c.report);
        EXPECT_FALSE(exists(project_dir + "/run7_CORR.txt"));
        EXPECT_EQ(list.current()->data_const().name, "Irefe_Isens");
        // The snapshot holds every card of the list, including those the mode leaves uncorrected.
        EXPECT_EQ(list.snapshot.size(), c.present.size());
        // Both the dialog answer and the file answer must have been used up.
        EXPECT_EQ(script->remaining(), 0u);
    }
    EXPECT_EQ(CPPStart::statics.m_diameter, ppstart_statics{}.m_diameter);
    EXPECT_EQ(CPPStart::statics.m_regime, 1);
}

TEST_F(Tarnis_UnlistedPieces, correction_by_file_without_interaction_still_asks_for_the_file) {
    Pipeline.PaintMode = "double";
    card("Pressure");
    // A 2 x 2 image stands for an earlier undo step. The cards are 25 wide, so nx == 2 later
    // proves that the snapshot was not replaced.
    list.snapshot.emplace_back(new qor::image(2, 2));
    script->file_cancel();
    EXPECT_FALSE(bconvert_correct_in_situ_from_file(list, false));
    // The file dialog is the only thing shown: without interaction the parameter dialog is left
    // out, but the ports file still has to be chosen.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ui::shown_kind::file);
    ASSERT_EQ(script.shown()[0].filters.size(), 1u);
    EXPECT_EQ(list.snapshot.size(), 1u);

    script->file({ports_file});
    EXPECT_TRUE(bconvert_correct_in_situ_from_file(list, false));
    EXPECT_EQ(list.snapshot[0]->nx, 2); // no snapshot
}

TEST_F(Tarnis_UnlistedPieces, correction_by_file_cancels_and_refusals) {
    Pipeline.PaintMode = "double";
    qor::image &pressure = card("Pressure");
    const qor::image before(pressure);
    list.snapshot.emplace_back(new qor::image(2, 2));
    // Two ways to cancel: first at the parameter dialog, before a file is asked for, then at the
    // file dialog after the parameters were accepted. Neither may touch the card or the snapshot.
    script->dialog(id_of<CPPStart>()).cancel();
    EXPECT_FALSE(bconvert_correct_in_situ_from_file(list, true));
    accept_ppstart();
    script->file_cancel();
    EXPECT_FALSE(bconvert_correct_in_situ_from_file(list, true));
    EXPECT_EQ(list.snapshot[0]->nx, 2); // the previous undo step stays
    EXPECT_TRUE(same_bits(pressure.data_const(), before.data_const()));

    // Remembered values out of range: a W entry, and the range message as an
    // error, so that a run without a window fails there.
    qor::reg_set_string("PPStart", "m_diameter", "1");
    // Forgets the dialogs of the cancelled runs, so that the count below covers this run alone.
    script->clear_shown();
    {
        varnok_test::log_capture log;
        EXPECT_FALSE(bconvert_correct_in_situ_from_file(list, false));
        EXPECT_EQ(log.texts(2).size(), 1u);
    }
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().back().type & ui::MB_ICONMASK, ui::MB_ICONERROR);
    // Puts a usable diameter back, so that the next run gets past the range check and reaches the
    // reading of the file.
    qor::reg_set_string("PPStart", "m_diameter", "7");

    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the step reads it. The read error is expected to leave the step as an exception, not as a
    // false result.
    std::ofstream(home / "bad.mrk") << "not a marker file";
    accept_ppstart();
    script->file({home / "bad.mrk"});
    EXPECT_THROW(bconvert_correct_in_situ_from_file(list, true), qor::FileError);
}

TEST_F(Tarnis_UnlistedPieces, fill_up_takes_the_cards_of_the_mode_that_are_switched_on) {
    struct fill_case {
        const char *mode;
        std::array<int, 5> switches;
        std::vector<const char *> filled, kept;
    };
    // The double case has one switch off, and Pressure and T are both expected to keep their spot.
    // A mode that is neither of the known ones fills nothing, yet the step still returns true and
    // makes Irefe_Isens current.
    const fill_case cases[] = {
        {"Tsingle", {1, 1, 1, 1, 1}, {"Irefe_Isens", "T"}, {"Pressure", "Cp"}},
        {"double", {1, 0, 1, 1, 1}, {"Irefe_Isens", "P_Pstat", "Cp"}, {"Pressure", "T"}},
        {"other", {1, 1, 1, 1, 1}, {}, {"Irefe_Isens", "Pressure"}},
    };
    for (const fill_case &c : cases) {
        SCOPED_TRACE(c.mode);
        list.clear();
        Pipeline.PaintMode = c.mode;
        Pipeline.OutputCards = c.switches;
        // Holds copies taken before the step; the expected result is later computed in place on
        // them.
        std::map<std::string, qor::image> before;
        for (const char *name : {"Pressure", "Irefe_Isens", "T", "P_Pstat", "Cp"})
            before.emplace(name, card(name));
        // The 5 typed here must equal the diameter passed to fill_up_markers below, and is what
        // the dialog's statics must remember.
        script->dialog(id_of<CFillMark>()).set(1427, "5");
        ASSERT_TRUE(bconvert_fill_up_output_markers(list, true));
        for (const char *name : c.filled) {
            qor::image &expected = before.at(name);
            fill_up_markers(expected.data(), expected.bkgr_const(), expected.roi_mask(),
                            expected.markers, 5);
            EXPECT_TRUE(same_bits(list.find_image(name)->data_const(), expected.data_const()))
                << name;
            EXPECT_LT(list.find_image(name)->data_const()(10, 7), 10.0f) << name; // spot gone
        }
        for (const char *name : c.kept)
            EXPECT_EQ(list.find_image(name)->data_const()(10, 7), 50.0f) << name;
        EXPECT_EQ(CFillMark::statics.m_diameter, 5);
        EXPECT_EQ(list.current()->data_const().name, "Irefe_Isens");
    }
}

TEST_F(Tarnis_UnlistedPieces, fill_up_without_interaction_refuses_a_bad_remembered_value) {
    Pipeline.PaintMode = "double";
    Pipeline.OutputCards = {1, 1, 1, 1, 1};
    qor::image &c = card("Irefe_Isens");
    // A diameter of 1 is outside the accepted range. With no dialog to correct it, the step must
    // stop before it changes any card.
    qor::reg_set_string("FillMark", "m_diameter", "1");
    varnok_test::log_capture log;
    EXPECT_FALSE(bconvert_fill_up_output_markers(list, false));
    EXPECT_EQ(c.data_const()(10, 7), 50.0f);
    EXPECT_EQ(log.texts(2).size(), 1u);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().back().type & ui::MB_ICONMASK, ui::MB_ICONERROR);
}

TEST_F(Tarnis_UnlistedPieces, primary_markers_saved_as_project_marker_files) {
    qor::kelStr &kel = get_kel();
    kel.version = "2.51";
    // The marker file takes its name from the image file and its folder from the project:
    // images/off_r.tif gives D/off_r.mrk.
    kel.refe_files.wind_off_file = home / "images/off_r.tif";
    kel.sens_files.wind_on_file = home / "images/p07_on.tif";
    kel.sens_files.wind_on_mark_file = home / "old_on.mrk";
    card("wind_off_refe");
    qor::image &on = card("wind_on_sens");
    on.markers.clear(); // no markers: its stored set is not written
    // Every stored set gets two markers, so the missing p07_on.mrk can only be due to the card
    // without markers, not to an empty set.
    for (auto &set : Pipeline.PrimaryMarkers) {
        set.clear();
        set.add_xy(3, 4, true, 1);
        set.add_xy(8, 9, true, 2);
    }
    EXPECT_TRUE(action_save_primary_markers(list));
    const std::string written = project_dir + "/off_r.mrk";
    ASSERT_TRUE(exists(written));
    EXPECT_FALSE(exists(project_dir + "/p07_on.mrk"));
    qor::markersArray back;
    read_markers_xml(written, back);
    EXPECT_EQ(back.size(), 2);
    // Read back from disk into a fresh record, which shows that the action also wrote the project
    // file. The wind-on entry, for which nothing was saved, must keep its old path.
    qor::kelStr read;
    qor::read_kel_strings(kel.file, read);
    EXPECT_EQ(read.refe_files.wind_off_mark_file, written);
    EXPECT_EQ(read.sens_files.wind_on_mark_file, home / "old_on.mrk");
}

TEST_F(Tarnis_UnlistedPieces, failed_calibration_skips_the_deformation) {
    // The list is empty, so calibration cannot start. A single message shows that the deformation
    // step was not tried after it.
    EXPECT_FALSE(action_calibrate_and_deform(list));
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("for_calibration"), std::string::npos) << shown[0];
}

} // namespace
