// The in-situ correction command: which result image it corrects, which it
// computes and keeps, its report and its refusals.
#include "tarnis/pipeline/in_situ_correction.h"
#include "tarnis/pipeline/paint_calibration.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "pipeline_fixtures.h"

#include "daxo/settings.h"
#include "kel/kel_globals.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using tarnis::Pipeline;
using strings = std::vector<std::string>;

// Gives each test an empty image list and flow values chosen for easy arithmetic. A test adds its
// source images, picks a card, sets the port taps and runs the command, then reads the result
// image from the list and the text report from the home folder.
class Tarnis_InSituCorrection : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;

    void SetUp() override {
        pipeline_test::SetUp();
        // The stem of this name heads the result images, as in point7_P_to_Pst.imp, while the stem
        // of the marker file heads the report, ports_CORR.txt.
        get_kel().file = (home / "point7.kel");
        get_kel().Corr_mark_file = (home / "ports.mrk");
        qor::flowFeatures &flow = get_flow();
        flow.p_unit = "pa";
        flow.t_unit = "c";
        // With this reference pressure a ratio of 0.1 becomes 10000, and dividing by the static
        // pressure of 1000 turns 10000 into a P_Pstat of 10.
        flow.wind_off_p = 100000;
        flow.static_p = 1000;
        flow.dynamic_p = 500;
        flow.wind_off_t = 20;
        flow.wind_on_t = 20;
        get_paint().reset();
        get_paint().default_pressure_unit = "pa";
        // The command takes its choice of field from stored settings, so nothing is chosen until a
        // test calls cards itself.
        cards({0, 0, 0, 0, 0});
        qor::reg_set_string("PPStart", "m_diameter", "3");
        qor::reg_set_string("PPStart", "m_order", "1");
        qor::reg_set_string("PPStart", "m_regime", "1");
    }
    // The flags follow the order of the keys below, so {0, 1, 0, 0, 0} sets m_p alone.
    static void cards(std::array<int, 5> flags) {
        const char *keys[] = {"m_ii", "m_p", "m_pp", "m_cp", "m_t"};
        for (int k = 0; k < 5; ++k)
            qor::reg_set_string("CreateCards", keys[k], std::to_string(flags[std::size_t(k)]));
    }
    qor::image &add(const char *name, std::function<float(int, int)> value, int nx = 20,
                    int ny = 12) {
        auto im = std::make_unique<qor::image>(nx, ny);
        im->data().name = name;
        im->info.name = std::string(name) + ".imp";
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                im->data()(x, y) = value(x, y);
        // The image passes to the list here, so the returned reference is good only while the list
        // keeps that image.
        return *list.add(im.release(), true);
    }
    // Three ports on row 6 at columns 5, 10, 15 with the given taps.
    void ports(const std::string &quantity, std::array<double, 3> taps) {
        // Old markers go first, so a test can call this again with another quantity or other taps.
        list.markers.clear();
        list.markers.function_name = quantity;
        for (int k = 0; k < 3; ++k)
            list.markers.markers.emplace_back(5.0 * (k + 1), 6.0, 0.0, taps[std::size_t(k)], true,
                                              k + 1);
    }
    // Row 6 is the default because the ports lie on it. The name must be in the list, since the
    // lookup result is dereferenced at once.
    float value(const char *name, int x, int y = 6) const {
        return tarnis::project_image(list, name)->data_const()(x, y);
    }
    std::string report() const {
        std::ifstream in(home / "ports_CORR.txt");
        std::stringstream s;
        // A report that was not written comes back as an empty string, not as an error.
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Tarnis_InSituCorrection, p_pstat_from_pressure_joins_and_is_updated_in_place) {
    add("wind_off_sens", [](int, int) { return 1.0f; });
    add("wind_on_sens", [](int, int) { return 1.0f; });
    add("Pressure", [](int x, int) { return 1000.0f * float(x + 1); });
    cards({0, 1, 0, 0, 0});
    // P_Pstat = x + 1 at the ports: 6, 11, 16; taps twice that.
    ports("P_Pstat", {12, 22, 32});
    ASSERT_TRUE(bconvert_correct_in_situ(list, false));
    ASSERT_EQ(list.count(), 4);
    const qor::image &made = *list.at(3);
    EXPECT_EQ(made.data_const().name, "P_Pstat");
    EXPECT_EQ(made.info.name, (home / "point7_P_to_Pst.imp"));
    // Column 9 holds 10000 / 1000 = 10 before the correction, and taps at twice the image values
    // bring it to 20.
    EXPECT_NEAR(value("P_Pstat", 9), 20, 1e-3);
    EXPECT_EQ(value("Pressure", 9), 10000); // the chosen card stays
    EXPECT_EQ(list.current_index(), 3);
    std::ifstream golden(std::string(VARNOK_TEST_DATA) + "/in_situ_CORR.txt");
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(report(), expected.str());

    // A repeated run must reuse the fourth image: the count stays 4 and column 9 stays 20 instead
    // of growing to 40.
    ASSERT_TRUE(bconvert_correct_in_situ(list, false));
    EXPECT_EQ(list.count(), 4);
    EXPECT_NEAR(value("P_Pstat", 9), 20, 1e-3);
    EXPECT_EQ(messages(), strings{});
}

