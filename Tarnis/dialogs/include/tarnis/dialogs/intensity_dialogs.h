#pragma once

// The parameter dialogs of the intensity and arithmetic operations. Each is an
// operation dialog (operation_dialog.h); the operations fill the display
// members in, read the public members back and copy the accepted values into
// the statics.
#include "tarnis/dialogs/operation_dialog.h"

struct arithmetic_statics {
    float m_constant = 0.0f;
    int af = 1; // 1 add, 2 subtract, 3 multiply, 4 divide
};
struct cut_off_statics {
    int m_key_max = 0;
    int m_key_min = 1;
    float m_Cut_Max_Value = 1000.0f;
    float m_Cut_Min_Value = 0.0f;
};
struct flood_statics {
    float m_Value = 0.0f;
};
struct ecfillup_statics {
    float m_scale = 1.0f;
    int direction = 0;
    int bg_fill_flag = 0;
};
struct spread_statics {
    int m_spread = 10;
};
struct contrast_statics {
    float m_contrast = 1.0f;
};
struct hpeq_statics {
    float m_fade = 0.5f;
    int ihist = 1;
};

// "Arithmetic Operations with Constant". OK refuses "Divide" by a constant
// too close to 0, which would change nothing.
class CArithmetic : public tarnis::operation_dialog, public tarnis::remembered<arithmetic_statics> {
  public:
    explicit CArithmetic(ui::window *parent = nullptr);

    float m_image_min = 0.0f; // display only
    float m_image_max = 0.0f; // display only

  protected:
    std::vector<tarnis::field> fields() override;
    bool check_values() override;
};

// "Image Simple Arithmetic": the operation code of the two-image arithmetic.
// It always starts from "Add".
class CImageArith : public tarnis::operation_dialog {
  public:
    explicit CImageArith(ui::window *parent = nullptr);

    int oper = 1;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Cut off Intensities (Clipping of Intensity Values Range)". Each threshold
// is editable while its check box is on; a click on a box reads every control
// first.
class CCut_Off : public tarnis::operation_dialog, public tarnis::remembered<cut_off_statics> {
  public:
    explicit CCut_Off(ui::window *parent = nullptr);

    float m_image_max = 0.0f; // display only
    float m_image_min = 0.0f; // display only

  protected:
    std::vector<tarnis::field> fields() override;
    void refresh() override;
    void enable_controls() override;

  private:
    void apply_max_rule();
    void apply_min_rule();
};

// "Flood ROI With User Defined Value". The value is editable while the ROI is
// not to become background; the check box's click flips m_bg without reading
// the controls. m_bg always starts at 0.
class CFlood : public tarnis::operation_dialog, public tarnis::remembered<flood_statics> {
  public:
    explicit CFlood(ui::window *parent = nullptr);

    int m_bg = 0;
    float m_image_max = 0.0f; // display only
    float m_image_min = 0.0f; // display only

  protected:
    std::vector<tarnis::field> fields() override;
    void enable_controls() override;
};

// "Eight Connected Float Fill Up".
class ecfillup : public tarnis::operation_dialog, public tarnis::remembered<ecfillup_statics> {
  public:
    explicit ecfillup(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Spread": the foreground expansion's reach in pixels.
class CSpread : public tarnis::operation_dialog, public tarnis::remembered<spread_statics> {
  public:
    explicit CSpread(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Change Image Contrast".
class CContrast : public tarnis::operation_dialog, public tarnis::remembered<contrast_statics> {
  public:
    explicit CContrast(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Image Histogram/Plateau Equalization".
class CHPEQ : public tarnis::operation_dialog, public tarnis::remembered<hpeq_statics> {
  public:
    explicit CHPEQ(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};
