// The test-data runs: chosen sources resected one by one, chosen fields
// corrected for self illumination.
#include "dialog_fixture.h"
#include "entry_scenes.h"
#include "step_dialogs.h"

#include "qor/processing_entries.h"
#include "qor/self_illumination.h"

#include "api/generic_error.h"
#include "api/settings.h"
#include "ui/cursor.h"

#include <memory>

using ui::IDNO;

namespace {

// The same index picks a source in every table and mask of this file: bit i of a mask stands for
// names[i] and keys[i]. Index 0 is wind_off_refe and index 5 is wind_on_T.
const char *const names[] = {"wind_off_refe", "wind_on_refe", "wind_off_sens",
                             "wind_on_sens",  "wind_off_T",   "wind_on_T"};
const char *const keys[] = {"wind_off_refe_enable", "wind_on_refe_enable", "wind_off_p_enable",
                            "wind_on_p_enable",     "wind_off_t_enable",   "wind_on_t_enable"};
const char *const question = "Would you like to process the Next Image?";

class Qor_TestDataRuns : public qor_test::dialog_test {
  protected:
    qor_test::resection_data r;
    qor::imagesList images{false};
    // Stands for the image that was current before a run. The tests compare its address, so its
    // content does not matter.
    qor::image before{1, 1};

