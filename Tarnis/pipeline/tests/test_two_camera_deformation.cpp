/*
 * Checks the displacements computed from markers that two cameras see before and after a move.
 * Known points and their moved copies are projected through both cameras into four images, and
 * for_deformation turns these, the project's geometry and the two camera models in Pipeline into
 * one row per marker in _D_Deform.dat. The models must be in Pipeline beforehand: one test gets
 * them from for_calibration, the others assign them directly. The failure cases also fix that the
 * file is started with its header before the markers are checked.
 */
#include "tarnis/pipeline/two_camera_deformation.h"

#include "algorithms/core/quiet_mode.h"
#include "tarnis/pipeline/two_camera_calibration.h"
#include "two_camera_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

using tarnis::Pipeline;
using tarnis_test::points3;

const char header[] = "    X0       Y0       Z0           dX       dY       dZ          |dR|";

// Returns a shifted copy and leaves p alone, since callers need both positions. The list may be
// shorter than the points, whose remainder stays put, but must not be longer, because its index is
// used on the coordinates unchecked.
points3 moved(const points3 &p, const std::vector<std::array<double, 3>> &d) {
    points3 q = p;
    for (std::size_t i = 0; i < d.size(); ++i) {
        q.X[i] += d[i][0];
        q.Y[i] += d[i][1];
        q.Z[i] += d[i][2];
    }
    return q;
}

// The plate's markers seen by both cameras wind off and, moved, wind on.
class Tarnis_ForDeformation : public tarnis_test::two_camera_test {
  protected:
    qor::imagesList list;

    // Rebuilds all four images, so changes made by an earlier case are gone. Wind-off images use p
    // and wind-on images q, in the same marker order, which is what lets the markers be paired by
    // position.
    void make_images(const points3 &p, const std::vector<std::array<double, 3>> &d) {
        list.clear();
        const points3 q = moved(p, d);
        add_image(list, tarnis::wind_off_sens, tarnis_test::image_markers(sens, p, sens_rows));
        add_image(list, tarnis::wind_on_sens, tarnis_test::image_markers(sens, q, sens_rows));
        add_image(list, tarnis::wind_off_refe, tarnis_test::image_markers(refe, p, refe_rows));
        add_image(list, tarnis::wind_on_refe, tarnis_test::image_markers(refe, q, refe_rows));
    }
};

// Reads numbers until the first text that is not one. A full row gives seven: three coordinates,
// three displacements and the length.
std::vector<double> numbers(const std::string &line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

// Calibrated on the whole plate, five markers moved by a few units: the
// displacements come back within 1 % of their length in every component.
// The y displacements entered with the image's sign gave dY and dZ wrong.
TEST_F(Tarnis_ForDeformation, regression_known_displacements_through_the_calibrated_cameras) {
    const points3 p = tarnis_test::plate(9, 6);
    const std::vector<std::array<double, 3>> d = {{2, -1.5, 3},   {0, 0, 0}, {-1, 2, 1.5},
                                                  {0.5, 0.5, -4}, {3, 0, 0}, {0, -2.5, 0}};
    make_images(p, d);
    set_geometry(p);
    // Calibration has to come first, because the deformation uses the models it leaves in
    // Pipeline.
    ASSERT_TRUE(for_calibration(list, false));
    ASSERT_TRUE(for_deformation(list, false));
    EXPECT_TRUE(messages().empty());

    const std::vector<std::string> lines = result_lines("_D_Deform.dat");
    ASSERT_EQ(lines.size(), std::size_t(p.size()) + 1);
    EXPECT_EQ(lines[0], header);
    for (int i = 0; i < p.size(); ++i) {
        const std::string &line = lines[std::size_t(i) + 1];
        char start[128];
        // The coordinates are expected at float precision, which shows in the printed digits:
        // 1234.567 prints as 1234.567017 after the cast.
        std::snprintf(start, sizeof start, "%f %f %f   ", float(p.X[i]), float(p.Y[i]),
                      float(p.Z[i]));
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        const std::vector<double> v = numbers(line);
        ASSERT_EQ(v.size(), 7u) << line;
        // Markers beyond the end of d were not moved, so zero is expected for them.
        const std::array<double, 3> want =
            std::size_t(i) < d.size() ? d[i] : std::array<double, 3>{};
        // The tolerance follows the length: (2, -1.5, 3) is about 3.905 long, so each component
        // may be off by about 0.039. For an unmoved marker only the 1e-4 remains.
        const double length = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v[3 + c], want[c], 0.01 * length + 1e-4)
                << "marker " << i << ", axis " << c;
        EXPECT_NEAR(v[6], length, 0.01 * length + 1e-4) << "marker " << i;
    }
    EXPECT_TRUE(lines[2].ends_with("   0.000000 0.000000 0.000000   0.000000"))
        << "an unmoved marker: " << lines[2];
}

