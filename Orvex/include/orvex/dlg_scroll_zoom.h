#pragma once

// "Scroll / Zoom": a pan of the view in window pixels and a zoom against the
// scale the sheet opened with, by typing, by sliders or by the picture's
// arrows, live. A typed value snaps to its slider at the slider's repaint.
#include "orvex/viewing_page.h"

class dlgScroll_Zoom : public viewing_page {
  public:
    static constexpr int IDD = 181;
    static constexpr int IDC_PICTURE = 1074;
    static constexpr int IDC_POSITION_X = 1133;
    static constexpr int IDC_POSITION_Y = 1134;
    static constexpr int IDC_STEP_X = 1136;
    static constexpr int IDC_STEP_Y = 1137;
    static constexpr int IDC_ZOOM = 1140;
    static constexpr int IDC_SLIDER_ZOOM = 1290;
    static constexpr int IDC_SLIDER_X = 1291;
    static constexpr int IDC_SLIDER_Y = 1293;
    static constexpr int IDC_APPLY = 1322;

    explicit dlgScroll_Zoom(OrvexView &view);
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    // The sheet's Cancel: back to the start, for Apply below.
    void on_cancel() override;
    void on_lbutton_down(unsigned flags, ui::point pt) override;
    void on_paint(ui::dc &dc) override;

    // Position (0, 0) and the view's scale to 8 digits (nothing without a camera).
    void LoadFromView();
    // The view panned to the page's position and zoomed to the scale at the
    // start / zoom, then a repaint.
    void Apply();

    int position[2] = {0, 0};
    int step[2] = {80, 60};
    double zoom = 1.0;
    double initial_position[2] = {0, 0};
    double initial_scale = 1.0;
    double range[2] = {400, 300};
    double zoom_limit = 5;
    double lower_slope = 125, upper_slope = 25;
    static constexpr double slider_end = 100;

  private:
    int slider_of(int axis) const;
    void set_slider(int id, int pos);
    int slider(int id) const;
    // The camera panned from where it is to the page's position.
    void pan_to_position();
    void arrow(int axis, int sign);
    void typed_zoom();
    double panned_[2] = {0, 0};
};
