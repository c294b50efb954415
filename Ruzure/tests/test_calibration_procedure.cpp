// "Calibration..." on cameras of the synthetic plate: the written file and
// its names in the project, the pairing, the report, the refinement's
// failure, the options and the guards.
#include "ruzure/procedures.h"

#include "api/qor_ini_file.h"
#include "daxo/settings.h"
#include "procedure_fixtures.h"
#include "ruzure/calibration_data.h"
#include "ruzure/calibration_state.h"
#include "ruzure/marker_steps.h"
#include "varnok_test/settings_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

namespace {

using namespace ruzure;
using namespace ruzure_test;
namespace fs = std::filesystem;

// Drives for_calibration() as the plug-in would, with camera slots in the global project state,
// images in a list and the headless script answering the dialog and the messages. This camera
// projects the plate to the image markers, so the fitted model can be measured against a known
// one. Each test fills slot 0 and the list first, runs the procedure, and then compares what it
// left in the data file, the project file, the slots and the messages. Two global hooks,
// after_refinement_step() and auto_mark_step(), let tests step into the run; both are put back
// afterwards.
const camera_model truth = samples::pinhole_camera(0.08, 0.35, 0.04);

// The base fixture renews the project state and writes a bare project file before each test. The
// project and the data files share its folder.
struct Ruzure_ForCalibration : procedure_test {
    points plate = samples::plate_markers(30, 5);

