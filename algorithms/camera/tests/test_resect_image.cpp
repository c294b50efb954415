/*
 * Checks ResectImage on a synthetic scene whose right answer can be computed: a cambered, twisted
 * plate seen by a known camera, with pixel values taken from a smooth formula. A resection_scene
 * loads the process-wide field data with grid, markers and image; a test then alters some part of
 * it, runs ResectImage and looks at the resulting field, the messages or the exception. Sampled
 * values are judged by projecting the nodes with the true camera and evaluating the formula there.
 * As the field data is shared, two scenes must not be alive at once.
 */
#include "algorithms/camera/resect_image.h"

#include "api/field_selection.h"
#include "api/generic_error.h"
#include "camera_scene.h"
#include "daxo/field_data.h"
#include "message_recorder.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using V = qor::xyzVec<double>;
using scalar_field = qor::Field<double, V>;

// Stays between 0 and 100, as the two waves swing by 30 and 20 around 50, so a tolerance of 0.2 is
// 0.2 % of the range. The waves are over 1500 pixels long, which keeps interpolation between
// neighbouring pixels far below that tolerance.
double h(double x, double y) { return 50 + 30 * std::sin(x / 300) + 20 * std::cos(y / 250); }

// The camber is 60 at u = 0 and falls to 60 * (1 - 0.9025) = 5.85 at u = ±380. The twist angle
// grows linearly with u: at u = 380, v = 140 it adds 140 * tan(11.4°), about 28.
V plate(double u, double v) {
    const double camber = 60 * (1 - (u / 400) * (u / 400));
    const double twist = v * std::tan(12 * M_PI / 180 * u / 400);
    return V(u, v, camber + twist);
}

// The process field data with the plate's grid (one block of 25 x 9 nodes),
// its geometry markers, the standard markers (their projections) and an
// image whose value is a smooth function of the pixel, i.e. of the seen point.
struct resection_scene {
    // 8 x 5 markers, the 40 pairs that the residuals test expects.
    camera_test::camera_scene scene{8, 5};
    qor::field_data<double> &fd = qor::get_field_data();
    qor::image img{2048, 1536};
    qor::resect_options settings;

    explicit resection_scene(int nodes_u = 25, int nodes_v = 9) {
        // Drops whatever an earlier test left in the shared data before this scene fills it.
        fd.reset();
        // Needed for sampling: the block of a hidden family gets -1e10 at its nodes.
        fd.families[qor::base_family_name()].shown = true;
        fd.features.LengthUnit = "mm";
        fd.mesh_markers = new qor::markersArray(scene.model_markers());
        fd.mesh_markers->length_unit = "mm";
        fd.image_markers = new qor::markersArray(scene.image_markers());
        fill_grid(fd.master, nodes_u, nodes_v, 0);
        // No pixel is background and all lie in the region of interest, so masks play no part in
        // the sampled values.
        img.fill_background(false);
        img.fill_roi(true);
        for (int y = 0; y < img.ny; ++y)
            for (int x = 0; x < img.nx; ++x)
                img.data()(x, y) = float(h(x, y));
        img.data().name = "wind_on_sens";
        img.info.name = "/data/run7.tif";
        // The image carries its own measured markers, apart from the standard ones in
        // fd.image_markers. Tests that spoil or switch off a marker change this set.
        img.markers = scene.image_markers();
        fd.resected_image = &img;
        settings.camera = scene.camera;
    }
    // The body runs before img is destroyed, so the shared data is reset while its pointer to the
    // image is still valid.
    ~resection_scene() { fd.reset(); }

