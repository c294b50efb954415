/*
 * Collects the options for a temperature result and turns them into a make_field_plan. It mirrors
 * the pressure dialog with the roles swapped: pressures feed the calibration, and the polynomial's
 * value is a temperature. Typed pressures start from the project's conditions, are held in "Pa",
 * and are converted to the paint's unit in plan(). Only the static pressure can come from a field
 * instead of a number.
 */
#include "kel3d/dlg_make_t.h"

#include "api/units.h"
#include "kel/kel_globals.h"
#include "qor/psp_calibration.h"

namespace kel3d {

// Static, so it is kept between dialogs and separately from the one in dlgMakeP.
int dlgMakeT::fun_No = 0;

namespace {

const ui::dialog_template &resource() {
    static const ui::dialog_template t = dlgMakeField::layout(
        dlgMakeT::IDD, "Make Field T Options",
        {ui::combo_box(dlgMakeT::IDC_WIND_ON_TSENS, "Wind On T Sensitive", 0, ui::style::drop_list),
         ui::combo_box(dlgMakeT::IDC_WIND_OFF_TSENS, "Wind Off T Sensitive", 0,
                       ui::style::drop_list),
         ui::check_box(dlgMakeT::IDC_USE_WIND_OFF_TSENS,
                       "&Use Wind Off Temperature Sensitive Field for correction"),
         ui::edit(dlgMakeT::IDC_I_WIND_OFF_TSENS, "Wind Off T Sensitive Intensity")},
        {ui::edit(dlgMakeT::IDC_P_WIND_OFF, "Wind Off Pressure (Pa)"),
         ui::combo_box(dlgMakeT::IDC_STATIC_P_FIELD, "Static Pressure (Pa)", 0,
                       ui::style::drop_list),
         ui::check_box(dlgMakeT::IDC_USE_STATIC_P, "&Use Static Pressure Field for correction"),
         ui::edit(dlgMakeT::IDC_P_STATIC, "Static Pressure (Pa)")});
    return t;
}

// Two kinds only: temperature runs the calibration and converts the unit, while ratio writes the
// intensity ratio as it is.
const std::vector<function_entry> functions = {{"Temperature", -200, 200, result_kind::temperature},
                                               {"Irefe/ITsens", 0.01, 100, result_kind::ratio}};

} // namespace

// Both pressures are converted from the project's unit to "Pa" before the body registers their
// addresses with add_number.
dlgMakeT::dlgMakeT(qor::field_data<double> &data)
    : dlgMakeField(resource(), data, functions, 1.0),
      wind_off_pressure(convert_pressure(get_flow().wind_off_p, get_flow().p_unit, "Pa")),
      static_pressure(convert_pressure(get_flow().static_p, get_flow().p_unit, "Pa")) {
    choices_.push_back({IDC_WIND_ON_TSENS, "wind_on_T", {}});
    choices_.push_back({IDC_WIND_OFF_TSENS, "wind_off_T", {}});
    choices_.push_back({IDC_WIND_OFF_REFE, "wind_off_refe", {}});
    choices_.push_back({IDC_WIND_ON_REFE, "wind_on_refe", {}});
    choices_.push_back({IDC_STATIC_P_FIELD, "Pressure", {}});
    add_option({IDC_USE_WIND_OFF_TSENS,
                &use_wind_off_Tsens,
                "use_wind_off_Tsens",
                {IDC_WIND_OFF_TSENS},
                {IDC_I_WIND_OFF_TSENS},
                {"wind_off_T"}});
    // Ties the check box to the static pressure combo box and to the typed value that plan() uses
    // when use_static_P is zero.
    add_option({IDC_USE_STATIC_P,
                &use_static_P,
                "use_static_P",
                {IDC_STATIC_P_FIELD},
                {IDC_P_STATIC},
                {"Pressure"}});
    add_number({IDC_I_WIND_OFF_TSENS, &I_wind_off_Tsens, "I_wind_off_Tsens", 0.001, 1000.0});
    // The pressures come from the project every time.
    add_number({IDC_P_WIND_OFF, &wind_off_pressure, nullptr, 0.001, 1e8});
    add_number({IDC_P_STATIC, &static_pressure, nullptr, 0.001, 1e8});
}

// The dialog's pressures are in "Pa": the calibration takes them in the
// paint's unit, as it takes the test conditions.
make_field_plan dlgMakeT::plan(result_kind kind) {
    // Copied, so the project's conditions stay as they are; the result's unit is taken from
    // get_flow() below rather than from this copy.
    qor::flowFeatures flow = get_flow();
    make_field_plan p = shared_plan(kind, get_T_paint(), flow);
    p.sens_on = chosen_field(IDC_WIND_ON_TSENS);
    p.sens_off = chosen_field(IDC_WIND_OFF_TSENS);
    p.coefficient_field = chosen_field(IDC_STATIC_P_FIELD);
    p.use_sens_off = use_wind_off_Tsens != 0;
    p.use_coefficient_field = use_static_P != 0;
    p.sens_off_default = I_wind_off_Tsens;
    const std::string &p_unit = paint_.default_pressure_unit;
    // Computed unconditionally, because this dialog offers no field for the wind-off pressure.
    // Here the pressure is the first argument and the wind-off temperature the last, the reverse
    // of dlgMakeP.
    p.F = psp_ratio_factor(convert_pressure(wind_off_pressure, "Pa", p_unit), paint_,
                           flow.wind_off_t);
    // With a static pressure field, make_field derives A, B and C at each node, so one set for the
    // whole grid is not needed.
    if (!p.use_coefficient_field)
        psp_coefficients(convert_pressure(static_pressure, "Pa", p_unit), paint_, p.A, p.B, p.C);
    // Two unit names instead of one scale, since temperature units can differ by an offset: 0 c is
    // 273.15 K and 25 c is 298.15 K, which no single factor gives.
    p.temperature_from = paint_.default_temperature_unit;
    p.temperature_to = get_flow().t_unit;
    return p;
}

} // namespace kel3d
