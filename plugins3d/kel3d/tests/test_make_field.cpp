// Make Field P and Make Field T: the dialogs as the user drives them, their
// settings, and the node loop's rejections.
#include "kel3d/commands.h"
#include "kel3d/dlg_make_p.h"
#include "kel3d/dlg_make_t.h"
#include "kel3d/make_field.h"
#include "kel3d_fixtures.h"

#include "api/settings.h"
#include "api/units.h"
#include "kel/project_record.h"
#include "varnok_test/log_capture.h"

#include <cmath>
#include <limits>

namespace {

using namespace kel3d_test;
using kel3d::dlgMakeField;
using kel3d::dlgMakeP;
using kel3d::dlgMakeT;
// The value of a node without data. It is used both as a missing input and as the expected output
// of a rejected node, and is compared exactly.
constexpr double none = -1e10;

// Two blocks of 3 x 3 nodes, wind_on_sens 100 and wind_off_sens 200; a paint in
// "Pa" (A 0, B 1e5) and 1 bar wind-off and static, q 0.5 bar.
class Kel3d_MakeFieldP : public kel3d_fixture {
  protected:
    // The base class goes first, then the paint and flow globals are filled. fun_No is a static
    // member and keeps the last function chosen, so it is reset to stop one test from deciding the
    // selection of the next.
    void SetUp() override {
        kel3d_fixture::SetUp();
        linear_paint(get_paint(), 0, 1e5, "Pa", "c");
        flow_conditions(1, 1, 0.5, "bar", 20, 20, "c");
        add_fields(data, 2, 3, {{"wind_on_sens", 100}, {"wind_off_sens", 200}});
        dlgMakeP::fun_No = 0;
    }
    qor::field_data<double> data;
};

// The numbers are picked so that all four functions agree. The intensity ratio is 200 / 100 = 2,
// the paint turns it into 2e5 Pa, which is 2 bar, divided by 1 bar static that is 2 again, and Cp
// is (2 - 1) / 0.5 = 2.
TEST_F(Kel3d_MakeFieldP, every_function_gives_two_and_the_hidden_block_is_untouched) {
    shown_blocks shown(data.master, {1});
    for (const char *function : {"Cp", "P/Pstat", "Irefe/Isens", "Pressure"}) {
        SCOPED_TRACE(function);
        // The script names neither ok nor cancel, yet the field is made: a dialog left like this
        // ends as accepted.
        script->dialog("Make Field P Options")
            .check(dlgMakeP::IDC_USE_WIND_OFF_PSENS, 1)
            .select(dlgMakeField::IDC_FUNCTION, function);
        kel3d::make_field_p(data);
        EXPECT_EQ(data.function_name, function);
        EXPECT_EQ(values(data, function, 0), std::vector<double>(9, 2.0));
        // A hidden block gets no array at all in the new field, unlike a visible block without
        // data, whose nodes are filled with the missing value.
        EXPECT_TRUE(values(data, function, 1).empty());
    }
}

TEST_F(Kel3d_MakeFieldP, a_second_run_overwrites_and_hidden_blocks_keep_the_first) {
    {
        // The inner braces end the first visibility guard before the second one hides block 1.
        shown_blocks shown(data.master);
        script->dialog("Make Field P Options").select(dlgMakeField::IDC_FUNCTION, "Irefe/Isens");
        kel3d::make_field_p(data); // J = 1: R = 0.01
    }
    shown_blocks shown(data.master, {1});
    // No function is selected here: the second run has to take over Irefe/Isens from the first.
    // Block 0 becomes 200 / 100 = 2, while hidden block 1 keeps 1 / 100 = 0.01.
    script->dialog("Make Field P Options").check(dlgMakeP::IDC_USE_WIND_OFF_PSENS, 1);
    kel3d::make_field_p(data);
    // Two inputs and one result: the second run reuses the field of that name instead of adding
    // another.
    EXPECT_EQ(data.master.fields.size(), 3u);
    EXPECT_EQ(values(data, "Irefe/Isens", 0), std::vector<double>(9, 2.0));
    EXPECT_EQ(values(data, "Irefe/Isens", 1), std::vector<double>(9, 0.01));
    // Eleven keys, fun_No among them; no temperature.
    for (const char *key : {"I_wind_off_Psens", "I_wind_off_refe", "I_wind_on_refe", "auto_minmax",
                            "use_reference", "use_wind_off_Psens", "use_wind_off_Tsens",
                            "use_wind_on_Tsens", "fun_No", "fun_min", "fun_max"})
        EXPECT_NE(read_string_setting("MakeP3d", key, "no key"), "no key") << key;
    EXPECT_EQ(read_string_setting("MakeP3d", "fun_No", ""), "3");
    // The setting is stored with a decimal comma, while the edits of the dialog show a point.
    EXPECT_EQ(read_string_setting("MakeP3d", "fun_min", ""), "0,01");
    EXPECT_EQ(read_string_setting("MakeP3d", "use_wind_off_Psens", ""), "1");
    for (const char *key : {"wind_off_temperature", "wind_on_temperature", "T_wind_off"})
        EXPECT_EQ(read_string_setting("MakeP3d", key, "no key"), "no key");
}

TEST_F(Kel3d_MakeFieldP, opening_preselects_drops_absent_options_and_shows_the_stored_limits) {
    data.master.add_double_field()->set_name("other");
    // Both options are stored as on, but only the one whose field exists may open checked. The
    // data has wind_off_sens and no temperature field.
    write_int_setting("MakeP3d", "use_wind_on_Tsens", 1); // no "wind_on_T"
    write_int_setting("MakeP3d", "use_wind_off_Psens", 1);
    write_int_setting("MakeP3d", "fun_No", 9);
    std::map<int, std::string> selected;
    std::string min, max, function;
    int off_psens = -1, on_tsens = -1;
    script->dialog("Make Field P Options")
        .then([&](ui::window &w) {
            auto &d = static_cast<ui::dialog &>(w);
            for (int id : {1011, 1013, 1012, 1010, 1014, 1015})
                selected[id] = d.item(id)->text();
            min = d.get_item_text(1052);
            max = d.get_item_text(1053);
            function = d.item(1009)->text();
            off_psens = d.is_dlg_button_checked(1190);
            on_tsens = d.is_dlg_button_checked(1189);
        })
        .select(dlgMakeField::IDC_FUNCTION, "P/Pstat")
        .then([&](ui::window &w) {
            auto &d = static_cast<ui::dialog &>(w);
            // Appended to the first reading, so one string holds both states: before the bar the
            // limits of Cp, after it those of P/Pstat.
            min += "|" + d.get_item_text(1052);
            max += "|" + d.get_item_text(1053);
        })
        .cancel();
    kel3d::make_field_p(data);
    EXPECT_EQ(selected[1011], "wind_on_sens");
    EXPECT_EQ(selected[1013], "wind_off_sens");
    EXPECT_EQ(selected[1010], "wind_on_sens"); // absent: the first name
    EXPECT_EQ(function, "Cp");                 // fun_No 9 reads as 0
    EXPECT_EQ(off_psens, 1);
    EXPECT_EQ(on_tsens, 0);
    EXPECT_EQ(min, "0|0.01");
    EXPECT_EQ(max, "0|100");
    EXPECT_EQ(data.master.field_index("Cp"), -1); // Cancel makes nothing
}

// Nothing is reported while typing, only when the focus leaves the edit. Min 3 against Max 1 is
// moved to 1 - 1e-5 = 0.99999. Max 0 is then below that Min and is moved to 0.99999 + 1e-5, about
// 1.
TEST_F(Kel3d_MakeFieldP, leaving_min_or_max_out_of_order_says_so_and_moves_it) {
    std::string min, max;
    script->dialog("Make Field P Options")
        .check(dlgMakeField::IDC_AUTO_MINMAX, 0)
        .set(dlgMakeField::IDC_MAX, "1")
        .set(dlgMakeField::IDC_MIN, "3")
        .focus(dlgMakeField::IDC_MAX) // leaves Min
        .then([&](ui::window &w) { min = static_cast<ui::dialog &>(w).get_item_text(1052); })
        .set(dlgMakeField::IDC_MAX, "0")
        .focus(dlgMakeField::IDC_MIN) // leaves Max
        .then([&](ui::window &w) { max = static_cast<ui::dialog &>(w).get_item_text(1053); })
        .cancel();
    kel3d::make_field_p(data);
    EXPECT_EQ(script.messages(), (std::vector<std::string>{"Min has to be smaller then Max",
                                                           "Max has to be greater then Min"}));
    EXPECT_EQ(std::stod(min), 1 - 1e-5);
    // Compared with a tolerance because this value has been through a subtraction, the text of an
    // edit and an addition.
    EXPECT_NEAR(std::stod(max), 1.0, 1e-12);
}

// OK is refused for 0, which is below the allowed 0.001, so the script has to cancel to get out of
// the dialog. The missing fun_No key shows that settings are not written before the input has
// passed.
TEST_F(Kel3d_MakeFieldP, a_rejected_intensity_keeps_the_dialog_open_with_nothing_made_or_stored) {
    script->dialog("Make Field P Options")
        .set(dlgMakeP::IDC_I_WIND_OFF_PSENS, "0")
        .ok()
        .then([](ui::window &w) { EXPECT_FALSE(static_cast<ui::dialog &>(w).ended()); })
        .cancel();
    kel3d::make_field_p(data);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_NE(script.messages()[0].find("between 0.001 and 1000"), std::string::npos);
    EXPECT_EQ(data.master.field_index("Cp"), -1);
    EXPECT_EQ(read_string_setting("MakeP3d", "fun_No", "no key"), "no key");
}

TEST_F(Kel3d_MakeFieldP, an_unused_fields_intensity_stands_in_for_it) {
    shown_blocks shown(data.master);
    script->dialog("Make Field P Options")
        .set(dlgMakeP::IDC_I_WIND_OFF_PSENS, "2")
        .set(dlgMakeField::IDC_I_WIND_OFF_REFE, "4")
        .set(dlgMakeField::IDC_I_WIND_ON_REFE, "2")
        .select(dlgMakeField::IDC_FUNCTION, "Irefe/Isens");
    kel3d::make_field_p(data);
    // The typed 2 replaces the wind-off intensity and the reference correction is 2 / 4, so each
    // node gives 2 * 0.5 / 100 = 0.01.
    EXPECT_EQ(values(data, "Irefe/Isens", 0), std::vector<double>(9, 2 * 0.5 / 100));
}

TEST_F(Kel3d_MakeFieldP, bad_coefficients_on_every_node_say_so_once) {
    // 1,000 nodes with a temperature each, and a paint that cannot be solved.
    qor::field_data<double> big;
    // 40 x 25 nodes make the 1,000 values set below.
    plane(big.master, 0, 40, 25, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    for (const char *name : {"wind_on_sens", "wind_off_T"})
        set_values(big.master, add_scalar(big.master, name), 0, std::vector<double>(1000, 50));
    shown_blocks shown(big.master);
    // Replaces the paint from SetUp: with both coefficients zero the intensity no longer depends
    // on pressure, so there is nothing to solve for.
    linear_paint(get_paint(), 0, 0, "Pa", "c");
    varnok_test::log_capture log;
    script->dialog("Make Field P Options").check(dlgMakeP::IDC_USE_WIND_OFF_TSENS, 1);
    kel3d::make_field_p(big);
    EXPECT_EQ(script.messages().size(), 1u);
    int counted = 0;
    // The message box stands for the first bad node and the log sums up the other 999 in one text,
    // so a large mesh does not raise a box per node.
    for (const std::string &t : log.texts())
        if (t.find("999") != std::string::npos &&
            t.find("Calibration coefficients") != std::string::npos)
            ++counted;
    EXPECT_EQ(counted, 1);
}

// The node loop on one block of four nodes: what is rejected and what is clamped.
TEST(Kel3d_MakeField, rejections_and_clamping) {
    using kel3d::make_field_plan;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // K is the wind-on intensity per node. With q and the static pressure at 1 the result is 1 /
    // K, so 0.5 gives 2 and 4 gives 0.25. Clamped to 0.3 and 1.5, these two become 1.5 and 0.3,
    // while 1 and 0.5 pass unchanged.
    struct row {
        const char *what;
        std::vector<double> K;
        double q, P_static;
        bool clamp;
        std::vector<double> want;
    } rows[] = {
        {"K missing, zero, NaN", {none, 0, nan, 0.5}, 1, 1, false, {none, none, none, 2}},
        {"q zero", {0.5, 1, 2, 4}, 0, 1, false, {none, none, none, none}},
        {"static zero", {0.5, 1, 2, 4}, 1, 0, false, {none, none, none, none}},
        {"no clamping", {0.5, 1, 2, 4}, 1, 1, false, {2, 1, 0.5, 0.25}},
        {"clamping", {0.5, 1, 2, 4}, 1, 1, true, {1.5, 1, 0.5, 0.3}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        master_t m;
        plane(m, 0, 2, 2, V(), V(1, 0, 0), V(0, 1, 0));
        plane(m, 1, 2, 2, V(), V(1, 0, 0), V(0, 1, 0));
        const int on = add_scalar(m, "on");
        set_values(m, on, 0, r.K); // block 1 has no wind-on data
        shown_blocks shown(m);
        make_field_plan p;
        p.sens_on = on;
        p.q = r.q;
        p.P_static = r.P_static;
        // The limits are set for every row, but count only with this flag: without it 2 and 0.25
        // stay outside them.
        p.clamp = r.clamp;
        p.lo = 0.3;
        p.hi = 1.5;
        // The result field has to exist before the loop runs, which is given its index and not its
        // name.
        const int result = kel3d::result_field(m, "R");
        kel3d::make_field(m, result, p);
        const auto &out = static_cast<scalar_field *>(m.fields[size_t(result)])->blocks;
        EXPECT_EQ(std::vector<double>(out[0].data, out[0].data + 4), r.want);
        // The visible block without input still gets an array, with every node marked as missing.
        EXPECT_EQ(std::vector<double>(out[1].data, out[1].data + 4), std::vector<double>(4, none));
    }
}

TEST_F(Kel3d_MakeFieldP, a_t_paint_in_kelvin_gives_the_temperature_in_the_projects_unit) {
    linear_paint(get_T_paint(), 0, 300, "Pa", "k");
    flow_conditions(1, 1, 0.5, "bar", 26.85, 20, "c");
    qor::field_data<double> t;
    add_fields(t, 1, 2, {{"wind_on_T", 0.5}});
    shown_blocks shown(t.master);
    // Function 0 is Temperature, the name expected after the run.
    dlgMakeT::fun_No = 0;
    std::string min;
    script->dialog("Make Field T Options").then([&](ui::window &w) {
        min = static_cast<ui::dialog &>(w).get_item_text(1052);
    });
    kel3d::make_field_t(t);
    EXPECT_EQ(min, "1");
    EXPECT_EQ(t.function_name, "Temperature");
    // 2 T_off in kelvin, back in "c": 326.85 with a 273.15 offset, 326.86 with
    // the units table's 273.16.
    const double want = convert_temperature(2 * convert_temperature(26.85, "c", "k"), "k", "c");
    // Traced with the table's offset: 26.85 + 273.16 = 300.01 K, doubled because 1 / 0.5 = 2,
    // gives 600.02 K, and less 273.16 that is 326.86. Doubling in "c" would give 53.7 instead.
    EXPECT_NEAR(want, 326.86, 1e-9);
    for (double v : values(t, "Temperature", 0))
        EXPECT_NEAR(v, want, 1e-9);
    // Make Field T keeps its choices in a section of its own, so they don't mix with those of Make
    // Field P.
    for (const char *key :
         {"I_wind_off_Tsens", "I_wind_off_refe", "I_wind_on_refe", "auto_minmax", "use_reference",
          "use_wind_off_Tsens", "use_static_P", "fun_No", "fun_min", "fun_max"})
        EXPECT_NE(read_string_setting("MakeT3d", key, "no key"), "no key") << key;
}

} // namespace
