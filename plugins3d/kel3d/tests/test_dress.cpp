// Dress Image: the projection through the view, the mapping of a grid onto an
// image, and Init's angle, stored view and unit questions.
#include "kel3d/dlg_dress.h"
#include "kel3d/dress.h"
#include "kel3d_fixtures.h"

#include "api/field_selection.h"
#include "api/image.h"
#include "api/markers.h"
#include "api/settings.h"
#include "qor/viewing_prefs.h"
#include "ui/gl.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {

using namespace kel3d_test;
using kel3d::dlgDress;
// The value that dress_field leaves at a rejected node.
constexpr double none = -1e10;
const double degree = 180 / std::numbers::pi;

// A 1000 x 1000 image with v = x + 2y, named "photo", in a list of its own.
struct photo {
    qor::imagesList list{true};
    qor::image *img;
    explicit photo(int nx = 1000, int ny = 1000) {
        // The pixels form a plane in x and y, so an interpolated value away from the edges can be
        // checked by hand at any position. The largest one, 999 + 2 * 999 = 2997, is exact in
        // float.
        img = new qor::image(nx, ny);
        img->data().name = "photo";
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                img->data().row(y)[x] = float(x + 2 * y);
        list.add(img, false);
    }
};

// The view of the table: no centre, a translation by (0, 0, -10), z far 20 and
// the camera's angle 2 atan(0.1).
void table_view(qor::field_viewing<double> &view) {
    // The reset has to come before the translation is set. It puts the plane z = 0 ten units in
    // front of the eye, where a half angle of atan(0.1) spans 1 unit, so 1000 rows cover 2 units:
    // 500 pixels per unit.
    view.reset_matrix();
    view.model_center = V();
    view.matrix[14] = -10;
    view.z_far = 20;
    view.y_angle_of_view = 2 * std::atan(0.1) * degree;
}

// One block holding exactly these nodes.
void nodes_block(master_t &m, const std::vector<V> &nodes) {
    // The plane call only supplies a block with the right number of nodes; the copy then
    // overwrites its positions.
    plane(m, 0, int(nodes.size()), 1, V(), V(1, 0, 0), V(0, 1, 0));
    std::copy(nodes.begin(), nodes.end(), m.nodes[0].data);
}

std::vector<double> dressed(qor::field_data<double> &data, const std::string &name) {
    return values(data, name, 0);
}

// Works on the plug-in's shared record, which is reset before and after each test: its pointers
// lead to members of this fixture and would dangle once the fixture is gone.
struct Kel3d_DressMapping : kel3d_fixture {
    qor::field_data<double> data;
    photo image;
    qor::cameraFeatures camera;
    kel3d::dress_options &record = kel3d::dress_record();

    void SetUp() override {
        kel3d_fixture::SetUp();
        record = {};
        table_view(data.view);
    }
    void TearDown() override {
        record = {};
        kel3d_fixture::TearDown();
    }
    // Stands in for dress_init without a dialog: it fills in the pointers and the image that
    // dress_field refuses to run without.
    void ready(bool check_normals = false) {
        record.data = &data;
        record.images = &image.list;
        record.camera = &camera;
        record.check_normals = check_normals;
        data.resected_image = image.img;
    }
};

TEST(Kel3d_Dress, the_model_view_is_the_product_about_the_centre) {
    qor::field_viewing<double> view;
    view.model_center = V(1, -2, 3);
    // Stored by columns: x turns to y and y to -x, a quarter turn, followed by the translation
    // (0.5, 0.25, -7).
    const double G[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0.5, 0.25, -7, 1}; // turn about z
    std::copy(G, G + 16, view.matrix);
    V point;
    // The call is made for its side effect, as it applies the model-view that is compared below.
    // It succeeds because the node has depth -7 and its normal faces the eye.
    ASSERT_TRUE(kel3d::project_to_far_plane(V(0.3, 0.1, 0), V(0, 0, 1), view, true, point));
    // T(c) G T(-c), by hand: the linear part is G's, the translation
    // c + G t - G c.
    const V c = view.model_center;
    const V gc(-c.y, c.x, c.z); // G's turn of c
    // For the centre (1, -2, 3) the turned centre is (2, 1, 3), so the translation comes to (-0.5,
    // -2.75, -7).
    const double want[16] = {
        0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, c.x - gc.x + 0.5, c.y - gc.y + 0.25, c.z - gc.z - 7,
        1};
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(view.record.model_view[size_t(i)], want[i]) << i;
}