    // Static, so that it can also fill the base mesh; lift shifts the whole surface in z, which
    // makes the two meshes project to different pixels.
    static void fill_grid(qor::FieldMaster<V> &m, int nu, int nv, double lift) {
        m.resize(1);
        m.set_nodes_number(0, nu * nv);
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                // Spreads the nodes evenly over u = -380..380 and v = -140..140, ends included, so
                // nu and nv must be at least 2. Nodes run along u first: with nu = 25, node 100 is
                // i = 0, j = 4, that is u = -380, v = 0.
                V p = plate(-380 + 760.0 * i / (nu - 1), -140 + 280.0 * j / (nv - 1));
                p.z += lift;
                m.nodes[0].data[i + j * nu] = p;
            }
    }

    const scalar_field &field(int k) {
        // Field k must exist and hold doubles, as the cast result is dereferenced unchecked.
        return *dynamic_cast<scalar_field *>(fd.master.field_at(k));
    }

    // Largest error over the nodes that project inside the image.
    double worst(int k, const qor::FieldMaster<V> &where) {
        // Node j of the given mesh is compared with value j of field k in the main grid, so both
        // need the same node count. Passing another mesh asks whose positions the values were
        // sampled at.
        double e = 0;
        for (int j = 0; j < where.nodes_number(0); ++j) {
            const V p = where.nodes[0].data[j];
            double x, y;
            project_resected_point(scene.camera, scene.truth, p.x, p.y, p.z, x, y);
            // Leaves out a one-pixel rim, so nodes at the image border don't enter the comparison.
            if (x < 1 || y < 1 || x > img.nx - 2 || y > img.ny - 2)
                continue;
            e = std::max(e, std::fabs(field(k).blocks[0].data[j] - h(x, y)));
        }
        return e;
    }
};

} // namespace

TEST(ResectImage, end_to_end_mode_2_both_methods) {
    for (int method : {0, 1}) {
        resection_scene s;
        s.settings.resect_method = method;
        s.settings.resect_markers = 2;
        ASSERT_TRUE(ResectImage(s.fd, s.settings, false)) << method;
        // The new field is named after the image data, not after the file in img.info.
        const int k = s.fd.master.field_index("wind_on_sens");
        ASSERT_GE(k, 0);
        EXPECT_LT(s.worst(k, s.fd.master), 0.002 * 100) << method;
    }
}

TEST(ResectImage, absent_data_throws_in_order) {
    resection_scene s;
    struct row {
        int line;
        const char *text;
    };
    // Listed in the order in which the checks fire. All four inputs are missing at first and each
    // pass restores the one just reported, so the next call gets one check further.
    const row rows[] = {{63, "ResectImage: bitmap  is undefined"},
                        {65, "ResectImage: mesh markers are undefined"},
                        {67, "ResectImage: image markers are undefined"},
                        {76, "ResectImage: mesh is empty"}};
    s.fd.resected_image = nullptr;
    delete s.fd.mesh_markers;
    s.fd.mesh_markers = nullptr;
    // Keeps the standard markers alive while the field data lacks them, and frees them if the test
    // returns early; the third pass hands them back through release().
    std::unique_ptr<qor::markersArray> standard(s.fd.image_markers);
    s.fd.image_markers = nullptr;
    s.fd.master.resize(0);
    for (int step = 0; step < 4; ++step) {
        varnok_test::log_capture log;
        try {
            ResectImage(s.fd, s.settings, false);
            FAIL() << step;
        } catch (const qor::AlgoError &e) {
            EXPECT_EQ(e.line, rows[step].line);
            EXPECT_STREQ(e.what, rows[step].text);
            EXPECT_STREQ(e.file, "resect_image.cpp");
        }
        // Exactly one entry is expected per call, made of the message, the file and the line.
        EXPECT_EQ(log.texts(2), std::vector<std::string>{std::string(rows[step].text) +
                                                         " in:resect_image.cpp:" +
                                                         std::to_string(rows[step].line)});
        if (step == 0)
            s.fd.resected_image = &s.img;
        if (step == 1)
            s.fd.mesh_markers = new qor::markersArray(s.scene.model_markers());
        if (step == 2)
            s.fd.image_markers = standard.release();
    }
    // None of the four failed calls left a field behind.
    EXPECT_EQ(s.fd.master.fields.size(), 0u);
}