    // Calibration slot 0 "cam" ready, its image holding the exact markers.
    void one_camera(const qor::markersArray &image, const qor::markersArray &geometry) {
        deformation_project.calibration_camera_count = 1;
        calibration_camera_slot &c = deformation_project.calibration_cameras[0];
        // The name ties the parts together: the procedure finds the slot's image in the list by
        // it, and the data file is named after it.
        c.camera_name = "cam";
        c.camera = scene_camera();
        c.geometry_markers = geometry;
        // No camera or marker file is read here, so the flags that mark the slot as ready are set
        // by hand.
        c.name_ok = c.camera_ok = c.geometry_ok = c.image_markers_ok = c.map_found = 1;
        add_image("cam", image);
    }
    void exact_camera() { one_camera(image_markers_of(truth, plate), geometry_of(plate)); }
    std::string dat() const { return folder / "cam.dat"; }
    // Reads the project file itself, not the state; "absent" tells a key that was not written from
    // an empty one.
    std::string ini(const std::string &section, const std::string &key) const {
        return ini_get_string(imd, section, key, "absent");
    }
    // The text of the first message that starts so, empty when none.
    std::string message_starting(const std::string &start) {
        // rfind with position 0 can match only at the start, so this is a prefix test that does
        // not search the rest of the text.
        for (const std::string &m : messages())
            if (m.rfind(start, 0) == 0)
                return m;
        return "";
    }
};

TEST_F(Ruzure_ForCalibration, one_camera_writes_its_file_and_names_it_where_its_name_is) {
    exact_camera();
    // Two of the three slots share the camera's name with one in between, which shows that the
    // result is handed out by name and not by position or to the first match alone.
    deformation_project.calculation_camera_count = 3;
    const char *names[3] = {"cam", "other", "cam"};
    for (int k = 0; k < 3; ++k)
        deformation_project.calculation_cameras[std::size_t(k)].camera_name = names[k];
    for_calibration(list);
    EXPECT_EQ(messages().back(), "Cameras Calibrations Performed");
    ASSERT_TRUE(fs::exists(dat()));

    EXPECT_EQ(ini("calibration_camera1", "calibration_data_file"), "cam.dat");
    EXPECT_EQ(deformation_project.calibration_cameras[0].calibration_data_file, "cam.dat");
    // Sections count from 1 and slots from 0: calculation_camera3 is slot 2.
    EXPECT_EQ(ini("calculation_camera1", "calibration_data_file"), "cam.dat");
    EXPECT_EQ(ini("calculation_camera3", "calibration_data_file"), "cam.dat");
    EXPECT_EQ(ini("calculation_camera2", "calibration_data_file"), "absent");
    const calculation_camera_slot &other = deformation_project.calculation_cameras[1];
    EXPECT_EQ(other.calibration_data_ok, 0);
    EXPECT_TRUE(other.calibration_data_file.empty());

    // What the state received is what the file reads back as, in single precision.
    const calibration_coefficients given =
        deformation_project.calculation_cameras[0].calibration_model;
    EXPECT_EQ(deformation_project.calculation_cameras[2].calibration_model, given);
    for (int k : {0, 2}) {
        const calculation_camera_slot &t = deformation_project.calculation_cameras[std::size_t(k)];
        EXPECT_EQ(t.calibration_data_ok, 1);
        EXPECT_EQ(t.calibration_data_file, "cam.dat");
        EXPECT_EQ(t.distort_yesno, 0);
    }
    // One slot is read back, and its model is emptied first, so the values compared below must
    // come from the file.
    deformation_project.calculation_camera_count = 1;
    deformation_project.calculation_cameras[0].calibration_model = {};
    ASSERT_TRUE(read_calibration_data_files());
    const calibration_coefficients back =
        deformation_project.calculation_cameras[0].calibration_model;
    // Keeping six digits can shift a value by 5e-6 of itself, as for 1.000005, and the seven
    // written digits add up to 5e-7; 6e-6 covers both.
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_NEAR(back[i], given[i], 6e-6 * std::fabs(given[i]) + 1e-30) << i;

    // The model reprojects the plate to a small fraction of a pixel.
    camera_model m;
    // Puts the flat coefficients back into the form of the synthetic camera, so that one
    // projection serves both models and differences come from the coefficients alone.
    for (int i = 0; i < 8; ++i) {
        m.a[std::size_t(i)] = given[std::size_t(model_x + i)];
        m.b[std::size_t(i)] = given[std::size_t(model_y + i)];
    }
    m.k1 = given[model_d0];
    m.k2 = given[model_d1];
    const auto want = samples::model_pixels(truth, plate), got = samples::model_pixels(m, plate);
    double worst = 0;
    // The larger of the x and y deviations, not the distance between the points.
    for (std::size_t i = 0; i < want.size(); ++i)
        worst =
            std::max({worst, std::fabs(want[i][0] - got[i][0]), std::fabs(want[i][1] - got[i][1])});
    std::printf("calibrated model off the truth at the markers: %.3g px at most\n", worst);
    EXPECT_LT(worst, 0.05);
}

// Markers a third of a pixel off; the seam makes the refined value the
// better one, so that the errors before optimisation stay in the report.
TEST_F(Ruzure_ForCalibration, the_report_texts) {
    after_refinement_step() = [] { Refinement.best_value = 0; };
    qor::markersArray image = image_markers_of(truth, plate);
    // The engine's raw numbers are used because the standard fixes them for a given seed. A draw
    // of 3221225472 gives 0.75, less 0.5 and times 0.6 a shift of 0.15; the range is -0.3 to 0.3.
    std::mt19937 engine(17);
    for (marker &m : image.markers) {
        m.x += (double(engine()) / 4294967296.0 - 0.5) * 0.6;
        m.y += (double(engine()) / 4294967296.0 - 0.5) * 0.6;
    }
    // Called after the shifts, because the image takes a copy of the markers.
    one_camera(image, geometry_of(plate));
    for_calibration(list);
    // The hook is global and would act on the following tests too.
    after_refinement_step() = nullptr;
    const std::string report = message_starting("Initial Tsai or Rubak Method");
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.rfind("Initial Tsai or Rubak Method" + std::string(17, ' ') + "F=", 0), 0u);
    EXPECT_NE(report.find("\nPearson Series Delta Correlation Coefficient : "), std::string::npos);
    EXPECT_NE(report.find("\n\nBefore Configuration Method Steps: 50000  F="), std::string::npos);
    EXPECT_NE(report.find("\n\nAfter Configuration method Steps: "), std::string::npos);
    EXPECT_NE(report.find("\n\nBefore Velkan Method Steps: 400000  F="), std::string::npos);
    const std::size_t code = report.find("\nCode #");
    ASSERT_NE(code, std::string::npos);
    // The search starts at the code, so the text found must follow it in the message.
    const std::size_t after = report.find("  After Velkan  Method Steps: ", code);
    ASSERT_NE(after, std::string::npos) << report;
    EXPECT_NE(report.find(" / ", after), std::string::npos);
    // The correlation ends the message.
    const std::string last = report.substr(report.rfind('\n') + 1);
    // If the message ended in a line break, this last line would be empty and the check would
    // fail.
    EXPECT_EQ(last.rfind("Pearson Series Delta Correlation Coefficient : ", 0), 0u);
    // The cast matters: isdigit is undefined for a negative char.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(report.back()))) << report;

