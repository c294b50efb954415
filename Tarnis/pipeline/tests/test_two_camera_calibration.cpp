/*
 * Checks the calibration of a sensitive and a reference camera against markers projected through
 * known camera models. Each test fills an image list and the project's geometry, calls
 * for_calibration, and compares the models left in the global Pipeline, the messages shown and the
 * lines of _D_Calibr.dat. The tests together fix an order: project file names are checked first,
 * then the output file is opened, then the sensitive camera is done, then the reference one.
 * Pipeline outlives a call, so tests that calibrate several times and look at its contents reset
 * it before each run.
 */
#include "tarnis/pipeline/two_camera_calibration.h"

#include "algorithms/core/quiet_mode.h"
#include "api/number_text.h"
#include "two_camera_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

using tarnis::Pipeline;
using Tarnis_ForCalibration = tarnis_test::two_camera_test;

// Formats two numbers as a coefficient line of the result file: 1 and 1 give "1.000000e+00
// 1.000000e+00". Two such numbers take at most 14 characters each, so the buffer has room to
// spare.
std::string pair_line(double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, "%e %e", a, b);
    return text;
}

// Relative to the denominators' constant terms.
void expect_model_near(const camera_model &got, const camera_model &want, const char *name,
                       double tolerance = 1e-9) {
    // The allowed difference grows with the constant term: with a[4] = 1000 and a tolerance of
    // 1e-9, each a may be off by 1e-6. Only the a and b coefficients are compared; k1 and k2 are
    // not.
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(got.a[k], want.a[k], tolerance * std::fabs(want.a[4])) << name << " a" << k;
        EXPECT_NEAR(got.b[k], want.b[k], tolerance * std::fabs(want.b[4])) << name << " b" << k;
    }
}

TEST_F(Tarnis_ForCalibration, golden_file_of_two_exact_cameras) {
    qor::imagesList list;
    exact_wind_off(list, tarnis_test::plate(9, 6));
    ASSERT_TRUE(for_calibration(list, false));
    expect_model_near(Pipeline.SensCameraModel, sens, "sensitive");
    expect_model_near(Pipeline.RefeCameraModel, refe, "reference");
    // The reference camera is fitted last, so its model is the one that stays current.
    EXPECT_EQ(Pipeline.CurrentCameraModel, Pipeline.RefeCameraModel);

    const std::vector<std::string> lines = result_lines("_D_Calibr.dat");
    ASSERT_EQ(lines.size(), 26u);
    // One digit, six decimals and a two-digit exponent for each number, so a nan or an exponent of
    // three digits does not match.
    const std::regex k_line(R"(-?\d\.\d{6}e[+-]\d{2} -?\d\.\d{6}e[+-]\d{2})");
    for (int block = 0; block < 2; ++block) {
        const camera_model &truth = block == 0 ? sens : refe;
        const camera_model &saved =
            block == 0 ? Pipeline.SensCameraModel : Pipeline.RefeCameraModel;
        // Each camera has 13 lines, the sensitive one first, so the reference block starts at
        // index 13.
        const std::string *l = lines.data() + 13 * block;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(l[k], pair_line(truth.a[k], truth.b[k]))
                << "block " << block << ", line " << k + 1;
        // The last coefficient of each row is fixed at 1, which leaves seven to be fitted per
        // image axis.
        EXPECT_EQ(l[7], "1.000000e+00 1.000000e+00");
        EXPECT_TRUE(std::regex_match(l[8], k_line)) << l[8];
        // Compared with the fitted model and not with the true one, so this checks only that the
        // file shows what Pipeline holds.
        EXPECT_EQ(l[8], pair_line(saved.k1, saved.k2));
        // The point number is left open: with exact markers the errors are mere rounding, and any
        // marker may have the largest.
        EXPECT_TRUE(std::regex_match(l[9], std::regex(R"(x_max_err= 0\.000000 in point= \d+)")))
            << l[9];
        EXPECT_TRUE(std::regex_match(l[10], std::regex(R"(y_max_err= 0\.000000 in point= \d+)")))
            << l[10];
        EXPECT_EQ(l[11], "x_ever_err= 0.000000");
        EXPECT_EQ(l[12], "y_ever_err= 0.000000");
    }
}

