#pragma once

// " Rotate / Shift ": the model's rotation as three angles and its shift from
// where it stood, changed by typing or by the arrows of the picture, live.
#include "orvex/viewing_page.h"

class dlgRotate_Zoom : public viewing_page {
  public:
    static constexpr int IDD = 172;
    static constexpr int IDC_PICTURE = 1073;
    static constexpr int IDC_ANGLE_X = 1081;
    static constexpr int IDC_ANGLE_Y = 1084;
    static constexpr int IDC_ANGLE_Z = 1085;
    static constexpr int IDC_SHIFT_X = 1088;
    static constexpr int IDC_SHIFT_Y = 1091;
    static constexpr int IDC_SHIFT_Z = 1092;
    static constexpr int IDC_ANGLE_STEP = 1195;
    static constexpr int IDC_MOVE_STEP = 1196;
    static constexpr int IDC_INIT_ANGLES = 1192;
    static constexpr int IDC_INIT_SHIFT = 1129;
    static constexpr int IDC_APPLY = 1322;

    explicit dlgRotate_Zoom(OrvexView &view);
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    // The sheet's Cancel: the angles and shift it opened with, for the steps below.
    void on_cancel() override;
    void on_lbutton_down(unsigned flags, ui::point pt) override;
    void on_paint(ui::dc &dc) override;

    // The shown angles as the rotation (from none), then a repaint.
    void ApplyAngles();
    // The translation at the start plus the shift, then a repaint.
    void ApplyShift();
    // The rotation step kept for the next run.
    void SaveSettings();

    double angle[3] = {0, 0, 0}; // about X, Y, Z, degrees
    double shift[3] = {0, 0, 0}; // from the translation at the start
    double move_step = 1.0;
    double angle_step = 1.0;
    qor::xyzVec<double> initial_translation;
    double initial_angle[3] = {0, 0, 0};

  private:
    void rotate_spot(int spot);
    void shift_spot(int spot);
    bool loaded_ = false;
};
