#pragma once

// The parameter dialogs of the adaptive smoothing filters: subdivided
// iterations, diffusion, gradient adaptive, local linear and R-sigma filters,
// soft focus and the border management blur. Each is an operation dialog
// (operation_dialog.h); the operations read the public members directly.
#include "tarnis/dialogs/operation_dialog.h"

struct r_sigma_filter_statics {
    int m_iter = 1;
    int m_lx = 5;
    double m_Rs = 1.0;
};

// "SubDivided Filter (Iterative Based)". The criterion is editable only while
// "Cancel Iterations" is ticked, but is exchanged, checked and stored always.
class CCPI : public tarnis::operation_dialog {
  public:
    explicit CCPI(ui::window *parent = nullptr);

    int m_flag = 0;
    int m_iter = 1;
    float m_ratio = 0.001f;
    float m_rl = 5.0f;

  protected:
    std::vector<tarnis::field> fields() override;
    void enable_controls() override;
};

// "Probabilistic NonLinear Diffusion Filter".
class CDiffIs : public tarnis::operation_dialog {
  public:
    explicit CDiffIs(ui::window *parent = nullptr);

    int m_nl = 5;
    int m_iter = 1;
    float m_scsp = 1.0f;
    int kind = 1; // 1 Gauss .. 5 reversive gradient

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Gradient Adaptive Smoothing Filter".
class CGradSm : public tarnis::operation_dialog {
  public:
    explicit CGradSm(ui::window *parent = nullptr);

    int m_nl = 3;
    int m_iter = 1;
    float m_power = 1.0f;
    int m_im = 0;
    float m_fade = 1.0f;
    int ips = 1; // 1 Prewitt, 2 Sobel

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Local Linear Minimum Mean Squared Filter"; its edits take digits only, so
// the sigma guess is typed whole (a stored fraction still shows).
class CLLMMS : public tarnis::operation_dialog {
  public:
    explicit CLLMMS(ui::window *parent = nullptr);

    int m_nl = 3;
    int m_iter = 10;
    float m_r = 1.0f;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Border Management Blur". Every click of its check boxes and radio buttons
// runs update_controls.
class COver : public tarnis::operation_dialog {
  public:
    explicit COver(ui::window *parent = nullptr);

    int m_nl = 3;
    int m_pref = 0;
    int m_npf = 3;
    float m_alpha = 0.5f;
    int m_enhan = 0;
    float m_over = 0.0f;
    int emode = 1; // 1 low .. 4 hard
    int kind = 1;  // 0 flat, 1 Gauss, 2 median
    int ish = 0;   // 0 none, 1 contrast, 2 directions, 3 symmetry

    // Checks the radio buttons, takes the controls in with validation (a
    // refusal shows its message; the enabling still follows the members), then
    // enables the pre-filter edits by m_pref and the enhancement buttons by
    // m_enhan.
    void update_controls();

  protected:
    std::vector<tarnis::field> fields() override;
    void refresh() override { update_controls(); }
};

// "R-Sigma Filter"; the coefficient is a double.
class CR_sigma_filter : public tarnis::operation_dialog,
                        public tarnis::remembered<r_sigma_filter_statics> {
  public:
    explicit CR_sigma_filter(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Soft Focus (Adaptive) Filter". The default diameter 0 lies below the
// range, so OK needs a diameter typed first.
class CSoftFocus : public tarnis::operation_dialog {
  public:
    explicit CSoftFocus(ui::window *parent = nullptr);

    float m_fade = 0.0f;
    int m_diameter = 0;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};
