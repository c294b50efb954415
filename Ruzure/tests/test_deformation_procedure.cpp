// "Calculation..." on cameras of the synthetic plate given their exact
// models: known displacements back, the data file and field, the refusals
// and the guards.
#include "ruzure/procedures.h"

#include "api/qor_ini_file.h"
#include "procedure_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using namespace ruzure;
using namespace ruzure_test;
namespace fs = std::filesystem;

// Compared character for character with the table's first line, so the blanks between the column
// names matter.
const char header[] = "    X0       Y0       Z0           dX       dY       dZ          |dR|";

// `cameras[k]` both draws the markers of slot k's images and supplies its calibration, so the
// calculation gets models that match the pictures, and a displacement error comes from the
// calculation or from rounding.
const camera_model cameras[3] = {samples::pinhole_camera(0.1, 0.35, 0.05),
                                 samples::pinhole_camera(-0.05, -0.35, -0.03),
                                 samples::pinhole_camera(0.45, 0.02, 0.1)};

// Spreads a model over the flat coefficient array: eight terms from `model_x`, eight from
// `model_y`, then the two distortion terms. Values are narrowed to float, one reason why the
// displacement checks allow a small tolerance.
calibration_coefficients coefficients_of(const camera_model &m) {
    calibration_coefficients c{};
    for (int i = 0; i < 8; ++i) {
        c[std::size_t(model_x + i)] = float(m.a[std::size_t(i)]);
        c[std::size_t(model_y + i)] = float(m.b[std::size_t(i)]);
    }
    c[model_d0] = float(m.k1);
    c[model_d1] = float(m.k2);
    return c;
}

struct Ruzure_ForDeformation : procedure_test {
    points plate = samples::plate_markers(20, 11);

    // Ready calculation camera k "c<k>" seeing the plate wind off and the
    // moved plate wind on.
    void camera(int k, const points &off, const points &on) {
        // The count only grows, so filling slot 0 after slot 1 would not drop slot 1.
        deformation_project.calculation_camera_count =
            std::max(deformation_project.calculation_camera_count, k + 1);
        calculation_camera_slot &c = deformation_project.calculation_cameras[std::size_t(k)];
        c.camera_name = "c" + std::to_string(k);
        c.camera = scene_camera();
        c.geometry_markers = geometry_of(off);
        c.calibration_model = coefficients_of(cameras[k]);
        // The flags are set by hand because no calibration or map check runs in these tests.
        c.name_ok = c.camera_ok = c.geometry_ok = c.image_markers_ok = 1;
        c.wind_off_map_found = c.wind_on_map_found = c.calibration_data_ok = 1;
        // Image names are the camera name with `_off` or `_on`. The tests look images up by these
        // names, and the guard tests rename them to make an image go missing.
        add_image(c.camera_name + "_off", image_markers_of(cameras[k], off));
        add_image(c.camera_name + "_on", image_markers_of(cameras[k], on));
    }
    // Fills slots 0 to n - 1 with the plate at rest and the plate shifted by d, so d is the answer
    // expected for each marker.
    void cameras_moved(int n, const std::array<double, 3> &d) {
        for (int k = 0; k < n; ++k)
            camera(k, plate, moved(plate, d));
    }
    // The path used when the project names no data file of its own.
    std::string table() const { return folder / "run7_deformation.dat"; }
    // Skips the header line. Each row then holds X0, Y0, Z0 in columns 0 to 2, the displacement in
    // 3 to 5 and its length in 6.
    std::vector<std::vector<double>> rows() const {
        std::vector<std::vector<double>> out;
        const auto lines = file_lines(table());
        for (std::size_t i = 1; i < lines.size(); ++i)
            out.push_back(numbers(lines[i]));
        return out;
    }
    // Reads the project file on disk, not the project in memory; the fallback `absent` shows that
    // the entry was never written.
    std::string named() const {
        return ini_get_string(imd, "deformation", "deformation_data_file", "absent");
    }
};

