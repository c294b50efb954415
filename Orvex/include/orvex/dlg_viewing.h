#pragma once

// "Viewport Options": the whole placement of the view as three angles about
// X, Y and Z (degrees), the model translation and the zoom (1 / the scale).
#include "ui/dialog.h"

class dlgViewing : public ui::dialog {
  public:
    static constexpr int IDD = 163;
    static constexpr int IDC_ANGLE_X = 1014;
    static constexpr int IDC_ANGLE_Y = 1015;
    static constexpr int IDC_ANGLE_Z = 1016;
    static constexpr int IDC_SHIFT_X = 1017;
    static constexpr int IDC_SHIFT_Y = 1018;
    static constexpr int IDC_SHIFT_Z = 1019;
    static constexpr int IDC_ZOOM = 1020;

    explicit dlgViewing(ui::window *parent = nullptr);
    void do_data_exchange(ui::data_exchange &dx) override;

    double angle_x = 0, angle_y = 0, angle_z = 0;
    double shift_x = 0, shift_y = 0, shift_z = 0;
    double zoom = 1.0;
};