TEST_F(Kel3d_DressMapping, the_mapping_table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // px = 500 + 500 x, py = 500 + 500 y for nodes on z = 0.
    nodes_block(data.master, {
                                 {0.4, -0.2, 0}, // (700, 400): 1500
                                 {-1.001, 0, 0}, // px = -0.5 reads pixel 0
                                 {1.2, 0, 0},    // outside
                                 {0.2, 0, 0},    // on background (600, 500)
                                 {0, 0, 10},     // at the eye
                                 {0, 0.1, 15},   // behind the eye
                                 {nan, 0, 0},    // no position
                                 {0.1, 0.1, 0},  // (550, 550): 1650
                             });
    // Marks the pixel in column 600 of row 500, where the node at x = 0.2 lands, as background.
    image.img->bkgr().row(500)[600] = true;
    shown_blocks shown(data.master);
    ready();
    ASSERT_TRUE(record.dress_field(false));
    const std::vector<double> v = dressed(data, "photo");
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NEAR(v[0], 1500, 1e-3);
    // Expected 999.5, with a wide tolerance because the spline is read half a pixel outside the
    // image.
    EXPECT_NEAR(v[1], -0.5 + 2 * 500, 1.0); // inside, near the left edge
    // Outside gives px = 1100; at the eye the depth is 10 - 10 = 0; behind it is 15 - 10 = 5; the
    // NaN spoils the depth as well. All five keep the value written before the tests.
    EXPECT_EQ(std::vector<double>(v.begin() + 2, v.begin() + 7), std::vector<double>(5, none));
    EXPECT_NEAR(v[7], 1650, 1e-3);
    EXPECT_EQ(data.function_name, "photo");
}

TEST_F(Kel3d_DressMapping, selection_and_normals_reject_nodes) {
    nodes_block(data.master, {{0.4, -0.2, 0}, {0.1, 0.1, 0}, {0.2, 0.2, 0}});
    shown_blocks shown(data.master);
    ready();
    // Flags must exist before nodes are selected. Nodes 0 and 2 are then chosen, so only node 1 is
    // rejected.
    qor::add_cleared_selection(data.master);
    qor::select_node(data.master, 0, 0);
    qor::select_node(data.master, 0, 2);
    // Reuse is on, so each run in this test writes to "photo" again and the lookups below see the
    // latest values.
    ASSERT_TRUE(record.dress_field(true));
    std::vector<double> v = dressed(data, "photo");
    EXPECT_EQ(v[1], none);
    EXPECT_NE(v[0], none);

    // With the check and no "$_N": all or nothing by M[10].
    qor::select_all(data.master);
    ready(true);
    ASSERT_TRUE(record.dress_field(true));
    v = dressed(data, "photo");
    EXPECT_EQ(std::count(v.begin(), v.end(), none), 0);
    // The depth translation is still -10, so the nodes stay in front of the eye and inside the
    // image; only the normal check can reject them.
    data.view.matrix[5] = data.view.matrix[10] = -1; // half a turn about x
    ASSERT_TRUE(record.dress_field(true));
    v = dressed(data, "photo");
    EXPECT_EQ(std::count(v.begin(), v.end(), none), 3);

    // A normal that faces away rejects its node alone.
    table_view(data.view);
    data.master.add_vector_field()->set_name("$_N");
    // Comes before the loop, which writes its own normals into the block and needs the storage to
    // be there.
    data.master.compute_normals();
    auto *normals = static_cast<vector_field *>(data.master.find_field("$_N"));
    for (int i = 0; i < 3; ++i)
        normals->blocks[0].data[i] = V(0, 0, i == 2 ? -1 : 1);
    ASSERT_TRUE(record.dress_field(true));
    v = dressed(data, "photo");
    EXPECT_NE(v[0], none);
    EXPECT_EQ(v[2], none);
}