TEST(ResectImage, units) {
    struct row {
        const char *name;
        const char *marker_unit, *camera_unit;
        bool interactive, yes;
        double marker_factor; // applied to the markers' x, y, z
        const char *marker_unit_after;
    };
    // Grid in "m"; the scene's numbers are mm.
    const row rows[] = {
        {"Yes converts markers and camera", "mm", "mm", true, true, 1e-3, "m"},
        {"not interactive: markers kept, camera converted", "mm", "mm", false, false, 1, "mm"},
        {"empty marker unit takes the grid's", "", "m", false, false, 1, "m"},
    };
    for (const row &r : rows) {
        resection_scene s;
        s.fd.features.LengthUnit = "m";
        s.fd.mesh_markers->length_unit = r.marker_unit;
        s.settings.camera.default_length_unit = r.camera_unit;
        message_recorder shown;
        shown.answer = r.yes;
        const double x0 = s.fd.mesh_markers->markers[3].x;
        ResectImage(s.fd, s.settings, r.interactive);
        // The factor shows whether the coordinates were really converted: 1e-3 for mm to m, 1
        // where only the unit's name may change.
        EXPECT_DOUBLE_EQ(s.fd.mesh_markers->markers[3].x, x0 * r.marker_factor) << r.name;
        EXPECT_EQ(s.fd.mesh_markers->length_unit, r.marker_unit_after) << r.name;
        if (!r.interactive)
            EXPECT_TRUE(shown.texts.empty()) << r.name;
        else
            ASSERT_GE(shown.texts.size(), 2u);
        if (r.interactive) {
            EXPECT_EQ(shown.texts[0], "Mesh and markers have different length unit.\n\n"
                                      "Would you like to adjust marker's length unit?");
            EXPECT_EQ(shown.texts[1], "Mesh and camera have different length unit.\n\n"
                                      "Would you like to adjust camera's length unit?");
        }
    }
    {
        // No to the markers: asked again with the base-markers wording.
        resection_scene s;
        // With the grid in m and the markers in mm, refusing brings three questions in turn:
        // markers, base markers, camera. The run then answers false.
        s.fd.features.LengthUnit = "m";
        message_recorder shown;
        shown.answer = false;
        EXPECT_FALSE(ResectImage(s.fd, s.settings, true));
        ASSERT_GE(shown.texts.size(), 3u);
        EXPECT_EQ(shown.texts[1].rfind("Mesh and base markers have different length unit.", 0), 0u);
        EXPECT_EQ(shown.texts[2].rfind("Mesh and camera have", 0), 0u);
    }
    // A camera with an empty unit keeps focus, dx and dy and takes the grid's unit ("m").
    qor::cameraFeatures c;
    c.focus = 25;
    c.dx = 0.0065;
    c.default_length_unit = "";
    c.set_length_unit("m");
    EXPECT_EQ(c.focus, 25);
    EXPECT_EQ(c.dx, 0.0065);
    EXPECT_EQ(c.default_length_unit, "m");
}

TEST(ResectImage, sampling_bounds) {
    qor::cameraFeatures cam;
    // With unit pixel sizes and a zero centre, a point's X and Y are directly its pixel
    // coordinates.
    cam.ncx = cam.nfx = cam.ncy = cam.nfy = 1;
    cam.dx = cam.dy = 1;
    cam.cx = cam.cy = 0;
    resect_camera rows; // x = X, y = Y
    rows.x_row = {0, 1, 0, 0, 1, 0, 0, 0};
    rows.y_row = {0, 0, 1, 0, 1, 0, 0, 0};
    for (auto [nx, ny] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{5, 4}}) {
        qor::image img(nx, ny);
        img.fill_data(7);
        img.fill_background(false);
        // The last column and the last row are already outside. In the 2 x 3 image (0, 0) gives 7,
        // while (1, 0) and (0, 2) give -1e10; in the 1 x 1 image even (0, 0) is on the last
        // column.
        EXPECT_EQ(sample_image_at_point(nx - 1, 0, 0, cam, rows, img), -1e10);
        EXPECT_EQ(sample_image_at_point(0, ny - 1, 0, cam, rows, img), -1e10);
        EXPECT_EQ(sample_image_at_point(0, 0, 0, cam, rows, img), nx > 1 && ny > 1 ? 7 : -1e10);
        // Truncated to an integer, -0.01 becomes pixel 0, so the lower bound has to be tested on
        // the coordinate itself.
        EXPECT_EQ(sample_image_at_point(-0.01, 0, 0, cam, rows, img), -1e10);
    }
}

