/*
 * Checks the text report on the values of one field, and the saving and reloading of a view. The
 * report tests build small grids and mark families as shown or hidden in the shared field data,
 * which decides the blocks that count. field_features sends the text out as a message, caught by a
 * recorder, while field_features_text returns it. The view tests point the settings at a temporary
 * home, write a view and compare what comes back.
 */
#include "qor/field_features.h"
#include "qor/viewing_prefs.h"

#include "../../algorithms/tests/message_recorder.h"
#include "daxo/field_data.h"
#include "daxo/settings.h"
#include "varnok_test/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// Block 0 "wing" shown, block 1 "tail" hidden.
class Qor_FieldFeatures : public ::testing::Test {
protected:
    master_t m;
    void SetUp() override {
        // The families live in shared data, so they are cleared before and after each test; one
        // left behind by another test could otherwise change which blocks count.
        auto& families = qor::get_field_data().families;
        families.clear();
        families["wing"].shown = true;
        families["tail"].shown = false;
        m.set_nodes_number(0, 4);
        m.set_block_family(0, "wing");
        m.set_nodes_number(1, 1);
        m.set_block_family(1, "tail");
        auto* f = m.add_double_field();
        f->set_name("f");
        m.allocate_field_block(0, 0);
        m.allocate_field_block(0, 1);
        const double wing[] = {-5e9, 2, 4, 6};
        std::copy(wing, wing + 4, f->blocks[0].data);
        f->blocks[1].data[0] = 1000;
    }
    void TearDown() override { qor::get_field_data().families.clear(); }
};

TEST_F(Qor_FieldFeatures, report_text) {
    // -5e9 counts in the limits and the mean, not in the deviation; the hidden 1000
    // nowhere. Mean -1249999997, deviation about 1250000001.
    message_recorder shown;
    field_features(m, "f");
    ASSERT_EQ(shown.texts.size(), 1u);
    // The mean is (-5000000000 + 12) / 4 = -1249999997. The three values left for the deviation
    // lie 1249999999, 1250000001 and 1250000003 from it, so the root of their mean square is about
    // 1250000001. Dividing by 4 instead of 3 would give about 1.08e+09.
    EXPECT_EQ(shown.texts[0], "Active Region of \"f\" Field\n\nMinimun\t\t-5e+09\nMaximum\t\t6\n"
                              "Mean\t\t-1.25e+09\nStd Deviation\t1.25e+09\n\n");
    EXPECT_EQ(shown.kinds[0], qor::message_kind::notice);

    // A name that is no function (mended): the start values of the limits.
    EXPECT_EQ(field_features_text(m, "g"),
              "Active Region of \"g\" Field\n\nMinimun\t\t1e+32\nMaximum\t\t-1e+32\n"
              "Mean\t\t-1.7977e+308\nStd Deviation\t-1.7977e+308\n\n");
}

TEST(Qor_FieldFeaturesEmpty, an_empty_grid_reports_the_start_values) {
    master_t empty;
    empty.add_double_field()->set_name("f");
    // No value is counted, so the limits keep their start values and the minimum stands above the
    // maximum.
    EXPECT_EQ(field_features_text(empty, "f"),
              "Active Region of \"f\" Field\n\nMinimun\t\t1e+32\nMaximum\t\t-1e+32\n"
              "Mean\t\t-1.7977e+308\nStd Deviation\t-1.7977e+308\n\n");
}

class Qor_ViewingPrefs : public ::testing::Test {
protected:
    varnok_test::temp_folder home;
    varnok_test::env_guard env{"VARNOK_HOME", home.path().c_str()};
};

TEST_F(Qor_ViewingPrefs, written_view_comes_back_and_an_unwritten_section_changes_nothing) {
    qor::field_viewing<double> view;
    double k = 0.1234567890123456789;
    // Successive values differ and carry many digits, 0.790 then 3.257 and so on, so swapped keys
    // or lost precision would show.
    auto next = [&] { return k = k * 3.7 + 1.0 / 3.0; };
    view.model_center = {next(), next(), next()};
    view.model_radius = next();
    view.aspect = next();
    view.z_near = next();
    view.z_far = next();
    view.y_angle_of_view = next();
    view.projection = 0;
    view.x_scroll = -next();
    view.y_scroll = next();
    view.xy_scale = next();
    view.first_translate = {next(), -next(), next()};
    for (double& e : view.matrix)
        e = next() * 1e-3;
    set_viewing_prefs("Dress", view);
    EXPECT_EQ(qor::reg_get_string("Dress", "matrix[15]", "absent").find('.'), std::string::npos);

    qor::field_viewing<double> back;
    get_viewing_prefs("Dress", back);
    // The numbers pass through text, so a relative error of 1e-15, a few units in the last place,
    // is let through.
    auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-15 * std::fabs(b); };
    // The order must match that of r below, for the loop pairs the two lists by index, and 14 is
    // their length.
    const double* w[] = {&view.model_center.x, &view.model_center.y, &view.model_center.z,
                         &view.model_radius, &view.aspect, &view.z_near, &view.z_far,
                         &view.y_angle_of_view, &view.x_scroll, &view.y_scroll, &view.xy_scale,
                         &view.first_translate.x, &view.first_translate.y,
                         &view.first_translate.z};
    const double* r[] = {&back.model_center.x, &back.model_center.y, &back.model_center.z,
                         &back.model_radius, &back.aspect, &back.z_near, &back.z_far,
                         &back.y_angle_of_view, &back.x_scroll, &back.y_scroll, &back.xy_scale,
                         &back.first_translate.x, &back.first_translate.y,
                         &back.first_translate.z};
    for (int i = 0; i < 14; ++i)
        EXPECT_TRUE(same(*r[i], *w[i])) << i << " " << *r[i] << " " << *w[i];
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(same(back.matrix[i], view.matrix[i])) << i;
    EXPECT_EQ(back.projection, 0);

    // A copy of the written view and not a fresh one, so a default stored over these members would
    // be noticed.
    qor::field_viewing<double> untouched = view;
    get_viewing_prefs("Never", untouched);
    EXPECT_EQ(untouched.projection, view.projection);
    EXPECT_EQ(untouched.model_radius, view.model_radius);
    EXPECT_TRUE(std::equal(view.matrix, view.matrix + 16, untouched.matrix));
}

} // namespace