TEST_F(Kel3d_DressMapping, realize_twice_makes_a_suffixed_current_field_and_keeps_the_view) {
    nodes_block(data.master, {{0.4, -0.2, 0}});
    shown_blocks shown(data.master);
    // SetUp cleared the record, so its data pointer is null and dress_field returns before adding
    // a field.
    kel3d::dress_realize(data); // before any Init: nothing
    EXPECT_EQ(data.master.fields.size(), 0u);
    for (const char *want : {"photo", "photo_ds"}) {
        // Needed in each pass, because a successful realize clears the image pointer. Without
        // reuse, the second pass cannot take the name "photo" and gets the suffix.
        ready();
        kel3d::dress_realize(data);
        EXPECT_EQ(data.function_name, want);
        EXPECT_EQ(data.resected_image, nullptr);
    }
    // Read back into a fresh view, so the numbers can only come from the stored settings.
    qor::field_viewing<double> stored;
    get_viewing_prefs("Dress", stored);
    EXPECT_DOUBLE_EQ(stored.z_far, 20);
    EXPECT_DOUBLE_EQ(stored.matrix[14], -10);
}

TEST_F(Kel3d_DressMapping, init_takes_the_vertical_angle_from_the_rows) {
    // Only the column count changes. The angle depends on the rows, 1000 * 0.5 * 0.01 / 50 = 0.1,
    // so both passes must give the same result.
    for (int columns : {1000, 1500}) {
        qor::cameraFeatures &cam = get_refe_cam();
        cam.focus = 50;
        cam.dx = cam.dy = 0.01;
        cam.ncx = columns;
        cam.ncy = 1000;
        // Equal units keep dress_init from asking about the camera, for which no answer is
        // scripted.
        cam.default_length_unit = data.features.LengthUnit;
        // Queued ahead of dress_init, which does not return until its modal dialog has been
        // answered.
        script->dialog("Initialize Dress Options");
        kel3d::dress_init(image.list, data);
        EXPECT_NEAR(data.view.y_angle_of_view, 2 * std::atan(0.1) * degree, 1e-12);
        EXPECT_TRUE(kel3d::dress_view_not_loaded());
        EXPECT_EQ(data.resected_image, image.img);
    }
    // A stored view instead.
    qor::field_viewing<double> kept;
    // An angle the camera's numbers do not give, so a match proves that the stored view was used.
    kept.y_angle_of_view = 12.5;
    set_viewing_prefs("Dress", kept);
    script->dialog("Initialize Dress Options").check(dlgDress::IDC_LOAD_VIEWING, 1);
    kel3d::dress_init(image.list, data);
    EXPECT_DOUBLE_EQ(data.view.y_angle_of_view, 12.5);
    EXPECT_FALSE(kel3d::dress_view_not_loaded());
    EXPECT_EQ(read_string_setting("Dress", "load_viewing", ""), "1");
    // Cancel lets go of the image.
    script->dialog("Initialize Dress Options").cancel();
    kel3d::dress_init(image.list, data);
    EXPECT_EQ(data.resected_image, nullptr);
    write_bool_setting("Dress", "load_viewing", false);
    record.load_viewing = false;
}