    void SetUp() override {
        dialog_test::SetUp();
        for (qor::cameraFeatures *c : {&get_refe_cam(), &get_sens_cam(), &get_T_cam()})
            *c = r.scene.camera;
        write_int_setting("Resect", "resect_markers", 0);
        r.fd.resected_image = &before;
    }
    // Chooses the sources (a bit each, in table order) and the steps.
    static void choose(unsigned sources, int automark = 0) {
        // All six keys are written, zeros included, so nothing chosen by an earlier row stays set.
        // With 0b100000 only i = 5 gives 1, which chooses wind_on_T alone.
        for (int i = 0; i < 6; ++i)
            write_int_setting("ResectTestData", keys[i], (sources >> i) & 1);
        write_int_setting("ResectTestData", "automark_enable", automark);
        for (const char *k : {"dark_subtraction_enable", "flat_field_correction_enable",
                              "distortion_correction_enable", "verbose"})
            write_int_setting("ResectTestData", k, 0);
    }
    // The source images; those in `failing` have no markers.
    void sources(std::initializer_list<int> failing = {}) {
        // All six images go into the list whatever is chosen, so the settings alone decide which
        // are processed.
        for (int i = 0; i < 6; ++i) {
            bool fails = false;
            for (int f : failing)
                fails = fails || f == i;
            images.add(r.seen(names[i], !fails), false);
        }
    }
    // A successful resection leaves a field named after its source in the master; a negative index
    // means there is none.
    bool resected(int i) { return r.fd.master.field_index(names[i]) >= 0; }
    // Counts only message boxes with exactly this text since the last clear_shown(), so other
    // messages, such as error reports, do not disturb the number.
    int questions() {
        int n = 0;
        for (const ui::shown_record &rec : script.shown())
            n += rec.kind == ui::shown_kind::message && rec.text == question;
        return n;
    }
};

// In row one source 0 succeeds, so the failure of source 1 raises no question and source 2 is
// still resected. In row two source 0 fails first, the question comes once, and No leaves source 1
// unresected although it has markers. In row three the only chosen source fails; with no next
// image there is nothing to ask.
TEST_F(Qor_TestDataRuns, questions_only_until_a_resection_succeeded) {
    struct row {
        unsigned chosen;
        std::initializer_list<int> failing;
        int questions;            // asked, each answered No
        std::vector<bool> fields; // resected sources
    } rows[] = {
        {0b000111, {1}, 0, {true, false, true, false, false, false}},
        {0b000011, {0}, 1, {false, false, false, false, false, false}},
        {0b100000, {5}, 0, {false, false, false, false, false, false}},
    };
    for (const row &c : rows) {
        SCOPED_TRACE(c.chosen);
        // The rows share one fixture. Without this reset the fields of row one would count as
        // resected in row two, and its messages would be counted again.
        images.clear();
        r.fd.master.fields.clear();
        script->clear_shown();
        sources(c.failing);
        choose(c.chosen);
        // The dialog and the answers are queued before the call, because the run takes them while
        // it is going on.
        script->dialog("Resect Test Data");
        for (int i = 0; i < c.questions; ++i)
            script->answer(IDNO, question);
        ext_resect_test_data(images, r.fd);
        EXPECT_EQ(questions(), c.questions);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(resected(i), c.fields[std::size_t(i)]) << names[i];
        // Must hold in each row, whether its resections succeeded, failed or were broken off by
        // No.
        EXPECT_EQ(r.fd.resected_image, &before);
        EXPECT_EQ(ui::wait_cursor_count(), 0);
    }
}

TEST_F(Qor_TestDataRuns, image_pointer_restored_after_an_error) {
    sources();
    choose(0b000001);
    delete r.fd.image_markers;
    r.fd.image_markers = nullptr; // the resection throws
    script->dialog("Resect Test Data");
    EXPECT_THROW(ext_resect_test_data(images, r.fd), qor::AlgoError);
    EXPECT_EQ(r.fd.resected_image, &before);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

TEST_F(Qor_TestDataRuns, automarking_changes_markers_not_pixels) {
    images.add(qor_test::dotted_image(30, 20, "wind_on_T", {{6, 6}, {20, 12}}), false);
    // Taken before the run, which works on the listed image itself, to keep the pixels for the
    // comparison below.
    const qor::image copy(*images.find_image("wind_on_T"));
    choose(0b100000, 1);
    write_int_setting("Automark", "markers_width", 4);
    script->dialog("Resect Test Data");
    ext_resect_test_data(images, r.fd); // too few markers: the resection fails
    const qor::image &after = *images.find_image("wind_on_T");
    // The image was drawn with two dots, at (6, 6) and (20, 12), so marking must find at least
    // those.
    EXPECT_GE(after.markers.size(), 2);
    // ASSERT stops at the first differing pixel instead of reporting up to 600 of them.
    for (int y = 0; y < after.ny; ++y)
        for (int x = 0; x < after.nx; ++x)
            ASSERT_EQ(after.data_const()(x, y), copy.data_const()(x, y));
}

TEST_F(Qor_TestDataRuns, project_without_temperature_images) {
    get_kel().T_files.wind_off_file.clear();
    get_kel().T_files.wind_on_file.clear();
    // Filled by both dialogs: two dialogs, two check boxes each, enabled and checked for each box,
    // hence the eight zeros expected at the end. A callback that did not run would leave the list
    // too short.
    std::vector<int> state;
    {
        dlgResectTestData d;
        // Runs while the dialog is open, the time when its controls can be asked for their state.
        script->dialog("Resect Test Data").then([&](ui::window &) {
            for (int id : {2018, 2019})
                state.insert(state.end(), {d.is_item_enabled(id), d.is_dlg_button_checked(id)});
        });
        EXPECT_EQ(d.do_modal(), ui::IDOK);
        EXPECT_EQ(d.wind_on_t_enable, 0);
    }
    dlgSelfIlluminationTestData d;
    script->dialog("Self Illumination Test Data").then([&](ui::window &) {
        for (int id : {2031, 2032})
            state.insert(state.end(), {d.is_item_enabled(id), d.is_dlg_button_checked(id)});
    });
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(state, std::vector<int>(8, 0));
    // The default given is 1, so reading 0 shows that the dialog stored the value and that the key
    // is not just absent.
    EXPECT_EQ(read_int_setting("ResectTestData", "wind_off_t_enable", 1), 0);
}

TEST_F(Qor_TestDataRuns, self_illumination_of_the_chosen_fields) {
    for (double ratio : {1.0, 0.5}) {
        SCOPED_TRACE(ratio);
        // Two equal sets of fields: one goes through the dialog run, the other through direct
        // calls with the expected ratio.
        qor::field_data<double> data, direct;
        qor_test::facing_plates(data.master, {names[0], names[1], names[5]});
        qor_test::facing_plates(direct.master, {names[0], names[1], names[5]});
        for (int i = 0; i < 6; ++i)
            write_int_setting("SelfIlluminationTestData", keys[i], i == 0 || i == 5);
        // The stored ratio is 0.5 in both rounds, yet the first expects 1.0: the stored value
        // counts only when button 2033 opens the ratio dialog, as in the second round.
        write_double_setting("SelfIllumination", "reflection_ratio", 0.5);
        ui::dialog_entry &e = script->dialog("Self Illumination Test Data");
        if (ratio != 1.0) {
            e.click(2033);
            script->dialog("Self Illumination");
        }
        ext_self_illumination_test_data(data);
        for (int i : {0, 5})
            self_illumination_correction(direct.master, names[i], ratio, false);
        for (int i : {0, 5}) {
            const std::string si = std::string(names[i]) + "_si";
            EXPECT_EQ(qor_test::field_values(data.master, si),
                      qor_test::field_values(direct.master, si));
        }
        // This field exists in the master but was not chosen, so it must get no corrected copy.
        EXPECT_LT(data.master.field_index("wind_on_refe_si"), 0);
        // In the table's order.
        EXPECT_LT(data.master.field_index("wind_off_refe_si"),
                  data.master.field_index("wind_on_T_si"));
        EXPECT_EQ(ui::wait_cursor_count(), 0);
    }
}

} // namespace
