// The field calculation: which cards are made, in which order, under which
// names, and what the paint calibration fills into them.
#include "tarnis/pipeline/field_calculation.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "pipeline_fixtures.h"

#include "api/settings.h"
#include "kel/kel_globals.h"
#include "ui/types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using tarnis::Pipeline;
using strings = std::vector<std::string>;

// Prepares flow and paint values that give whole-number results, and helpers to build source
// images and read cards by name. Each test adds its images, chooses the output cards and then runs
// the calculation.
class Tarnis_FieldCalculation : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;

    void SetUp() override {
        pipeline_test::SetUp();
        // The calculated cards take their folder and the stem point7 from this path.
        get_kel().file = "/data/runs/point7.kel";
        qor::flowFeatures &flow = get_flow();
        flow.p_unit = "pa";
        flow.t_unit = "c";
        flow.wind_off_p = 100000;
        flow.static_p = 50000;
        flow.dynamic_p = 50000;
        flow.wind_off_t = 20;
        flow.wind_on_t = 20;
        get_paint().reset();
        get_paint().default_pressure_unit = "pa";
    }

    // An image of the name whose value at (x, y) is value(x, y); pixel (0, 0) background.
    qor::image &add(const char *name, std::function<float(int, int)> value, int nx = 6,
                    int ny = 5) {
        // The image is released to the list, and the returned reference lets a test watch the
        // image after the calculation.
        auto im = std::make_unique<qor::image>(nx, ny);
        im->data().name = name;
        im->info.name = std::string(name) + ".imp";
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                im->data()(x, y) = value(x, y);
        // One background pixel and one marker are enough to show that a card takes both over from
        // its sources.
        im->bkgr()(0, 0) = true;
        im->markers.add_xy(1, 2, true, 1);
        return *list.add(im.release(), true);
    }
    // Only the wind-off sensor image differs from 1, so the ratio R equals off_sens. The four
    // images fill places 0 to 3, and the first card lands at 4.
    void double_paint(float off_sens = 2) {
        Pipeline.PaintMode = "double";
        add("wind_off_sens", [=](int, int) { return off_sens; });
        add("wind_on_sens", [](int, int) { return 1.0f; });
        add("wind_off_refe", [](int, int) { return 1.0f; });
        add("wind_on_refe", [](int, int) { return 1.0f; });
    }
    strings names_after(int first) const {
        strings out;
        for (int k = first; k < list.count(); ++k)
            out.push_back(list.at(k)->data_const().name);
        return out;
    }
    // The default pixel lies away from the background pixel at (0, 0).
    float value(const char *name, int x = 3, int y = 2) const {
        return tarnis::project_image(list, name)->data_const()(x, y);
    }
    // A card without values has every pixel marked as background and holding zero; either alone is
    // not enough.
    static bool all_background(const qor::image &im) {
        const bool_store &b = im.bkgr_const();
        return std::all_of(b.data, b.data + b.count, [](bool v) { return v; }) &&
               std::all_of(im.data_const().data, im.data_const().data + im.data_const().count,
                           [](float v) { return v == 0; });
    }
};

TEST_F(Tarnis_FieldCalculation, double_paint_appends_the_chosen_cards_in_order) {
    double_paint();
    // The switches stand for Irefe_Isens, Pressure, P_Pstat, Cp and T, in that order. The cards
    // are appended in a different order, as the names below show.
    Pipeline.OutputCards = {1, 1, 1, 1, 0};
    ASSERT_TRUE(bconvert_field_calculation(list, false));
    EXPECT_EQ(names_after(4), (strings{"P_Pstat", "Pressure", "Irefe_Isens", "Cp"}));
    EXPECT_EQ(list.current_index(), 7);
    // Default paint: p = R Pref with R = 2; Pstat = q = 50000.
    EXPECT_EQ(value("Irefe_Isens"), 2);
    // R = 2 times the wind-off pressure 100000 gives 200000. Divided by the static 50000 that is
    // 4, and Cp is (200000 - 50000) / 50000 = 3.
    EXPECT_EQ(value("Pressure"), 200000);
    EXPECT_EQ(value("P_Pstat"), 4);
    EXPECT_EQ(value("Cp"), 3);
    // The file of P_Pstat ends in P_to_Pst, so file names cannot be formed from the card names
    // alone.
    const strings files = {"/data/runs/point7_P_to_Pst.imp", "/data/runs/point7_Pressure.imp",
                           "/data/runs/point7_Irefe_Isens.imp", "/data/runs/point7_Cp.imp"};
    for (int k = 4; k < 8; ++k) {
        EXPECT_EQ(list.at(k)->info.name, files[std::size_t(k - 4)]);
        EXPECT_TRUE(list.at(k)->bkgr_const()(0, 0));
        EXPECT_EQ(list.at(k)->markers.markers.size(), 1u);
    }
}