TEST(ResectImage, fields_selection_and_base_mesh) {
    {
        resection_scene s;
        // Without a user, each run adds a field and appends _rs until the name is free.
        for (const char *expected : {"wind_on_sens", "wind_on_sens_rs", "wind_on_sens_rs_rs"}) {
            ASSERT_TRUE(ResectImage(s.fd, s.settings, false));
            EXPECT_EQ(s.fd.master.fields.back()->name(), expected);
        }
        // Interactive: the field is reused and blocks with an array keep their values.
        message_recorder shown;
        shown.answer = true;
        const std::size_t count = s.fd.master.fields.size();
        const double first = s.field(0).blocks[0].data[100];
        // Had the node been sampled again it would now read 1; the old value shows that the
        // existing array was left alone.
        s.img.fill_data(1);
        ASSERT_TRUE(ResectImage(s.fd, s.settings, true));
        EXPECT_EQ(s.fd.master.fields.size(), count);
        EXPECT_EQ(s.field(0).blocks[0].data[100], first);
    }
    {
        // Hidden block and unselected nodes get -1e10.
        resection_scene s;
        qor::add_cleared_selection(s.fd.master);
        qor::select_node(s.fd.master, 0, 100);
        ASSERT_TRUE(ResectImage(s.fd, s.settings, false));
        const int k = s.fd.master.field_index("wind_on_sens");
        EXPECT_NE(s.field(k).blocks[0].data[100], -1e10);
        EXPECT_EQ(s.field(k).blocks[0].data[101], -1e10);
        // Node 100 is still selected, so the -1e10 below comes from the hidden block alone. The
        // second run adds another field, hence the look at the last one.
        s.fd.families[qor::base_family_name()].shown = false;
        ASSERT_TRUE(ResectImage(s.fd, s.settings, false));
        const scalar_field &hidden = s.field(int(s.fd.master.fields.size()) - 1);
        EXPECT_EQ(hidden.blocks[0].data[100], -1e10);
    }
    {
        // "wind_off_sens" with base markers and a base mesh: the base mesh's
        // nodes are projected; other counts answer false (mended).
        resection_scene s;
        s.img.data().name = "wind_off_sens";
        s.fd.base_mesh_markers = new qor::markersArray(s.scene.model_markers());
        // Same 25 x 9 nodes as the grid but 30 higher, so errors measured against the two meshes
        // tell which one was projected.
        resection_scene::fill_grid(s.fd.second_master, 25, 9, 30);
        ASSERT_TRUE(ResectImage(s.fd, s.settings, false));
        const int k = s.fd.master.field_index("wind_off_sens");
        EXPECT_LT(s.worst(k, s.fd.second_master), 0.2);
        EXPECT_GT(s.worst(k, s.fd.master), 1) << "the grid's own nodes were not used";
        // 24 x 9 = 216 nodes against the grid's 225: the values could not be matched node by node,
        // so the run logs once and adds no field.
        resection_scene::fill_grid(s.fd.second_master, 24, 9, 30);
        varnok_test::log_capture log;
        const std::size_t count = s.fd.master.fields.size();
        EXPECT_FALSE(ResectImage(s.fd, s.settings, false));
        EXPECT_EQ(log.texts(2).size(), 1u);
        EXPECT_EQ(s.fd.master.fields.size(), count);
    }
}

