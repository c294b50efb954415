#pragma once

// The parameter dialogs of the enhancement and contour operations: adaptive
// unsharp masking, dynamic development, local contrast, the Canny, Retinae and
// Van Gogh contours. Each is an operation dialog (operation_dialog.h); the
// operations fill the display members in and read the public members back.
#include "tarnis/dialogs/operation_dialog.h"

// "Adaptive UnSharp Masking"; the operation shows the image's range.
class CADUM : public tarnis::operation_dialog {
  public:
    explicit CADUM(ui::window *parent = nullptr);

    int m_nl2 = 3;
    float m_scale = 10.0f;
    int m_ml2 = 2;
    int m_dl2 = 2;
    int m_gl2 = 2;
    float m_reject = 0.5f;
    float m_cont = 1.0f;
    float m_fadepos = 0.5f;
    float m_min = 0.0f; // display only
    float m_max = 0.0f; // display only
    int m_gtype = 3;    // 1 Sobel, 2 Prewitt, 3 morphological

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Canny Gradient Contour Operator". The threshold is editable only while
// "Use Intensity Thresholding" is ticked.
class CCanny : public tarnis::operation_dialog {
  public:
    explicit CCanny(ui::window *parent = nullptr);

    int m_nl = 5;
    float m_reject = 1.0f;
    int m_filt = 0;
    int m_nograd = 0;
    int m_nituse = 0;
    int m_weak = 0;
    int m_link = 0;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
    void enable_controls() override;
};

// "Digital Dynamic Development Process". Its four switches enable their
// controls; every click and the opening run update_controls. OK is the
// command handler of id 1.
class CDDP : public tarnis::operation_dialog {
  public:
    explicit CDDP(ui::window *parent = nullptr);

    int m_inorm = 0;
    int m_ifilter = 1;
    int m_contrast = 0;
    int m_fix = 0;
    int m_onorm = 0;
    int m_nl = 3;
    float m_c = 1.0f;
    float m_a = 0.0f;
    float m_b = 0.0f;
    float m_s = 1.0f;
    float m_d = 0.0f;
    int imodeq = 0;  // 0 original, 1 modified equation
    int ifixmax = 1; // 1 by A, 2 by S
    int opol = 1;    // 1 by min and max, 2 by max only

    // Checks the radio buttons, takes the controls in with validation (a
    // refusal shows its message; the enabling still follows the members), then
    // enables each switch's controls.
    void update_controls();

  protected:
    std::vector<tarnis::field> fields() override;
    void refresh() override { update_controls(); }
};

// "Local Contrast Adaptive enhancement". The gamma is editable only for the
// gamma law (4), but is exchanged, checked and stored always.
class CLoCon : public tarnis::operation_dialog {
  public:
    explicit CLoCon(ui::window *parent = nullptr);

    float m_gamma = 1.0f;
    int m_nl = 9;
    float m_th = 3.0f;
    int m_funct = 1; // 1 sigmoidal .. 4 gamma

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
    void enable_controls() override;
};

// "Retinae Gradient Contour". Neither the oddness of the diameters nor their
// order is checked.
class CRetinae : public tarnis::operation_dialog {
  public:
    explicit CRetinae(ui::window *parent = nullptr);

    int m_db = 5;
    int m_ds = 3;
    float m_rej = 1.0f;
    float m_val = 1.0f;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Van Gogh (Stroke Gradient Contour) Filter". A click re-checks both radio
// groups; a group whose code no button has is left as it is.
class CVanGogh : public tarnis::operation_dialog {
  public:
    explicit CVanGogh(ui::window *parent = nullptr);

    int m_iat = 0;
    int m_ithick = 3;
    int m_maxlen = 5;
    int m_ng = 5;
    float m_ratio = 0.5f;
    int liner = 0; // 0 curved, 1 straight
    int ifr = 0;   // 0 adaptive, 1 fixed, -1 inverted

  protected:
    std::vector<tarnis::field> fields() override;
    void radio_clicked(const int &member) override;
};
