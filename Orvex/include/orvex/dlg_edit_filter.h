#pragma once

// "Field Filtering": the parameters of the field filter and of its neighbour
// preview. One object for the program's run; its values are kept from one use
// to the next and never stored.
#include "orvex/field_filter.h"

#include "ui/dialog.h"

class dlgEditFilter : public ui::dialog, public FilterParams {
  public:
    static constexpr int IDD = 167;
    static constexpr int IDC_R_MAX = 1150;
    static constexpr int IDC_N_MAX = 1151;
    static constexpr int IDC_VIEW_TEMPLATE = 1152; // also its result
    static constexpr int IDC_FUNCTION_MAX = 1153;
    static constexpr int IDC_FUNCTION_MIN = 1154;
    static constexpr int IDC_FLAT = 1155;
    static constexpr int IDC_GAUSS = 1156;
    static constexpr int IDC_BOUNDARIES = 1157;
    static constexpr int IDC_ANGLE_MAX = 1158;

    dlgEditFilter();
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    void on_ok() override;

    double angleDeg = 10.0; // "Angle max"
    int acrossBlocksCheck = 0;

  private:
    // Exchange and checks, then cosAngle and acrossBlocks; false keeps it open.
    bool take_values();
};

dlgEditFilter &edit_filter();