// The report block of one camera, from the fit of the test's own pairs.
std::string expected_block(const char *title, const qor::markersArray &image,
                           const tarnis_test::points3 &p, int ncy, calibration_error_stats &stats) {
    // Repeats the fit with the library's own functions and builds the report text from it. The
    // markers are taken in order and without a look at their active flag, so the image must hold
    // one active marker for each geometry point. The statistics go back to the caller through
    // stats.
    std::vector<double> x, y;
    for (const marker &m : image.markers) {
        x.push_back(m.x);
        // The image counts rows from the top and the model from the bottom: with 100 rows, y = 0
        // becomes 99 and y = 99 becomes 0. Without the flip the expected errors would belong to
        // another fit.
        y.push_back(ncy - 1 - m.y);
    }
    const int n = int(x.size());
    camera_model model;
    std::vector<double> px(n), py(n);
    fit_camera_model(x, y, p.X, p.Y, p.Z, n, model);
    project_with_camera_model(model, p.X, p.Y, p.Z, n, px, py);
    calibration_errors(x, y, px, py, n, 7, stats);
    return std::string(title) + " Camera/Image\nX Max Error  " + to_string(stats.x_max, 4) +
           "  at Point No  " + to_string(stats.x_max_at) + "\nY Max Error  " +
           to_string(stats.y_max, 4) + "  at Point No  " + to_string(stats.y_max_at) +
           "\nX Average Error  " + to_string(stats.x_average, 4) + "\nY Average Error  " +
           to_string(stats.y_average, 4);
}

TEST_F(Tarnis_ForCalibration, report_and_when_it_is_shown) {
    const tarnis_test::points3 p = tarnis_test::plate(9, 6);
    set_geometry(p);
    qor::markersArray s = tarnis_test::image_markers(sens, p, sens_rows);
    qor::markersArray r = tarnis_test::image_markers(refe, p, refe_rows);
    for (int i = 0; i < s.size(); ++i) {
        // Fixed waves instead of random noise give errors that are not zero yet the same in each
        // run. The sensitive camera is disturbed only in x and the reference only in y, so swapped
        // cameras or axes would change the report.
        s.markers[i].x += 0.4 * std::sin(1.7 * i);
        r.markers[i].y += 0.3 * std::cos(2.3 * i);
    }
    calibration_error_stats stats;
    std::string report = expected_block("SENS_OFF", s, p, sens_rows, stats);
    // The same stats goes through both calls, so it ends with the figures of the reference camera,
    // which are what Pipeline is compared with below.
    report += "\n\n" + expected_block("REFE_OFF", r, p, refe_rows, stats);
    ASSERT_NE(report.back(), '\n');

    struct Case {
        const char *name;
        bool show;
        int quiet;
        bool shown;
    };
    const Case cases[] = {{"shown", true, 0, true},
                          {"flag false", false, 0, false},
                          {"quiet_mode set", true, 1, false}};
    std::vector<std::string> first_file;
    for (const Case &c : cases) {
        // Clears the results of the previous case, so that models or statistics left from it
        // cannot satisfy the checks.
        tarnis::reset_pipeline_state();
        script->clear_shown();
        qor::imagesList list;
        add_image(list, tarnis::wind_off_sens, s);
        add_image(list, tarnis::wind_off_refe, r);
        {
            // The guard lives only in this inner block, so quiet mode ends before the checks and
            // does not reach the next case.
            const algo::quiet_guard quiet(c.quiet);
            EXPECT_TRUE(for_calibration(list, c.show)) << c.name;
        }
        if (c.shown) {
            EXPECT_EQ(messages(), std::vector<std::string>{report}) << c.name;
        } else {
            EXPECT_TRUE(messages().empty()) << c.name;
        }
        // The statistics and the file must come out the same whether or not the report was shown.
        EXPECT_EQ(Pipeline.CalibrationErrorStats, stats) << c.name;
        // The first case's file becomes the reference for the later ones. In the first round the
        // comparison below is with itself.
        if (first_file.empty())
            first_file = result_lines("_D_Calibr.dat");
        EXPECT_EQ(result_lines("_D_Calibr.dat"), first_file) << c.name;
    }
}