TEST_F(Tarnis_InSituCorrection, regression_linear_calibration_through_the_ratio) {
    add("wind_off_sens", [](int, int) { return 1.0f; });
    add("wind_on_sens", [](int, int) { return 1.0f; });
    add("Irefe_Isens", [](int x, int) { return 0.01f * float(x + 1); });
    cards({1, 0, 0, 0, 0});
    // Default paint: p = R Pref = 1000 (x + 1); taps equal, so the fit is 1:1.
    ports("Pressure", {6000, 11000, 16000});
    ASSERT_TRUE(bconvert_correct_in_situ(list, false));
    // Column 9 has the ratio 0.10, which times 100000 gives 10000, and the 1:1 fit leaves that as
    // it is.
    EXPECT_NEAR(value("Pressure", 9), 10000, 0.1);
    EXPECT_EQ(list.at(3)->info.name, (home / "point7_Pressure.imp"));
    EXPECT_EQ(messages(), strings{});
}

TEST_F(Tarnis_InSituCorrection, refusals) {
    {
        varnok_test::log_capture log;
        // No source image to size the temporaries.
        ports("Pressure", {1, 2, 3});
        EXPECT_FALSE(bconvert_correct_in_situ(list, false));
        EXPECT_TRUE(log.contains("Correction in situ: no \"wind_on_sens\""));
    }
    // Without "wind_on_sens" the temporaries take the size of "wind_off_sens".
    add("wind_off_sens", [](int, int) { return 1.0f; });
    // The setup left the cards at 0, so the command reports that no field is chosen, yet it
    // returns true, adds no image and writes no report.
    EXPECT_TRUE(bconvert_correct_in_situ(list, false));
    EXPECT_EQ(messages(), strings{"No Correction due to absence of choosen active field"});
    EXPECT_EQ(list.count(), 1);
    EXPECT_FALSE(std::filesystem::exists(home / "ports_CORR.txt"));

    list.markers.clear();
    EXPECT_FALSE(bconvert_correct_in_situ(list, false));
    EXPECT_EQ(messages().back(), "No File Marker_CORR");

    ports("Pressure", {1, 2, 3});
    script->dialog("Correction in situ (Field by Gages)").cancel();
    EXPECT_FALSE(bconvert_correct_in_situ(list, true));
}

TEST_F(Tarnis_InSituCorrection, conversion_of_unequal_sizes_writes_nothing) {
    qor::image &a = add(
        "a", [](int, int) { return 2.0f; }, 4, 3);
    qor::image &b = add(
        "b", [](int, int) { return 7.0f; }, 3, 3);
    EXPECT_FALSE(convert_p_pstat_to_pressure(tarnis::view_of(a), tarnis::card_of(b), 10));
    EXPECT_FALSE(convert_ratio_to_psp_pressure(tarnis::view_of(a), tarnis::card_of(b),
                                               qor::paintFeatures{}, 20, 1000, 20));
    EXPECT_EQ(b.data_const()(1, 1), 7);
    EXPECT_EQ(messages(), strings(2, "Working Bitmaps Have Different Dimensions!"));
    qor::image &c = add(
        "c", [](int, int) { return 7.0f; }, 4, 3);
    // With equal sizes the conversion goes ahead: 10 + 2 * 3 = 16.
    ASSERT_TRUE(convert_cp_to_pressure(tarnis::view_of(a), tarnis::card_of(c), 10, 3));
    EXPECT_EQ(c.data_const()(1, 1), 16);
}

} // namespace