// A grid read back came with "pressure" (the reader lower-cases the name) and
// the run added its own "Pressure" beside it; reading that file again, one
// column overwrote the other. A name that differs only in case clashes.
TEST(ResectImage, regression_names_that_differ_only_in_case_clash) {
    qor::FieldMaster<V> grid;
    grid.add_double_field()->set_name("pressure");
    grid.add_double_field()->set_name("Cp");
    struct clash {
        const char *name;
        bool reuse;
        int index;
        const char *made; // the name of the field at index
    };
    // The cases share one grid and depend on their order: "pressure_RS" clashes with the
    // "Pressure_rs" made by the first case. With reuse, "PRESSURE" returns field 0 under its old
    // name.
    const clash cases[] = {
        {"Pressure", false, 2, "Pressure_rs"}, {"PRESSURE", true, 0, "pressure"},
        {"cp", false, 3, "cp_rs"},             {"pressure_RS", false, 4, "pressure_RS_rs"},
        {"T", false, 5, "T"},
    };
    for (const clash &c : cases) {
        EXPECT_EQ(add_unique_field(grid, c.name, "rs", c.reuse), c.index) << c.name;
        EXPECT_EQ(grid.fields[std::size_t(c.index)]->name(), c.made) << c.name;
    }
}

TEST(ResectImage, matching_mode_failures) {
    resection_scene s;
    s.settings.resect_markers = 1;
    {
        message_recorder shown;
        // Declining the connection report ends the run before any further message or field.
        shown.answer = false;
        EXPECT_FALSE(ResectImage(s.fd, s.settings, true));
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_EQ(shown.texts[0].rfind("Markers Connection:    wind_on_sens\n\n", 0), 0u);
    }
    {
        // A failed matching: no report, no field (mended).
        message_recorder shown;
        s.settings.connect.connect_method = 5;
        EXPECT_FALSE(ResectImage(s.fd, s.settings, true));
        EXPECT_TRUE(shown.texts.empty());
    }
    EXPECT_EQ(s.fd.master.fields.size(), 0u);
    // The settings outlive the blocks above, so a working method must be put back. As the failed
    // runs added nothing, the new field has index 0.
    s.settings.connect.connect_method = 1;
    ASSERT_TRUE(ResectImage(s.fd, s.settings, false));
    EXPECT_LT(s.worst(0, s.fd.master), 0.2);
}

// What a run without a user is told: the reprojection at the markers, small on
// exact markers in both marker modes, and a marker that is off shows; too few
// markers say so with the resection's words and that it was the count.
TEST(ResectImage, residuals_at_the_markers) {
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        resection_scene s;
        s.settings.resect_markers = mode;
        resection_residuals told;
        ASSERT_TRUE(ResectImage(s.fd, s.settings, false, &told));
        EXPECT_EQ(told.pairs, 40);
        EXPECT_EQ(told.compared, 40);
        EXPECT_LT(told.rms, 0.01);
        EXPECT_LT(told.largest, 0.02);
        EXPECT_TRUE(told.failure.empty());
    }
    {
        resection_scene s;
        // One marker moved by 3 pixels. If the fit barely follows it, the rms over 40 markers is
        // near 3 / sqrt(40) = 0.47, so the largest residual stands well above three times the rms.
        s.img.markers.markers[7].x += 3;
        resection_residuals told;
        ASSERT_TRUE(ResectImage(s.fd, s.settings, false, &told));
        EXPECT_GT(told.largest, 1.0);
        EXPECT_GT(told.largest, 3 * told.rms);
    }
    {
        resection_scene s;
        // Leaves 8 of the 40 markers active.
        for (std::size_t k = 8; k < s.img.markers.markers.size(); ++k)
            s.img.markers.markers[k].active = false;
        resection_residuals told;
        EXPECT_FALSE(ResectImage(s.fd, s.settings, false, &told));
        EXPECT_TRUE(told.by_count);
        EXPECT_NE(told.failure.find("Real count of the markers is too small"), std::string::npos)
            << told.failure;
    }
}