// With several names missing, only the first in the order sensitive, reference, geometry is
// reported. The image list is empty in each case, yet no message speaks of markers, so these
// checks come before any look at the images.
TEST_F(Tarnis_ForCalibration, project_checks_in_order) {
    struct Case {
        const char *name;
        bool sens_file, refe_file, mesh_file;
        const char *message;
    };
    const Case cases[] = {
        {"no file at all", false, false, false, "for_calibration: Sens_Camera_File is absent"},
        {"no reference camera", true, false, false, "for_calibration: Refe_Camera_File is absent"},
        {"no geometry markers file", true, true, false,
         "for_calibration: Geometry_Mark_File is absent"},
    };
    for (const Case &c : cases) {
        script->clear_shown();
        qor::kelStr &kel = get_kel();
        kel.sens_files.camera_file = c.sens_file ? "s.cam" : "";
        kel.refe_files.camera_file = c.refe_file ? "r.cam" : "";
        kel.mesh_mark_file = c.mesh_file ? "g.mrk" : "";
        qor::imagesList list;
        EXPECT_FALSE(for_calibration(list, true)) << c.name;
        EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.name;
        // These failures come before the result file is created, unlike the marker failures tested
        // further down.
        EXPECT_FALSE(std::filesystem::exists(result_path("_D_Calibr.dat"))) << c.name;
    }
}

// Pairs by position: an inactive image marker drops the geometry marker at its
// position; more active image markers than geometry markers fail.
TEST_F(Tarnis_ForCalibration, pairs_of_active_markers) {
    const tarnis_test::points3 p = tarnis_test::plate(5, 2);
    struct Case {
        const char *name;
        int geometry;
        std::vector<int> inactive; // wild positions as well
        const char *message;       // nullptr: calibrated
    };
    // The plate has 10 markers and the inactive entries are indexes from 0, so {8, 9} means
    // markers 9 and 10. In the last case the eight active markers sit at positions 0 to 7, where
    // the shortened geometry still has a partner for each.
    const Case cases[] = {
        {"10 markers, 2 inactive: 8 pairs", 10, {2, 7}, nullptr},
        {"8 geometry markers, 10 active",
         8,
         {},
         "for_calibration: Different number of 2D-3D markers"},
        {"8 geometry markers, markers 9 and 10 inactive", 8, {8, 9}, nullptr},
    };
    for (const Case &c : cases) {
        tarnis::reset_pipeline_state();
        script->clear_shown();
        tarnis_test::points3 g = p;
        g.X.resize(c.geometry), g.Y.resize(c.geometry), g.Z.resize(c.geometry);
        set_geometry(g);
        qor::markersArray s = tarnis_test::image_markers(sens, p, sens_rows);
        qor::markersArray r = tarnis_test::image_markers(refe, p, refe_rows);
        for (int i : c.inactive) {
            // The wild position would ruin the fit if an inactive marker were paired, so the
            // comparison with the true model shows that it was skipped.
            s.markers[i] = r.markers[i] = marker(-900, 4000, 0, 0, false, i + 1);
        }
        qor::imagesList list;
        add_image(list, tarnis::wind_off_sens, s);
        add_image(list, tarnis::wind_off_refe, r);
        EXPECT_EQ(for_calibration(list, true), c.message == nullptr) << c.name;
        if (c.message) {
            EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.name;
            // The reset model must be untouched, so the count is checked before anything is
            // stored.
            EXPECT_EQ(Pipeline.SensCameraModel, camera_model{}) << c.name;
        } else {
            ASSERT_EQ(messages().size(), 1u) << c.name << ": the report";
            // Eight pairs for seven coefficients: a looser fit.
            expect_model_near(Pipeline.SensCameraModel, sens, c.name, 1e-6);
            expect_model_near(Pipeline.RefeCameraModel, refe, c.name, 1e-6);
        }
    }
}