    const std::string errors = message_starting("Calibration Errors Before Optimization: \n");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.rfind("Calibration Errors Before Optimization: \nCamera Name :  cam\nX Max "
                           "Error  ",
                           0),
              0u);
    // Both blocks stand in one message, the errors of the first fit ahead of the final ones.
    EXPECT_NE(errors.find("\n\nCalibration Errors : \nCamera Name :  cam\nX Max Error  "),
              std::string::npos);
    EXPECT_NE(errors.find("  at Point No  "), std::string::npos);
    EXPECT_EQ(errors.substr(errors.rfind('\n') + 1).rfind("Y Average Error  ", 0), 0u);
    // The file's points lie among the 30 pairs, counted from 0.
    for (const char *key : {"x_max_err", "y_max_err"}) {
        const std::string line = ini_get_string(dat(), "errors", key, "");
        // The value reads like "0.750000 in point= 3"; skipping the seven characters of "point= "
        // leaves the number for atoi.
        const int point = std::atoi(line.substr(line.find("point= ") + 7).c_str());
        EXPECT_GE(point, 0) << line;
        EXPECT_LT(point, 30) << line;
    }
}

TEST_F(Ruzure_ForCalibration, pairing_table_keeps_the_previous_file_on_every_refusal) {
    struct row {
        const char *name;
        // Edits both marker sets before they go into the slot and the image, so a row states only
        // how it departs from 30 exact pairs.
        std::function<void(qor::markersArray &image, qor::markersArray &geometry)> change;
        const char *message; // null: calibrated
    };
    const row rows[] = {
        {"an inactive image marker drops its pair",
         [](qor::markersArray &im, qor::markersArray &) { im.markers[4].active = false; }, nullptr},
        {"geometry beyond the last image marker is ignored",
         [](qor::markersArray &, qor::markersArray &g) { g.add_full(1, 2, 3, 0, true, 99); },
         nullptr},
        {"an extra active image marker",
         [](qor::markersArray &im, qor::markersArray &) { im.add_xy(10, 10, true, 31); },
         "calibration: Different number of 2D(31)-3D(30) markers"},
        {"no markers", [](qor::markersArray &im, qor::markersArray &) { im.clear(); },
         "for_calibration: BitMap Markers are Absent"},
        {"every marker inactive",
         [](qor::markersArray &im, qor::markersArray &) {
             for (marker &m : im.markers)
                 m.active = false;
         },
         "for_calibration: BitMap Markers are Absent"},
        {"2049 image markers",
         [](qor::markersArray &im, qor::markersArray &) {
             // Adds active markers numbered 31 to 2049. The geometry still has 30, so the counts
             // differ as well, but the message expected is the one about the limit.
             while (im.size() < 2049)
                 im.add_xy(5, 5, true, im.size() + 1);
         },
         "calibration: More than 2048 markers"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        script->clear_shown();
        // Each row starts afresh: an image "cam" left from the row before would be a second one of
        // the same name.
        list.clear();
        deformation_project.calibration_cameras[0] = {};
        qor::markersArray image = image_markers_of(truth, plate), geometry = geometry_of(plate);
        r.change(image, geometry);
        one_camera(image, geometry);
        const std::string previous = "previous file\n";
        // Known contents to compare with: a refusal must leave them, a calibration must replace
        // them.
        std::ofstream(dat()) << previous;
        // Written anew, since a calibrated row adds the data file's key, which a later refused row
        // must not find.
        std::ofstream(imd) << "[test]\ntest_id=T7\n";
        for_calibration(list);
        // The closing message comes after a refusal too, so it says nothing about success.
        EXPECT_EQ(messages().back(), "Cameras Calibrations Performed");
        if (r.message) {
            EXPECT_TRUE(shown(r.message));
            EXPECT_EQ(file_text(dat()), previous);
            EXPECT_EQ(ini("calibration_camera1", "calibration_data_file"), "absent");
        } else {
            EXPECT_NE(file_text(dat()), previous);
            EXPECT_EQ(ini("calibration_camera1", "calibration_data_file"), "cam.dat");
            // The first letter picks the count: of the two calibrated rows "an inactive ..." has
            // 29 pairs left and "geometry ..." has 30. Renaming a row or adding a calibrated one
            // can break this.
            EXPECT_EQ(Refinement.n, r.name[0] == 'a' ? 29 : 30);
        }
    }
}

TEST_F(Ruzure_ForCalibration, a_camera_without_its_image_is_skipped) {
    exact_camera();
    // The list still holds the image as "cam", so the lookup by the slot's name fails.
    deformation_project.calibration_cameras[0].camera_name = "gone";
    for_calibration(list);
    EXPECT_TRUE(shown("for_calibration: Image gone is Absent"));
    EXPECT_FALSE(fs::exists(folder / "gone.dat"));
}

TEST_F(Ruzure_ForCalibration, a_worse_refinement_keeps_the_fitted_model) {
    exact_camera();
    // Makes the refinement look far worse than the fit it started from, whatever it reached.
    after_refinement_step() = [] { Refinement.best_value = 1e30; };
    for_calibration(list);
    after_refinement_step() = nullptr;
    EXPECT_TRUE(shown("Resection Optimization Failed. Using Initial Parameters."));
    // The errors before optimisation are emptied; the final ones are the fit's.
    const std::string errors = message_starting("Calibration Errors : \n");
    // With the earlier block emptied, the message begins directly with the final errors.
    EXPECT_FALSE(errors.empty());
    EXPECT_TRUE(message_starting("Calibration Errors Before").empty());
    // The file holds the fitted model: a7 = 1 exactly, as the fit leaves it.
    EXPECT_EQ(ini_get_string(dat(), "calibration", "a7x", ""), "1.000000e+00");
    EXPECT_EQ(ini_get_string(dat(), "calibration", "a7y", ""), "1.000000e+00");
    EXPECT_EQ(messages().back(), "Cameras Calibrations Performed");
}

TEST_F(Ruzure_ForCalibration, cancel_still_says_performed) {
    exact_camera();
    script->dialog("Calibration").cancel();
    for_calibration(list);
    // The whole list is compared: after a cancel neither a report nor an error may appear.
    EXPECT_EQ(messages(), std::vector<std::string>{"Cameras Calibrations Performed"});
    EXPECT_FALSE(fs::exists(dat()));
}

TEST_F(Ruzure_ForCalibration, distortion_with_the_centre_outside_still_corrects) {
    exact_camera();
    deformation_project.calibration_cameras[0].camera.cx = 0.5;
    deformation_project.calculation_camera_count = 1;
    // The result goes to slots of the same name, so one is needed for the flag to be seen in the
    // state as well.
    deformation_project.calculation_cameras[0].camera_name = "cam";
    script->dialog("Calibration").check(1516, 1);
    for_calibration(list);
    // The message is a notice and does not stop the run: the flag still reaches both the file and
    // the slot.
    EXPECT_TRUE(shown("Optical Center is Out of BitMap Plane!"));
    EXPECT_EQ(ini_get_string(dat(), "calibration", "distort_yesno", ""), "1");
    EXPECT_EQ(deformation_project.calculation_cameras[0].distort_yesno, 1);
}

struct Ruzure_ForCalibrationSettings : Ruzure_ForCalibration {
    // Declared before the guard, whose initialiser needs its path; being destroyed in reverse
    // order, the guard goes first.
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
};

// AutoMarking clears the markers, then searches with the law's threshold.
TEST_F(Ruzure_ForCalibrationSettings, automarking_passes_the_threshold_of_the_law) {
    exact_camera();
    // Kept for putting back, as the function set below refers to a local vector that ends with
    // this test.
    const auto saved = auto_mark_step();
    struct call {
        int markers_before, polarity;
        double size;
        float threshold;
    };
    std::vector<call> calls;
    // Records its arguments and adds no marker, so each run goes on with none and ends in the
    // message checked last.
    auto_mark_step() = [&](const float_store &, const bool_store &, const bool_store &,
                           qor::markersArray &m, int polarity, double size, float threshold) {
        calls.push_back({m.size(), polarity, size, threshold});
    };
    const struct {
        const char *law;
        float threshold;
    } laws[] = {{"0", 2.5f}, {"1", 0.3f}, {"7", 0.5f}};
    // Law "0" takes the first stored threshold and "1" the second; "7" gets neither, but 0.5. The
    // stored decimals use a comma, so 2.5 also shows that it is understood.
    for (const auto &l : laws) {
        qor::reg_set_string("Automarq", "m_tresh", "2,5");
        qor::reg_set_string("Automarq", "m_rel", "0,3");
        qor::reg_set_string("Automarq", "m_bmr", "4");
        qor::reg_set_string("Automarq", "pos_neg", "1");
        qor::reg_set_string("Automarq", "th_rel", l.law);
        script->dialog("Calibration").check(1514, 1);
        for_calibration(list);
    }
    auto_mark_step() = saved;
    // An assertion that ends the test, because the loop below indexes three calls.
    ASSERT_EQ(calls.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // The image came with 30 markers, so 0 shows that they were cleared before the search.
        EXPECT_EQ(calls[k].markers_before, 0);
        EXPECT_EQ(calls[k].polarity, 1);
        EXPECT_EQ(calls[k].size, 4.0);
        EXPECT_FLOAT_EQ(calls[k].threshold, laws[k].threshold) << laws[k].law;
    }
    EXPECT_TRUE(shown("for_calibration: BitMap Markers are Absent"));
}

} // namespace
