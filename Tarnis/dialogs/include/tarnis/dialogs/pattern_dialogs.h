#pragma once

// The parameter dialogs of the operations that draw into an image or
// contaminate it: plane and circular disturbances, Gauss shapes and circles,
// and the noise composer. Each is an operation dialog (operation_dialog.h);
// the operations fill the display members in and read the public members back.
#include "tarnis/dialogs/operation_dialog.h"

struct noise_statics {
    float m_c_a = 0.0f;
    int m_c_d = 0;
    float m_c_m = 0.0f;
    float m_e_a = 0.0f;
    float m_e_m = 0.0f;
    float m_f_a = 0.0f;
    float m_f_m = 0.0f;
    float m_n_a = 0.0f;
    float m_n_m = 0.0f;
    float m_ratio = 1.0f;
    float m_rl = 0.0f;
};

// "UniModal Circular Disturbance"; the operation shows the image's size. The
// default frequency 0 lies below the range, so OK needs one typed first.
class CDistCirc : public tarnis::operation_dialog {
  public:
    explicit CDistCirc(ui::window *parent = nullptr);

    float m_amp = 0.0f;
    float m_cx = 0.0f;
    float m_cy = 0.0f;
    float m_fr = 0.0f;
    int m_nx = 0; // display only
    int m_ny = 0; // display only
    float m_phi0 = 0.0f;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "UniModal Plane Disturbance"; as CDistCirc, for both frequencies.
class CDistPlane : public tarnis::operation_dialog {
  public:
    explicit CDistPlane(ui::window *parent = nullptr);

    float m_amp = 0.0f;
    float m_fx = 0.0f;
    float m_fy = 0.0f;
    int m_nx = 0; // display only
    int m_ny = 0; // display only
    float m_phi0 = 0.0f;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Draw Gauss Shape / Circle"; the operations show the image's centre. The
// default diameter 0 lies below the range, so OK needs one typed first.
class CGaussShape : public tarnis::operation_dialog {
  public:
    explicit CGaussShape(ui::window *parent = nullptr);

    float m_amp = 0.0f;
    float m_cx = 0.0f;
    float m_cy = 0.0f;
    float m_d = 0.0f;
    int m_icx = 0; // display only
    int m_icy = 0; // display only

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

// "Image Contamination by Noise Composer": additive and multiplicative
// coefficients of four noises, the contamination ratio and a smoothing
// diameter.
class CNoise : public tarnis::operation_dialog, public tarnis::remembered<noise_statics> {
  public:
    explicit CNoise(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};