TEST_F(Tarnis_ForDeformation, failures_leave_the_header_alone) {
    const points3 p = tarnis_test::plate(3, 2);
    const std::vector<std::array<double, 3>> none;
    struct Case {
        const char *name;
        const char *image; // changed image, or nullptr
        int markers;       // its marker count (-1: the image is taken out)
        int geometry;      // geometry markers
        const char *message;
    };
    // The plate has 6 markers. A geometry count of 6 therefore fits, and each case breaks one
    // thing only, so the message can come from no other cause.
    const Case cases[] = {
        {"no wind-off sensitive image", tarnis::wind_off_sens, -1, 6,
         "for_deformation: Wind_Off_Sens Markers are Absent"},
        {"wind-on sensitive without markers", tarnis::wind_on_sens, 0, 6,
         "for_deformation: Wind_On_Sens Markers are Absent"},
        {"wind-off reference without markers", tarnis::wind_off_refe, 0, 6,
         "for_deformation: Wind_Off_Refe Markers are Absent"},
        {"no wind-on reference image", tarnis::wind_on_refe, -1, 6,
         "for_deformation: Wind_On_Refe Markers are Absent"},
        {"one wind-off reference marker more", tarnis::wind_off_refe, 7, 6,
         "for_deformation: Different number of 2D-2D markers"},
        {"a geometry of another size", nullptr, 0, 5,
         "for_deformation: Different number of 2D-3D markers"},
        {"regression: a short wind-on set", tarnis::wind_on_sens, 5, 6,
         "for_deformation: Different number of 2D-2D markers"},
        {"regression: a short wind-on reference set", tarnis::wind_on_refe, 4, 6,
         "for_deformation: Different number of 2D-2D markers"},
    };
    for (const Case &c : cases) {
        script->clear_shown();
        make_images(p, none);
        if (c.image) {
            const int at = list.index_of(c.image);
            if (c.markers < 0) {
                list.remove(at, false);
            } else {
                qor::markersArray &m = list.at(at)->markers;
                // Brings the set to the wanted size from its end: 5 drops the last marker, 7 adds
                // one at (1, 1), and 0 leaves an image without markers.
                while (m.size() > c.markers)
                    m.erase(m.size() - 1);
                while (m.size() < c.markers)
                    m.add_xy(1, 1, true, 0);
            }
        }
        points3 g = p;
        g.X.resize(c.geometry), g.Y.resize(c.geometry), g.Z.resize(c.geometry);
        set_geometry(g);
        // Valid models are supplied, so the failure comes from the markers and not from a missing
        // calibration.
        Pipeline.SensCameraModel = sens;
        Pipeline.RefeCameraModel = refe;
        EXPECT_FALSE(for_deformation(list, true)) << c.name;
        EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(result_lines("_D_Deform.dat"), std::vector<std::string>{header}) << c.name;

        // Silent with the flag false or quiet_mode set; the same result and file.
        script->clear_shown();
        EXPECT_FALSE(for_deformation(list, false)) << c.name;
        {
            // The flag is true here, so only the guard keeps the message back.
            const algo::quiet_guard quiet;
            EXPECT_FALSE(for_deformation(list, true)) << c.name;
        }
        EXPECT_TRUE(messages().empty()) << c.name;
        EXPECT_EQ(result_lines("_D_Deform.dat"), std::vector<std::string>{header}) << c.name;
    }
}

// The solve's output was left as it was for a singular normal matrix.
TEST_F(Tarnis_ForDeformation, regression_singular_marker_gets_minus_1e10) {
    const points3 p = tarnis_test::plate(3, 2);
    make_images(p, {{1, 1, 1}});
    set_geometry(p);
    // Models that see every point at one place: no derivative at all.
    camera_model flat;
    // With the denominators constant, the projection does not depend on X, Y or Z. The normal
    // matrix is then zero and cannot be solved for any marker.
    flat.a[0] = 1e-3;
    flat.a[4] = 1;
    flat.b[4] = 1;
    Pipeline.SensCameraModel = Pipeline.RefeCameraModel = flat;
    // A marker that cannot be solved does not fail the run; it gets the value -1e10 in its row
    // instead.
    EXPECT_TRUE(for_deformation(list, true));
    const std::vector<std::string> lines = result_lines("_D_Deform.dat");
    ASSERT_EQ(lines.size(), 7u);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].find("   ")),
                  "   -10000000000.000000 -10000000000.000000 -10000000000.000000   "
                  "-10000000000.000000");
}

} // namespace