// With every marker inactive the fit had no pair: the previous camera's model
// was written and saved as a success.
TEST_F(Tarnis_ForCalibration, regression_too_few_pairs_fail) {
    const tarnis_test::points3 p = tarnis_test::plate(5, 2);
    set_geometry(p);
    // No pair at all, and six pairs for seven coefficients per axis. Eight pairs are accepted in
    // the test above.
    for (int active : {0, 6}) {
        tarnis::reset_pipeline_state();
        script->clear_shown();
        qor::markersArray r = tarnis_test::image_markers(refe, p, refe_rows);
        for (int i = 0; i < r.size(); ++i)
            r.markers[i].active = i < active;
        qor::imagesList list;
        add_image(list, tarnis::wind_off_sens, tarnis_test::image_markers(sens, p, sens_rows));
        add_image(list, tarnis::wind_off_refe, r);
        // A recognisable value that the failed fit must leave in place.
        Pipeline.RefeCameraModel.k1 = 5; // from an earlier calibration

        EXPECT_FALSE(for_calibration(list, true)) << active;
        EXPECT_EQ(messages(), std::vector<std::string>{"for_calibration: Too few 2D-3D markers"});
        EXPECT_EQ(Pipeline.RefeCameraModel.k1, 5) << active;
        expect_model_near(Pipeline.SensCameraModel, sens, "the sensitive camera is done");
        // The sensitive camera's block was already written when the reference camera failed, so
        // the file stays half complete.
        EXPECT_EQ(result_lines("_D_Calibr.dat").size(), 13u) << active;
    }
}

TEST_F(Tarnis_ForCalibration, file_after_a_failure) {
    const tarnis_test::points3 p = tarnis_test::plate(5, 2);
    set_geometry(p);
    struct Case {
        const char *name;
        bool sens_image, refe_image;
        const char *message;
        std::size_t lines;
    };
    const Case cases[] = {
        {"no sensitive markers: empty", false, true,
         "for_calibration: Wind_Off_Sens Markers are Absent", 0},
        {"no reference markers: the sensitive camera's 13 lines", true, false,
         "for_calibration: Wind_Off_Refe Markers are Absent", 13},
    };
    for (const Case &c : cases) {
        script->clear_shown();
        // Old contents show that a failed run replaces the file: afterwards it holds 0 or 13
        // lines, not these two.
        std::ofstream(result_path("_D_Calibr.dat")) << "old\nfile\n";
        qor::imagesList list;
        if (c.sens_image)
            add_image(list, tarnis::wind_off_sens, tarnis_test::image_markers(sens, p, sens_rows));
        // This image is always in the list, with no markers in the failing case, whereas the
        // sensitive image is left out entirely. Both count as absent markers.
        add_image(list, tarnis::wind_off_refe,
                  c.refe_image ? tarnis_test::image_markers(refe, p, refe_rows)
                               : qor::markersArray());
        EXPECT_FALSE(for_calibration(list, true)) << c.name;
        EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_TRUE(std::filesystem::exists(result_path("_D_Calibr.dat"))) << c.name;
        EXPECT_EQ(result_lines("_D_Calibr.dat").size(), c.lines) << c.name;
    }

    // A file that cannot be made: the message, and nothing else happens.
    script->clear_shown();
    // The directory does not exist, so the result file cannot be created there. The list has no
    // reference image either, yet the message is about the file, which shows that opening it comes
    // first.
    get_kel().file = home / "absent/run.kel";
    qor::imagesList list;
    add_image(list, tarnis::wind_off_sens, tarnis_test::image_markers(sens, p, sens_rows));
    EXPECT_FALSE(for_calibration(list, true));
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "for_calibration: Can't open output calibration coefficients file"});
}

// The pairs were held in tables of 2048.
TEST_F(Tarnis_ForCalibration, regression_more_than_2048_markers) {
    // 50 by 42 gives 2100 markers, just above the limit in the test's name.
    const tarnis_test::points3 p = tarnis_test::plate(50, 42);
    ASSERT_GT(p.size(), 2048);
    qor::imagesList list;
    exact_wind_off(list, p);
    EXPECT_TRUE(for_calibration(list, false));
    expect_model_near(Pipeline.SensCameraModel, sens, "sensitive");
    expect_model_near(Pipeline.RefeCameraModel, refe, "reference");
}

} // namespace
