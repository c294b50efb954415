// The result images carried onto the grid: sampling through the mapping
// camera, one image onto a plane grid (selection, visibility, names, marker
// counts, alignment, the base grid), the five result images in turn, and the
// grid written as the project's field.
#include "tarnis/pipeline/grid_mapping.h"

#include "pipeline_fixtures.h"

#include "api/field_selection.h"
#include "api/path_utils.h"
#include "daxo/field_io.h"
#include "daxo/settings.h"
#include "tolk/io_tolk.h"
#include "tarnis/dialogs/resection_dialog.h"
#include "ui/cursor.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

// The scene's camera: a perspective of the model onto a 64 x 52 image, pixels
// equal to sensor units.
resect_camera true_rows() {
    resect_camera r;
    r.x_row = {5, 50, 0, 2, 1, 0.01, 0.02, 0.05};
    r.y_row = {4, 0, 40, 3, 1, 0.01, 0.02, 0.05};
    return r;
}

// The image's values are linear, so bilinear sampling is exact.
double linear(double x, double y) {
    return 3 * x + 5 * y;
}

template <class Dialog> std::string id_of() {
    return std::to_string(Dialog().template_id());
}

class Tarnis_GridMapping : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;
    std::vector<V> model; // the geometry markers' positions, not coplanar

    void SetUp() override {
        pipeline_test::SetUp();
        mapping_camera() = {};
        qor::cameraFeatures &cam = get_sens_cam();
        cam.nfx = cam.nfy = cam.ncx = cam.ncy = 1;
        cam.dx = cam.dy = 1;
        cam.cx = cam.cy = 0;
        for (int i = 0; i < 12; ++i)
            model.push_back(V((i % 4) / 3.0, (i / 4) / 2.0, ((i * 7) % 5) / 4.0));
        qor::field_data<double> &data = qor::get_field_data();
        data.mesh_markers = new qor::markersArray;
        for (std::size_t k = 0; k < model.size(); ++k)
            data.mesh_markers->add_full(model[k].x, model[k].y, model[k].z, 0, true, int(k) + 1);
        data.image_markers = new qor::markersArray;
        auto [base, made] = data.families.try_emplace(qor::base_family_name());
        base->second.name = qor::base_family_name();
        base->second.shown = true;
        plane_grid(data.master, 0);
    }
    void TearDown() override {
        mapping_camera() = {};
        pipeline_test::TearDown();
    }

    // Two blocks on the plane z, 5 x 4 and 3 x 3 nodes, inside the model.
    static void plane_grid(master_t &m, double z) {
        const int sizes[2][2] = {{5, 4}, {3, 3}};
        for (int b = 0; b < 2; ++b) {
            const auto [ni, nj] = sizes[b];
            m.set_nodes_number(b, ni * nj);
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i)
                    m.nodes[b].data[j * ni + i] =
                        V(0.1 + 0.8 * i / (ni - 1), 0.15 + 0.7 * j / (nj - 1) + 0.01 * b, z);
            m.set_topology(b, new qor::StructMesh(ni, nj));
        }
    }
    static double expected_at(const V &p) {
        double x = 0, y = 0;
        project_resected_point(get_sens_cam(), true_rows(), p.x, p.y, p.z, x, y);
        return linear(x, y);
    }
    // A 64 x 52 result image with the model markers' projections, the first
    // `active` of them active.
    qor::image &result(const std::string &name, int active = 12, int count = 12) {
        auto im = std::make_unique<qor::image>(64, 52);
        im->clear_values();
        im->data().name = name;
        for (int y = 0; y < 52; ++y)
            for (int x = 0; x < 64; ++x)
                im->data()(x, y) = float(linear(x, y));
        for (int k = 0; k < count; ++k) {
            double x = 0, y = 0;
            project_resected_point(get_sens_cam(), true_rows(), model[k].x, model[k].y,
                                   model[k].z, x, y);
            im->markers.add_xy(x, y, k < active, k + 1);
        }
        return *list.add(im.release(), true);
    }
    static std::vector<double> values(const master_t &m, const std::string &name, int b) {
        const auto *f = dynamic_cast<const qor::Field<double, V> *>(m.find_field(name));
        if (!f || !f->has_data(b))
            return {};
        return {f->blocks[b].data, f->blocks[b].data + m.nodes_number(b)};
    }
    std::vector<std::string> field_names() const {
        std::vector<std::string> out;
        for (const auto *f : field_grid().fields)
            if (!qor::is_internal_name(f->name()))
                out.push_back(f->name());
        return out;
    }
};