TEST_F(Kel3d_DressMapping, init_asks_to_adjust_markers_and_camera_units) {
    qor::cameraFeatures &cam = get_refe_cam();
    cam.focus = 50;
    cam.dx = cam.dy = 0.01;
    cam.ncx = cam.ncy = 1000;
    cam.default_length_unit = "mm";
    data.features.LengthUnit = "m";
    data.mesh_markers = new qor::markersArray;
    // In "mm" while the mesh is in "m", so the yes answers below must divide lengths by 1000.
    data.mesh_markers->add_full(1000, 2000, 3000, 0, true, 1);
    data.mesh_markers->length_unit = "mm";
    const std::string markers_q = "Mesh and markers have different length unit.\n\nWould you "
                                  "like to adjust marker's length unit?";
    const std::string camera_q = "Mesh and camera have different length unit.\n\nWould you "
                                 "like to adjust camera's length unit?";
    // No to both: nothing changes.
    script->dialog("Initialize Dress Options");
    // Scripted in the order in which dress_init asks: markers first, then the camera.
    script->answer(ui::IDNO, markers_q);
    script->answer(ui::IDNO, camera_q);
    kel3d::dress_init(image.list, data);
    EXPECT_EQ(data.mesh_markers->markers[0].x, 1000);
    EXPECT_EQ(cam.focus, 50);
    // Yes to both converts once; a second Init does not ask.
    script->dialog("Initialize Dress Options");
    script->answer(ui::IDYES, markers_q);
    script->answer(ui::IDYES, camera_q);
    kel3d::dress_init(image.list, data);
    // 3000 mm is 3 m; the focus goes from 50 mm to 0.05 m in the same way.
    EXPECT_DOUBLE_EQ(data.mesh_markers->markers[0].z, 3);
    EXPECT_EQ(data.mesh_markers->length_unit, "m");
    EXPECT_DOUBLE_EQ(cam.focus, 0.05);
    EXPECT_EQ(cam.default_length_unit, "m");
    // No answers are queued this time, since the units now agree and no question is expected.
    script->dialog("Initialize Dress Options");
    kel3d::dress_init(image.list, data);
    EXPECT_DOUBLE_EQ(data.mesh_markers->markers[0].x, 1);
    // Two questions in each of the first two rounds and none in the third.
    EXPECT_EQ(script.messages().size(), 4u);
}

} // namespace

namespace {

// The far-plane projection's own model-view against GL's for the same calls.
TEST(Kel3d_DressGl, the_model_view_agrees_with_gl_within_single_precision) {
    // The context must be current before the GL calls below can hold a matrix.
    ui::gl_offscreen gl(16, 16);
    ASSERT_TRUE(gl.begin()) << gl.error();
    qor::field_viewing<double> view;
    view.model_center = V(1.5, -2, 0.25);
    view.rotate_xyz(20, -35, 110, false);
    // Set after the rotation, so that the matrix combines a turn with a translation.
    view.matrix[12] = 0.3, view.matrix[13] = -4, view.matrix[14] = -12;
    V point;
    // Only the model-view is wanted, so the projected point and the return value are ignored.
    kel3d::project_to_far_plane(V(0.1, 0.2, 0.3), V(0, 0, 1), view, false, point);
    const V c = view.model_center;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL multiplies each new matrix on the right, so these three calls build T(c) * matrix *
    // T(-c), the turn about the centre.
    glTranslated(c.x, c.y, c.z);
    glMultMatrixd(view.matrix);
    glTranslated(-c.x, -c.y, -c.z);
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    gl.end();
    double worst = 0;
    // The gap is relative for entries above 1 and absolute for smaller ones, so entries near zero
    // do not inflate it.
    for (int i = 0; i < 16; ++i)
        worst = std::max(worst, std::abs(view.record.model_view[size_t(i)] - m[i]) /
                                    std::max(1.0, std::abs(m[i])));
    std::printf("model-view against GL: largest relative gap %.3g\n", worst);
    // About two and a half times the float epsilon of 1.19e-7, which leaves room for a GL that
    // keeps its matrices in single precision.
    EXPECT_LT(worst, 3e-7);
}

} // namespace
