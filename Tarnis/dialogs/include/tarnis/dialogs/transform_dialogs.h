#pragma once

// The parameter dialogs of the gradient, spectral-transform and enhancement
// operations. Each is an operation dialog (operation_dialog.h) with constructor
// defaults; the operations read the public members directly.
#include "tarnis/dialogs/operation_dialog.h"

// "Simple (3x3) Gradients": the gradient type, kept by its radio group only.
class Cs3x3grad : public tarnis::operation_dialog {
  public:
    explicit Cs3x3grad(ui::window *parent = nullptr);

    int m_kind = 1;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Thinning of Steep Regions Using Power Law".
class Csteep : public tarnis::operation_dialog {
  public:
    explicit Csteep(ui::window *parent = nullptr);

    int m_nl = 5;
    float m_thresh = 0.2f;
    float m_power = 2.0f;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

// "UnSharp Mask". B is not editable while "Force B=A-1.0" is checked.
class CUnSharp : public tarnis::operation_dialog {
  public:
    explicit CUnSharp(ui::window *parent = nullptr);

    int m_nl = 5;
    float m_a = 5.0f;
    float m_b = 4.0f;
    int m_id1 = 0;
    float m_overfall = 0.0f;
    float m_fade = 1.0f;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
    void enable_controls() override;
};

// "Whitening / Soft Focus Effect".
class CWhiten : public tarnis::operation_dialog {
  public:
    explicit CWhiten(ui::window *parent = nullptr);

    float m_power = 0.0f;
    int m_kind = 0;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "McClellan Transform".
class Cmcctrans : public tarnis::operation_dialog {
  public:
    explicit Cmcctrans(ui::window *parent = nullptr);

    float m_power = 0.0f;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "2D Power Spectrum Density".
class Csptrans : public tarnis::operation_dialog {
  public:
    explicit Csptrans(ui::window *parent = nullptr);

    int m_nomean = 0;
    int m_win = 0;
    int m_log = 0;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

// "Cross Correlation".
class CCrossCorr : public tarnis::operation_dialog {
  public:
    explicit CCrossCorr(ui::window *parent = nullptr);

    int m_nomean = 0;
    int m_win = 0;
    int m_phase = 0;
    int m_smooth = 0;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

// "Interlace/DeInterlace Image": three radio groups, no exchanged field. The
// methods only apply to de-interlacing.
class CDeInterlace : public tarnis::operation_dialog {
  public:
    explicit CDeInterlace(ui::window *parent = nullptr);

    int action = 1; // 1 interlace, 0 de-interlace
    int no = 1;     // field to retain
    int aela = -1;  // method

  protected:
    std::vector<tarnis::field> fields() override;
    void enable_controls() override;
};

// "Space-Variant Image Enhancement". Its refresh reads every field (with the
// range messages) before the enabling rules, on opening and after each click.
class CDIP1 : public tarnis::operation_dialog {
  public:
    explicit CDIP1(ui::window *parent = nullptr);

    float m_fade = 10.0f;
    int m_nll = 5;
    int m_nlg = 5;
    int m_sm = 0;
    float m_scale = 100.0f;
    int kind = 1;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
    void refresh() override;
    void enable_controls() override;
};
