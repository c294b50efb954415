/*
 * Collects the options for a pressure result and turns them into the make_field_plan that the node
 * loop runs on. The constructor registers the field choices, the check boxes with their tied
 * controls, and the typed numbers; plan() reads that state back. Each temperature correction comes
 * either from a field, worked out node by node later, or from one typed number whose constants are
 * computed here once. Typed temperatures are held in "c" and reach the calibration in the paint's
 * unit.
 */
#include "kel3d/dlg_make_p.h"

#include "api/units.h"
#include "kel/kel_globals.h"
#include "qor/psp_calibration.h"

namespace kel3d {

// Static, so the value outlives any one dialog object; dlgMakeT keeps its own.
int dlgMakeP::fun_No = 0;

namespace {

const ui::dialog_template &resource() {
    // Built on the first call and kept, so the reference handed to each later dialog stays valid.
    static const ui::dialog_template t = dlgMakeField::layout(
        dlgMakeP::IDD, "Make Field P Options",
        {ui::combo_box(dlgMakeP::IDC_WIND_ON_SENS, "Wind On P Sensitive", 0, ui::style::drop_list),
         ui::combo_box(dlgMakeP::IDC_WIND_OFF_SENS, "Wind Off P Sensitive", 0,
                       ui::style::drop_list),
         ui::check_box(dlgMakeP::IDC_USE_WIND_OFF_PSENS,
                       "&Use Wind Off Pressure Sensitive Field for correction"),
         ui::edit(dlgMakeP::IDC_I_WIND_OFF_PSENS, "Wind Off P Sensitive Intensity")},
        {ui::combo_box(dlgMakeP::IDC_WIND_OFF_T, "Wind Off Temperature (c)", 0,
                       ui::style::drop_list),
         ui::check_box(dlgMakeP::IDC_USE_WIND_OFF_TSENS,
                       "&Use Wind Off Temperature Field for correction"),
         ui::edit(dlgMakeP::IDC_T_WIND_OFF, "Wind Off Temperature (c)"),
         ui::combo_box(dlgMakeP::IDC_WIND_ON_T, "Wind On Temperature (c)", 0, ui::style::drop_list),
         ui::check_box(dlgMakeP::IDC_USE_WIND_ON_TSENS,
                       "&Use Wind On Temperature Field for correction"),
         ui::edit(dlgMakeP::IDC_T_WIND_ON, "Wind On Temperature (c)")});
    return t;
}

// The kind in each row selects the formula applied to a node: cp is (p - P_static) / q, p_pstat is
// p / P_static, pressure is p times out_scale, and ratio is the intensity ratio with no
// calibration applied.
const std::vector<function_entry> functions = {{"Cp", -5, 5, result_kind::cp},
                                               {"P/Pstat", 0.01, 100, result_kind::p_pstat},
                                               {"Pressure", 1, 1e8, result_kind::pressure},
                                               {"Irefe/Isens", 0.01, 100, result_kind::ratio}};

} // namespace

// The temperatures are converted from the project's unit to "c" in the initializer list, so they
// hold their values before their addresses are passed on in the body.
dlgMakeP::dlgMakeP(qor::field_data<double> &data)
    : dlgMakeField(resource(), data, functions, 0.0),
      wind_off_temperature(convert_temperature(get_flow().wind_off_t, get_flow().t_unit, "c")),
      wind_on_temperature(convert_temperature(get_flow().wind_on_t, get_flow().t_unit, "c")) {
    choices_.push_back({IDC_WIND_ON_SENS, "wind_on_sens", {}});
    choices_.push_back({IDC_WIND_OFF_SENS, "wind_off_sens", {}});
    choices_.push_back({IDC_WIND_OFF_REFE, "wind_off_refe", {}});
    choices_.push_back({IDC_WIND_ON_REFE, "wind_on_refe", {}});
    choices_.push_back({IDC_WIND_OFF_T, "wind_off_T", {}});
    choices_.push_back({IDC_WIND_ON_T, "wind_on_T", {}});
    // The entry carries the address of the flag itself, which plan() later reads as zero or
    // non-zero.
    add_option({IDC_USE_WIND_OFF_PSENS,
                &use_wind_off_Psens,
                "use_wind_off_Psens",
                {IDC_WIND_OFF_SENS},
                {IDC_I_WIND_OFF_PSENS},
                {"wind_off_sens"}});
    add_option({IDC_USE_WIND_OFF_TSENS,
                &use_wind_off_Tsens,
                "use_wind_off_Tsens",
                {IDC_WIND_OFF_T},
                {IDC_T_WIND_OFF},
                {"wind_off_T"}});
    add_option({IDC_USE_WIND_ON_TSENS,
                &use_wind_on_Tsens,
                "use_wind_on_Tsens",
                {IDC_WIND_ON_T},
                {IDC_T_WIND_ON},
                {"wind_on_T"}});
    add_number({IDC_I_WIND_OFF_PSENS, &I_wind_off_Psens, "I_wind_off_Psens", 0.001, 1000.0});
    // The temperatures come from the project every time.
    add_number({IDC_T_WIND_OFF, &wind_off_temperature, nullptr, 0.001, 1000.0});
    add_number({IDC_T_WIND_ON, &wind_on_temperature, nullptr, 0.001, 1000.0});
}

// The dialog's temperatures are in "c": the calibration takes them in the
// paint's unit, as it takes the test conditions.
make_field_plan dlgMakeP::plan(result_kind kind) {
    // A local copy, so work on it leaves the project's conditions alone. The project's own
    // pressure unit is read from get_flow() again further down. With a paint in kilopascals and a
    // project in pascals, out_scale is 1000 / 1, and a calibrated 101.3 becomes 101300.
    qor::flowFeatures flow = get_flow();
    make_field_plan p = shared_plan(kind, get_paint(), flow);
    p.sens_on = chosen_field(IDC_WIND_ON_SENS);
    p.sens_off = chosen_field(IDC_WIND_OFF_SENS);
    p.factor_field = chosen_field(IDC_WIND_OFF_T);
    p.coefficient_field = chosen_field(IDC_WIND_ON_T);
    p.use_sens_off = use_wind_off_Psens != 0;
    p.use_factor_field = use_wind_off_Tsens != 0;
    p.use_coefficient_field = use_wind_on_Tsens != 0;
    p.sens_off_default = I_wind_off_Psens;
    // Needed when F varies by node: the loop then calls psp_ratio_factor with this pressure and
    // the node's temperature.
    p.factor_target = flow.wind_off_p;
    const std::string &t_unit = paint_.default_temperature_unit;
    // With a wind-off temperature field the loop replaces F at each node, so the constant is
    // computed only without one.
    if (!p.use_factor_field)
        p.F = psp_ratio_factor(convert_temperature(wind_off_temperature, "c", t_unit), paint_,
                               flow.wind_off_p);
    // The same choice for A, B and C, which psp_coefficients fills in from the wind-on
    // temperature.
    if (!p.use_coefficient_field)
        psp_coefficients(convert_temperature(wind_on_temperature, "c", t_unit), paint_, p.A, p.B,
                         p.C);
    // Pa per unit, found once, applied as the conversion does: value * from / to.
    if (kind == result_kind::pressure)
        p.out_scale = convert_pressure(1.0, paint_.default_pressure_unit, "Pa") /
                      convert_pressure(1.0, get_flow().p_unit, "Pa");
    return p;
}

} // namespace kel3d