// The models count rows from the bottom, the images from the top: a y
// displacement entered with the image's sign came back with dY and dZ wrong.
TEST_F(Ruzure_ForDeformation, regression_the_y_sign_three_cameras_and_a_rigid_displacement) {
    // Mixed signs make a sign error visible: -0.7 returned as 0.7 would be off by 1.4, far above
    // the limit of 1e-3.
    const std::array<double, 3> d = {0.6, -0.7, 0.45};
    cameras_moved(3, d);
    for_deformation(list);
    EXPECT_TRUE(shown("Deformation Calculation Performed"));
    EXPECT_EQ(icon_of("Deformation Calculation Performed"), int(ui::MB_ICONEXCLAMATION));
    const auto lines = file_lines(table());
    // Has to stop the test on a mismatch, since the rows are indexed by plate marker below.
    ASSERT_EQ(lines.size(), plate.size() + 1);
    EXPECT_EQ(lines[0], header);
    const auto r = rows();
    double worst = 0;
    for (std::size_t i = 0; i < plate.size(); ++i) {
        ASSERT_EQ(r[i].size(), 7u);
        for (int c = 0; c < 3; ++c) {
            // The coordinate goes through float before comparing, as the table's does; 1e-6 then
            // covers rounding to six decimals.
            EXPECT_NEAR(r[i][std::size_t(c)], float(plate[i][std::size_t(c)]), 1e-6);
            worst = std::max(worst, std::fabs(r[i][std::size_t(3 + c)] - d[std::size_t(c)]));
        }
    }
    std::printf("rigid displacement, three cameras: largest component error %.2g\n", worst);
    EXPECT_LT(worst, 1e-3);
    // The line's form: three blanks between the groups.
    char start[128];
    std::snprintf(start, sizeof start, "%f %f %f   ", float(plate[0][0]), float(plate[0][1]),
                  float(plate[0][2]));
    // A search limited to position 0 is a test for the beginning of the line, so the displacement
    // part may hold anything.
    EXPECT_EQ(lines[1].rfind(start, 0), 0u) << lines[1];
}

// Both images of a camera are the same here, so the differences must vanish exactly. A printed
// `-0.000000` would not match the text searched for either.
TEST_F(Ruzure_ForDeformation, unmoved_markers_give_zeros) {
    cameras_moved(2, {0, 0, 0});
    for_deformation(list);
    for (const std::string &line : file_lines(table()))
        if (line != header)
            EXPECT_NE(line.find("   0.000000 0.000000 0.000000   0.000000"), std::string::npos)
                << line;
}

// The option follows the calibration: the user cannot untick it, and the
// centre check speaks without stopping the run.
TEST_F(Ruzure_ForDeformation, distortion_follows_the_calibration_and_goes_on_past_the_centre) {
    cameras_moved(2, {0.2, 0, 0});
    calculation_camera_slot &c = deformation_project.calculation_cameras[0];
    c.distort_yesno = 1;
    c.camera.cx = 0.5;
    // Script answers are given before the call, because the dialog opens and closes inside
    // `for_deformation`.
    script->dialog("Deformation Calculation").check(1567, 0);
    for_deformation(list);
    EXPECT_TRUE(shown("Optical Center is Out of BitMap Plane!"));
    // A plain box: the framework gives an OK box without an icon flag its
    // exclamation mark; never the error icon, which would fail a script step.
    EXPECT_EQ(icon_of("Optical Center is Out of BitMap Plane!"), int(ui::MB_ICONEXCLAMATION));
    EXPECT_TRUE(shown("Deformation Calculation Performed"));
}

TEST_F(Ruzure_ForDeformation, a_dropped_second_camera_leaves_the_first_and_third) {
    const std::array<double, 3> d = {-0.3, 0.8, 0.2};
    cameras_moved(3, d);
    // One extra geometry marker gives the second camera 21 points against 20 image markers, so it
    // is dropped. The two left are still enough to recover d.
    deformation_project.calculation_cameras[1].geometry_markers.add_full(0, 0, 0, 0, true, 99);
    for_deformation(list);
    EXPECT_TRUE(shown("deformation: Different number of 2D-3D markers"));
    EXPECT_TRUE(shown("Deformation Calculation Performed"));
    for (const auto &r : rows())
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(r[std::size_t(3 + c)], d[std::size_t(c)], 1e-3);
}