TEST_F(Tarnis_GridMapping, accessors_return_the_members_and_reset_empties) {
    qor::field_data<double> &data = qor::get_field_data();
    data.resected_markers = new qor::markersArray;
    data.base_mesh_markers = new qor::markersArray;
    data.second_master.set_nodes_number(0, 3);
    EXPECT_EQ(field_projected_markers(), data.resected_markers);
    EXPECT_EQ(field_image_markers(), data.image_markers);
    EXPECT_EQ(field_base_markers(), data.base_mesh_markers);
    EXPECT_EQ(&field_grid(), &data.master);
    EXPECT_EQ(&field_base_grid(), &data.second_master);
    reset_field_data();
    EXPECT_EQ(field_image_markers(), nullptr);
    EXPECT_EQ(field_base_markers(), nullptr);
    EXPECT_EQ(field_grid().blocks_number(), 0);
    EXPECT_EQ(field_base_grid().blocks_number(), 0);
}

TEST_F(Tarnis_GridMapping, sampling_at_a_node) {
    // xu = X, yu = Y, no distortion: the node's x and y are its pixel.
    resect_camera &rows = mapping_camera();
    rows.x_row = {0, 1, 0, 0, 1, 0, 0, 0};
    rows.y_row = {0, 0, 1, 0, 1, 0, 0, 0};
    qor::image im(10, 8);
    im.clear_values();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            im.data()(x, y) = float(linear(x, y));
    for (auto [x, y] : {std::pair{4, 4}, {5, 4}, {5, 5}, {4, 5}}) // all four of (4.5, 4.5)
        im.bkgr()(x, y) = true;
    im.bkgr()(7, 1) = true;                                        // one of (6.5, 1.5)
    for (auto [x, y] : {std::pair{1, 6}, {2, 6}, {2, 7}})           // three of (1.5, 6.5)
        im.bkgr()(x, y) = true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct sample_case {
        double x, y, value;
    };
    const sample_case cases[] = {
        {2.25, 3.5, linear(2.25, 3.5)},
        {0, 0, 0},
        {8.999, 6.75, linear(8.999, 6.75)},
        {9, 3, no_node_value},  // at width - 1
        {3, 7, no_node_value},  // at height - 1
        {-0.01, 2, no_node_value},
        {nan, 2, no_node_value},
        {2, nan, no_node_value},
        {4.5, 4.5, no_node_value}, // four background pixels
        {6.5, 1.5, linear(6.5, 1.5)},
        {1.5, 6.5, linear(1.5, 6.5)},
    };
    for (const sample_case &c : cases) {
        double value = no_node_value;
        sample_image_at_node(c.x, c.y, 0, get_sens_cam(), im, value);
        EXPECT_NEAR(value, c.value, 1e-9) << c.x << ' ' << c.y;
    }
    // A position outside keeps what the value held.
    double kept = 42;
    sample_image_at_node(9, 3, 0, get_sens_cam(), im, kept);
    EXPECT_EQ(kept, 42);
}

TEST_F(Tarnis_GridMapping, selection_visibility_and_values_already_there) {
    mapping_camera() = true_rows();
    master_t &grid = field_grid();
    // Block 1 hidden; in block 0 nodes 2 and 7 selected.
    grid.set_block_family(1, "hidden");
    qor::get_field_data().families["hidden"] = qor::Family("hidden", false, {}, 0);
    qor::add_cleared_selection(grid);
    qor::select_node(grid, 0, 2);
    qor::select_node(grid, 0, 7);
    const qor::image &im = result("Pressure");
    ASSERT_TRUE(map_image_to_grid(grid, im, 1, false, false));
    const std::vector<double> b0 = values(grid, "Pressure", 0);
    ASSERT_EQ(b0.size(), 20u);
    for (int j = 0; j < 20; ++j) {
        if (j == 2 || j == 7)
            EXPECT_NEAR(b0[j], expected_at(grid.nodes[0].data[j]), 1e-6);
        else
            EXPECT_EQ(b0[j], no_node_value) << j;
    }
    EXPECT_EQ(values(grid, "Pressure", 1), std::vector<double>(9, no_node_value));

    // Without selection flags every node of a visible block is sampled; a
    // field that holds values on a block keeps them there.
    master_t plain;
    plane_grid(plain, 0);
    auto *cp = plain.add_double_field();
    cp->set_name("Cp");
    cp->resize(2);
    cp->set_block(0, 20);
    std::fill(cp->blocks[0].data, cp->blocks[0].data + 20, 7.0);
    ASSERT_TRUE(map_image_to_grid(plain, result("Cp"), 1, false, false));
    EXPECT_EQ(values(plain, "Cp", 0), std::vector<double>(20, 7.0));
    const std::vector<double> b1 = values(plain, "Cp", 1);
    ASSERT_EQ(b1.size(), 9u);
    for (int j = 0; j < 9; ++j)
        EXPECT_NEAR(b1[j], expected_at(plain.nodes[1].data[j]), 1e-6);
    EXPECT_EQ(plain.fields.size(), 1u);
}

