#pragma once

// The parameter dialogs of the edge-preserving smoothing filters: weighted,
// trimmed and ranged medians, Kuwahara, conservative, minimum dispersion,
// border preserving and signal adaptive filters. Each is an operation dialog
// (operation_dialog.h); the operations read the public members directly.
#include "tarnis/dialogs/operation_dialog.h"

// "Adaptive Center Weighted Median".
class CACWM : public tarnis::operation_dialog {
  public:
    explicit CACWM(ui::window *parent = nullptr);

    int m_nl = 3;
    float m_weight = 0.5f;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Alpha-Trimmed Circle Filter with Gauss Kernel ". Up to 999 iterations,
// whatever the label says.
class CAlpha_Trimmed : public tarnis::operation_dialog {
  public:
    explicit CAlpha_Trimmed(ui::window *parent = nullptr);

    float m_alpha = 0.5f;
    int m_iter = 1;
    float m_rl = 5.0f;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

// "Conservative Smoothing".
class CConSm : public tarnis::operation_dialog {
  public:
    explicit CConSm(ui::window *parent = nullptr);

    int m_nl = 3;
    int m_width = 1;
    int m_iter = 1;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Kuwahara Filter".
class CKuw : public tarnis::operation_dialog {
  public:
    explicit CKuw(ui::window *parent = nullptr);

    int m_nl = 3;
    int m_iter = 1;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Kuwahara Symmetric Filter". The width is not checked against the diameter.
class CKuwXX : public tarnis::operation_dialog {
  public:
    explicit CKuwXX(ui::window *parent = nullptr);

    int m_nl = 5;
    int m_nm = 3;
    int m_iter = 1;
    int m_mod = 0; // 0 centred, 1 asymmetric, 2 one-pixel steps

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Morphological Border Preserving Filter"; its edits take digits only.
class CMBoard : public tarnis::operation_dialog {
  public:
    explicit CMBoard(ui::window *parent = nullptr);

    int m_nl = 3;
    int m_iter = 1;
    int m_xp = 0;
    int m_sq = 0;
    int kind = 2; // 1 median, 2 Gauss

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

// "Vector Minimum Dispersion Filter"; its edits take digits only. The default
// length 3 lies below the range, so OK needs a length typed first.
class CMinDisp : public tarnis::operation_dialog {
  public:
    explicit CMinDisp(ui::window *parent = nullptr);

    int m_nl = 3;
    int m_iter = 1;
    int m_ng = 10;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Morphological Signal Adaptive Median Filter (MSAM)". The operation puts the
// image's smallest and largest processed values into the pulse members, which
// are editable, unranged and never stored.
class CMSAM : public tarnis::operation_dialog {
  public:
    explicit CMSAM(ui::window *parent = nullptr);

    int m_fade = 0;
    float m_pepper = 0.0f;
    float m_salt = 0.0f;
    int m_nl = 3;
    int m_nlmax = 11;
    float m_alpha = 0.5f;
    float m_beta = 1.0f;
    int kind = 1; // 0 filter halves, 1 MSAM
    float m_bt = 0.6f;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

// "Gaussian Ranged Median Filter". Diameters from 3 to 3333, whatever the
// label says.
class CRanged : public tarnis::operation_dialog {
  public:
    explicit CRanged(ui::window *parent = nullptr);

    int m_nl = 3;
    int m_iter = 1;
    float m_scale = 1.0f;

  protected:
    std::vector<tarnis::field> fields() override;
};