TEST_F(Tarnis_FieldCalculation, temporary_pressure_feeds_cp_and_an_older_one_stays) {
    double_paint();
    // The older card takes place 4, so new ones start at 5. Its value 5 would give a Cp near -1,
    // so a Cp of 3 shows that a fresh pressure was used.
    qor::image &older = add("Pressure", [](int, int) { return 5.0f; });
    Pipeline.OutputCards = {0, 0, 0, 1, 0};
    ASSERT_TRUE(bconvert_field_calculation(list, false));
    EXPECT_EQ(names_after(5), (strings{"Cp"}));
    EXPECT_EQ(value("Cp"), 3);
    EXPECT_EQ(older.data_const()(3, 2), 5);
}

TEST_F(Tarnis_FieldCalculation, made_cards_are_reused_with_their_file_names) {
    double_paint();
    Pipeline.OutputCards = {1, 0, 1, 0, 1};
    // Making the cards beforehand fixes their order, Irefe_Isens first; the calculation then fills
    // them and appends no second set.
    bconvert_make_output_cards(list);
    // T is not computed for pressure paint.
    EXPECT_EQ(names_after(4), (strings{"Irefe_Isens", "P_Pstat"}));
    ASSERT_TRUE(bconvert_field_calculation(list, false));
    EXPECT_EQ(names_after(4), (strings{"Irefe_Isens", "P_Pstat"}));
    // A card made beforehand keeps the file name it was given then, that of the first source
    // image, and gets no point7 name.
    EXPECT_EQ(list.at(4)->info.name, "wind_off_sens.imp");
    EXPECT_EQ(value("P_Pstat"), 4);
}

TEST_F(Tarnis_FieldCalculation, temperatures_are_taken_in_celsius) {
    double_paint();
    // 293.16 K is 20 in Celsius, so p = 2 * 100 - 20 = 180. Reading the temperature as Kelvin, or
    // converting it to the paint's Fahrenheit, would give another value.
    get_flow().t_unit = "K";
    get_flow().wind_off_t = 293.16;
    get_flow().wind_on_t = 293.16;
    get_flow().wind_off_p = 100;
    get_paint().default_temperature_unit = "f";
    // A(T) = T, B = 1: p = 2 (Pref - Toff) + Ton = 2 Pref - Toff.
    get_paint().gamma[0][1] = 1;
    Pipeline.OutputCards = {0, 1, 0, 0, 0};
    ASSERT_TRUE(bconvert_field_calculation(list, false));
    EXPECT_NEAR(value("Pressure"), 180, 1e-3);
}

TEST_F(Tarnis_FieldCalculation, regression_refused_calibration_leaves_no_values) {
    for (const char *mode : {"double", "Tsingle"}) {
        SCOPED_TRACE(mode);
        // Emptied for each mode, so that the cards again start at place 4.
        list.clear();
        double_paint();
        // Has to follow double_paint, which sets the mode to double itself.
        Pipeline.PaintMode = mode;
        get_flow().t_unit = "K";
        // With every coefficient zero the calibration has nothing to solve, so the calculation
        // must answer false.
        for (auto &row : get_paint().gamma)
            for (double &g : row)
                g = 0;
        // Equal stored references leave the single-paint ratio at off / on = 2, the same value as
        // for double paint.
        write_int_setting("ForSingle", "key_unit_value", 1);
        write_float_setting("ForSingle", "wind_on_refe_value", 1);
        write_float_setting("ForSingle", "wind_off_refe_value", 1);
        // All five are asked for, but the paint mode decides: double paint makes no T, and Tsingle
        // makes only T and the ratio.
        Pipeline.OutputCards = {1, 1, 1, 1, 1};
        EXPECT_FALSE(bconvert_field_calculation(list, false));
        const strings made = mode == std::string("double")
                                 ? strings{"P_Pstat", "Pressure", "Irefe_Isens", "Cp"}
                                 : strings{"T", "Irefe_Isens"};
        EXPECT_EQ(names_after(4), made);
        // The ratio needs no calibration, so it keeps its value while the cards that depend on the
        // calibration end as background.
        for (const std::string &name : made)
            if (name != "Irefe_Isens") {
                EXPECT_TRUE(all_background(*tarnis::project_image(list, name.c_str()))) << name;
            }
        EXPECT_EQ(value("Irefe_Isens"), 2);
    }
}

