/*
 * Declares the temperature variant of the field dialog. The base class runs the controls, settings
 * and node loop and calls back here for the function index, the settings section and the plan.
 */
#pragma once

// "Make Field T Options": the temperature-sensitive intensity fields turned
// into "Temperature" or "Irefe/ITsens" through the project's T-paint.
#include "kel3d/dlg_make_field.h"

namespace kel3d {

class dlgMakeT : public dlgMakeField {
  public:
    static constexpr int IDD = 2001;
    static constexpr int IDC_WIND_OFF_TSENS = 1014;
    static constexpr int IDC_WIND_ON_TSENS = 1015;
    static constexpr int IDC_USE_WIND_OFF_TSENS = 1188;
    static constexpr int IDC_USE_STATIC_P = 1192;
    static constexpr int IDC_I_WIND_OFF_TSENS = 1252;
    static constexpr int IDC_P_WIND_OFF = 1254;
    static constexpr int IDC_STATIC_P_FIELD = 1256;
    static constexpr int IDC_P_STATIC = 1258;

    // Static, so the chosen function outlives a dialog; the base class reads and changes it
    // through the reference from fun_no().
    static int fun_No;

    int use_wind_off_Tsens = 0;
    int use_static_P = 0;
    double I_wind_off_Tsens = 1.0;
    double wind_off_pressure; // "Pa"
    double static_pressure;

    explicit dlgMakeT(qor::field_data<double> &data);

  protected:
    int &fun_no() override { return fun_No; }
    const char *section() const override { return "MakeT3d"; }
    make_field_plan plan(result_kind kind) override;
};

} // namespace kel3d
