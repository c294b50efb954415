#pragma once

// "BackGround Select/Compensate": the two halves of background work, each
// switched on by its own box, with its methods and their values.
#include "tarnis/dialogs/operation_dialog.h"

struct bg_statics {
    int m_check_select = 1;
    int m_check_compensate = 0;
    int r1 = 2; // selection method 1..5
    float m_1_threshold = 0.0f;
    float m_1_average = 1.0f;
    float m_1_relative = 0.5f;
    int r2 = 1; // compensation method 1..6
    float m_2_value = 0.0f;
    int m_2_2side = 50;
    int m_2_4side_indent = 10;
    int m_2_4side_width = 20;
};

class CBG_Dlg : public tarnis::operation_dialog, public tarnis::remembered<bg_statics> {
  public:
    explicit CBG_Dlg(ui::window *parent = nullptr);

    // Set by every caller before showing; both start on so that a forgetful
    // caller reads no garbage.
    int m_roi_available = 1; // the image has a real ROI
    int m_bg_available = 1;  // background methods may be offered

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
    // Every rule, OK's included (opening).
    void enable_controls() override;
    // Reads the controls, checks both groups again, every rule but OK's.
    void radio_clicked(const int &member) override;

  private:
    void apply_rules(bool with_ok);
};