TEST_F(Tarnis_FieldCalculation, single_paint_planes_recover_an_illumination_ramp) {
    Pipeline.PaintMode = "single";
    // Illumination 10 + x + 2y; the sensor reads 3 / 2 of it wind off and
    // 1 / 2 wind on, but pixel (4, 3) reads twice as much wind off.
    auto light = [](int x, int y) { return 10.0f + float(x) + 2.0f * float(y); };
    add("wind_off_sens", [&](int x, int y) { return light(x, y) * (x == 4 && y == 3 ? 3 : 1.5f); });
    add("wind_on_sens", [&](int x, int y) { return light(x, y) * 0.5f; });
    // Regions: two blocks away from (4, 3).
    Pipeline.ReferenceRegions.resize(6, 5);
    // Two full columns and the top row extend in both directions, which is enough to fix a plane,
    // and they leave out the odd pixel (4, 3).
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            Pipeline.ReferenceRegions(x, y) = x < 2 || y == 0;
    write_bool_setting("ForSingle", "plane_approximation", true);
    Pipeline.OutputCards = {1, 0, 0, 0, 0};
    ASSERT_TRUE(bconvert_field_calculation(list, false));
    // The light at (4, 3) is 20, so wind off reads 60 against a plane value of 30, and wind on 10
    // against 10: the ratio is 2. The plain quotient would be 6. At (5, 4) both readings lie on
    // their planes, which gives 1.
    EXPECT_NEAR(value("Irefe_Isens", 4, 3), 2, 1e-5);
    EXPECT_NEAR(value("Irefe_Isens", 5, 4), 1, 1e-5);
}

TEST_F(Tarnis_FieldCalculation, single_paint_reference_values) {
    Pipeline.PaintMode = "single";
    // The two halves differ in both images, so a reference taken from the wrong half changes the
    // result.
    add("wind_off_sens", [](int x, int) { return x < 3 ? 4.0f : 8.0f; });
    add("wind_on_sens", [](int x, int) { return x < 3 ? 1.0f : 4.0f; });
    Pipeline.OutputCards = {1, 0, 0, 0, 0};
    // Stored equal references: R = off / on.
    write_int_setting("ForSingle", "key_unit_value", 1);
    write_float_setting("ForSingle", "wind_on_refe_value", 1);
    write_float_setting("ForSingle", "wind_off_refe_value", 1);
    ASSERT_TRUE(bconvert_field_calculation(list, false));
    // The quotients are 4 / 1 on the left and 8 / 4 on the right.
    EXPECT_EQ(value("Irefe_Isens", 1, 1), 4);
    EXPECT_EQ(value("Irefe_Isens", 4, 1), 2);

    // key_unit_value 0: both means over the regions (x < 3), then the regions go.
    write_int_setting("ForSingle", "key_unit_value", 0);
    Pipeline.ReferenceRegions.resize(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            Pipeline.ReferenceRegions(x, y) = x < 3;
    Pipeline.ReferenceRegionsMarked = true;
    ASSERT_TRUE(bconvert_field_calculation(list, false));
    // The means found are kept in the pipeline's state. At x = 4 the ratio becomes (8 / 4) / (4 /
    // 1) = 0.5, where the stored references gave 2.
    EXPECT_EQ(Pipeline.SinglePaintReference.wind_off_refe_value, 4);
    EXPECT_EQ(Pipeline.SinglePaintReference.wind_on_refe_value, 1);
    EXPECT_EQ(value("Irefe_Isens", 4, 1), 0.5f);
    EXPECT_FALSE(Pipeline.ReferenceRegionsMarked);
    EXPECT_FALSE(mask_any_clear(Pipeline.ReferenceRegions));
}

TEST_F(Tarnis_FieldCalculation, regression_tsingle_makes_no_pressure_card) {
    double_paint();
    Pipeline.PaintMode = "Tsingle";
    write_int_setting("ForSingle", "key_unit_value", 1);
    // Only Pressure is asked for, which this mode does not provide. Neither making the cards nor
    // calculating may add one, so the four source images remain alone.
    Pipeline.OutputCards = {0, 1, 0, 0, 0};
    bconvert_make_output_cards(list);
    bconvert_field_calculation(list, false);
    EXPECT_EQ(list.count(), 4);
}

TEST_F(Tarnis_FieldCalculation, action_sends_a_wrong_choice_back_to_the_dialog) {
    double_paint();
    // The replies are queued before the action, which uses them in turn. A click toggles a card:
    // 2159 turns T on, the message rejects it, and the second dialog turns T off and Cp on with
    // 2157.
    script->dialog("Create Cards").click(2159).ok();
    script->answer(ui::IDOK);
    script->dialog("Create Cards").click(2159).click(2157).ok();
    bconvert_field_calculation_action(list);
    EXPECT_EQ(messages(), (strings{"< T > card is of no use\n\n Recheck..."}));
    EXPECT_EQ(names_after(4), (strings{"Cp"}));
    EXPECT_EQ(list.current_index(), 4);
    // Run as a user's action, the calculation leaves a snapshot behind.
    EXPECT_FALSE(list.snapshot.empty());

    Pipeline.PaintMode = "Tsingle";
    // Cp is still on from the first run.
    script->dialog("Create Cards").click(2155).click(2156).ok();
    script->answer(ui::IDOK);
    // Cancelling after the message ends the action, so the list still holds the four sources and
    // the Cp card of the first run.
    script->dialog("Create Cards").cancel();
    bconvert_field_calculation_action(list);
    // The first run's message is still in the record, so only the last one is compared.
    EXPECT_EQ(messages().back(), "< P >< P/Pstat >< Cp > cards are of no use\n\n Recheck...");
    EXPECT_EQ(list.count(), 5);
}

} // namespace