TEST_F(Tarnis_GridMapping, marker_counts_and_the_resection) {
    master_t &grid = field_grid();
    // Eight active markers are too few, interactive or not; a message only when interactive.
    EXPECT_FALSE(map_image_to_grid(grid, result("P_Pstat", 8), 1, true, true));
    EXPECT_FALSE(map_image_to_grid(grid, result("P_Pstat", 8), 1, true, false));
    EXPECT_EQ(messages(), std::vector<std::string>{"Real count of the markers is too small"});
    script->clear_shown();
    EXPECT_FALSE(map_image_to_grid(grid, result("P_Pstat", 11, 11), 1, true, true));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Different count of the Geometry and Image markers"});
    EXPECT_TRUE(field_names().empty());
    EXPECT_EQ(mapping_camera(), resect_camera{});

    // Nine suffice: the camera is resected from them, and the report asked.
    script->answer(ui::IDYES);
    ASSERT_TRUE(map_image_to_grid(grid, result("Irefe_Isens", 9), 1, true, true));
    EXPECT_NE(mapping_camera(), resect_camera{});
    const std::vector<double> b0 = values(grid, "Irefe_Isens", 0);
    ASSERT_EQ(b0.size(), 20u);
    for (int j = 0; j < 20; ++j)
        EXPECT_NEAR(b0[j], expected_at(grid.nodes[0].data[j]), 1e-3) << j;
}

TEST_F(Tarnis_GridMapping, a_name_in_use) {
    mapping_camera() = true_rows();
    master_t &grid = field_grid();
    const qor::image &cp = result("Cp");
    ASSERT_TRUE(map_image_to_grid(grid, cp, 1, false, true));
    const std::string question =
        "The function name alredy exist. Would you like to add symbols _rs to name?";
    script->answer(ui::IDYES);
    ASSERT_TRUE(map_image_to_grid(grid, cp, 1, false, true));
    script->answer(ui::IDYES);
    script->answer(ui::IDYES);
    ASSERT_TRUE(map_image_to_grid(grid, cp, 1, false, true));
    EXPECT_EQ(field_names(), (std::vector<std::string>{"Cp", "Cp_rs", "Cp_rs_rs"}));
    EXPECT_EQ(messages(), std::vector<std::string>(3, question));
    EXPECT_EQ(values(grid, "Cp_rs_rs", 0), values(grid, "Cp", 0));

    // No, and a run without a user, keep the field and its values.
    auto *field = dynamic_cast<qor::Field<double, V> *>(grid.find_field("Cp"));
    field->blocks[0].data[0] = 99;
    script->answer(ui::IDNO);
    EXPECT_TRUE(map_image_to_grid(grid, cp, 1, false, true));
    script->clear_shown();
    EXPECT_TRUE(map_image_to_grid(grid, cp, 1, false, false));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(field_names().size(), 3u);
    EXPECT_EQ(values(grid, "Cp", 0)[0], 99);
}

TEST_F(Tarnis_GridMapping, alignment_onto_the_standard_markers) {
    // The standard image's markers lie 1.5 pixels right and 0.5 up of the
    // image's: the image is aligned onto them (by the polynomial map, then by
    // triangles) and the camera resected from them, so the nodes still get
    // the image's own values.
    qor::image &im = result("Irefe_Isens");
    qor::markersArray &standard = *qor::get_field_data().image_markers;
    for (const marker &m : im.markers.markers)
        standard.add_full(m.x + 1.5, m.y - 0.5, 0, 0, true, m.id);
    for (const char *micro : {"0", "1"}) {
        SCOPED_TRACE(micro);
        qor::reg_set_string("Alignment", "m_micro", micro);
        master_t grid;
        plane_grid(grid, 0);
        ASSERT_TRUE(map_image_to_grid(grid, im, 1, true, false));
        const std::vector<double> first = values(grid, "Irefe_Isens", 0);
        ASSERT_EQ(first.size(), 20u);
        for (int j = 0; j < 20; ++j)
            EXPECT_NEAR(first[j], expected_at(grid.nodes[0].data[j]), 0.05) << j;
        if (*micro == '1')
            continue;
        // A later image goes through the first one's map.
        ASSERT_TRUE(map_image_to_grid(grid, result("Pressure"), 1, false, false));
        EXPECT_EQ(values(grid, "Pressure", 0), first);
    }

    // A failed alignment (no markers to pair) answers false.
    EXPECT_FALSE(map_image_to_grid(field_grid(), result("Cp", 0, 0), 1, true, false));
    EXPECT_EQ(field_grid().find_field("Cp"), nullptr);
}

