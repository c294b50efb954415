#pragma once

// "Make Field P Options": the pressure-sensitive intensity fields turned into
// "Cp", "P/Pstat", "Pressure" or "Irefe/Isens" through the project's paint.
#include "kel3d/dlg_make_field.h"

namespace kel3d {

class dlgMakeP : public dlgMakeField {
  public:
    static constexpr int IDD = 2000;
    static constexpr int IDC_WIND_ON_SENS = 1011;
    static constexpr int IDC_WIND_OFF_SENS = 1013;
    static constexpr int IDC_WIND_OFF_T = 1014;
    static constexpr int IDC_WIND_ON_T = 1015;
    static constexpr int IDC_USE_WIND_OFF_TSENS = 1188;
    static constexpr int IDC_USE_WIND_ON_TSENS = 1189;
    static constexpr int IDC_USE_WIND_OFF_PSENS = 1190;
    static constexpr int IDC_T_WIND_OFF = 1252;
    static constexpr int IDC_T_WIND_ON = 1253;
    static constexpr int IDC_I_WIND_OFF_PSENS = 1255;

    // The chosen function's index, shared by every instance.
    static int fun_No;

    int use_wind_off_Psens = 0;
    int use_wind_off_Tsens = 0;
    int use_wind_on_Tsens = 0;
    double I_wind_off_Psens = 1.0;
    double wind_off_temperature; // "c"
    double wind_on_temperature;

    explicit dlgMakeP(qor::field_data<double> &data);

  protected:
    int &fun_no() override { return fun_No; }
    const char *section() const override { return "MakeP3d"; }
    make_field_plan plan(result_kind kind) override;
};

} // namespace kel3d
