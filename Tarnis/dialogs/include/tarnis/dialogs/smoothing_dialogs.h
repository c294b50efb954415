#pragma once

// The parameter dialogs of the smoothing and noise-removal operations. Each is
// an operation dialog (operation_dialog.h): its fields, its settings section
// and its template; the operations read and set the public members directly.
#include "tarnis/dialogs/operation_dialog.h"

// Values remembered for the process by the classes that keep statics.
struct gauss_statics {
    int m_diameter = 3;
    int m_iter = 1;
};
struct median_statics {
    int m_diameter = 3;
    int m_iter = 1;
};
struct ff_statics {
    int m_diameter = 3;
    int m_iterations = 1;
};
struct d3filter_statics {
    float m_rl = 3.0f;
    float m_rlev = 10.0f;
    int m_iter = 1;
};
struct auto_wiener_filter_statics {
    float m_rl = 3.0f;
    float m_sc = 1.0f;
};
struct ranged_filters_statics {
    int m_Ranged_Filters_kind = 2;
    int m_Ranged_Filters_iter = 1;
    float m_Ranged_Filters_diam = 3.0f;
};

// "Gaussian Filter": the fast, directional and 1-D deblurring Gaussians.
class CGauss : public tarnis::operation_dialog, public tarnis::remembered<gauss_statics> {
  public:
    explicit CGauss(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Median Filter Parameters".
class CMedian : public tarnis::operation_dialog, public tarnis::remembered<median_statics> {
  public:
    explicit CMedian(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Flat Round Filter Parameters": the closed-region wipes of the masks.
class CFF : public tarnis::operation_dialog, public tarnis::remembered<ff_statics> {
  public:
    explicit CFF(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "3D Round Gaussian Filter"; the operation fills the image's intensity range.
class CD3Filter : public tarnis::operation_dialog, public tarnis::remembered<d3filter_statics> {
  public:
    explicit CD3Filter(ui::window *parent = nullptr);

    float m_image_min = 0; // display only
    float m_image_max = 0; // display only

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Adaptive Wiener Filter".
class CAuto_Wiener_filter : public tarnis::operation_dialog,
                            public tarnis::remembered<auto_wiener_filter_statics> {
  public:
    explicit CAuto_Wiener_filter(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Speckle-Cell Structure Removing Filter".
class CSpeckle : public tarnis::operation_dialog {
  public:
    explicit CSpeckle(ui::window *parent = nullptr);

    float m_rl = 5.0f;
    int m_iter = 1;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

// "Morphological Speckle Removal by Crimmins".
class CCrimmins : public tarnis::operation_dialog {
  public:
    explicit CCrimmins(ui::window *parent = nullptr);

    int m_iter = 1;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Ranged Filters": a filter applied only to intensities within the user's
// range. The operation fills both the image pair and the user pair with the
// image's range; the remembered user pair replaces the latter on opening.
class CRanged_Filters : public tarnis::operation_dialog,
                        public tarnis::remembered<ranged_filters_statics> {
  public:
    explicit CRanged_Filters(ui::window *parent = nullptr);

    float m_Ranged_Filters_max_value = 0;
    float m_Ranged_Filters_min_value = 0;
    float m_Ranged_Filters_thr = 0.1f;
    float m_image_max = 0; // display only
    float m_image_min = 0; // display only

  protected:
    std::vector<tarnis::field> fields() override;
    // Threshold only for Wiener and 3D Fast, iterations for all but Wiener.
    void enable_controls() override;
};

// "3x3 Iterative Filters Set".
class Cs3x3iter : public tarnis::operation_dialog {
  public:
    explicit Cs3x3iter(ui::window *parent = nullptr);

    int m_iter = 1;
    int m_kind = 1;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Morphological Filters Set".
class Cmorph : public tarnis::operation_dialog {
  public:
    explicit Cmorph(ui::window *parent = nullptr);

    int m_kind = 1;
    float m_rl = 3.0f;

  protected:
    std::vector<tarnis::field> fields() override;
};