TEST_F(Tarnis_GridMapping, a_wind_off_image_stands_on_the_base_grid) {
    mapping_camera() = true_rows();
    qor::field_data<double> &data = qor::get_field_data();
    master_t &grid = field_grid();
    const qor::image &off = result("Cp_wind_off");
    {
        // No base markers, then a base grid of another shape: refused, logged.
        varnok_test::log_capture log;
        EXPECT_FALSE(map_image_to_grid(grid, off, 1, false, true));
        data.base_mesh_markers = new qor::markersArray(*data.mesh_markers);
        data.second_master.set_nodes_number(0, 20);
        data.second_master.set_nodes_number(1, 4); // fewer nodes than block 1
        EXPECT_FALSE(map_image_to_grid(grid, off, 1, false, false));
        EXPECT_EQ(log.texts(2).size(), 2u);
    }
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(grid.find_field("Cp_wind_off"), nullptr);

    data.second_master = master_t();
    plane_grid(data.second_master, 0.25);
    ASSERT_TRUE(map_image_to_grid(grid, off, 1, false, false));
    for (int b = 0; b < 2; ++b) {
        const std::vector<double> v = values(grid, "Cp_wind_off", b);
        ASSERT_EQ(int(v.size()), grid.nodes_number(b));
        for (std::size_t j = 0; j < v.size(); ++j)
            EXPECT_NEAR(v[j], expected_at(data.second_master.nodes[b].data[j]), 1e-6);
    }
}

// With standard image markers where the images' markers are, so that the
// resection data are complete and the first image needs no warp.
class Tarnis_ResultImagesToGrid : public Tarnis_GridMapping {
  protected:
    void SetUp() override {
        Tarnis_GridMapping::SetUp();
        standard();
    }
    void standard() {
        qor::markersArray &markers = *qor::get_field_data().image_markers;
        markers.clear();
        for (std::size_t k = 0; k < model.size(); ++k) {
            double x = 0, y = 0;
            project_resected_point(get_sens_cam(), true_rows(), model[k].x, model[k].y,
                                   model[k].z, x, y);
            markers.add_xy(x, y, true, int(k) + 1);
        }
    }
};

TEST_F(Tarnis_ResultImagesToGrid, maps_in_order_until_the_first_failure) {
    // No "Irefe_Isens": the camera of a fresh process leaves every node empty.
    result("T");
    result("Pressure");
    ui::begin_wait_cursor();
    EXPECT_TRUE(map_result_images_to_grid(list, false));
    EXPECT_EQ(ui::wait_cursor_count(), 1);
    EXPECT_EQ(field_names(), (std::vector<std::string>{"Pressure", "T"}));
    EXPECT_EQ(values(field_grid(), "Pressure", 0), std::vector<double>(20, no_node_value));
    EXPECT_EQ(values(field_grid(), "T", 1), std::vector<double>(9, no_node_value));

    // "Irefe_Isens" comes first; its alignment fails (no markers to pair), and
    // nothing after it is mapped.
    result("Cp");
    result("Irefe_Isens", 0, 0);
    EXPECT_FALSE(map_result_images_to_grid(list, false));
    EXPECT_EQ(field_names().size(), 2u);
    EXPECT_EQ(ui::wait_cursor_count(), 1);

    // Resected from "Irefe_Isens", the others through its camera; the fields
    // already there are kept without a user.
    list.remove("Irefe_Isens", false);
    result("Irefe_Isens");
    qor::reg_set_string("CResect", "Resect Type", "1");
    EXPECT_TRUE(map_result_images_to_grid(list, false));
    EXPECT_EQ(ui::wait_cursor_count(), 1);
    ui::end_wait_cursor();
    EXPECT_EQ(field_names(), (std::vector<std::string>{"Pressure", "T", "Irefe_Isens", "Cp"}));
    EXPECT_EQ(values(field_grid(), "Pressure", 0), std::vector<double>(20, no_node_value));
    const std::vector<double> cp = values(field_grid(), "Cp", 1);
    ASSERT_EQ(cp.size(), 9u);
    for (int j = 0; j < 9; ++j)
        EXPECT_NEAR(cp[j], expected_at(field_grid().nodes[1].data[j]), 1e-3) << j;
}

