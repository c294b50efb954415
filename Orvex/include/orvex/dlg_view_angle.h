#pragma once

// "Camera View Angle": the opening of the perspective projection, typed or
// slid in whole degrees, live.
#include "orvex/slider_wrapper.h"
#include "orvex/viewing_page.h"

class dlgViewAngle : public viewing_page {
  public:
    static constexpr int IDD = 200;
    static constexpr int IDC_PICTURE = 1202;
    static constexpr int IDC_ANGLE = 1200;
    static constexpr int IDC_SLIDER = 1201;
    static constexpr int IDC_INITIAL = 1203;
    static constexpr int IDC_APPLY = 1322;
    // What a change applies: a narrower opening sends the Z steps of the
    // rotation page to infinity, a wider one gives no frustum.
    static constexpr double lowest_applied = 1, highest_applied = 179;

    explicit dlgViewAngle(OrvexView &view);
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    // The sheet's Cancel: the angle it opened with, for Apply below.
    void on_cancel() override;
    void on_paint(ui::dc &dc) override;

    // The starting and shown angle from the camera (nothing without one).
    void LoadFromView();
    // The shown angle into the camera, its projection anew, a repaint.
    void Apply();

    orvex::CSlider slider; // whole degrees
    double view_angle = 30;
    double initial_angle = 30;
    double maximum = 180, minimum = 0;

  private:
    void apply_angle(double degrees);
    // A changed angle: kept within what can be applied, then applied.
    void apply_change();
};