TEST_F(Ruzure_ForDeformation, the_default_table_and_field_lie_beside_the_project) {
    cameras_moved(2, {0.2, 0.1, 0.3});
    for_deformation(list);
    EXPECT_TRUE(fs::exists(table()));
    EXPECT_TRUE(fs::exists(folder / "run7_deformation.xyz"));
    EXPECT_EQ(named(), table());
    // The default path goes into the project file but not into the project in memory, whose own
    // entry stays empty.
    EXPECT_TRUE(deformation_project.deformation_data_file.empty());
}

TEST_F(Ruzure_ForDeformation, refusals_keep_or_name_the_table_as_each_one_should) {
    // One refusal per row. A null `message` skips the message check and a zero `icon` skips the
    // icon check.
    struct row {
        const char *name;
        std::function<void(Ruzure_ForDeformation &)> set_up;
        const char *message;
        int icon;
        bool header_only_named; // else the previous table and project file stay
    };
    const row rows[] = {
        {"one ready camera",
         [](Ruzure_ForDeformation &t) {
             t.cameras_moved(1, {1, 0, 0});
         },
         "Not Enough Cameras to Fulfil the Deformation Calculation Before Calculation",
         int(ui::MB_ICONERROR), false},
        {"images of one camera differ in size",
         [](Ruzure_ForDeformation &t) {
             t.cameras_moved(2, {1, 0, 0});
             qor::image *on = t.list.find_image("c1_on");
             on->recreate(7, 4);
             // The name is set again after `recreate`, so that the image is still found and its
             // size is the only thing wrong.
             on->data().name = "c1_on";
         },
         "calculation : Different Dimensions of Images Taken On the Same Camera",
         int(ui::MB_ICONERROR), false},
        {"one of two cameras fails",
         [](Ruzure_ForDeformation &t) {
             t.cameras_moved(2, {1, 0, 0});
             // Two cameras are ready at the start and one is left after the marker comparison. The
             // run has then got past its first check, which is why this row expects a table
             // holding the header alone.
             deformation_project.calculation_cameras[1].geometry_markers.add_full(0, 0, 0, 0, true,
                                                                                  99);
         },
         "deformation: Different number of 2D-3D markers", 0, true},
        {"cancel",
         [](Ruzure_ForDeformation &t) {
             t.cameras_moved(2, {1, 0, 0});
             t.script->dialog("Deformation Calculation").cancel();
         },
         nullptr, 0, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // All rows run on one test object, so the fixture is set up again by hand and the images
        // and recorded messages are cleared; otherwise a message from an earlier row could satisfy
        // a later one.
        SetUp();
        list.clear();
        script->clear_shown();
        const std::string previous = "previous table\n";
        // The temporary stream closes at the end of the statement, so the old table is on disk
        // before the run starts.
        std::ofstream(table()) << previous;
        const std::string project_before = file_text(imd);
        r.set_up(*this);
        for_deformation(list);
        if (r.message) {
            EXPECT_TRUE(shown(r.message));
            if (r.icon)
                EXPECT_EQ(icon_of(r.message), r.icon);
        }
        if (r.header_only_named) {
            EXPECT_TRUE(shown("Not Enough Cameras to Fulfil the Deformation Calculation After "
                              "Preliminary Steps"));
            EXPECT_EQ(file_text(table()), std::string(header) + "\n");
            EXPECT_EQ(named(), table());
        } else {
            EXPECT_EQ(file_text(table()), previous);
            EXPECT_EQ(file_text(imd), project_before);
        }
        EXPECT_FALSE(shown("Deformation Calculation Performed"));
    }
}

TEST_F(Ruzure_ForDeformation, an_error_from_a_marker_file_reaches_the_caller_and_keeps_the_table) {
    cameras_moved(2, {1, 0, 0});
    // XML cut off inside an attribute, which the marker reader cannot parse.
    std::ofstream(folder / "broken.mrk") << "<ObjectMarkers><Marker x=";
    deformation_project.calculation_cameras[0].image_mark_file = "broken.mrk";
    script->dialog("Deformation Calculation").check(1565, 1);
    std::ofstream(table()) << "previous\n";
    const std::string project_before = file_text(imd);
    // Unlike the guards, which show a box and return, this error leaves the procedure as an
    // exception. The table and project file must be unchanged afterwards.
    EXPECT_THROW(for_deformation(list), qor::FileError);
    EXPECT_EQ(file_text(table()), "previous\n");
    EXPECT_EQ(file_text(imd), project_before);
}

TEST_F(Ruzure_ForDeformation, guards_give_their_messages) {
    struct row {
        const char *name;
        std::function<void(Ruzure_ForDeformation &)> change;
        const char *message;
    };
    const row rows[] = {
        {"1001 wind-off markers",
         [](Ruzure_ForDeformation &t) {
             // 1001 is one more than the limit in the message. Both cameras get the same markers,
             // so their counts agree and only the limit is exceeded.
             const points many = samples::plate_markers(1001, 3);
             t.camera(0, many, many);
             t.camera(1, many, many);
         },
         "deformation: More than 1000 markers"},
        {"a missing wind-off image",
         [](Ruzure_ForDeformation &t) {
             t.cameras_moved(2, {1, 0, 0});
             // Renaming hides the image from a search by name without taking it out of the list.
             t.list.find_image("c0_off")->data().name = "renamed";
         },
         "deformation: Wind_Off Image is Absent"},
        {"a missing wind-on image",
         [](Ruzure_ForDeformation &t) {
             t.cameras_moved(2, {1, 0, 0});
             t.list.find_image("c1_on")->data().name = "renamed";
         },
         "deformation: Wind_On Image is Absent"},
        {"cameras of different marker counts",
         [](Ruzure_ForDeformation &t) {
             // Three markers fewer, 17 against 20. Geometry and images agree within each camera,
             // so only the comparison between cameras can object.
             const points fewer(t.plate.begin(), t.plate.end() - 3);
             t.camera(0, t.plate, t.plate);
             t.camera(1, fewer, fewer);
         },
         "deformation: Different number of markers on the cameras"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        list.clear();
        script->clear_shown();
        r.change(*this);
        for_deformation(list);
        EXPECT_TRUE(shown(r.message));
        // Each guard also leads to this closing message, since fewer than two usable cameras
        // remain.
        EXPECT_TRUE(shown(
            "Not Enough Cameras to Fulfil the Deformation Calculation After Preliminary Steps"));
    }
}

// Cameras whose pictures do not change along X and Z: every marker's normal
// matrix is singular, and none repeats another's result.
TEST_F(Ruzure_ForDeformation, a_singular_marker_gets_no_value) {
    cameras_moved(2, {0.5, 0, 0});
    for (int k = 0; k < 2; ++k) {
        calibration_coefficients &c =
            deformation_project.calculation_cameras[std::size_t(k)].calibration_model;
        // Replaces the coefficients after the images were made with the real models. With both
        // pictures depending on Y alone, the equations fix one direction out of three and the 3 by
        // 3 matrix cannot be inverted.
        c = {};
        c[model_x + 2] = c[model_y + 2] = 1e-3f;
        c[model_x + 4] = c[model_y + 4] = 1;
    }
    for_deformation(list);
    const auto r = rows();
    ASSERT_FALSE(r.empty());
    // Columns 3 to 6 take in the length as well as the three components: all four carry the
    // marking value -1e10, and none keeps a number from another marker.
    for (const auto &line : r)
        for (int c = 3; c < 7; ++c)
            EXPECT_EQ(line[std::size_t(c)], -1e10);
    // The field's values too.
    EXPECT_NE(file_text(folder / "run7_deformation.xyz").find("-1e+10"), std::string::npos);
}

TEST_F(Ruzure_ForDeformation, no_to_the_outside_folder_question_writes_nothing) {
    cameras_moved(2, {1, 0, 0});
    varnok_test::temp_folder elsewhere;
    // A path in a second temporary folder, outside the project's, is what brings up the question.
    deformation_project.deformation_data_file = elsewhere / "far.dat";
    const std::string project_before = file_text(imd);
    // The answer is tied to the full question, path included, so a changed wording would not be
    // met by this reply.
    script->answer(ui::IDNO, "The deformation data file " + (elsewhere / "far.dat") +
                                 " lies outside the project folder.\nWould you like to write it?");
    for_deformation(list);
    EXPECT_FALSE(fs::exists(elsewhere / "far.dat"));
    // Declining must also leave the project file alone, or it would name a table that was not
    // written.
    EXPECT_EQ(file_text(imd), project_before);
    EXPECT_FALSE(shown("Deformation Calculation Performed"));
}

} // namespace