TEST_F(Tarnis_ResultImagesToGrid, dialogs_cancel_and_absent_data) {
    mapping_camera() = true_rows();
    result("Cp");
    script->dialog(id_of<CdlgResect>()).cancel();
    EXPECT_TRUE(map_result_images_to_grid(list, true));
    script->dialog(id_of<CdlgResect>());
    script->dialog(id_of<CAlignment>()).cancel();
    EXPECT_TRUE(map_result_images_to_grid(list, true));
    EXPECT_TRUE(field_names().empty());
    script->dialog(id_of<CdlgResect>());
    script->dialog(id_of<CAlignment>());
    ui::begin_wait_cursor();
    EXPECT_TRUE(map_result_images_to_grid(list, true));
    EXPECT_EQ(ui::wait_cursor_count(), 1);
    ui::end_wait_cursor();
    EXPECT_EQ(field_names(), std::vector<std::string>{"Cp"});

    // Resection data absent and the project's files without markers: the
    // loading tells, the record is emptied, false.
    std::ofstream(home / "none.mpt") << "";
    get_kel().mesh_mark_file = home / "none.mpt";
    get_kel().image_mark_file = home / "none.mpt";
    qor::get_field_data().image_markers->clear();
    qor::get_field_data().second_master.set_nodes_number(0, 2);
    script->clear_shown();
    EXPECT_FALSE(map_result_images_to_grid(list, true));
    EXPECT_EQ(messages(), std::vector<std::string>{"Geometry markers are absent or wrong"});
    EXPECT_EQ(field_grid().blocks_number(), 0);
    EXPECT_EQ(field_base_grid().blocks_number(), 0);
}

TEST_F(Tarnis_GridMapping, the_field_is_saved_beside_the_project) {
    qor::install_3dio_formats({tarnis_test::grid_format("xyz", read_tolk, write_tolk)});
    const std::filesystem::path folder = home / "proj";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(home / "elsewhere");
    get_kel().file = (folder / "proj.kel").string();
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(home / "elsewhere");

    field_grid() = master_t();
    save_project_field(); // an empty grid: nothing
    EXPECT_TRUE(get_kel().field_3d_file.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    plane_grid(field_grid(), 0);
    mapping_camera() = true_rows();
    ASSERT_TRUE(map_image_to_grid(field_grid(), result("Cp"), 1, false, false));
    save_project_field();
    std::filesystem::current_path(cwd);
    EXPECT_EQ(get_kel().field_3d_file, "proj.xyz");
    EXPECT_FALSE(std::filesystem::exists(home / "elsewhere/proj.xyz"));
    ASSERT_TRUE(std::filesystem::exists(folder / "proj.xyz"));

    qor::field_data<double> back;
    ASSERT_TRUE(read_field(back, (folder / "proj.xyz").string()));
    const std::vector<double> saved = values(back.master, "Cp", 1);
    const std::vector<double> mapped = values(field_grid(), "Cp", 1);
    ASSERT_EQ(saved.size(), mapped.size());
    for (std::size_t j = 0; j < saved.size(); ++j)
        EXPECT_NEAR(saved[j], mapped[j], 1e-5);
}

TEST_F(Tarnis_GridMapping, image_markers_are_replaced_in_order) {
    qor::image im(4, 4);
    im.markers.add_xy(1, 1, true, 1);
    qor::markersArray given;
    given.add_full(2, 3, 4, 5, false, 9);
    given.add_xy(1, 2, true, 4);
    set_image_markers(im, given);
    ASSERT_EQ(im.markers.size(), 2);
    EXPECT_EQ(im.markers.markers[0].id, 9);
    EXPECT_EQ(im.markers.markers[0].z, 4);
    EXPECT_FALSE(im.markers.markers[0].active);
    EXPECT_EQ(im.markers.markers[1].id, 4);

    // A file no format reads adds nothing.
    open_image_file(list, home / "missing.xyz");
    EXPECT_EQ(list.count(), 0);
}

} // namespace
